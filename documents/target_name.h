#pragma once

#include <QString>

#include <optional>

#include "core/sys_settings.h"

namespace orbisk {
namespace platform {
class AtomicFileTarget;
}

// `path` with the extension of its file name replaced by `extension` (".pdf"):
// the cut is made at the last "." of the file name only, never in a folder
// ("/home/me/my.scans/page" becomes "/home/me/my.scans/page.pdf"). A leading
// "." names a hidden file and is no extension (".scans" gets ".scans.pdf").
QString ReplaceExtension(const QString& path, const QString& extension);

// Whether anything has that name: a file, a folder, a link, a dangling one too.
bool NameTaken(const QString& path);

// The taken test of a file named alone (a PDF, a multi-page TIFF): a base
// name is taken when anything has that base name with `extension`.
BaseNameTaken TakenWithExtension(const QString& extension);

// A file's name as the numbering of taken names gives it: a base name, which
// keeps its numbering, and the extension.
struct NumberedFileName {
    NumberedName base;
    QString extension;  // ".pdf"; empty for none
    QString Path() const { return base.Text() + extension; }
};

// `path` when nothing has that name, else the first free of its name numbered
// as taken names are (AvoidNameCollision) before the extension.
NumberedFileName FreeFileName(const QString& path);

// Gives the file that `file` holds the name `base` + `ending` only while
// nothing has it: whatever took that name after it was chosen (another
// station saving into the same folder, another program) stays as it is, and
// `base` moves on to the next free name (NextFreeName with `taken`) until the
// file has one. The name it took, with `base` holding its base; nothing when
// the file could not be committed.
std::optional<QString> CommitAsNewFile(platform::AtomicFileTarget& file, NumberedName& base,
                                       const QString& ending, const BaseNameTaken& taken);

// CommitAsNewFile for a file named alone: `name`, or the next free name of its
// numbering before its extension.
std::optional<QString> CommitUnderFreeName(platform::AtomicFileTarget& file,
                                           const NumberedFileName& name);

}  // namespace orbisk

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orbisk {

// 1 when a file or folder of that name exists (a trailing separator is
// ignored), else 0.
int PathExists(const QString& path);

// Creates the folder and every missing folder above it; 1 when the folder
// exists afterwards, else 0. Folders made before a failure stay.
int CreateDirectoryPath(const QString& path);

// True when `path` is a folder (made when missing) in which a file can be
// written: the test writes and removes one, which also catches a read-only
// mount and a full file system, whatever the permission bits say.
bool IsWritableFolder(const QString& path);

// The absolute folder a folder text as the operator writes it stands for:
// "~" and "~/..." are below the home folder, and so is any other relative
// text, since the program's current folder is a work folder of its own; an
// absolute text stays as it is. An empty text stays empty. None for "~name" and
// "~name/...": another account's home folder is not looked up.
std::optional<QString> OperatorFolder(const QString& text);

// A path as a message shows it: past kShownPathLength characters its middle
// gives way to "…", so that a message box lays it out at once whatever its
// length, and its start and its file name stay readable.
inline constexpr qsizetype kShownPathLength = 400;
QString ShownPath(const QString& path);
// The paths so shown, one per line.
QString ShownPaths(const QStringList& paths);

}  // namespace orbisk

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "core/sys_settings.h"

namespace orbisk {
namespace platform {
class AtomicFileTarget;
}

// The files of one capture under one base name of the program's choosing
// (its pages "_00.jpg", "_01.jpg", its barcode text ".txt"; or a single file),
// written without ever replacing anything. Each is filled in a temporary file
// beside its name; Commit then gives them their names only while nothing has
// them. A name taken in the meantime, by another station saving into the same
// folder with the same prefix or by another program, is left to its owner:
// the files move on together to the next free base name, numbered as taken
// names are (AvoidNameCollision, NextFreeName).
//
//   NewFileGroup files(baseName);
//   files.Write(".jpg", [&](const QString& file) { return WriteJpegData(file, ...); });
//   files.Commit();
//   const QString written = files.NameOf(".jpg");   // empty: not written
class NewFileGroup {
  public:
    // `base` (no extension) as the naming rules chose it, with its
    // numbering; `taken` tells a taken base name, by default any file of that
    // base name (the test the capture names are chosen with).
    explicit NewFileGroup(const NumberedName& base, BaseNameTaken taken = {});
    ~NewFileGroup();
    NewFileGroup(const NewFileGroup&) = delete;
    NewFileGroup& operator=(const NewFileGroup&) = delete;

    // The base name the files are to take; after Commit the one they took.
    QString Base() const { return base_.Text(); }

    // One file that is to be named Base() + `ending` (a name found taken
    // already moves the base on): `write` fills the temporary file whose path
    // it is given and closes it, true when it wrote the whole file. False,
    // and the file is no part of the group, when no temporary file could be
    // made or `write` failed.
    bool Write(const QString& ending, const std::function<bool(const QString& file)>& write);
    // The same with the bytes of the file.
    bool Write(const QString& ending, const QByteArray& bytes);

    // Names the files written, in the order written; once. The base is looked at
    // once more first, as the capture names were chosen; a name found taken
    // moves the base on for that file and those after it. The names that
    // could not be given (their files are gone); empty when all were.
    QStringList Commit();

    // The name the file of `ending` took; empty before Commit and for a file
    // that was not written or not committed.
    QString NameOf(const QString& ending) const;

  private:
    struct File {
        QString ending;
        std::unique_ptr<platform::AtomicFileTarget> target;
        QString name;  // once committed
    };

    NumberedName base_;
    BaseNameTaken taken_;
    std::vector<File> files_;
    bool committed_ = false;
};

// One file as a group of one: `write` fills it, and it takes `base` +
// `ending` or the next free name. The name it took; empty when it was not
// written or could not be named.
QString WriteNewFile(const NumberedName& base, const QString& ending,
                     const std::function<bool(const QString& file)>& write);

}  // namespace orbisk

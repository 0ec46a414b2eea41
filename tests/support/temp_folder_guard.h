#pragma once

#include "core/temp_folder.h"

#include <QDir>
#include <QString>

namespace orbisk::test {

// The program's temporary folder and the current folder, which
// PrepareTempFolder sets for the rest of the process (the window's start-up
// calls it), put back when the scope ends, also when an assertion ends the
// test early.
class TempFolderGuard {
  public:
    TempFolderGuard() : folder_(TempFolder()), current_(QDir::currentPath()) {}
    ~TempFolderGuard() {
        RestoreTempFolder(folder_);
        QDir::setCurrent(current_);
    }
    TempFolderGuard(const TempFolderGuard&) = delete;
    TempFolderGuard& operator=(const TempFolderGuard&) = delete;

  private:
    QString folder_;
    QString current_;
};

}  // namespace orbisk::test

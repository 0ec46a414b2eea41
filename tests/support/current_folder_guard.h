#pragma once

#include <QDir>
#include <QString>

namespace orbisk::test {

// The process's current folder put back when the scope ends, also when an
// assertion ends the test early: the window's start-up makes its work
// folder current for the whole run.
class CurrentFolderGuard {
  public:
    CurrentFolderGuard() : saved_(QDir::currentPath()) {}
    ~CurrentFolderGuard() { QDir::setCurrent(saved_); }
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

  private:
    QString saved_;
};

}  // namespace orbisk::test

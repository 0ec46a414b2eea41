#pragma once

#include "video/camera_pages.h"

namespace orbisk::test {

// The installed camera property pages (the program's cameras install theirs)
// put back when the scope ends, also when an assertion ends the test early.
class CameraPagesGuard {
  public:
    CameraPagesGuard() : saved_(InstalledCameraPages()) {}
    ~CameraPagesGuard() { InstallCameraPages(saved_); }
    CameraPagesGuard(const CameraPagesGuard&) = delete;
    CameraPagesGuard& operator=(const CameraPagesGuard&) = delete;

  private:
    ICameraPages* saved_;
};

}  // namespace orbisk::test

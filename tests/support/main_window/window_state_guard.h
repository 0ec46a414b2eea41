#pragma once

#include "tests/support/bitmap_resources_guard.h"
#include "tests/support/branding_guard.h"
#include "tests/support/camera_pages_guard.h"
#include "tests/support/signal_guard.h"
#include "tests/support/temp_folder_guard.h"

#include <csignal>

namespace orbisk::test {

// What a main window sets for the whole process, put back when the scope
// ends: the temporary and current folders and the branding record (its
// start-up), the registered bitmaps (its button faces and logo), the camera
// pages (the program's cameras), SIGPIPE's disposition (its first print).
// Declared before the window, it outlives it.
class WindowStateGuard {
  public:
    WindowStateGuard() = default;
    WindowStateGuard(const WindowStateGuard&) = delete;
    WindowStateGuard& operator=(const WindowStateGuard&) = delete;

  private:
    TempFolderGuard folders_;
    BrandingGuard branding_;
    BitmapResourcesGuard bitmaps_;
    CameraPagesGuard pages_;
    SignalGuard brokenPipe_{SIGPIPE};
};

}  // namespace orbisk::test

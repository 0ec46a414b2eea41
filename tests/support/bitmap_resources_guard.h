#pragma once

#include "core/bitmap_resources.h"

#include <QImage>
#include <QList>

#include <utility>
#include <vector>

namespace orbisk::test {

// The registered bitmaps (the window's button faces and logo, a test's own)
// put back when the scope ends, also when an assertion ends the test early.
class BitmapResourcesGuard {
  public:
    BitmapResourcesGuard() {
        for (const int id : RegisteredBitmapResources())
            saved_.emplace_back(id, LoadBitmapResource(id));
    }
    ~BitmapResourcesGuard() {
        for (const int id : RegisteredBitmapResources()) RegisterBitmapResource(id, QImage());
        for (const auto& [id, image] : saved_) RegisterBitmapResource(id, image);
    }
    BitmapResourcesGuard(const BitmapResourcesGuard&) = delete;
    BitmapResourcesGuard& operator=(const BitmapResourcesGuard&) = delete;

  private:
    std::vector<std::pair<int, QImage>> saved_;
};

}  // namespace orbisk::test

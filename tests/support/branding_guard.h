#pragma once

#include "core/branding_data.h"

namespace orbisk::test {

// The process's branding record, which the window's start-up fills, put back
// when the scope ends, also when an assertion ends the test early.
class BrandingGuard {
  public:
    BrandingGuard() : saved_(TheBrandingData()) {}
    ~BrandingGuard() { TheBrandingData() = saved_; }
    BrandingGuard(const BrandingGuard&) = delete;
    BrandingGuard& operator=(const BrandingGuard&) = delete;

  private:
    CBrandingData saved_;
};

}  // namespace orbisk::test

#pragma once

#include <clocale>
#include <string>

namespace orbisk::test {

// The C library's locale put back when the scope ends, also when an
// assertion ends the test early: the first Qt application of a process
// takes the environment's.
class CLocaleGuard {
  public:
    CLocaleGuard() {
        const char* locale = std::setlocale(LC_ALL, nullptr);
        saved_ = locale ? locale : "C";
    }
    ~CLocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }
    CLocaleGuard(const CLocaleGuard&) = delete;
    CLocaleGuard& operator=(const CLocaleGuard&) = delete;

  private:
    std::string saved_;
};

}  // namespace orbisk::test

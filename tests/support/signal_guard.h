#pragma once

#include <csignal>

namespace orbisk::test {

// One signal's disposition put back when the scope ends, also when an
// assertion ends the test early. The print system's library ignores SIGPIPE
// for the rest of the process the first time a printer is set up.
class SignalGuard {
  public:
    explicit SignalGuard(int signal) : signal_(signal) { ::sigaction(signal_, nullptr, &saved_); }
    ~SignalGuard() { ::sigaction(signal_, &saved_, nullptr); }
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

  private:
    int signal_;
    struct sigaction saved_ {};
};

}  // namespace orbisk::test

#pragma once

#include <chrono>
#include <functional>

namespace orbisk {

// Lets a warning that may repeat many times a second (a server that keeps
// answering wrongly, a connection made again and again) reach the log at
// most once per interval, and counts the ones held back meanwhile. One
// thread at a time.
class LogThrottle {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // `now` is the steady clock when empty.
    explicit LogThrottle(std::chrono::milliseconds interval, Now now = {});

    // One occurrence: true when it is to be logged, with `held` set to the
    // occurrences held back since the last one logged.
    bool Pass(long& held);

  private:
    const std::chrono::milliseconds interval_;
    const Now now_;
    bool logged_ = false;
    Clock::time_point last_{};
    long held_ = 0;
};

}  // namespace orbisk

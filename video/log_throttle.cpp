/*
 * Passes the first occurrence, then holds back those within the interval of the last one logged,
 * counting them for the next pass.
 */
#include "video/log_throttle.h"

namespace orbisk {

LogThrottle::LogThrottle(std::chrono::milliseconds interval, Now now)
    : interval_(interval), now_(now ? std::move(now) : Now(&Clock::now)) {}

bool LogThrottle::Pass(long& held) {
    const Clock::time_point now = now_();
    if (logged_ && now - last_ < interval_) {
        ++held_;
        return false;
    }
    logged_ = true;
    last_ = now;
    held = held_;
    held_ = 0;
    return true;
}

}  // namespace orbisk

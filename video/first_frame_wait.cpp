/*
 * Decides whether a capture waits for a source's first frame, and runs that wait on a condition
 * variable under the caller's frame lock. Started and Stopped each bump the stream counter and
 * wake waiters, so a wait ends on a stored frame, a stop, a restart, the window's end or the
 * timeout, whichever comes first.
 */
#include "video/first_frame_wait.h"

#include <algorithm>
#include <utility>

namespace orbisk {

FirstFrameWait::FirstFrameWait(Now now) : now_(std::move(now)) {
    // An empty clock function falls back to the steady clock, so now_ is always callable.
    if (!now_) now_ = [] { return Clock::now(); };
}

void FirstFrameWait::Started() {
    started_ = now_();
    ++stream_;
    stored_.notify_all();
}

void FirstFrameWait::Stopped() {
    started_.reset();
    ++stream_;
    stored_.notify_all();
}

bool FirstFrameWait::Wait(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout,
                          const std::function<bool()>& held) {
    if (held()) return true;
    if (!started_) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*started_ + kWindow - now_());
    // Example: started 1200 ms ago with a 2000 ms timeout, left is 3800 ms and the wait is 2000
    // ms; started 4500 ms ago, it is 500 ms.
    const auto wait = std::min(timeout, left);
    if (wait <= std::chrono::milliseconds::zero()) return false;
    ++waits_;
    // The stream's stop, or a new start, ends the wait.
    const unsigned stream = stream_;
    stored_.wait_for(lock, wait, [&] { return held() || stream_ != stream; });
    // Read again after waking, so a wake by a stop or a timeout is false unless a frame arrived
    // meanwhile.
    return held();
}

}  // namespace orbisk

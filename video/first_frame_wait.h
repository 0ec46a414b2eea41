#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace orbisk {

// A frame source's wait for its first frame. A capture right after the
// stream started waits for the frame on its way; once the stream has run for
// kWindow (an unreachable or stalled camera gives nothing by then), or while
// it does not run, nobody waits: a capture without a frame answers at once.
// A new start opens a new window. Every member but Waits is called with the
// source's frame lock held.
class FirstFrameWait {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    static constexpr std::chrono::milliseconds kWindow{5000};

    // `now` reads the clock (the steady clock when empty).
    explicit FirstFrameWait(Now now = {});

    // The stream started: a new window opens. A wait under way for the last
    // stream ends.
    void Started();
    // The stream stopped: no frame is on its way; a wait under way ends.
    void Stopped();
    // A frame was stored: waits that see `held` true end.
    void Stored() { stored_.notify_all(); }

    // Whether `held` (a frame is stored); inside the window, waits for it up
    // to `timeout`, never past the window's end. `lock` holds the frame lock
    // and is let go while waiting.
    bool Wait(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout,
              const std::function<bool()>& held);

    // The waits that began, for tests.
    long Waits() const { return waits_; }

  private:
    Now now_;
    std::condition_variable stored_;
    std::optional<Clock::time_point> started_;
    unsigned stream_ = 0;  // changes at every start and stop
    std::atomic<long> waits_{0};
};

}  // namespace orbisk

#pragma once

#include "video/recording_clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace orbisk::test {

// Time that passes only as the recording waits for it, up to a limit where
// the recording rests until it is stopped: seconds of recording without
// seconds of waiting.
class FastRecordingClock : public IRecordingClock {
  public:
    explicit FastRecordingClock(Duration limit) : limit_(limit) {}
    Duration Now() override { return now_.load(); }
    bool WaitUntil(Duration time, platform::WorkerThread::Context& context) override {
        if (time < limit_) {
            const auto late = wakesLate.find(time);
            const Duration wake = late != wakesLate.end() ? late->second : time;
            if (wake > now_.load()) now_ = wake;
            return !context.StopRequested();
        }
        now_ = limit_;
        {
            std::lock_guard lock(mutex_);
            reached_ = true;
        }
        reachedChanged_.notify_all();
        while (context.WaitFor(std::chrono::seconds(1))) {
        }
        return false;
    }
    // Whether the recording has reached the limit.
    bool Reached() {
        std::lock_guard lock(mutex_);
        return reached_;
    }
    // Returns once the recording has reached the limit.
    void WaitForTheLimit() {
        std::unique_lock lock(mutex_);
        reachedChanged_.wait(lock, [this] { return reached_; });
    }

    // A wait for one of these times wakes at the time it maps to: the
    // thread was held up. Set before the recording starts.
    std::map<Duration, Duration> wakesLate;

  private:
    const Duration limit_;
    std::atomic<Duration> now_{Duration::zero()};
    std::mutex mutex_;
    std::condition_variable reachedChanged_;
    bool reached_ = false;
};

}  // namespace orbisk::test

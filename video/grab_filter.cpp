/*
 * Keeps a camera's newest frame under one frame lock and serves it to previews. Receive checks a
 * sample's geometry, copies its rows bottom-up into the store, wakes any first-frame wait, and
 * posts at most one notice until GetFrame clears the pending flag. StreamStarted and StreamStopped
 * open and close the first-frame window under the same lock that Wait releases while it sleeps.
 */
#include "video/grab_filter.h"

#include "platform/window_messages.h"

#include <climits>
#include <cstdlib>
#include <utility>

namespace orbisk {

CGrabDataFilter::CGrabDataFilter(FirstFrameWait::Now now) : firstFrame_(std::move(now)) {}

bool CGrabDataFilter::Receive(const platform::FrameSample& s) {
    // INT_MIN is refused because std::abs of it overflows; a zero height or a non-positive width
    // has no rows.
    if (s.data == nullptr || s.width <= 0 || s.height == 0 || s.height == INT_MIN) {
        return false;
    }
    const int rows = std::abs(s.height);
    const size_t rowBytes = static_cast<size_t>(s.width) * 3;
    // Dividing length by stride rather than multiplying avoids overflow. Example: 640-wide RGB has
    // 1920-byte rows, so a 480-row sample needs a stride of at least 1920 and a length of at least
    // 480 strides.
    if (s.stride <= 0 || static_cast<size_t>(s.stride) < rowBytes ||
        s.length / static_cast<size_t>(s.stride) < static_cast<size_t>(rows)) {
        return false;
    }
    // A top-down sample's bottom row is its last.
    const bool topDown = s.height < 0;
    // Example: a top-down sample of 480 rows starts at row 479 and steps back one stride per row,
    // so the bottom row is read first.
    const uint8_t* bottom = topDown ? s.data + static_cast<size_t>(rows - 1) * s.stride : s.data;
    const std::ptrdiff_t step = topDown ? -static_cast<std::ptrdiff_t>(s.stride) : s.stride;
    std::lock_guard lock(frameLock_);
    if (!store_.SetDataRows(bottom, step, s.width, rows)) {
        return false;
    }
    firstFrame_.Stored();
    if (notifyWindow_ != nullptr && !noticePending_) {
        noticePending_ = true;
        platform::PostWindowMessage(notifyWindow_, notifyMessage_);
    }
    return true;
}

void CGrabDataFilter::SetNotify(QObject* window, int message) {
    std::lock_guard lock(frameLock_);
    notifyWindow_ = window;
    notifyMessage_ = message;
    noticePending_ = false;
}

void CGrabDataFilter::StreamStarted() {
    std::lock_guard lock(frameLock_);
    firstFrame_.Started();
}

void CGrabDataFilter::StreamStopped() {
    std::lock_guard lock(frameLock_);
    firstFrame_.Stopped();
}

bool CGrabDataFilter::GetFrame(CBasePR* target) {
    if (target == nullptr) {
        return false;
    }
    std::lock_guard lock(frameLock_);
    // Cleared even when no frame is held, so the next Receive posts a fresh notice.
    noticePending_ = false;
    int w = 0, h = 0;
    if (!store_.GetSize(w, h)) {
        return false;
    }
    return target->SetData(store_.GetData(), w, h, 0);
}

bool CGrabDataFilter::WaitForFirstFrame(std::chrono::milliseconds timeout) {
    std::unique_lock lock(frameLock_);
    int w = 0, h = 0;
    // The size check is the wait predicate, evaluated under the frame lock on every wake-up.
    return firstFrame_.Wait(lock, timeout, [&] { return store_.GetSize(w, h); });
}

cv::Mat& CGrabDataFilter::GetFrameMat(cv::Mat& image) {
    std::lock_guard lock(frameLock_);
    image = store_.GetImage();
    return image;
}

void CSampleGrabberCallback::SampleCB() {
    platform::PostWindowMessage(target_.load(), platform::WM_CAMERA_SNAPSHOT);
}

}  // namespace orbisk

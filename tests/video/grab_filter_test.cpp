/*
 * Tests the grab filter that turns raw camera samples into a stored frame. Receive copies a
 * sample's rows into that frame, honouring stride and row order, and posts the notify message;
 * samples it cannot read are refused and leave no frame and no message. GetFrame and GetFrameMat
 * copy out the stored frame and leave their targets alone until one exists. WaitForFirstFrame
 * blocks only within a window after StreamStarted, timed by a clock the test injects. The tests
 * also check that readers racing a writer never see a half-replaced frame, and that the snapshot
 * callback posts one message per SampleCB once it has a target.
 */
#include "video/grab_filter.h"

#include "tests/support/message_log.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <opencv2/core.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace orbisk {
namespace {

using platform::FrameSample;
using platform::WM_CAMERA_SNAPSHOT;
using platform::WM_FRAME_READY;

// Fills the bytes past each 9-byte row. A copy that takes padding for pixels then reads as id 23
// (0xEE / 10) instead of 1 to 6.
constexpr uint8_t kPad = 0xEE;

// A 3x2 picture, pixels A B C over D E F, pixel n all bytes 10n; the rows
// `stride` bytes apart with padding, top-down or bottom-up in memory.
std::vector<uint8_t> Rows(bool topDown, int stride) {
    const int picture[2][3] = {{1, 2, 3}, {4, 5, 6}};
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 2; ++i) {
        // For bottom-up memory the first stored row is picture row 1 (D E F).
        const int y = topDown ? i : 1 - i;
        for (int x = 0; x < 3; ++x) bytes.insert(bytes.end(), 3, 10 * picture[y][x]);
        // With stride 16 each row is 9 pixel bytes plus 7 pad bytes, 32 bytes in all. Callers pass
        // at least 9, as the std::max in the test does.
        bytes.insert(bytes.end(), stride - 9, kPad);
    }
    return bytes;
}

// Top-down pixel ids of a matrix (first byte / 10).
std::vector<int> Ids(const cv::Mat& m) {
    std::vector<int> out;
    for (int y = 0; y < m.rows; ++y) {
        // Only the first channel is read. Since every byte of pixel n is 10n, dividing by 10 gives
        // back n.
        for (int x = 0; x < m.cols; ++x) out.push_back(m.at<cv::Vec3b>(y, x)[0] / 10);
    }
    return out;
}

struct SampleCase {
    const char* name;
    bool topDown;
    int stride;
    int lengthCut;  // bytes missing from stride x height
    int width;
    // Whether Receive is expected to accept the sample and store a frame.
    bool stored;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

class GrabFilterReceive : public testing::TestWithParam<SampleCase> {};

TEST_P(GrabFilterReceive, CopiesRowsWithTheirStrideOrRefuses) {
    const auto& c = GetParam();
    // The buffer is always built with a valid stride. The sample still reports c.stride, so the
    // cases with stride 8 or 0 reach the filter with their bad value.
    const auto bytes = Rows(c.topDown, std::max(c.stride, 9));
    FrameSample s;
    s.data = bytes.data();
    s.width = c.width;
    // A negative height marks top-down rows and a positive one bottom-up rows.
    s.height = c.topDown ? -2 : 2;
    s.stride = c.stride;
    // For OneByteShort this is 32 - 1 = 31 bytes, less than the 16 x 2 that the stride and height
    // need.
    s.length = bytes.size() - c.lengthCut;

    test::MessageLog window;
    CGrabDataFilter filter;
    filter.SetNotify(&window, WM_FRAME_READY);
    EXPECT_EQ(filter.Receive(s), c.stored);
    cv::Mat frame;
    filter.GetFrameMat(frame);
    // Delivers any posted notify to the log before the log is checked.
    QCoreApplication::processEvents();
    if (!c.stored) {
        EXPECT_TRUE(frame.empty());
        EXPECT_TRUE(window.messages.empty());
        return;
    }
    // Both memory orders must come out top-down and without padding.
    EXPECT_EQ(Ids(frame), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(window.messages, std::vector<int>{WM_FRAME_READY});
}

// StrideShorterThanARow fails because 8 < 3 pixels x 3 bytes. NoStride and NoWidth fail on their
// zero values.
INSTANTIATE_TEST_SUITE_P(Samples, GrabFilterReceive,
                         testing::Values(SampleCase{"TopDownPadded", true, 16, 0, 3, true},
                                         SampleCase{"BottomUpPadded", false, 16, 0, 3, true},
                                         SampleCase{"TopDownPacked", true, 9, 0, 3, true},
                                         SampleCase{"OneByteShort", true, 16, 1, 3, false},
                                         SampleCase{"StrideShorterThanARow", true, 8, 0, 3, false},
                                         SampleCase{"NoStride", true, 0, 0, 3, false},
                                         SampleCase{"NoWidth", true, 16, 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GrabFilter, NoFrameYetLeavesTheTargetAlone) {
    CGrabDataFilter filter;
    CDPrgb24 target;
    const auto bytes = Rows(false, 9);
    // A bottom-up packed 3x2 picture is loaded into the target. The test then checks that the
    // failed GetFrame calls leave it untouched.
    ASSERT_TRUE(target.SetData(bytes.data(), 3, 2));
    EXPECT_FALSE(filter.GetFrame(&target));
    EXPECT_FALSE(filter.GetFrame(nullptr));
    int w = 0, h = 0;
    ASSERT_TRUE(target.GetSize(w, h));
    EXPECT_EQ(Ids(target.GetImage()), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    cv::Mat m(4, 4, CV_8UC3);
    // The result is empty even though the argument came in as a 4x4 matrix.
    EXPECT_TRUE(filter.GetFrameMat(m).empty());

    // Without a notify window frames are still stored.
    FrameSample s{bytes.data(), bytes.size(), 3, 2, 9};
    ASSERT_TRUE(filter.Receive(s));
    CDPrgb24 copy;
    ASSERT_TRUE(filter.GetFrame(&copy));
    EXPECT_EQ(Ids(copy.GetImage()), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

// What happens to the camera's stream before a capture asks for a frame.
struct StreamStep {
    enum Kind { kStart, kStop, kPass } kind;
    // Ignored for kStart and kStop.
    std::chrono::milliseconds time{0};  // how long passes, for kPass
};
constexpr StreamStep kStart{StreamStep::kStart};
constexpr StreamStep kStop{StreamStep::kStop};
constexpr StreamStep Pass(std::chrono::milliseconds time) { return {StreamStep::kPass, time}; }

struct FirstFrameCase {
    const char* name;
    std::vector<StreamStep> steps;
    bool waits;
};

void PrintTo(const FirstFrameCase& c, std::ostream* os) { *os << c.name; }

class GrabFilterFirstFrame : public testing::TestWithParam<FirstFrameCase> {
  protected:
    // Atomic because WaitForFirstFrame may read the clock on the async thread while the test
    // thread moves it.
    std::atomic<std::chrono::steady_clock::time_point> now_{
        std::chrono::steady_clock::time_point{}};
    // The filter reads time only through this lambda, so each kPass step advances now_ and nothing
    // sleeps.
    CGrabDataFilter filter_{[this] { return now_.load(); }};
};

// A camera without a frame is waited for only in the first seconds after its
// stream started; otherwise the answer comes at once, without a wait.
TEST_P(GrabFilterFirstFrame, IsWaitedForOnlyRightAfterTheStreamStarted) {
    for (const StreamStep& step : GetParam().steps) {
        switch (step.kind) {
            case StreamStep::kStart:
                filter_.StreamStarted();
                break;
            case StreamStep::kStop:
                filter_.StreamStopped();
                break;
            case StreamStep::kPass:
                now_ = now_.load() + step.time;
                break;
        }
    }
    if (!GetParam().waits) {
        EXPECT_FALSE(filter_.WaitForFirstFrame(test::kEventWait));
        // Zero counted waits shows the false answer came at once, not after timing out.
        EXPECT_EQ(filter_.FirstFrameWaits(), 0);
        return;
    }
    // The wait runs on its own thread, so this thread can feed the frame that ends it.
    auto waited =
        std::async(std::launch::async, [&] { return filter_.WaitForFirstFrame(test::kEventWait); });
    // The test holds the frame back until the waiter has blocked. That way a true result proves
    // the frame woke the waiter, not that a frame was already held.
    ASSERT_TRUE(test::WaitUntil([&] { return filter_.FirstFrameWaits() == 1; }));
    const auto bytes = Rows(true, 9);
    ASSERT_TRUE(filter_.Receive({bytes.data(), bytes.size(), 3, -2, 9}));
    EXPECT_TRUE(waited.get());
    // A frame held is taken without a wait, whenever asked.
    now_ = now_.load() + std::chrono::minutes(1);
    EXPECT_TRUE(filter_.WaitForFirstFrame(test::kEventWait));
    // The count stays at 1 because the second call returned the held frame without blocking.
    EXPECT_EQ(filter_.FirstFrameWaits(), 1);
}

using namespace std::chrono_literals;
constexpr auto kWindow = FirstFrameWait::kWindow;

INSTANTIATE_TEST_SUITE_P(
    Streams, GrabFilterFirstFrame,
    testing::Values(FirstFrameCase{"NeverStarted", {}, false},
                    FirstFrameCase{"RightAfterTheStart", {kStart}, true},
                    FirstFrameCase{"WithinTheFirstSeconds", {kStart, Pass(1s)}, true},
                    FirstFrameCase{"AtTheEndOfTheFirstSeconds", {kStart, Pass(kWindow)}, false},
                    FirstFrameCase{"LongAfterTheStart", {kStart, Pass(10min)}, false},
                    FirstFrameCase{"Stopped", {kStart, kStop}, false},
                    FirstFrameCase{
                        "StartedAgainLongAfter", {kStart, Pass(10min), kStop, kStart}, true},
                    FirstFrameCase{"StoppedLongAfterAndStartedAgainLater",
                                   {kStart, Pass(10min), kStop, Pass(10min), kStart, Pass(1s)},
                                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// SampleCB before SetTarget posts nothing. After that, each call posts one WM_CAMERA_SNAPSHOT.
TEST(SnapshotCallback, PostsOneMessagePerPressToItsTarget) {
    test::MessageLog window;
    CSampleGrabberCallback callback;
    callback.SampleCB();  // no target yet: nothing
    callback.SetTarget(&window);
    callback.SampleCB();
    callback.SampleCB();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.messages, (std::vector<int>{WM_CAMERA_SNAPSHOT, WM_CAMERA_SNAPSHOT}));
}

// Every byte of frame n is n; landscape frames have even n, portrait odd.
bool Consistent(const cv::Mat& m) {
    // An empty matrix means no frame yet and counts as consistent.
    if (m.empty()) return true;
    if (!((m.cols == 640 && m.rows == 480) || (m.cols == 480 && m.rows == 640))) return false;
    double lo = 0, hi = 0;
    // reshape(1) makes every byte an element, so min and max cover all three channels.
    cv::minMaxLoc(m.reshape(1), &lo, &hi);
    // Equal min and max means one frame's bytes throughout. The parity must match the orientation,
    // so a 640x480 buffer holding odd bytes fails.
    return lo == hi && (static_cast<int>(lo) % 2 == 0) == (m.cols == 640);
}

// Run under ThreadSanitizer (ORBISK_SANITIZE=thread) this also shows that
// every access to the frame goes through the frame lock.
TEST(GrabFilter, ReadersNeverSeeAFrameBeingReplaced) {
    CGrabDataFilter filter;
    constexpr int kFrames = 120;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // 640*480 equals 480*640, so one 921600-byte buffer serves both orientations.
        std::vector<uint8_t> bytes(640 * 480 * 3);
        for (int n = 0; n < kFrames; ++n) {
            std::fill(bytes.begin(), bytes.end(), static_cast<uint8_t>(n));
            const bool landscape = n % 2 == 0;
            const int w = landscape ? 640 : 480, h = landscape ? 480 : 640;
            // Top-down rows with a packed stride of w*3.
            filter.Receive({bytes.data(), bytes.size(), w, -h, w * 3});
        }
        done = true;
    });
    int inconsistent = 0, copies = 0;
    CDPrgb24 target;
    cv::Mat m;
    // At least two reads happen even if the writer has finished before the loop starts.
    while (!done || copies < 2) {
        if (!Consistent(filter.GetFrameMat(m))) ++inconsistent;
        if (filter.GetFrame(&target) && !Consistent(target.GetImage())) ++inconsistent;
        ++copies;
    }
    writer.join();
    EXPECT_EQ(inconsistent, 0) << "of " << copies << " copies";
    ASSERT_TRUE(Consistent(filter.GetFrameMat(m)));
    // The last frame is n = 119, which is odd, so it is portrait.
    EXPECT_EQ(m.at<cv::Vec3b>(0, 0)[0], kFrames - 1);
}

}  // namespace
}  // namespace orbisk

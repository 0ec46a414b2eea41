/*
 * Tests the simulated camera through its static controls. Each fixture resets the shared simulated
 * state, sets the frame rate to 100 and takes the first of the two listed capture devices, which
 * is the document identity. Tests open that device, queue pictures, point an environment variable
 * at an image folder or swap the page clock, then stream and inspect the frames. Unplug, Plug and
 * PressButton change shared state by product id, so each test relies on the reset in SetUp and
 * TearDown to clear queued frames, unplugged devices and watchers before the next test.
 */
#include "platform/simulated_camera.h"

#include "platform/simulated_camera_id.h"
#include "tests/support/env_guard.h"
#include "tests/support/simulated_camera_reset.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace orbisk::platform {
namespace {

using test::WaitUntil;

class SimulatedCameraTest : public testing::Test {
  protected:
    void SetUp() override {
        SimulatedCamera::Reset();
        // A high frame rate keeps each WaitUntil for a frame short.
        SimulatedCamera::SetFrameRate(100);
        const auto list = SimulatedCamera::Registry().CaptureDevices();
        ASSERT_TRUE(list);
        ASSERT_EQ(list->size(), 2u);
        // front() is the document identity: ListsBothIdentities checks that index 0 carries
        // kSimulatedDocumentProductId.
        info_ = list->front();
    }
    void TearDown() override { SimulatedCamera::Reset(); }
    VideoDeviceInfo info_;
};

TEST_F(SimulatedCameraTest, ListsBothIdentities) {
    const auto list = SimulatedCamera::Registry().CaptureDevices();
    EXPECT_EQ((*list)[0].vendorId, kSimulatedVendorId);
    EXPECT_EQ((*list)[0].productId, kSimulatedDocumentProductId);
    EXPECT_EQ((*list)[1].productId, kSimulatedPortraitProductId);
    const auto formats = SimulatedCamera::DefaultDocumentFormats();
    // The document formats run from YUYV 640x480 first to MJPG 3264x2448 last. The streaming tests
    // below expect 640x480 to be offered in both fourccs.
    EXPECT_EQ(formats.front(), (CaptureFormat{kFourCcYuyv, 640, 480}));
    EXPECT_EQ(formats.back(), (CaptureFormat{kFourCcMjpg, 3264, 2448}));
}

// Streams `format` until the first frame arrives; an empty matrix when none
// comes.
cv::Mat FirstFrame(CaptureDevice& device, const CaptureFormat& format) {
    std::mutex lock;
    cv::Mat first;
    const bool started = device.Start(
        format,
        [&](const FrameSample& s) {
            std::lock_guard l(lock);
            // Only the first frame is kept. Later callbacks, up to Stop, find it filled and leave
            // it alone.
            if (first.empty()) {
                // The code takes the sample's height as negative and negates it for the row count.
                // clone copies the pixels so the result does not point into the sample's buffer
                // after the callback returns.
                first = cv::Mat(-s.height, s.width, CV_8UC3, const_cast<uint8_t*>(s.data), s.stride)
                            .clone();
            }
        },
        nullptr);
    // When Start refuses the format no frame can come, so the wait is skipped and the empty Mat
    // reports the failure.
    if (started) {
        WaitUntil([&] {
            std::lock_guard l(lock);
            return !first.empty();
        });
    }
    // Stop runs before returning because the callback holds references to lock and first, which
    // end with this function.
    device.Stop();
    return first;
}

TEST_F(SimulatedCameraTest, QueuedFramesArriveThroughBothFormats) {
    for (uint32_t fourcc : {kFourCcYuyv, kFourCcMjpg}) {
        auto device = SimulatedCamera::OpenDevice(info_);
        ASSERT_TRUE(device);
        cv::Mat red(480, 640, CV_8UC3, cv::Scalar(0, 0, 220));
        // The frame is queued by product id, so the document device shows red instead of its own
        // scene. It is queued again for each format's fresh device.
        SimulatedCamera::QueueFrames(kSimulatedDocumentProductId, {red});
        const cv::Mat first = FirstFrame(*device, {fourcc, 640, 480});
        ASSERT_FALSE(first.empty()) << fourcc;
        // NORM_INF is the largest per-channel difference. The bound of 12 leaves room for the loss
        // in YUYV colour sampling and MJPG compression.
        EXPECT_LT(cv::norm(first, red, cv::NORM_INF), 12) << fourcc;
    }
}

TEST_F(SimulatedCameraTest, ShowsThePicturesOfTheImageFolder) {
    test::TempDir dir;
    const cv::Mat page(60, 80, CV_8UC3, cv::Scalar(200, 30, 30));
    ASSERT_TRUE(cv::imwrite(dir.File("page.png").toStdString(), page));
    // The variable is set for this scope and before OpenDevice, so the device opens with the
    // folder in place.
    const test::EnvGuard images("ORBISK_CAMERA_IMAGES", dir.Path().toLocal8Bit());
    auto device = SimulatedCamera::OpenDevice(info_);
    const cv::Mat first = FirstFrame(*device, {kFourCcYuyv, 640, 480});
    ASSERT_FALSE(first.empty());
    // The page fills the frame (same aspect ratio) instead of the desk scene.
    EXPECT_LT(cv::norm(first.at<cv::Vec3b>(240, 320), cv::Vec3b(200, 30, 30), cv::NORM_INF), 12);
    // A pixel near the corner also matches. An 80x60 page has the same 4:3 ratio as 640x480, so
    // scaling it leaves no border of desk scene.
    EXPECT_LT(cv::norm(first.at<cv::Vec3b>(5, 5), cv::Vec3b(200, 30, 30), cv::NORM_INF), 12);
}

TEST_F(SimulatedCameraTest, ThePagesOfTheImageFolderFollowThePageClock) {
    test::TempDir dir;
    const cv::Vec3b colours[] = {{200, 30, 30}, {30, 200, 30}};
    for (int i = 0; i < 2; ++i) {
        const cv::Mat page(60, 80, CV_8UC3, cv::Scalar(colours[i]));
        ASSERT_TRUE(cv::imwrite(dir.File(QString("page%1.png").arg(i)).toStdString(), page));
    }
    // The fake clock's reading, counted in steady_clock ticks. It is atomic because the streaming
    // thread reads it through the page clock while the test thread advances it.
    std::atomic<std::chrono::steady_clock::rep> now{0};
    // Declared after now, so it is destroyed first. The simulated state is reset before the clock
    // lambda's reference to now goes away.
    const test::SimulatedCameraReset reset;
    SimulatedCamera::SetPageClock([&] {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(now));
    });
    const test::EnvGuard images("ORBISK_CAMERA_IMAGES", dir.Path().toLocal8Bit());
    auto device = SimulatedCamera::OpenDevice(info_);
    std::mutex lock;
    cv::Mat last;
    ASSERT_TRUE(device->Start(
        {kFourCcYuyv, 640, 480},
        [&](const FrameSample& s) {
            std::lock_guard l(lock);
            // copyTo overwrites last with each frame, so centre always sees the newest one.
            cv::Mat(-s.height, s.width, CV_8UC3, const_cast<uint8_t*>(s.data), s.stride)
                .copyTo(last);
        },
        nullptr));
    auto centre = [&] {
        std::lock_guard l(lock);
        // Before the first frame this returns a zero pixel, which is far from both colours, so
        // shows keeps waiting.
        return last.empty() ? cv::Vec3b() : last.at<cv::Vec3b>(240, 320);
    };
    auto shows = [&](const cv::Vec3b& colour) {
        return WaitUntil([&] { return cv::norm(centre(), colour, cv::NORM_INF) < 12; });
    };
    EXPECT_TRUE(shows(colours[0]));
    // Three seconds on the fake clock are expected to turn to the second page. Another three wrap
    // back to the first, which shows that the two pages cycle.
    now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(3))
               .count();
    EXPECT_TRUE(shows(colours[1]));
    now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(3))
               .count();
    EXPECT_TRUE(shows(colours[0]));
    device->Stop();
}

TEST_F(SimulatedCameraTest, RefusesAFormatItDoesNotOffer) {
    auto device = SimulatedCamera::OpenDevice(info_);
    // 641 is not an offered width, so Start must fail rather than pick a near size.
    EXPECT_FALSE(device->Start(
        {kFourCcYuyv, 641, 480}, [](const FrameSample&) {}, nullptr));
}

TEST_F(SimulatedCameraTest, UnplugEndsTheStreamAndIsReported) {
    auto device = SimulatedCamera::OpenDevice(info_);
    std::atomic<int> frames{0}, lost{0};
    ASSERT_TRUE(device->Start(
        {kFourCcYuyv, 640, 480}, [&](const FrameSample&) { ++frames; }, [&] { ++lost; }));
    // Waiting for a few frames makes sure the unplug hits a running stream.
    ASSERT_TRUE(WaitUntil([&] { return frames > 2; }));
    SimulatedCamera::Unplug(kSimulatedDocumentProductId);
    // The lost handler runs once. lost stays at 1 through the replug, as the last check confirms.
    ASSERT_TRUE(WaitUntil([&] { return lost == 1; }));
    EXPECT_FALSE(device->IsStreaming());
    device->Stop();
    // An unplugged identity drops out of the registry, so two devices become one, and it can no
    // longer be opened.
    EXPECT_EQ(SimulatedCamera::Registry().CaptureDevices()->size(), 1u);
    EXPECT_FALSE(SimulatedCamera::OpenDevice(info_));

    // Plug restores the identity. A fresh device opened on it streams, in MJPG this time.
    SimulatedCamera::Plug(kSimulatedDocumentProductId);
    auto again = SimulatedCamera::OpenDevice(info_);
    ASSERT_TRUE(again);
    frames = 0;
    ASSERT_TRUE(again->Start(
        {kFourCcMjpg, 640, 480}, [&](const FrameSample&) { ++frames; }, nullptr));
    EXPECT_TRUE(WaitUntil([&] { return frames > 0; }));
    again->Stop();
    EXPECT_EQ(lost, 1);
}

TEST_F(SimulatedCameraTest, ButtonPressesReachTheWatcher) {
    auto device = SimulatedCamera::OpenDevice(info_);
    std::atomic<int> presses{0};
    ASSERT_TRUE(device->WatchButton([&] { ++presses; }));
    SimulatedCamera::PressButton(kSimulatedDocumentProductId);
    SimulatedCamera::PressButton(kSimulatedDocumentProductId);
    // Presses arrive on another thread, hence the wait for both.
    EXPECT_TRUE(WaitUntil([&] { return presses == 2; }));
    EXPECT_TRUE(SimulatedCamera::ButtonWatched(kSimulatedDocumentProductId));
    // Unwatching joins the reader: the old handler can't run any more, and
    // a press has nowhere to go.
    device->UnwatchButton();
    EXPECT_FALSE(SimulatedCamera::ButtonWatched(kSimulatedDocumentProductId));
    SimulatedCamera::PressButton(kSimulatedDocumentProductId);
    EXPECT_EQ(presses, 2);
}

}  // namespace
}  // namespace orbisk::platform

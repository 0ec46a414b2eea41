// The page-orientation thread: its loop with a stub detector, and the main window that
// starts it, applies its results and stops it, on the simulated camera.

#include "app/main_dlg/orientation_thread.h"
#include "app/main_dlg/orbisk_dlg.h"
#include "platform/window_messages.h"
#include "recognition/doc_ocr.h"
#include "tests/app/orientation_fixture.h"
#include "tests/support/main_window/fake_camera.h"
#include "tests/support/message_log.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <opencv2/imgproc.hpp>

#include <future>
#include <string>
#include <vector>

namespace orbisk {
namespace {

using namespace std::chrono_literals;
using Posted = test::MessageLog::Posted;
using test::EventLog;
using test::OrientationWindowTest;
using test::StubDetector;
using test::StubFactory;

// The loop on a thread of its own, with a fake camera and a window that records.
class OrientationLoopTest : public testing::Test {
  protected:
    // Every frame the fake camera gives is logged as "frame" and is a plain 64 by 48 grey picture.
    OrientationLoopTest() {
        cameras_.frame = [this] {
            log_.Add("frame");
            return cv::Mat(48, 64, CV_8UC3, cv::Scalar(200, 200, 200));
        };
        camera_ = cameras_.Factory()(false, 0);
        // The stub writes its "detect" events into the same log, so the order of frames and
        // detections can be checked.
        stub_->log = &log_;
    }
    // The thread is stopped before the members its procedure points at, the window and the shared
    // camera, are destroyed.
    ~OrientationLoopTest() override { thread_.Stop(); }

    // The default 1 ms period keeps the loop fast; the default path is only read by detectors that
    // load a template, not by the stub.
    void Start(CameraPort* camera, OrientationDetectorFactory detector,
               std::chrono::milliseconds period = 1ms, const std::string& path = "unused") {
        // The test keeps its own pointer to the shared camera so it can clear it and read
        // `endedByItself` while the thread holds a copy.
        shared_ = std::make_shared<OrientationCamera>(camera);
        thread_.Start([shared = shared_, detector, path, period,
                       window = &window_](platform::WorkerThread::Context& c) {
            OrientationThreadProc(c, *shared, detector, path, window, period);
        });
    }
    // The thread has ended and its last message arrived: what it posted just
    // before it ended may still be in the queue when its end is seen.
    bool Ended() {
        // Both conditions are needed: the thread may be seen ended before its last posted message
        // is delivered.
        return test::WaitUntil([&] { return !thread_.Running() && !window_.posted.empty(); });
    }

    test::FakeCameras cameras_;
    std::unique_ptr<CameraPort> camera_;
    EventLog log_;
    std::shared_ptr<StubDetector::Shared> stub_ = std::make_shared<StubDetector::Shared>();
    std::shared_ptr<OrientationCamera> shared_;
    test::MessageLog window_;
    platform::WorkerThread thread_;
};

// The result message with 0 and 0 marks the thread's end; a decision carries 1 and the angle, as
// below.
const Posted kEnded{platform::WM_ORIENTATION_RESULT, 0, 0};

// One unusable template: a name for the test case and the bytes to write.
struct TemplateCase {
    const char* name;
    QByteArray contents;  // null: no file
};

class UnusableTemplateTest : public OrientationLoopTest,
                             public testing::WithParamInterface<TemplateCase> {};

// However the template fails, the thread posts only its end marker, takes no frame and records
// that it ended by itself.
TEST_P(UnusableTemplateTest, EndsTheThreadWithItsEndAndLooksAtNoFrame) {
    test::TempDir dir;
    const QString path = dir.File("OCR_RLDA_LN_Gra.tpl");
    if (!GetParam().contents.isNull()) {
        ASSERT_TRUE(test::WriteBytes(path, GetParam().contents));
    }
    // The real document detector, so the template at `path` is actually loaded.
    Start(camera_.get(), MakeDocOcrDetector, 1ms, QFile::encodeName(path).toStdString());
    ASSERT_TRUE(Ended());
    EXPECT_EQ(window_.posted, std::vector<Posted>{kEnded});
    // No frame at all shows that the template is loaded before the camera is read.
    EXPECT_EQ(log_.Count("frame"), 0);
    EXPECT_TRUE(shared_->endedByItself);
}

// A record: rows, cols, type (little-endian), then the bytes.
QByteArray TextRecord(const QByteArray& text) {
    // For example "+ab" gives 01 00 00 00, 03 00 00 00, 01 00 00 00 and then the three characters,
    // 15 bytes in all.
    QByteArray r;
    for (const int v : {1, static_cast<int>(text.size()), 1}) {
        // Shifting by 0, 8, 16 and 24 bits writes the lowest byte first.
        for (int b = 0; b < 4; ++b) r.append(static_cast<char>(v >> (8 * b)));
    }
    return r + text;
}

// A missing file, a file of zero bytes, 22 bytes of garbage, a record of another kind, and a class
// header followed only by an unrelated record.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableTemplateTest,
    testing::Values(TemplateCase{"Missing", QByteArray()}, TemplateCase{"Empty", QByteArray("")},
                    TemplateCase{"Garbage", QByteArray("\x13\x37not a template at all", 22)},
                    TemplateCase{"OtherKind", TextRecord("NEW:SOMETHING")},
                    TemplateCase{"ClassWithoutRecords",
                                 TextRecord("NEW:RLDA_PLUS_MQDF") + TextRecord("+ab")}),
    [](const auto& info) { return std::string(info.param.name); });

// With no camera the thread ends at once with its end marker, and the stub is never asked to
// detect.
TEST_F(OrientationLoopTest, NoCameraEndsTheThreadWithItsEnd) {
    Start(nullptr, StubFactory(stub_));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(window_.posted, std::vector<Posted>{kEnded});
    EXPECT_EQ(stub_->detections, 0);
}

TEST_F(OrientationLoopTest, ACameraThatGoesEndsTheThreadAndIsNotTouchedAgain) {
    Start(camera_.get(), StubFactory(stub_));
    ASSERT_TRUE(test::WaitUntil([&] { return log_.Count("frame") >= 3; }));
    // The shared camera is cleared before the camera is destroyed, so the thread must see the
    // clear and end without calling the camera again.
    shared_->Clear();
    // Counted after the clear: any frame taken later would push the count above this value.
    const long frames = log_.Count("frame");
    camera_.reset();  // gone, as an unplug deletes its controller
    ASSERT_TRUE(Ended());
    EXPECT_EQ(window_.posted, std::vector<Posted>{kEnded});
    EXPECT_LE(log_.Count("frame"), frames);
}

TEST_F(OrientationLoopTest, PostsEachDecisionAndSkipsTheCycleAfterIt) {
    // -1 is an answer that decides nothing; the check below treats detections past the list as
    // repeating its last answer, 0.
    stub_->answers = {-1, 90, 180, -1, 0};
    Start(camera_.get(), StubFactory(stub_));
    // Three decisions are expected, from 90, 180 and 0; the undecided answers are never posted.
    ASSERT_TRUE(test::WaitUntil([&] { return window_.posted.size() >= 3; }));
    // Stopping first keeps the thread from posting while the messages are compared.
    thread_.Stop();
    const std::vector<Posted> first(window_.posted.begin(), window_.posted.begin() + 3);
    EXPECT_EQ(first, (std::vector<Posted>{{platform::WM_ORIENTATION_RESULT, 1, 90},
                                          {platform::WM_ORIENTATION_RESULT, 1, 180},
                                          {platform::WM_ORIENTATION_RESULT, 1, 0}}));
    // After a detection that decided, one frame is taken and not examined.
    const auto events = log_.Events();
    // `n` counts detections so each one is matched with the answer the stub gave it.
    for (long n = 0, i = 0; i < static_cast<long>(events.size()); ++i) {
        if (events[i] != "detect") continue;
        const bool decided = stub_->answers[std::min<size_t>(n++, stub_->answers.size() - 1)] >= 0;
        // Undecided detections, and ones too near the end of the log to have two events after
        // them, are not checked.
        if (!decided || i + 2 >= static_cast<long>(events.size())) continue;
        EXPECT_EQ(events[i + 1], "frame") << "event " << i;
        // Example: detect answering 90, then a frame for the skipped cycle, then the frame of the
        // next cycle before its detection.
        EXPECT_EQ(events[i + 2], "frame") << "event " << i;
    }
}

TEST_F(OrientationLoopTest, AStopWakesTheWaitAtOnce) {
    // With a one-hour period only the wake-up from Stop can end the wait within `kEventWait`.
    Start(camera_.get(), StubFactory(stub_), 1h);
    auto stopped = std::async(std::launch::async, [&] { thread_.Stop(); });
    EXPECT_EQ(stopped.wait_for(test::kEventWait), std::future_status::ready);
    // A thread that is stopped posts nothing, not even its end marker.
    EXPECT_TRUE(window_.posted.empty());
}

TEST_F(OrientationLoopTest, AStopDuringADetectionWaitsForItAndDetectsNoMore) {
    // While `hold` is set the stub blocks inside its detection until released.
    stub_->hold = true;
    Start(camera_.get(), StubFactory(stub_));
    {
        std::unique_lock lock(stub_->mutex);
        // Waits under the stub's mutex until the detection is under way.
        ASSERT_TRUE(stub_->cv.wait_for(lock, test::kEventWait, [&] { return stub_->inside; }));
    }
    auto stopped = std::async(std::launch::async, [&] { thread_.Stop(); });
    // It cannot end while the detection runs.
    EXPECT_EQ(stopped.wait_for(20ms), std::future_status::timeout);
    {
        // `hold` is cleared under the mutex so the stub's wait sees the change when notified.
        std::lock_guard lock(stub_->mutex);
        stub_->hold = false;
    }
    stub_->cv.notify_all();
    EXPECT_EQ(stopped.wait_for(test::kEventWait), std::future_status::ready);
    // Exactly one detection: the stop is seen before another cycle begins.
    EXPECT_EQ(stub_->detections, 1);
    EXPECT_TRUE(window_.posted.empty());
}

// The result is the current rotation minus the angle found, wrapped into 0 to 359: 0 and 90 give
// 270, 90 and 180 give 270, 270 and 270 give 0; angles that are negative or not quarter turns give
// -1.
TEST(OrientationResultTest, TurnsThePictureBackByTheAngleFound) {
    EXPECT_EQ(RotationAfterOrientation(0, 0), 0);
    EXPECT_EQ(RotationAfterOrientation(0, 90), 270);
    EXPECT_EQ(RotationAfterOrientation(90, 180), 270);
    EXPECT_EQ(RotationAfterOrientation(270, 270), 0);
    EXPECT_EQ(RotationAfterOrientation(0, 45), -1);
    EXPECT_EQ(RotationAfterOrientation(0, -90), -1);
}

// The quarter turn of `from` that looks most like `to`, compared blurred and small.
int TurnBetween(const cv::Mat& from, const cv::Mat& to) {
    // Grey, 64 by 64 and blurred, so pictures of any shape and both turned and unturned copies
    // compare on coarse shapes rather than pixel detail.
    auto look = [](const cv::Mat& m) {
        cv::Mat grey, small;
        cv::cvtColor(m, grey, cv::COLOR_BGR2GRAY);
        cv::resize(grey, small, {64, 64}, 0, 0, cv::INTER_AREA);
        cv::GaussianBlur(small, small, {0, 0}, 2.0);
        return small;
    };
    const cv::Mat target = look(to);
    // Entry `i` is `from` turned by `i` quarter turns.
    const cv::Mat turns[4] = {from, RotateMat90(from), RotateMat180(from), RotateMat270(from)};
    int best = -1;
    double bestDifference = 0;
    for (int i = 0; i < 4; ++i) {
        // The L1 norm sums the absolute differences of all pixels.
        const double d = cv::norm(look(turns[i]), target, cv::NORM_L1);
        // The first turn always sets the best; on a tie the smaller turn is kept.
        if (best < 0 || d < bestDifference) {
            best = i;
            bestDifference = d;
        }
    }
    // Always one of 0, 90, 180 or 270, since all four turns are compared.
    return best * 90;
}

TEST_F(OrientationWindowTest, AnUpsideDownPageTurnsThePreviewOnceAndTheStoredRotationStays) {
    // First upside down, then upright for every later detection.
    stub_->answers = {180, 0};
    // The stored rotation is 90; with 180 found, 90 minus 180 wraps to 270.
    auto dlg = Start(QStringLiteral("[OTHER]\nROTATION=90\n"), StubFactory(stub_));
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(dlg->OrientationRunning());
    ASSERT_TRUE(test::WaitUntil([&] { return dlg->DocRotation() == 270; }));
    // Three more detections, all upright: nothing more turns.
    const long seen = [&] {
        std::lock_guard lock(stub_->mutex);
        return stub_->detections;
    }();
    ASSERT_TRUE(test::WaitUntil([&] {
        std::lock_guard lock(stub_->mutex);
        return stub_->detections >= seen + 3;
    }));
    EXPECT_EQ(dlg->DocRotation(), 270);
    {
        // The pages examined after the result show the first one turned half a turn.
        std::lock_guard lock(stub_->mutex);
        // The first page was taken before the result, the last after the preview turned.
        EXPECT_EQ(TurnBetween(stub_->pages.front(), stub_->pages.back()), 180);
    }
    dlg->DestroyWindow();
    EXPECT_FALSE(dlg->OrientationRunning());
    // The 270 applied to the preview lasts only the session; the stored value stays 90.
    EXPECT_EQ(test::StoredSettings(dir_.File("Sys.ini")).ROTATION, 90);
}

TEST_F(OrientationWindowTest, AnUnusableTemplateClearsTheThreadAndALaterStartWorks) {
    // The first detector cannot load its template; the next one can.
    int made = 0;
    auto dlg = Start(
        QString(),
        [&made, stub = stub_]() -> std::unique_ptr<IOrientationDetector> {
            if (made++ == 0) return MakeDocOcrDetector();
            return std::make_unique<StubDetector>(stub);
        },
        dir_.File("missing.tpl"));
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(
        test::WaitUntil([&] { return !dlg->OrientationRunning() && !dlg->OrientationJoinable(); }));
    // A thread that failed applies no rotation.
    EXPECT_EQ(dlg->DocRotation(), 0);
    // A second start, through the same factory, now gets the stub.
    dlg->StartOrientation();
    EXPECT_TRUE(dlg->OrientationRunning());
    ASSERT_TRUE(test::WaitUntil([&] {
        std::lock_guard lock(stub_->mutex);
        return stub_->detections >= 2;
    }));
    EXPECT_TRUE(dlg->OrientationRunning());
    dlg->DestroyWindow();
}

TEST_F(OrientationWindowTest, AResultAfterTheCameraWentTurnsNothing) {
    auto dlg = Start(QString(), StubFactory(stub_));
    ASSERT_TRUE(dlg);
    // Posted while the camera was still there, delivered after it went.
    platform::PostWindowMessage(dlg.get(), platform::WM_ORIENTATION_RESULT, 1, 90);
    // Destroying the window takes the camera away before the queued message is handled.
    dlg->DestroyWindow();
    ASSERT_EQ(dlg->DocCamera(), nullptr);
    QCoreApplication::processEvents();
    qintptr result = -1;
    // A decision arriving with no camera is still handled, answers 0 and changes no rotation.
    EXPECT_TRUE(dlg->OnWindowMessage(platform::WM_ORIENTATION_RESULT, 1, 180, result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dlg->DocRotation(), 0);
}

}  // namespace
}  // namespace orbisk

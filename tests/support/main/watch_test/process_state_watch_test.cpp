/*
 * Checks that ProcessStateWatch names each piece of process-wide state a test can leave changed
 * and reports nothing once it is put back. Each entry of kCases changes one piece and returns a
 * holder whose release restores it. The parameterized test snapshots with Read before and after
 * the change, compares the two with Changes, drops the holder and compares again.
 * FailuresOfATestThat drives the watch through OnTestStart and OnTestEnd as the test mains do. A
 * fake reporter around those calls captures the failures the watch adds, so the surrounding test
 * can inspect them instead of failing.
 */
#include "tests/support/main/process_state_watch.h"

#include "app/interface_language.h"
#include "core/bitmap_resources.h"
#include "core/branding_data.h"
#include "core/link_opener.h"
#include "core/temp_folder.h"
#include "platform/simulated_camera.h"
#include "platform/simulated_camera_id.h"
#include "platform/v4l2_io.h"
#include "platform/video_registry.h"
#include "tests/support/bitmap_resources_guard.h"
#include "tests/support/branding_guard.h"
#include "tests/support/camera_pages_guard.h"
#include "tests/support/case_name.h"
#include "tests/support/current_folder_guard.h"
#include "tests/support/durability_recorder.h"
#include "tests/support/env_guard.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/locale_guard.h"
#include "tests/support/signal_guard.h"
#include "tests/support/simulated_camera_reset.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_folder_guard.h"
#include "video/camera_pages.h"
#include "video/log_categories.h"
#include "video/show_video.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QLocale>
#include <QLoggingCategory>
#include <QPalette>
#include <QScopeGuard>
#include <QStandardPaths>
#include <opencv2/core/utility.hpp>

#include <sys/stat.h>

#include <clocale>
#include <csignal>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace orbisk::test {
namespace {

using testing::HasSubstr;

// Runs `putBack` when the last holder lets go.
class PutBack {
  public:
    // The callback runs in the destructor; copying is deleted so it can run only once.
    explicit PutBack(std::function<void()> putBack) : putBack_(std::move(putBack)) {}
    ~PutBack() { putBack_(); }
    PutBack(const PutBack&) = delete;
    PutBack& operator=(const PutBack&) = delete;

  private:
    std::function<void()> putBack_;
};

// The returned pointer is type-erased, but make_shared's control block still destroys the PutBack,
// so resetting the last copy runs `putBack`.
std::shared_ptr<void> Then(std::function<void()> putBack) {
    return std::make_shared<PutBack>(std::move(putBack));
}

// One part of the process-wide state: how a test changes it, holding what
// puts it back (a guard of tests/support where there is one), and the words
// the watch names it with.
struct StateCase {
    const char* name;
    // Builds the change and returns its holder; dropping the holder restores the piece.
    std::function<std::shared_ptr<void>()> change;
    // Only a substring of the report is expected, so values that vary per machine are left out.
    const char* named;
};

// Lets gtest print a failing parameter by its name instead of as raw bytes.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

// Stand-ins for what tests install.
class NoCameraPages : public ICameraPages {
  public:
    bool ChooseFormat(QWidget*, const std::vector<platform::CaptureFormat>&,
                      const platform::CaptureFormat&, platform::CaptureFormat&) override {
        // Reports that no format was chosen, leaving the out-parameter untouched.
        return false;
    }
    void EditControls(QWidget*, platform::CaptureDevice&) override {}
};

class NoDevices : public platform::VideoRegistry {
  public:
    std::optional<std::vector<platform::VideoDeviceInfo>> CaptureDevices() override {
        // An engaged but empty list, so the registry answers with no devices at all.
        return std::vector<platform::VideoDeviceInfo>();
    }
};

void IgnoreMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// The program's temporary folder made under the test mode's cache, not the
// operator's.
std::shared_ptr<void> PrepareTestTempFolder() {
    // The guard is made before PrepareTempFolder, so it records the state to put back. Test mode
    // is on only for the call and then set back, so this case does not also change the
    // standard-paths piece.
    auto folders = std::make_shared<TempFolderGuard>();
    const bool testMode = QStandardPaths::isTestModeEnabled();
    QStandardPaths::setTestModeEnabled(true);
    PrepareTempFolder();
    QStandardPaths::setTestModeEnabled(testMode);
    return folders;
}

const StateCase kCases[] = {
    {"environment",
     [] {
         // The guard records the variable before Set, and the expected text needs it unset when
         // the suite runs.
         auto back = std::make_shared<EnvGuard>("ORBISK_WATCHED_VARIABLE");
         back->Set("set");
         return back;
     },
     "environment variable ORBISK_WATCHED_VARIABLE: unset before, \"set\" after"},
    {"current_folder",
     [] {
         auto back = std::make_shared<CurrentFolderGuard>();
         QDir::setCurrent(QDir::rootPath());
         return back;
     },
     "current folder:"},
    {"umask",
     [] {
         // umask returns the previous mask, which the holder reinstalls.
         const mode_t old = ::umask(0077);
         return Then([old] { ::umask(old); });
     },
     "umask:"},
    {"signal",
     [] {
         // The guard captures SIGUSR1's disposition first; the expected text assumes it is the
         // default when the test starts.
         auto back = std::make_shared<SignalGuard>(SIGUSR1);
         std::signal(SIGUSR1, SIG_IGN);
         return back;
     },
     "signal SIGUSR1: default before, ignored after"},
    {"resource_limit", [] { return std::make_shared<FileSizeLimit>(4096); },
     "resource limit RLIMIT_FSIZE:"},
    {"c_locale",
     [] {
         auto back = std::make_shared<CLocaleGuard>();
         // setlocale's returned string may be overwritten by the next call, so it is copied first.
         // Picking the other of "C" and "C.UTF-8" guarantees a change: "C" becomes "C.UTF-8",
         // anything else becomes "C".
         const std::string now = std::setlocale(LC_NUMERIC, nullptr);
         std::setlocale(LC_NUMERIC, now == "C" ? "C.UTF-8" : "C");
         return back;
     },
     "locale C:"},
    {"opencv_threads",
     [] {
         const int old = cv::getNumThreads();
         // The count always differs from the old one: 3 becomes 2, and any other value, such as 8,
         // becomes 3.
         cv::setNumThreads(old == 3 ? 2 : 3);
         return Then([old] { cv::setNumThreads(old); });
     },
     "OpenCV threads:"},
    {"application_name",
     [] {
         const QString old = QCoreApplication::applicationName();
         QCoreApplication::setApplicationName(QStringLiteral("another"));
         return Then([old] { QCoreApplication::setApplicationName(old); });
     },
     "Qt application application name:"},
    {"organisation_name",
     [] {
         const QString old = QCoreApplication::organizationName();
         QCoreApplication::setOrganizationName(QStringLiteral("another"));
         return Then([old] { QCoreApplication::setOrganizationName(old); });
     },
     "Qt application organisation name:"},
    {"default_locale",
     [] {
         // A default-constructed QLocale is the current default, so this saves it.
         const QLocale old;
         QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
         return Then([old] { QLocale::setDefault(old); });
     },
     "Qt default locale:"},
    {"standard_paths_test_mode",
     [] {
         const bool old = QStandardPaths::isTestModeEnabled();
         // Flipping the flag changes it whatever it was at the start.
         QStandardPaths::setTestModeEnabled(!old);
         return Then([old] { QStandardPaths::setTestModeEnabled(old); });
     },
     "Qt standard paths' test mode:"},
    {"interface_font",
     [] {
         // ResetInterfaceLanguage undoes the language, and with it the font the watch is expected
         // to report.
         ApplyInterfaceLanguage(2);
         return Then([] { ResetInterfaceLanguage(); });
     },
     "Qt font:"},
    {"qt_translator",
     [] {
         // Undone the same way; here the watch is expected to report Qt's translated "Cancel".
         ApplyInterfaceLanguage(0);
         return Then([] { ResetInterfaceLanguage(); });
     },
     "Qt Qt's \"Cancel\":"},
    {"palette",
     [] {
         const QPalette old = QApplication::palette();
         QPalette dark = old;
         // Only the Window role changes, which matches the "palette window" text.
         dark.setColor(QPalette::Window, QColor(1, 2, 3));
         QApplication::setPalette(dark);
         return Then([old] { QApplication::setPalette(old); });
     },
     "Qt palette window:"},
    {"override_cursor",
     [] {
         // setOverrideCursor pushes onto Qt's cursor stack, and restoreOverrideCursor pops it,
         // leaving none as before.
         QGuiApplication::setOverrideCursor(Qt::WaitCursor);
         return Then([] { QGuiApplication::restoreOverrideCursor(); });
     },
     "Qt override cursor: none before"},
    {"message_handler",
     [] {
         // qInstallMessageHandler returns the previous handler, which is reinstalled later.
         const QtMessageHandler old = qInstallMessageHandler(IgnoreMessages);
         return Then([old] { qInstallMessageHandler(old); });
     },
     "Qt logging message handler:"},
    {"temporary_folder", PrepareTestTempFolder, "core temporary folder:"},
    {"url_opener",
     [] {
         // SetUrlOpener returns the previous opener; it is kept so it can be put back.
         auto old = std::make_shared<UrlOpener>(SetUrlOpener([](const QUrl&) { return true; }));
         return Then([old] { SetUrlOpener(*old); });
     },
     "core URL opener:"},
    {"branding_record",
     [] {
         auto back = std::make_shared<BrandingGuard>();
         TheBrandingData().caption = QStringLiteral("another caption");
         return back;
     },
     "core branding caption:"},
    {"registered_bitmap",
     [] {
         // The guard is made before registering, so the added bitmap is dropped again.
         auto back = std::make_shared<BitmapResourcesGuard>();
         QImage image(4, 4, QImage::Format_RGB888);
         image.fill(Qt::green);
         RegisterBitmapResource(9301, image);
         return back;
     },
     "core registered bitmaps:"},
    {"durability_observer", [] { return std::make_shared<DurabilityRecorder>(); },
     "platform durability observer:"},
    {"video_registry",
     [] {
         // The previous registry returned by the setter is reinstalled when the holder goes.
         auto old = std::make_shared<std::shared_ptr<platform::VideoRegistry>>(
             platform::SetVideoRegistryForTesting(std::make_shared<NoDevices>()));
         return Then([old] { platform::SetVideoRegistryForTesting(*old); });
     },
     "platform video device registry:"},
    {"v4l2_node_opener",
     [] {
         auto old = std::make_shared<platform::V4l2NodeOpener>(
             platform::SetV4l2NodeOpenerForTesting([](const std::string&, int& error) {
                 // Every path fails with ENOENT and no node.
                 error = ENOENT;
                 return std::unique_ptr<platform::V4l2Node>();
             }));
         return Then([old] { platform::SetV4l2NodeOpenerForTesting(*old); });
     },
     "platform V4L2 node opener: the program's own before, a test's"},
    {"simulated_camera",
     [] {
         auto back = std::make_shared<SimulatedCameraReset>();
         platform::SimulatedCamera::Unplug(platform::kSimulatedPortraitProductId);
         return back;
     },
     "platform simulated camera: as reset before, device 0c02 unplugged after"},
    {"camera_pages",
     [] {
         // Static, so the installed pointer stays valid for as long as anything might use it.
         static NoCameraPages pages;
         auto back = std::make_shared<CameraPagesGuard>();
         InstallCameraPages(&pages);
         return back;
     },
     "video camera pages: none before"},
    {"preview_message_handler",
     [] {
         auto old = std::make_shared<PreviewMessageHandler>(
             SetPreviewMessageHandler([](const QString&) {}));
         return Then([old] { SetPreviewMessageHandler(*old); });
     },
     "video preview message handler: the program's own before, a test's"},
    {"log_rules",
     [] {
         QLoggingCategory::setFilterRules(QStringLiteral("orbisk.video.debug=true"));
         // An empty rule string clears the rules set above.
         return Then([] { QLoggingCategory::setFilterRules(QString()); });
     },
     "video log orbisk.video: info warning critical before, debug info warning critical after"},
};

class ProcessStateWatchTest : public testing::TestWithParam<StateCase> {};

// Each part a test changes is named, with its value before and after; put
// back, nothing is.
TEST_P(ProcessStateWatchTest, NamesThePartLeftChangedAndNothingOncePutBack) {
    const StateCase& c = GetParam();
    const auto before = ProcessStateWatch::Read();
    // The holder stays alive until after the second Read, so `changed` reflects the altered state.
    std::shared_ptr<void> putBack = c.change();
    const std::string changed = ProcessStateWatch::Changes(before, ProcessStateWatch::Read());
    // The state is restored before any expectation, so a failing case cannot leak its change into
    // later cases.
    putBack.reset();
    EXPECT_THAT(changed, HasSubstr(c.named));
    // Compared with the original snapshot: a holder that restored incompletely shows up here.
    EXPECT_EQ(ProcessStateWatch::Changes(before, ProcessStateWatch::Read()), "");
}

INSTANTIATE_TEST_SUITE_P(Parts, ProcessStateWatchTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// The watch as the test mains install it: the failures it adds to a test.
std::vector<std::string> FailuresOfATestThat(const std::function<void()>& body) {
    // The watch snapshots at OnTestStart and turns the differences found at OnTestEnd into
    // failures of the current test.
    ProcessStateWatch watch;
    const testing::TestInfo& info = *testing::UnitTest::GetInstance()->current_test_info();
    testing::TestPartResultArray failures;
    {
        // INTERCEPT_ALL_THREADS captures every failure, including the body's own, and the reporter
        // goes out of scope before they are read.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
        watch.OnTestStart(info);
        body();
        watch.OnTestEnd(info);
    }
    std::vector<std::string> messages;
    for (int i = 0; i < failures.size(); ++i) {
        messages.push_back(failures.GetTestPartResult(i).message());
    }
    return messages;
}

// A test that makes the program's temporary folder (which makes it current)
// and leaves it so fails itself, instead of a test after it that expects
// none.
TEST(ProcessStateWatch, FailsATestThatLeavesTheTemporaryFolderSet) {
    // The body deliberately leaves the folders set, so this outer guard puts them back after the
    // watch has reported.
    const TempFolderGuard folders;
    const auto failures = FailuresOfATestThat([] {
        const bool testMode = QStandardPaths::isTestModeEnabled();
        const auto testModeBack =
            qScopeGuard([&] { QStandardPaths::setTestModeEnabled(testMode); });
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_FALSE(PrepareTempFolder().isEmpty());
    });
    // The temporary and current folders appear in a single failure message, not one each.
    ASSERT_EQ(failures.size(), 1u);
    const std::string& message = failures[0];
    EXPECT_THAT(message, HasSubstr("the test left process-wide state changed:"));
    // An empty string before means no temporary folder had been made yet.
    EXPECT_THAT(message, HasSubstr("core temporary folder: \"\" before, \""));
    EXPECT_THAT(message, HasSubstr("current folder: "));
}

TEST(ProcessStateWatch, PassesATestThatPutsItBack) {
    const auto failures = FailuresOfATestThat([] {
        // The guard lives inside the body, so the folders are back before OnTestEnd looks.
        const TempFolderGuard folders;
        const bool testMode = QStandardPaths::isTestModeEnabled();
        const auto testModeBack =
            qScopeGuard([&] { QStandardPaths::setTestModeEnabled(testMode); });
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_FALSE(PrepareTempFolder().isEmpty());
    });
    // gtest evaluates the streamed message only on failure, so front() is reached only when
    // `failures` is non-empty.
    EXPECT_TRUE(failures.empty()) << failures.front();
}

}  // namespace
}  // namespace orbisk::test

/*
 * Start-up and exit tests for the main capture window, run on fake cameras, a fake branding file
 * and a Sys.ini written for each test. Each test sets the fixture's branding_, cameras_ and env_
 * before calling Start, because StartWindow builds the window from them in one pass. Afterwards
 * completed_, shown_ and icons_ record whether the start-up reached its end and what the operator
 * was told. CallsOf(1) holds the document camera's calls and CallsOf(2) the portrait camera's.
 * Exit behaviour is checked by DestroyWindow followed by Stored(), which reads back what the
 * window wrote to Sys.ini.
 */
#include "app/main_dlg/orbisk_dlg.h"
#include "core/branding_data.h"
#include "core/branding_writer.h"
#include "core/command_ids.h"
#include "platform/named_window.h"
#include "platform/window_messages.h"
#include "tests/support/case_name.h"
#include "tests/support/input_events.h"
#include "tests/support/log_capture.h"
#include "tests/support/main_window/main_window_test.h"
#include "ui/fx_button.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>

#include <atomic>
#include <future>
#include <stop_token>

namespace orbisk {
namespace {

using namespace ids::main_dlg;
using namespace std::chrono_literals;

// A main window on a fake document camera, its branding with a label and a
// caption.
class StartupTest : public test::MainWindowTest {
  protected:
    // The label flag and caption are what the title and brand-label tests check; a test that needs
    // other branding changes branding_ before it calls Start.
    StartupTest() {
        branding_.labelFlag = true;
        branding_.reserved = QString();
        branding_.caption = QStringLiteral("Cam");
    }

    // Writes the files (Sys.ini from `ini`, data.dat unless told not to) and
    // runs the start-up.
    std::unique_ptr<COrbiskDlg> Start(const QString& ini = QString(), bool writeBranding = true) {
        // Kept in a member because StartWindow takes only the ini text; false leaves data.dat
        // unwritten, so the no-branding path is reached.
        writeBranding_ = writeBranding;
        return StartWindow(ini);
    }
};

// These are the exact texts the start-up shows. The tests compare shown_ against them whole, so
// any wording change in the window must be made here too.
const QString kNoDevice = QStringLiteral("Please check whether the device is properly connected");
const QString kBusy = QStringLiteral("The device may be used by other programs, please check!");
const QString kEnglish = QStringLiteral("[Language]\nCurrent=EN\n");

// With the fixture's default devices, the start-up ends with no message, a running document camera
// and four tiles. The title is the branding caption followed by the version.
TEST_F(StartupTest, RunsToTheEndOnAConnectedCamera) {
    auto dlg = Start(kEnglish);
    EXPECT_TRUE(completed_);
    EXPECT_FALSE(dlg->QuitRequested());
    EXPECT_TRUE(shown_.empty()) << shown_.join('\n').toStdString();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Cam (Ver2.0.13.0)"));
    ASSERT_NE(dlg->DocCamera(), nullptr);
    EXPECT_EQ(dlg->DisplayMode(), 0);
    EXPECT_EQ(dlg->GetSettings().CameraModel, 4);
    EXPECT_EQ(dlg->GetSettings().FastModeAvailable, 1);
    EXPECT_EQ(dlg->Tiles().size(), 4u);
    // The probe, then the document camera; no portrait camera is connected.
    EXPECT_EQ(cameras_.made, 3);
    EXPECT_EQ(dlg->PorCamera(), nullptr);
    EXPECT_TRUE(cameras_.CallsOf(1).contains(QStringLiteral("Open 1d6b:0d41 0")));
    EXPECT_TRUE(cameras_.CallsOf(1).contains(QStringLiteral("Run")));
    EXPECT_TRUE(cameras_.CallsOf(2).isEmpty());
}

// An empty caption leaves the title as it was before branding, "Orbisk".
TEST_F(StartupTest, AnEmptyCaptionKeepsTheTemplatesTitle) {
    branding_.caption = QString();
    auto dlg = Start();
    EXPECT_TRUE(completed_);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Orbisk"));
}

// Without data.dat the start-up stops after the no-device message, asks to quit and opens no
// camera, so the title stays the template's.
TEST_F(StartupTest, WithoutTheBrandingFileShowsNoDeviceAndQuits) {
    auto dlg = Start(kEnglish, false);
    EXPECT_FALSE(completed_);
    EXPECT_TRUE(dlg->QuitRequested());
    EXPECT_EQ(shown_, QStringList{kNoDevice});
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Orbisk"));
    EXPECT_EQ(dlg->DocCamera(), nullptr);
}

// The entry expected to win is the fourth: its document id 1d6b:0d41 is connected by the fixture's
// defaults, and its portrait id 1d6b:0e41 is added below.
TEST_F(StartupTest, TheFirstConnectedEntryWinsAndTheIdsAreStoredReversed) {
    branding_.deviceEntries = {"", "1d6b0d21", "1d6b0d111d6b0e11", "1d6b0d411d6b0e41",
                               "1d6b0d211d6b0e21"};
    cameras_.devices[QStringLiteral("1d6b:0d21")] = 1;
    cameras_.devices[QStringLiteral("1d6b:0e41")] = 1;
    auto dlg = Start();
    ASSERT_TRUE(completed_);
    // CameraIds keeps the winning entry's four ids last to first. Document vid 1d6b, pid 0d41,
    // portrait vid 1d6b, pid 0e41 become 0e41, 1d6b, 0d41, 1d6b.
    EXPECT_EQ(TheBrandingData().CameraIds, (QStringList{"0e41", "1d6b", "0d41", "1d6b"}));
    const SysSettings s = dlg->GetSettings();
    // Joining the four settings fields rebuilds the entry's text, so the settings hold the same
    // pair that was matched.
    EXPECT_EQ(s.DocCamVid + s.DocCamPid + s.PorCamVid + s.PorCamPid,
              QStringLiteral("1d6b0d411d6b0e41"));
    // The portrait camera is opened at index 1, then stopped and hidden.
    ASSERT_NE(dlg->PorCamera(), nullptr);
    // The order is checked exactly: the size is set before Open, and both hide calls come after
    // Stop, so dropping or adding one of them fails the test.
    EXPECT_EQ(cameras_.CallsOf(2), (QStringList{"SetResolution 640x480", "Open 1d6b:0e41 1", "Stop",
                                                "ShowPreview 0", "ShowPreview 0"}));
}

TEST_F(StartupTest, NoConnectedEntryShowsNoDeviceAndQuits) {
    // With no connected devices no entry can match, so the no-device message ends the start-up.
    cameras_.devices.clear();
    auto dlg = Start(kEnglish);
    EXPECT_FALSE(completed_);
    EXPECT_TRUE(dlg->QuitRequested());
    EXPECT_EQ(shown_, QStringList{kNoDevice});
}

// The devices attached besides the fake cameras: a webcam data.dat does not
// list, and the document camera of its entry.
std::vector<platform::VideoDeviceInfo> AttachedDevices(bool withDocumentCamera) {
    // The webcam's ids appear in no data.dat entry; the document copy reuses every field except
    // the node, ids and name.
    platform::VideoDeviceInfo webcam;
    webcam.node = "/dev/video0";
    webcam.vendorId = "046d";
    webcam.productId = "0825";
    webcam.friendlyName = "HD Webcam";
    platform::VideoDeviceInfo document = webcam;
    document.node = "/dev/video2";
    document.vendorId = "1d6b";
    document.productId = "0d41";
    document.friendlyName = "Desk Camera";
    if (withDocumentCamera) return {webcam, document};
    return {webcam};
}

// Exactly one log line is expected in both runs. The unlisted webcam is reported whether or not
// the start-up ends, and the listed document camera is never reported; the line names the node,
// vid:pid, name, data.dat path and an add-device line for that path.
TEST_F(StartupTest, LogsTheAttachedDevicesDataDatDoesNotListWhetherOrNotItStarts) {
    for (const bool documentCamera : {false, true}) {
        SCOPED_TRACE(documentCamera);
        shown_.clear();
        if (!documentCamera)
            cameras_.devices.clear();
        else
            cameras_.devices[QStringLiteral("1d6b:0d41")] = 1;
        // captureDevices is read during Start, so it is set before each run; the lambda captures
        // the loop flag by value.
        env_.captureDevices = [documentCamera] { return AttachedDevices(documentCamera); };
        test::LogCapture log("orbisk.camera");
        auto dlg = Start(kEnglish);
        EXPECT_EQ(completed_, documentCamera);
        EXPECT_EQ(shown_, documentCamera ? QStringList() : QStringList{kNoDevice});
        const std::string path = dir_.File(QStringLiteral("data.dat")).toStdString();
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(log.Has({"/dev/video0", "046d:0825", "HD Webcam", path,
                             "add-device " + path + " 046d082500000000"}))
            << testing::PrintToString(log.Lines());
    }
}

// A nonzero openResult fails Open and gives the no-device message. A false runResult fails Run
// after a good Open and gives the busy message with the Critical icon, still asking to quit.
TEST_F(StartupTest, AFailedOpenShowsNoDeviceAndAFailedRunTheBusyMessageWithTheStopIcon) {
    cameras_.openResult = 1;
    auto failedOpen = Start(kEnglish);
    EXPECT_FALSE(completed_);
    EXPECT_EQ(failedOpen->DocCamera(), nullptr);
    EXPECT_EQ(shown_, QStringList{kNoDevice});

    // shown_ and icons_ collect over the whole test, so they are cleared between the two
    // start-ups.
    shown_.clear();
    icons_.clear();
    cameras_.openResult = 0;
    cameras_.runResult = false;
    auto failedRun = Start(kEnglish);
    EXPECT_FALSE(completed_);
    EXPECT_TRUE(failedRun->QuitRequested());
    EXPECT_EQ(shown_, QStringList{kBusy});
    EXPECT_EQ(icons_, std::vector<QMessageBox::Icon>{QMessageBox::Critical});
}

// The bytes of Sys.ini are taken after the failed start-up and compared again after DestroyWindow,
// so the exit must write nothing when the start-up did not complete.
TEST_F(StartupTest, AFailedStartUpLeavesTheStoredSettingsAlone) {
    cameras_.devices.clear();
    auto dlg = Start(QStringLiteral("[IMAGE]\nINDEX=7\n[FILE]\nPREFIX=DOC\nTypeofImageName=0\n"));
    ASSERT_FALSE(completed_);
    const QByteArray before = test::ReadBytes(SettingsPath());
    dlg->DestroyWindow();
    EXPECT_EQ(test::ReadBytes(SettingsPath()), before);
    EXPECT_EQ(Stored().INDEX, 7);
}

// The 1600x1200 size from Sys.ini is kept and sent to the camera, while the missing dpi keys take
// the model's 330.
TEST_F(StartupTest, AConfiguredSizeStaysAndAMissingOneTakesTheModelsDefault) {
    auto configured = Start(QStringLiteral("[IMAGE]\nDocCamWidth=1600\nDocCamHeight=1200\n"));
    ASSERT_TRUE(completed_);
    SysSettings s = configured->GetSettings();
    EXPECT_EQ(QSize(s.DocCamWidth, s.DocCamHeight), QSize(1600, 1200));
    // The dpi keys are missing: the model's dpi, never a negative one.
    EXPECT_EQ(s.XDPI, 330);
    EXPECT_EQ(s.YDPI, 330);
    EXPECT_TRUE(cameras_.CallsOf(1).contains(QStringLiteral("SetResolution 1600x1200")));

    // The fake's log and counter are reset so that CallsOf(1) names the second window's document
    // camera, not the first window's.
    cameras_.log.clear();
    cameras_.made = 0;
    // DocCamWidth -1 counts as missing, so the model's 4000x3000 is used; the XDPI and YDPI of 96
    // in the file still end as 330.
    auto missing = Start(QStringLiteral("[IMAGE]\nDocCamWidth=-1\nXDPI=96\nYDPI=96\n"));
    ASSERT_TRUE(completed_);
    s = missing->GetSettings();
    EXPECT_EQ(QSize(s.DocCamWidth, s.DocCamHeight), QSize(4000, 3000));
    EXPECT_EQ(s.XDPI, 330);
    EXPECT_EQ(s.YDPI, 330);
    EXPECT_TRUE(cameras_.CallsOf(1).contains(QStringLiteral("SetResolution 4000x3000")));
}

// An id pair in no model table gives CameraModel -1. Its largest frame, 2560x1920, becomes the
// size with XDPI 212, and the portrait size from Sys.ini is kept as written.
TEST_F(StartupTest, AnUnknownCameraTakesItsLargestFrameAndTheTablesDpiRatio) {
    branding_.deviceEntries = {QStringLiteral("1d6b0c011d6b0c02")};
    cameras_.devices = {{QStringLiteral("1d6b:0c01"), 1}};
    cameras_.largestFrame = QSize(2560, 1920);
    auto dlg = Start(QStringLiteral("[IMAGE]\nPorCamWidth=800\nPorCamHeight=600\n"));
    ASSERT_TRUE(completed_);
    const SysSettings s = dlg->GetSettings();
    EXPECT_EQ(s.CameraModel, -1);
    EXPECT_EQ(QSize(s.DocCamWidth, s.DocCamHeight), QSize(2560, 1920));
    EXPECT_EQ(s.XDPI, 212);
    EXPECT_EQ(QSize(s.PorCamWidth, s.PorCamHeight), QSize(800, 600));
}

// One case for each way an unknown camera that lists no sizes gets its size.
struct UnlistedSizeCase {
    const char* name;
    QSize delivered;  // what the camera reports once open
    QSize expected;
    int dpi;
    QStringList asked;  // the sizes the camera is asked for
};

class UnlistedSizeTest : public StartupTest,
                         public testing::WithParamInterface<UnlistedSizeCase> {};

// With largestFrame empty, the size comes from what the camera reports once open; when that is
// empty too, the camera is asked for 640x480. The dpi follows the width: 640 gives 53, 1280 gives
// 106, 2560 gives 212.
TEST_P(UnlistedSizeTest, AnUnknownCameraThatListsNoSizeTakesOneItAcceptsWithItsDpi) {
    const UnlistedSizeCase& c = GetParam();
    branding_.deviceEntries = {QStringLiteral("1d6b0c011d6b0c02")};
    cameras_.devices = {{QStringLiteral("1d6b:0c01"), 1}};
    cameras_.largestFrame = QSize();
    cameras_.resolution = c.delivered;
    auto dlg = Start(QStringLiteral("[IMAGE]\nDocCamWidth=-1\nDocCamHeight=-1\n"));
    ASSERT_TRUE(completed_);
    const SysSettings s = dlg->GetSettings();
    EXPECT_EQ(QSize(s.DocCamWidth, s.DocCamHeight), c.expected);
    EXPECT_EQ(s.XDPI, c.dpi);
    EXPECT_EQ(s.YDPI, c.dpi);
    EXPECT_EQ(cameras_.CallsOf(kDocCamera).filter(QStringLiteral("SetResolution")), c.asked);
    dlg->DestroyWindow();
    // The chosen size is written back at exit, so the next start reads it instead of -1.
    EXPECT_EQ(QSize(Stored().DocCamWidth, Stored().DocCamHeight), c.expected);
}

// In the first case the camera opens at 1280x720 and no SetResolution is sent. In the second it
// reports nothing, so VGA is asked for once.
INSTANTIATE_TEST_SUITE_P(
    Sizes, UnlistedSizeTest,
    testing::Values(
        UnlistedSizeCase{"the_size_it_opens_at", {1280, 720}, {1280, 720}, 106, {}},
        UnlistedSizeCase{
            "none_told_vga", {}, {640, 480}, 53, {QStringLiteral("SetResolution 640x480")}}),
    [](const auto& info) { return test::CaseName(info.param.name); });

// The stored 90 reaches the camera as a single Rotation call. Four right turns add 360 in memory,
// giving 450, and the exit stores 450 modulo 360, which is 90.
TEST_F(StartupTest, AStoredQuarterTurnIsAppliedOnceAndStoredModulo360) {
    auto dlg = Start(QStringLiteral("[OTHER]\nROTATION=90\n"));
    ASSERT_TRUE(completed_);
    EXPECT_EQ(cameras_.CallsOf(1).filter(QStringLiteral("Rotation")), QStringList{"Rotation 90"});
    EXPECT_EQ(dlg->GetSettings().ROTATION, 90);
    for (int i = 0; i < 4; ++i) dlg->OnCommand(IDC_ROTATE_RIGHT);
    EXPECT_EQ(dlg->GetSettings().ROTATION, 450);
    dlg->DestroyWindow();
    EXPECT_EQ(Stored().ROTATION, 90);
}

// The exit reads the index edit and the naming radio buttons as they stand, so the typed 12 and
// the time rule are stored, while the prefix is kept.
TEST_F(StartupTest, TheExitStoresTheNamingTheWindowShows) {
    auto dlg = Start(QStringLiteral("[IMAGE]\nINDEX=7\n[FILE]\nPREFIX=DOC\nTypeofImageName=0\n"));
    ASSERT_TRUE(completed_);
    EXPECT_EQ(dlg->ControlAs<QLineEdit>(IDC_INDEX_EDIT)->text(), QStringLiteral("7"));
    EXPECT_TRUE(dlg->ControlAs<QRadioButton>(IDC_NAMING_PREFIX)->isChecked());
    dlg->ControlAs<QLineEdit>(IDC_INDEX_EDIT)->setText(QStringLiteral("12"));
    dlg->ControlAs<QRadioButton>(IDC_NAMING_TIME)->setChecked(true);
    dlg->DestroyWindow();
    const SysSettings s = Stored();
    EXPECT_EQ(s.INDEX, 12);
    EXPECT_EQ(s.TypeofImageName, int(NamingRule::DateAndTime));
    EXPECT_EQ(s.PREFIX, QStringLiteral("DOC"));
}

TEST_F(StartupTest, TheExitTellsWhenSysIniCannotBeWritten) {
    auto dlg = Start(kEnglish);
    ASSERT_TRUE(completed_);
    // Replacing Sys.ini with a folder of the same name makes the exit's write fail; the failure
    // must be reported with the path.
    ASSERT_TRUE(QFile::remove(SettingsPath()));
    ASSERT_TRUE(QDir().mkdir(SettingsPath()));
    dlg->DestroyWindow();
    EXPECT_EQ(shown_, QStringList{"The settings could not be saved; the changes of this "
                                  "session are lost:\n" +
                                  SettingsPath()});
}

// Sys.ini far larger than any real one is refused unread; the start-up stops
// with its message and leaves the file as it was.
TEST_F(StartupTest, AHugeSysIniStopsTheStartUpAndStays) {
    // The fixture's own Sys.ini writing is turned off, so the file written below is the one the
    // start-up meets.
    ini_.clear();
    writeSettings_ = false;
    // 100 << 20 is 104857600 bytes, or 100 MiB. resize pads a small valid file to that size, so
    // the size alone is what stops the start-up.
    const qint64 size = qint64(100) << 20;
    ASSERT_TRUE(test::WriteBytes(SettingsPath(), "[Language]\nCurrent=EN\n"));
    ASSERT_TRUE(QFile::resize(SettingsPath(), size));
    auto dlg = Start();
    EXPECT_FALSE(completed_);
    // The message is compared whole; it is shown before any language from the file is applied.
    EXPECT_EQ(shown_,
              QStringList{QString::fromUtf8("无法读取或创建设置文件 Sys.ini，程序将退出。")});
    dlg->DestroyWindow();
    // An unchanged size after the exit shows that neither the start-up nor the exit rewrote the
    // file.
    EXPECT_EQ(QFileInfo(SettingsPath()).size(), size);
}

TEST_F(StartupTest, TheExitJoinsTheOrientationThreadBeforeWritingTheSettings) {
    // The thread reads Sys.ini when its stop is asked (the callback runs in
    // the exit) and as it ends: both times it must still see the old index.
    std::atomic<bool> ended = false;
    QByteArray seenAtStop, seenAtEnd;
    // This body replaces the orientation thread's work. It idles until stopped, reading Sys.ini
    // from the stop callback and again just before it ends.
    env_.orientationBody = [&](platform::WorkerThread::Context& context) {
        const std::stop_callback atStop(context.Token(),
                                        [&] { seenAtStop = test::ReadBytes(SettingsPath()); });
        // WaitFor keeps returning true while no stop is requested, so the loop ends only on the
        // exit's stop request.
        while (context.WaitFor(1h)) {
        }
        seenAtEnd = test::ReadBytes(SettingsPath());
        ended = true;
    };
    // DOCCHECK=TRUE makes the start-up run the orientation thread, as OrientationRunning then
    // confirms.
    auto dlg = Start(QStringLiteral("[IMAGE]\nDOCCHECK=TRUE\nINDEX=3\n"));
    ASSERT_TRUE(completed_);
    EXPECT_TRUE(dlg->OrientationRunning());
    dlg->ControlAs<QLineEdit>(IDC_INDEX_EDIT)->setText(QStringLiteral("4"));
    dlg->DestroyWindow();
    EXPECT_TRUE(ended);
    // Both reads see INDEX=3 while the stored value is 4. This shows the settings are written only
    // after the thread has ended.
    EXPECT_TRUE(seenAtStop.contains("INDEX=3"));
    EXPECT_TRUE(seenAtEnd.contains("INDEX=3"));
    EXPECT_EQ(Stored().INDEX, 4);
}

TEST_F(StartupTest, TheSiblingHearsOfTheExitOnce) {
    // The process id makes the sibling's title unique to this run, and the same title is given to
    // the window as its caption in Sys.ini.
    const QString title = QStringLiteral("Vantorel sibling %1").arg(::getpid());
    std::atomic<int> exits = 0, others = 0;
    platform::NamedWindow sibling;
    ASSERT_TRUE(sibling.Register(title, [&](int message, qintptr, qintptr) {
        ++(message == platform::WM_SIBLING_EXIT ? exits : others);
        return qintptr(0);
    }));
    auto dlg = Start(QStringLiteral("[VantorelQt]\nCaption=%1\n").arg(title));
    ASSERT_TRUE(completed_);
    // Two DestroyWindow calls and the reset check that repeated teardown sends the exit message
    // only once; any other message to the sibling counts in others.
    dlg->DestroyWindow();
    dlg->DestroyWindow();
    dlg.reset();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(others, 0);
}

TEST_F(StartupTest, CollectionCropAndColourModesComeBackFromTheSettings) {
    // The all-zero rectangle is what the fake camera reports as its custom crop at exit.
    cameras_.customRect = IntRect{0, 0, 0, 0};
    auto dlg = Start(
        QStringLiteral("[IMAGE]\nPDFORTIF=2\nCUTPAGETYPE=2\nCOLOR=1\n[OTHER]\nRECOGNIZE=TRUE\n"
                       "[POSITION]\nDocument=10,20,300,400\n"));
    ASSERT_TRUE(completed_);
    // PDFORTIF=2 checks the one-PDF box rather than the multi-page TIF box, CUTPAGETYPE=2 the
    // custom crop and COLOR=1 grey; RECOGNIZE checks barcode naming, and the stored rectangle
    // reaches the camera as CropRect.
    EXPECT_TRUE(dlg->ControlAs<QCheckBox>(IDC_ONE_PDF)->isChecked());
    EXPECT_FALSE(dlg->ControlAs<QCheckBox>(IDC_MULTI_PAGE_TIF)->isChecked());
    EXPECT_TRUE(dlg->ControlAs<QRadioButton>(IDC_CROP_CUSTOM)->isChecked());
    EXPECT_TRUE(dlg->ControlAs<QRadioButton>(IDC_COLOR_GRAY)->isChecked());
    EXPECT_TRUE(dlg->ControlAs<QCheckBox>(IDC_BARCODE_NAMING)->isChecked());
    EXPECT_TRUE(cameras_.CallsOf(1).contains(QStringLiteral("CropRect 10 20 300 400")));
    // The shown camera's custom rectangle is empty at exit: no custom crop.
    dlg->DestroyWindow();
    EXPECT_EQ(Stored().CUTPAGETYPE, int(CropMode::None));
}

// With automatic exposure on, the slider is disabled and the edit still shows the stored -5, while
// the camera receives Control 4 1.
TEST_F(StartupTest, AutomaticExposureSetsAValuePastTheRange) {
    auto automatic = Start(QStringLiteral("[Camera]\nAutoExposure=true\nExposure=-5\n"));
    ASSERT_TRUE(completed_);
    EXPECT_TRUE(cameras_.CallsOf(1).contains(QStringLiteral("Control 4 1")));
    EXPECT_FALSE(automatic->Control(IDC_EXPOSURE_SLIDER)->isEnabled());
    EXPECT_EQ(automatic->ControlAs<QLineEdit>(IDC_EXPOSURE_EDIT)->text(), QStringLiteral("-5"));
}

TEST_F(StartupTest, AModelFiveCameraHasNoExposureControlsAndNoVideoButton) {
    // The document id 1d6d:0d51 gives model 5; a second window built from a plain entry serves as
    // the reference for visibility and positions.
    branding_.deviceEntries = {QStringLiteral("1d6d0d511d6b0e01")};
    cameras_.devices = {{QStringLiteral("1d6d:0d51"), 1}, {QStringLiteral("1d6b:0d41"), 1}};
    auto dlg = Start();
    ASSERT_TRUE(completed_);
    EXPECT_EQ(dlg->GetSettings().CameraModel, 5);
    // The comma expression changes branding_ before the second Start, so plain is built from the
    // other entry while dlg stays the model-five window.
    auto plain = (branding_.deviceEntries = {QStringLiteral("1d6b0d411d6b0e01")}, Start());
    for (int id : {IDC_RECORD_VIDEO, IDC_EXPOSURE_SLIDER, IDC_EXPOSURE_EDIT, IDC_AUTO_EXPOSURE,
                   IDC_EXPOSURE_LABEL, IDC_VIDEO_GROUP}) {
        EXPECT_FALSE(dlg->Control(id)->isVisibleTo(dlg.get())) << id;
        EXPECT_TRUE(plain->Control(id)->isVisibleTo(plain.get())) << id;
    }
    // The column closes up over the exposure group, and continuous shooting
    // takes the video button's place.
    const auto at = [](const std::unique_ptr<COrbiskDlg>& window, int id) {
        return window->Control(id)->pos();
    };
    // up is the distance from the video group down to the rotate button in the plain window, and
    // the model-five column is shifted up by exactly that much.
    const QPoint up(0, at(plain, IDC_ROTATE_LEFT).y() - at(plain, IDC_VIDEO_GROUP).y());
    EXPECT_EQ(at(dlg, IDC_ROTATE_LEFT), at(plain, IDC_ROTATE_LEFT) - up);
    EXPECT_EQ(at(dlg, IDC_NAMING_GROUP), at(plain, IDC_NAMING_GROUP) - up);
    EXPECT_EQ(at(dlg, IDC_CAPTURE), at(plain, IDC_CAPTURE) - up);
    EXPECT_EQ(at(dlg, IDC_CONTINUOUS_SHOOT), at(plain, IDC_RECORD_VIDEO) - up);
}

struct ProbeCase {
    const char* name;
    bool present;
    int answer;
    // The server keeps its answer until the start-up has gone on without it.
    bool late;
    bool starts;
};

class CaptureServerTest : public StartupTest, public testing::WithParamInterface<ProbeCase> {};

// The server answers the query message with c.answer and any other message with -7. Only 51 within
// the timeout lets the start-up open the camera, and an absent server counts as free.
TEST_P(CaptureServerTest, OnlyAnAnswerOf51LeavesTheCameraToUs) {
    const ProbeCase& c = GetParam();
    // A timely answer has all the time a loaded machine needs; a late one is
    // given up after a short wait, while the server still holds it.
    env_.namedWindowTimeout = c.late ? 50ms : 60s;
    // startupWentOn becomes ready only when release runs at the end of the test, so a late handler
    // is still blocked when the start-up's wait runs out.
    std::promise<void> startupDone;
    const std::shared_future<void> startupWentOn = startupDone.get_future().share();
    platform::NamedWindow server;
    // Before the server's end, which waits for its handler.
    const auto release = qScopeGuard([&] { startupDone.set_value(); });
    if (c.present) {
        ASSERT_TRUE(server.Register(
            QStringLiteral("OrvelServer"), [c, startupWentOn](int message, qintptr, qintptr) {
                // The handler holds its own copy of the shared future, so it can wait on it from
                // the server's thread.
                if (c.late) startupWentOn.wait();
                return message == platform::WM_SERVER_QUERY ? qintptr(c.answer) : qintptr(-7);
            }));
    }
    auto dlg = Start(kEnglish);
    EXPECT_EQ(completed_, c.starts);
    EXPECT_EQ(shown_, c.starts ? QStringList() : QStringList{kBusy});
    EXPECT_EQ(dlg->DocCamera() != nullptr, c.starts);
}

// busy answers 0 in time. no_answer_in_time would answer 51, but only after the 50 ms timeout, so
// it is treated like busy.
INSTANTIATE_TEST_SUITE_P(Probe, CaptureServerTest,
                         testing::Values(ProbeCase{"free", true, 51, false, true},
                                         ProbeCase{"busy", true, 0, false, false},
                                         ProbeCase{"no_answer_in_time", true, 51, true, false},
                                         ProbeCase{"absent", false, 0, false, true}),
                         [](const auto& info) { return test::CaseName(info.param.name); });

// Every caption, title and button face the window shows.
QStringList Dress(const COrbiskDlg& dlg) {
    // Ids 1000 to 1199 are scanned; an id with no widget, or with a widget of another kind, adds
    // nothing.
    QStringList dress;
    for (int id = 1000; id < 1200; ++id) {
        QWidget* w = dlg.Control(id);
        // CFxButton is tested first, so such a button is described by its normal bitmap's cache
        // key and its tooltip, not by its text.
        if (auto* b = qobject_cast<CFxButton*>(w)) {
            dress << QString::number(b->Props(CFxButton::kNormal).bitmap.cacheKey())
                  << b->toolTip();
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            dress << g->title();
        } else if (auto* a = qobject_cast<QAbstractButton*>(w)) {
            dress << a->text();
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            dress << l->text();
        }
    }
    return dress;
}

// Language 2 dresses the window the same as the English start-up, and 3 changes nothing, so Dress
// matches the English list after each. Language 1 then changes the texts and tooltips.
TEST_F(StartupTest, TheLanguageDressesTheWindowAndApplyingItTwiceEqualsOnce) {
    auto dlg = Start(kEnglish);
    ASSERT_TRUE(completed_);
    EXPECT_EQ(dlg->ControlAs<QLabel>(IDC_PREFIX_LABEL)->text(), QStringLiteral("Prefix:"));
    EXPECT_EQ(dlg->ControlAs<QCheckBox>(IDC_MERGE)->text(), QStringLiteral("2 in 1"));
    EXPECT_EQ(dlg->Texts()[0], kNoDevice);
    const QStringList english = Dress(*dlg);
    dlg->ApplyLanguageToControls(2);
    EXPECT_EQ(Dress(*dlg), english);
    dlg->ApplyLanguageToControls(3);  // not a language: nothing changes
    EXPECT_EQ(Dress(*dlg), english);
    dlg->ApplyLanguageToControls(1);
    EXPECT_EQ(dlg->ControlAs<QCheckBox>(IDC_MERGE)->text(), QStringLiteral("合併圖像"));
    EXPECT_EQ(dlg->Control(IDC_ROTATE_180)->toolTip(), QStringLiteral("Upside down"));
    EXPECT_NE(Dress(*dlg), english);
}

// The brand label shows labelText only under the language the start-up applied. Switching to
// language 2 replaces the text, and a false labelFlag hides the label.
TEST_F(StartupTest, TheBrandLabelShowsTheLabelTextInSimplifiedChineseOnly) {
    branding_.labelFlag = true;
    branding_.labelText = QStringLiteral("品牌");
    auto dlg = Start();
    ASSERT_TRUE(completed_);
    EXPECT_EQ(dlg->ControlAs<QLabel>(IDC_BRAND_LABEL)->text(), QStringLiteral("品牌"));
    dlg->ApplyLanguageToControls(2);
    EXPECT_NE(dlg->ControlAs<QLabel>(IDC_BRAND_LABEL)->text(), QStringLiteral("品牌"));

    branding_.labelFlag = false;
    auto hidden = Start();
    EXPECT_FALSE(hidden->Control(IDC_BRAND_LABEL)->isVisibleTo(hidden.get()));
}

TEST_F(StartupTest, TheAcceleratorsTakeSpaceAndLowerCaseLettersOnly) {
    auto dlg = Start();
    ASSERT_TRUE(completed_);
    // The edit is a child of the window, which owns and deletes it.
    auto* edit = new QLineEdit(dlg.get());
    dlg->show();
    for (const char* typed : {" ", "o", "p", "O", "P"}) {
        const QString text = QString::fromLatin1(typed);
        // The key code follows the letter: o and O both give Qt::Key_A + 14, which is Qt::Key_O.
        // Shift is added for capitals only.
        const int key =
            text == " " ? Qt::Key_Space : Qt::Key_A + (text.toUpper()[0].unicode() - 'A');
        test::SendKey(*edit, key, text,
                      text == text.toUpper() && text != " " ? Qt::ShiftModifier : Qt::NoModifier);
    }
    // Space, o and p are taken as accelerators before they reach the edit; O and P, sent with
    // Shift, pass through and leave OP.
    EXPECT_EQ(edit->text(), QStringLiteral("OP"));
}

}  // namespace
}  // namespace orbisk

// Unplugging and plugging the simulated camera pair back in while continuous
// shooting and the orientation thread read the document camera.

#include "app/continuous_shoot/continuous_shoot_dlg.h"
#include "app/main_dlg/orbisk_dlg.h"
#include "core/command_ids.h"
#include "platform/simulated_camera.h"
#include "platform/simulated_camera_id.h"
#include "tests/support/input_events.h"
#include "tests/support/main_window/main_window_test.h"
#include "tests/support/wait_until.h"
#include "ui/preferences/system_info_dialog.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QTimer>

#include <functional>

namespace orbisk {
namespace {

using namespace ids::main_dlg;

// Decides nothing, as fast as it is asked.
class NoDecision : public IOrientationDetector {
  public:
    bool Initialize(const std::string&) override { return true; }
    bool Detect(const cv::Mat&, int*) override { return false; }
};

int OpenFileDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

class SimulatedHotplugTest : public test::MainWindowTest {
  protected:
    SimulatedHotplugTest() {
        UseSimulatedCamera();
        env_.deviceChangeDelay = std::chrono::milliseconds(5);
        env_.orientationDetector = [] { return std::make_unique<NoDecision>(); };
        platform::SimulatedCamera::SetFrameRate(100);
    }

    // Unplugged, then back: true when both cameras are open and the document
    // camera delivers frames again.
    bool Cycle(COrbiskDlg& dlg) {
        const std::string doc = platform::kSimulatedDocumentProductId;
        platform::SimulatedCamera::Unplug(doc);
        if (!test::WaitUntil([&] { return dlg.DocCamera() == nullptr; })) return false;
        const long delivered = platform::SimulatedCamera::FramesDelivered(doc);
        platform::SimulatedCamera::Plug(doc);
        return test::WaitUntil([&] {
            return dlg.DocCamera() && dlg.PorCamera() &&
                   platform::SimulatedCamera::FramesDelivered(doc) > delivered;
        });
    }
};

TEST_F(SimulatedHotplugTest, ManyCyclesWhileShootingAndOrientationRunLoseNothing) {
    // A few here (each reopens two cameras); ORBISK_HOTPLUG_CYCLES=100 for
    // the long run under the sanitizers.
    const int kCycles = qEnvironmentVariableIntValue("ORBISK_HOTPLUG_CYCLES") > 0
                            ? qEnvironmentVariableIntValue("ORBISK_HOTPLUG_CYCLES")
                            : 4;
    auto dlg = StartWindow(QStringLiteral("[IMAGE]\nDOCCHECK=TRUE\n[Language]\nCurrent=EN\n"));
    ASSERT_TRUE(completed_) << shown_.join('\n').toStdString();
    dlg->show();
    ASSERT_TRUE(Cycle(*dlg));  // the first reopen makes what every later one reuses
    const int fds = OpenFileDescriptors();
    int messages = int(shown_.size());
    for (int i = 0; i < kCycles; ++i) {
        dlg->OnCommand(IDC_CONTINUOUS_SHOOT);
        ASSERT_NE(dlg->ShootDlg(), nullptr);
        dlg->ShootDlg()->SetInspectionPeriod(std::chrono::milliseconds(5));
        dlg->ShootDlg()->OnStart();
        ASSERT_TRUE(dlg->OrientationRunning());
        ASSERT_TRUE(Cycle(*dlg)) << "cycle " << i;
        // The dialog went with its thread; one message per unplug.
        EXPECT_EQ(dlg->ShootDlg(), nullptr);
        EXPECT_EQ(shown_.size(), ++messages);
        EXPECT_EQ(dlg->DisplayMode(), 0);
    }
    EXPECT_TRUE(dlg->OrientationRunning());
    EXPECT_LE(OpenFileDescriptors(), fds);
    EXPECT_EQ(shown_.count(dlg->Texts()[kMsgUnplugged]), shown_.size());
    dlg->DestroyWindow();
}

// The preferences opened on the portrait camera with automatic crop, and
// confirmed untouched after `whileOpen` ran on the simulated pair.
class HotplugUnderPreferencesTest : public SimulatedHotplugTest {
  protected:
    std::unique_ptr<COrbiskDlg> StartOnThePortraitCamera() {
        auto dlg = StartWindow(QStringLiteral("[IMAGE]\nCUTPAGETYPE=1\n[Language]\nCurrent=EN\n"));
        EXPECT_TRUE(completed_) << shown_.join('\n').toStdString();
        dlg->show();
        dlg->OnCommand(IDC_SWITCH_CAMERA);
        EXPECT_EQ(dlg->GetSettings().CurrentCamera, 1);
        shown_.clear();
        return dlg;
    }

    // Plugs or unplugs the document camera and waits until the window heard it.
    static bool Replug(COrbiskDlg& dlg, bool plugged) {
        const int calls = dlg.DeviceMonitor()->Calls();
        const std::string doc = platform::kSimulatedDocumentProductId;
        plugged ? platform::SimulatedCamera::Plug(doc) : platform::SimulatedCamera::Unplug(doc);
        return test::WaitUntil([&] { return dlg.DeviceMonitor()->Calls() > calls; });
    }

    void ConfirmAfter(COrbiskDlg& dlg, const std::function<void()>& whileOpen) {
        bool confirmed = false;
        QTimer::singleShot(0, [&] {
            auto* prefs = qobject_cast<CSystemInfoDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(prefs, nullptr);
            whileOpen();
            prefs->OnConfirm();
            confirmed = !prefs->isVisible();
            if (prefs->isVisible()) prefs->reject();
        });
        dlg.OnCommand(IDC_PREFERENCES);
        EXPECT_TRUE(confirmed);
    }

    QStringList Saved() const {
        return QDir(dir_.File(QStringLiteral("images"))).entryList(QDir::Files);
    }
};

TEST_F(HotplugUnderPreferencesTest, AReplugWhileTheyAreOpenLeavesTheDocumentCameraCapturing) {
    auto dlg = StartOnThePortraitCamera();
    ConfirmAfter(*dlg, [&] {
        EXPECT_TRUE(Replug(*dlg, false));
        EXPECT_TRUE(Replug(*dlg, true));
    });
    // Back as a replug leaves it: the document camera shown, no crop mode,
    // the unplug told once.
    ASSERT_TRUE(
        test::WaitUntil([&] { return dlg->DocCamera() && !dlg->DocCamera()->GetFrame().empty(); }));
    EXPECT_NE(dlg->PorCamera(), nullptr);
    EXPECT_EQ(dlg->GetSettings().CurrentCamera, 0);
    EXPECT_EQ(dlg->DisplayMode(), 0);
    EXPECT_EQ(dlg->GetSettings().CUTPAGETYPE, 0);
    EXPECT_EQ(shown_.join('\n').toStdString(), dlg->Texts()[kMsgUnplugged].toStdString());

    test::SendKey(*dlg->Control(IDC_EXIT), Qt::Key_Space, " ");
    EXPECT_EQ(Saved().size(), 1) << shown_.join('\n').toStdString();
    dlg->DestroyWindow();
}

TEST_F(HotplugUnderPreferencesTest, AnUnplugWhileTheyAreOpenIsHandledWhenTheyClose) {
    auto dlg = StartOnThePortraitCamera();
    ConfirmAfter(*dlg, [&] { EXPECT_TRUE(Replug(*dlg, false)); });
    EXPECT_EQ(dlg->DocCamera(), nullptr);
    EXPECT_EQ(dlg->PorCamera(), nullptr);
    EXPECT_EQ(shown_.join('\n').toStdString(), dlg->Texts()[kMsgUnplugged].toStdString());
    // Plugged in again later: back as ever.
    ASSERT_TRUE(Replug(*dlg, true));
    ASSERT_TRUE(
        test::WaitUntil([&] { return dlg->DocCamera() && !dlg->DocCamera()->GetFrame().empty(); }));
    EXPECT_EQ(dlg->GetSettings().CurrentCamera, 0);
    test::SendKey(*dlg->Control(IDC_EXIT), Qt::Key_Space, " ");
    EXPECT_EQ(Saved().size(), 1) << shown_.join('\n').toStdString();
    dlg->DestroyWindow();
}

}  // namespace
}  // namespace orbisk

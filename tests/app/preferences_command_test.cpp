/*
 * Tests the preferences command of a started main window. `Press` queues a zero-delay timer that
 * runs the given action on the modal preferences dialog once its loop is running, then issues the
 * command and checks the dialog was shown. The actions edit controls found by object names equal
 * to their ids, then confirm or reject, and the tests compare the window's settings and the bytes
 * of Sys.ini with their earlier state. The fake camera controllers record their calls and can be
 * told to fail opening or running; messages shown to the operator are captured in `shown_` and
 * `icons_`.
 */
#include "core/command_ids.h"
#include "tests/app/started_window.h"
#include "tests/platform/fake_v4l2_rig.h"
#include "ui/preferences/image_para_dialog.h"
#include "ui/preferences/system_info_dialog.h"

#include "platform/capture_device.h"
#include "tests/support/wait_until.h"
#include "ui/preferences/advanced_setting_dialog.h"
#include "ui/preferences/preference_rules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace orbisk {
namespace {

using namespace ids::main_dlg;

class PreferencesCommandTest : public test::StartedWindowTest {
  protected:
    // Button 1041 with `act` run on the dialog once its modal loop runs.
    void Press(COrbiskDlg& dlg, std::function<void(CSystemInfoDialog&)> act) {
        bool shown = false;
        // The timer fires inside the dialog's modal loop, which runs within `OnCommand`, so the
        // references captured here are still alive.
        QTimer::singleShot(0, [&] {
            auto* prefs = qobject_cast<CSystemInfoDialog*>(QApplication::activeModalWidget());
            // A failed ASSERT here returns only from the timer's lambda; `shown` then stays false
            // and the check after the command fails.
            ASSERT_NE(prefs, nullptr);
            shown = prefs->isVisible();
            act(*prefs);
            // A refusal would leave it open: the test ends it either way.
            if (prefs->isVisible()) prefs->reject();
        });
        // `OnCommand` returns only after the modal dialog has closed.
        ASSERT_TRUE(dlg.OnCommand(IDC_PREFERENCES));
        EXPECT_TRUE(shown);
    }

    // No camera of the system reaches the size probe.
    test::FakeV4l2Rig rig_;
};

TEST_F(PreferencesCommandTest, OkTakesTheEditedCopyAndWritesSysIni) {
    auto dlg = Start();
    // The bytes before, to prove that confirming rewrote the file.
    const QByteArray before = test::ReadBytes(dir_.File("Sys.ini"));
    Press(*dlg, [](CSystemInfoDialog& prefs) {
        EXPECT_EQ(prefs.GetSettings().Language, 2);
        prefs.ImagePage()
            ->findChild<QLineEdit*>(QString::number(ids::image_page::IDC_XDPI))
            ->setText("250");
        // Confirming hands the dialog's edited copy of the settings to the window, which saves it.
        prefs.OnConfirm();
    });
    EXPECT_EQ(dlg->GetSettings().XDPI, 250);
    EXPECT_EQ(test::StoredSettings(dir_.File("Sys.ini")).XDPI, 250);
    EXPECT_NE(test::ReadBytes(dir_.File("Sys.ini")), before);
}

// Sys.ini cannot be replaced (a folder stands in its place): the edited
// settings hold for the session, and the operator hears that they were not kept.
TEST_F(PreferencesCommandTest, OkTellsWhenSysIniCannotBeWritten) {
    auto dlg = Start();
    // A folder at the settings path makes writing the file fail.
    ASSERT_TRUE(QFile::remove(SettingsPath()));
    ASSERT_TRUE(QDir().mkdir(SettingsPath()));
    Press(*dlg, [](CSystemInfoDialog& prefs) {
        prefs.ImagePage()
            ->findChild<QLineEdit*>(QString::number(ids::image_page::IDC_XDPI))
            ->setText("250");
        prefs.OnConfirm();
    });
    EXPECT_EQ(dlg->GetSettings().XDPI, 250);
    // Exactly one message: the warning, naming the path that could not be written.
    EXPECT_EQ(shown_, QStringList{"The settings could not be saved; they apply to this session "
                                  "only:\n" +
                                  SettingsPath()});
    EXPECT_EQ(icons_, std::vector<QMessageBox::Icon>{QMessageBox::Warning});
}

TEST_F(PreferencesCommandTest, CancelChangesNeitherTheSettingsNorTheFile) {
    auto dlg = Start();
    const QByteArray before = test::ReadBytes(dir_.File("Sys.ini"));
    const int xdpi = dlg->GetSettings().XDPI;
    Press(*dlg, [](CSystemInfoDialog& prefs) {
        prefs.ImagePage()
            ->findChild<QLineEdit*>(QString::number(ids::image_page::IDC_XDPI))
            ->setText("250");
        // Rejecting drops the edited copy.
        prefs.reject();
    });
    EXPECT_EQ(dlg->GetSettings().XDPI, xdpi);
    EXPECT_EQ(test::ReadBytes(dir_.File("Sys.ini")), before);
}

QCheckBox* AdvancedCheck(CSystemInfoDialog& prefs, int id) {
    // Controls on the advanced page are named by their ids as decimal strings.
    return prefs.AdvancedPage()->findChild<QCheckBox*>(QString::number(id));
}

TEST_F(PreferencesCommandTest, AFailedReopenShowsMessage10AndKeepsSettingsAndSysIni) {
    auto dlg = Start();
    const QByteArray before = test::ReadBytes(dir_.File("Sys.ini"));
    const int fast = dlg->GetSettings().FASTMODE;
    // The next controller made (the fast-mode reopen) cannot open.
    cameras_.openResultOf[cameras_.made] = 1;
    Press(*dlg, [](CSystemInfoDialog& prefs) {
        QCheckBox* check = AdvancedCheck(prefs, ids::advanced_page::IDC_FAST_MODE);
        ASSERT_NE(check, nullptr);
        // Flipping the check whatever its state forces a change, and so the reopen.
        check->setChecked(!check->isChecked());
        prefs.OnConfirm();
    });
    EXPECT_EQ(shown_, QStringList({dlg->Texts()[kMsgDocResolution]}));
    // After the failed reopen the window keeps no document camera.
    EXPECT_EQ(dlg->DocCamera(), nullptr);
    EXPECT_EQ(dlg->GetSettings().FASTMODE, fast);
    EXPECT_EQ(test::ReadBytes(dir_.File("Sys.ini")), before);
    // Every camera command does nothing now.
    dlg->OnCommand(IDC_SWITCH_CAMERA);
    dlg->OnCommand(IDC_AUTO_FOCUS);
    dlg->OnCommand(IDC_PREFERENCES);
    EXPECT_EQ(shown_.size(), 1);
}

TEST_F(PreferencesCommandTest, ARunFailingAtTheNewSizeShowsMessage10AndKeepsSysIni) {
    // A fake camera offering two sizes that differ only in height.
    rig_.Add("1d6b", "0d41",
             {{platform::kFourCcYuyv, 2592, 1944}, {platform::kFourCcYuyv, 2592, 1458}});
    // The window starts at the larger size.
    ini_["IMAGE"]["DocCamWidth"] = "2592";
    ini_["IMAGE"]["DocCamHeight"] = "1944";
    auto dlg = Start();
    const QByteArray before = test::ReadBytes(dir_.File("Sys.ini"));
    // Every later run of a controller fails.
    cameras_.runResult = false;
    Press(*dlg, [](CSystemInfoDialog& prefs) {
        auto* sizes = prefs.ImagePage()->findChild<QComboBox*>(
            QString::number(ids::image_page::IDC_RESOLUTION));
        ASSERT_NE(sizes, nullptr);
        sizes->setCurrentIndex(sizes->findText(SizeText(2592, 1458)));
        prefs.OnConfirm();
    });
    EXPECT_EQ(shown_, QStringList({dlg->Texts()[kMsgDocResolution]}));
    // The height stays at the size that worked before.
    EXPECT_EQ(dlg->GetSettings().DocCamHeight, 1944);
    EXPECT_EQ(test::ReadBytes(dir_.File("Sys.ini")), before);
}

TEST_F(PreferencesCommandTest, AResolutionChangeOfOneAxisIsApplied) {
    rig_.Add("1d6b", "0d41",
             {{platform::kFourCcYuyv, 2592, 1944}, {platform::kFourCcYuyv, 2592, 1458}});
    ini_["IMAGE"]["DocCamWidth"] = "2592";
    ini_["IMAGE"]["DocCamHeight"] = "1944";
    // A page-cut type of 1, which the resolution change is expected to reset to 0.
    ini_["IMAGE"]["CUTPAGETYPE"] = "1";
    auto dlg = Start();
    // The log is cleared so only the calls made by this change are examined.
    cameras_.log.clear();
    Press(*dlg, [](CSystemInfoDialog& prefs) {
        auto* sizes = prefs.ImagePage()->findChild<QComboBox*>(
            QString::number(ids::image_page::IDC_RESOLUTION));
        ASSERT_NE(sizes, nullptr);
        const int index = sizes->findText(SizeText(2592, 1458));
        ASSERT_GE(index, 0);
        sizes->setCurrentIndex(index);
        prefs.OnConfirm();
    });
    const QStringList calls = cameras_.CallsOf(kDocCamera);
    // On failure the recorded calls are printed, joined by commas.
    EXPECT_TRUE(calls.contains("SetResolution 2592x1458")) << calls.join(", ").toStdString();
    EXPECT_TRUE(calls.contains("Run"));
    EXPECT_EQ(dlg->GetSettings().DocCamHeight, 1458);
    EXPECT_EQ(dlg->GetSettings().CUTPAGETYPE, 0);
    EXPECT_EQ(test::StoredSettings(dir_.File("Sys.ini")).DocCamHeight, 1458);
}

TEST_F(PreferencesCommandTest, OrientationCheckStartsAndStopsTheThread) {
    // The thread's body waits in 300 ms steps for as long as `WaitFor` returns true, so it runs
    // until it is stopped.
    env_.orientationBody = [](platform::WorkerThread::Context& context) {
        while (context.WaitFor(std::chrono::milliseconds(300))) {
        }
    };
    auto dlg = Start();
    ASSERT_FALSE(dlg->OrientationRunning());
    // Turning the check on starts the thread, turning it off stops it.
    for (bool on : {true, false}) {
        Press(*dlg, [on](CSystemInfoDialog& prefs) {
            AdvancedCheck(prefs, ids::advanced_page::IDC_ORIENTATION_CHECK)->setChecked(on);
            prefs.OnConfirm();
        });
        EXPECT_EQ(dlg->OrientationRunning(), on);
        EXPECT_EQ(dlg->GetSettings().DOCCHECK != 0, on);
    }
    // After turning it off the thread has been joined.
    EXPECT_FALSE(dlg->OrientationJoinable());
}

}  // namespace
}  // namespace orbisk

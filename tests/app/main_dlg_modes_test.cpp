/*
 * Tests the main dialog's mode controls, first through the destination rule on its own and then on
 * a live window. The rule decides what happens after a click on the merge, one-PDF or
 * multi-page-TIF box: which boxes stay checked, which settings change, which message shows and
 * which open dialog is deleted. Window tests start COrbiskDlg from an ini text through the
 * MainWindowTest fixture, then click or drive its controls. They read the in-memory settings
 * through GetSettings() and the settings file through Stored(). The naming rule, prefix, index and
 * destination reach the file at DestroyWindow here, while the prefix list is written at once. The
 * last test builds a window without its start-up to check clicks with no document camera.
 */
#include "app/main_dlg/message_texts.h"
#include "app/main_dlg/modes_destination.h"
#include "app/main_dlg/orbisk_dlg.h"
#include "core/branding_writer.h"
#include "core/command_ids.h"
#include "tests/support/case_name.h"
#include "tests/support/main_window/main_window_test.h"
#include "tests/support/main_window/window_state_guard.h"
#include "ui/dialog_file_name.h"
#include "ui/my_combo_box.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QIntValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

#include <functional>

namespace orbisk {
namespace {

using namespace ids::main_dlg;

// ---- The destination rule on its own --------------------------------------

struct DestinationCase {
    // Also becomes the generated test's name through test::CaseName.
    const char* name;
    Destination clicked;
    DestinationState state;  // boxes after the click's toggle
    DestinationOutcome expected;
};

// Short aliases keep each row of the case table on one or two lines.
constexpr Destination kMerge = Destination::Merge;
constexpr Destination kPdf = Destination::OnePdf;
constexpr Destination kTif = Destination::MultiPageTif;

// Arguments run merge, one PDF, multi-page TIF; the table passes 0 and 1, which convert to bool.
DestinationBoxes Boxes(bool merge, bool pdf, bool tif) { return {merge, pdf, tif}; }

// The defaults cover the common row: no merge or page dialog open and a document camera present.
DestinationState State(DestinationBoxes boxes, bool mergeDlg = false, bool pageDlg = false,
                       bool camera = true) {
    return {boxes, mergeDlg, pageDlg, camera};
}

// collection and merge are the values expected for the two settings, with nullopt meaning neither
// is touched. In the table, collection 1 goes with TIF, 2 with PDF and 0 with neither. A message
// of -1 is expected whenever no message is shown.
DestinationOutcome Outcome(DestinationBoxes boxes, std::optional<int> collection,
                           std::optional<int> merge, int message = -1, bool deleteMerge = false,
                           bool deletePage = false) {
    return {boxes, collection, merge, message, deleteMerge, deletePage};
}

class DestinationTest : public testing::TestWithParam<DestinationCase> {};

// Fields are compared one by one so that a failure names the part of the outcome that differs.
TEST_P(DestinationTest, GivesBoxesSettingsMessageAndDialogs) {
    const DestinationCase& c = GetParam();
    const DestinationOutcome out = ClickDestination(c.clicked, c.state);
    const DestinationOutcome& e = c.expected;
    EXPECT_EQ(out.boxes, e.boxes);
    EXPECT_EQ(out.collection, e.collection);
    EXPECT_EQ(out.merge, e.merge);
    EXPECT_EQ(out.message, e.message);
    EXPECT_EQ(out.deleteMergeDlg, e.deleteMergeDlg);
    EXPECT_EQ(out.deletePageDlg, e.deletePageDlg);
}

// Shorthand for a setting the click must leave alone.
const auto kNone = std::nullopt;

// Example, pdf_over_merge: merge was on and clicking PDF leaves both checked. The rule unchecks
// merge and sets collection 2 and merge 0. In the open-dialog rows the clicked box is unchecked
// again, no setting changes, and the message names the dialog's destination. The no-camera rows
// revert the click's toggle without touching settings, even with a merge dialog open.
INSTANTIATE_TEST_SUITE_P(
    Clicks, DestinationTest,
    testing::Values(
        // Switching on with no dialog open simply switches destination.
        DestinationCase{"tif_on", kTif, State(Boxes(0, 0, 1)), Outcome(Boxes(0, 0, 1), 1, kNone)},
        DestinationCase{"pdf_on", kPdf, State(Boxes(0, 1, 0)), Outcome(Boxes(0, 1, 0), 2, kNone)},
        DestinationCase{"merge_on", kMerge, State(Boxes(1, 0, 0)),
                        Outcome(Boxes(1, 0, 0), kNone, 1)},
        DestinationCase{"tif_over_pdf_no_page_yet", kTif, State(Boxes(0, 1, 1)),
                        Outcome(Boxes(0, 0, 1), 1, kNone)},
        DestinationCase{"pdf_over_tif", kPdf, State(Boxes(0, 1, 1)),
                        Outcome(Boxes(0, 1, 0), 2, kNone)},
        DestinationCase{"tif_over_merge", kTif, State(Boxes(1, 0, 1)),
                        Outcome(Boxes(0, 0, 1), 1, 0)},
        DestinationCase{"pdf_over_merge", kPdf, State(Boxes(1, 1, 0)),
                        Outcome(Boxes(0, 1, 0), 2, 0)},
        DestinationCase{"merge_over_pdf", kMerge, State(Boxes(1, 1, 0)),
                        Outcome(Boxes(1, 0, 0), 0, 1)},
        DestinationCase{"merge_over_tif", kMerge, State(Boxes(1, 0, 1)),
                        Outcome(Boxes(1, 0, 0), 0, 1)},
        // Switching off without a dialog.
        DestinationCase{"tif_off", kTif, State(Boxes(0, 0, 0)), Outcome(Boxes(0, 0, 0), 0, kNone)},
        DestinationCase{"merge_off", kMerge, State(Boxes(0, 0, 0)),
                        Outcome(Boxes(0, 0, 0), kNone, 0)},
        // Switching off deletes the dialog it feeds, without its document.
        DestinationCase{"pdf_off_with_its_dialog", kPdf, State(Boxes(0, 0, 0), false, true),
                        Outcome(Boxes(0, 0, 0), 0, kNone, -1, false, true)},
        DestinationCase{"tif_off_with_its_dialog", kTif, State(Boxes(0, 0, 0), false, true),
                        Outcome(Boxes(0, 0, 0), 0, kNone, -1, false, true)},
        DestinationCase{"merge_off_with_its_dialog", kMerge, State(Boxes(0, 0, 0), true, false),
                        Outcome(Boxes(0, 0, 0), kNone, 0, -1, true, false)},
        // An open dialog keeps the operator in its destination.
        DestinationCase{"tif_while_pdf_collects", kTif, State(Boxes(0, 1, 1), false, true),
                        Outcome(Boxes(0, 1, 0), kNone, kNone, kMsgMakingPdf)},
        DestinationCase{"pdf_while_tif_collects", kPdf, State(Boxes(0, 1, 1), false, true),
                        Outcome(Boxes(0, 0, 1), kNone, kNone, kMsgMakingTif)},
        DestinationCase{"tif_while_merging", kTif, State(Boxes(1, 0, 1), true, false),
                        Outcome(Boxes(1, 0, 0), kNone, kNone, kMsgCombining)},
        DestinationCase{"pdf_while_merging", kPdf, State(Boxes(1, 1, 0), true, false),
                        Outcome(Boxes(1, 0, 0), kNone, kNone, kMsgCombining)},
        DestinationCase{"merge_while_pdf_collects", kMerge, State(Boxes(1, 1, 0), false, true),
                        Outcome(Boxes(0, 1, 0), kNone, kNone, kMsgMakingPdf)},
        DestinationCase{"merge_while_tif_collects", kMerge, State(Boxes(1, 0, 1), false, true),
                        Outcome(Boxes(0, 0, 1), kNone, kNone, kMsgMakingTif)},
        // Without a document camera every click is undone, on or off.
        DestinationCase{"no_camera_tif_on", kTif, State(Boxes(0, 0, 1), false, false, false),
                        Outcome(Boxes(0, 0, 0), kNone, kNone)},
        DestinationCase{"no_camera_merge_off", kMerge, State(Boxes(0, 0, 0), true, false, false),
                        Outcome(Boxes(1, 0, 0), kNone, kNone)},
        DestinationCase{"no_camera_pdf_over_tif", kPdf, State(Boxes(0, 1, 1), false, false, false),
                        Outcome(Boxes(0, 0, 1), kNone, kNone)}),
    [](const auto& info) { return test::CaseName(info.param.name); });

// ---- The main window --------------------------------------------------------

// A main window on fake document and portrait cameras; the camera log and
// the messages of the start-up are cleared.
class ModesTest : public test::MainWindowTest {
  protected:
    // The portrait camera is what CropRadioTest switches to as the current camera.
    ModesTest() { WithPortraitCamera(); }

    // Clearing after start-up means later checks on shown_, icons_ and the camera log count only
    // what the test itself causes. completed_ confirms the start-up ran to its end.
    std::unique_ptr<COrbiskDlg> Start(const QString& ini = QString()) {
        auto dlg = StartWindow(ini);
        EXPECT_TRUE(completed_);
        shown_.clear();
        icons_.clear();
        cameras_.log.clear();
        return dlg;
    }
};

struct NamingCase {
    const char* name;
    // Control id of the naming radio to click.
    int radio;
    // Expected value of the naming rule, later stored as TypeofImageName.
    int rule;
    bool prefixControls;  // 1099 and 1060 enabled
};

class NamingRadioTest : public ModesTest, public testing::WithParamInterface<NamingCase> {};

TEST_P(NamingRadioTest, SetsTheRuleAndEnablesThePrefixControlsForRuleZeroOnly) {
    const NamingCase& c = GetParam();
    // Starts on the other side of each case.
    auto dlg = Start(c.rule == 0 ? "[FILE]\nTypeofImageName=1\n" : "[FILE]\nTypeofImageName=0\n");
    ASSERT_NE(dlg->Control(IDC_PREFIX_COMBO)->isEnabled(), c.prefixControls);
    dlg->ControlAs<QRadioButton>(c.radio)->click();
    EXPECT_EQ(dlg->NamingRule(), c.rule);
    EXPECT_EQ(dlg->Control(IDC_PREFIX_COMBO)->isEnabled(), c.prefixControls);
    EXPECT_EQ(dlg->Control(IDC_INDEX_EDIT)->isEnabled(), c.prefixControls);
    // Only the clicked radio may stay checked.
    for (int id : {IDC_NAMING_PREFIX, IDC_NAMING_TIME, IDC_NAMING_CUSTOM}) {
        EXPECT_EQ(dlg->ControlAs<QRadioButton>(id)->isChecked(), id == c.radio) << id;
    }
    // The rule reaches the settings with the next capture, or at the exit.
    dlg->DestroyWindow();
    EXPECT_EQ(Stored().TypeofImageName, c.rule);
}

INSTANTIATE_TEST_SUITE_P(Radios, NamingRadioTest,
                         testing::Values(NamingCase{"prefix", IDC_NAMING_PREFIX, 0, true},
                                         NamingCase{"time", IDC_NAMING_TIME, 1, false},
                                         NamingCase{"custom", IDC_NAMING_CUSTOM, 2, false}),
                         [](const auto& info) { return test::CaseName(info.param.name); });

// DOC sits at place 1 of the list. INDEX 17 lets a kept index be told apart from one reset to 0.
const QString kPrefixes = QStringLiteral(
    "[FILE]\nTypeofImageName=0\nPREFIX=DOC\nPRECHOOSE=IMG|DOC|TXT\n"
    "[IMAGE]\nINDEX=17\n");

// Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is emitted
// here to reach the dialog's handler.
void Choose(CMyComboBox& combo, int item) {
    combo.setCurrentIndex(item);
    emit combo.activated(item);
}

TEST_F(ModesTest, AnotherPrefixStartsAtIndexZeroAndTheSameOneKeepsTheIndex) {
    auto dlg = Start(kPrefixes);
    auto* combo = dlg->ControlAs<CMyComboBox>(IDC_PREFIX_COMBO);
    ASSERT_NE(combo, nullptr);
    auto* index = dlg->ControlAs<QLineEdit>(IDC_INDEX_EDIT);
    EXPECT_EQ(combo->currentText(), "DOC");
    EXPECT_EQ(index->text(), "17");

    // Place 1 is DOC, the prefix already in use, so the index stays 17.
    Choose(*combo, 1);
    EXPECT_EQ(index->text(), "17");
    EXPECT_EQ(dlg->GetSettings().INDEX, 17);

    // Place 2 is TXT, a different prefix, so both the edit and the setting drop to 0.
    Choose(*combo, 2);
    EXPECT_EQ(index->text(), "0");
    EXPECT_EQ(dlg->GetSettings().INDEX, 0);

    dlg->DestroyWindow();
    EXPECT_EQ(Stored().PREFIX, "TXT");
    EXPECT_EQ(Stored().INDEX, 0);
}

// The validator accepts up to eight digits, so 99999999 passes and 100000000 does not. setText
// alone puts the number into the settings.
TEST_F(ModesTest, TheIndexEditTakesEightDigitsIntoTheSettingsAsTyped) {
    auto dlg = Start(kPrefixes);
    auto* index = dlg->ControlAs<QLineEdit>(IDC_INDEX_EDIT);
    int pos = 0;
    QString nine = "100000000", eight = "99999999";
    EXPECT_EQ(index->validator()->validate(eight, pos), QValidator::Acceptable);
    EXPECT_NE(index->validator()->validate(nine, pos), QValidator::Acceptable);
    index->setText(eight);
    EXPECT_EQ(dlg->GetSettings().INDEX, 99999999);
    index->setText("42");
    EXPECT_EQ(dlg->GetSettings().INDEX, 42);
}

// Runs `act` on the prefix editor once it is open.
void WhenTheEditorOpens(std::function<void(CDialogFileName&)> act) {
    // singleShot(0) defers the check to the next pass of the event loop, after the caller has gone
    // on to choose the entry that opens the editor. The editor is found as a visible top-level
    // CDialogFileName; if none is open, a failure is recorded.
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* editor = qobject_cast<CDialogFileName*>(w); editor && editor->isVisible()) {
                act(*editor);
                return;
            }
        }
        ADD_FAILURE() << "no prefix editor open";
    });
}

TEST_F(ModesTest, CancellingThePrefixEditorKeepsPrefixIndexAndList) {
    auto dlg = Start(kPrefixes + "[Language]\nCurrent=EN\n");
    auto* combo = dlg->ControlAs<CMyComboBox>(IDC_PREFIX_COMBO);
    // The editor first shows the current list unchanged.
    WhenTheEditorOpens([](CDialogFileName& editor) {
        EXPECT_EQ(editor.PrefixEdit()->toPlainText(), "IMG|DOC|TXT");
        // A refused list first: the message is in simplified Chinese.
        editor.PrefixEdit()->setPlainText("IMG|a/b");
        editor.OnConfirm();
        editor.OnCancelClicked();
    });
    // The last combo entry is the "..." item (see m_items below), which opens the prefix editor.
    Choose(*combo, combo->count() - 1);
    // One critical message comes from the refused list, even though the ini selects English; the
    // cancel itself shows nothing.
    EXPECT_EQ(shown_, QStringList{QString::fromUtf8("文件名前缀格式不正确！")});
    EXPECT_EQ(icons_, std::vector<QMessageBox::Icon>{QMessageBox::Critical});
    EXPECT_EQ(combo->currentText(), "DOC");
    EXPECT_EQ(dlg->ControlAs<QLineEdit>(IDC_INDEX_EDIT)->text(), "17");
    // Checked before exit, so a cancelled edit must not have written the list.
    EXPECT_EQ(Stored().PRECHOOSE, "IMG|DOC|TXT");
    dlg->DestroyWindow();
    EXPECT_EQ(Stored().PREFIX, "DOC");
    EXPECT_EQ(Stored().INDEX, 17);
}

// No DestroyWindow here: the file must already hold the new list once OK is pressed.
TEST_F(ModesTest, ThePrefixEditorsOkWritesTheListToSysIniAtOnce) {
    auto dlg = Start(kPrefixes);
    auto* combo = dlg->ControlAs<CMyComboBox>(IDC_PREFIX_COMBO);
    WhenTheEditorOpens([](CDialogFileName& editor) {
        editor.PrefixEdit()->setPlainText(QString::fromUtf8("扫描|DOC"));
        editor.OnConfirm();
    });
    Choose(*combo, combo->count() - 1);
    EXPECT_TRUE(shown_.isEmpty());
    EXPECT_EQ(Stored().PRECHOOSE, QString::fromUtf8("扫描|DOC"));
    EXPECT_EQ(dlg->GetSettings().PRECHOOSE, QString::fromUtf8("扫描|DOC"));
    // The combo is rebuilt from the new list with the "..." entry kept last.
    EXPECT_EQ(combo->m_items, (QStringList{QString::fromUtf8("扫描"), "DOC", "..."}));
    // The old place (1) still holds a prefix: DOC stays, and so does the index.
    EXPECT_EQ(combo->currentText(), "DOC");
    EXPECT_EQ(dlg->GetSettings().INDEX, 17);
}

// Replacing the settings file with a directory of the same name makes the write fail. The list
// still changes in memory, and an English message gives the path.
TEST_F(ModesTest, ThePrefixEditorsOkTellsWhenSysIniCannotBeWritten) {
    auto dlg = Start(kPrefixes + "[Language]\nCurrent=EN\n");
    auto* combo = dlg->ControlAs<CMyComboBox>(IDC_PREFIX_COMBO);
    ASSERT_TRUE(QFile::remove(SettingsPath()));
    ASSERT_TRUE(QDir().mkdir(SettingsPath()));
    WhenTheEditorOpens([](CDialogFileName& editor) {
        editor.PrefixEdit()->setPlainText("SCAN|DOC");
        editor.OnConfirm();
    });
    Choose(*combo, combo->count() - 1);
    EXPECT_EQ(dlg->GetSettings().PRECHOOSE, "SCAN|DOC");
    EXPECT_EQ(shown_, QStringList{"The settings could not be saved; they apply to this session "
                                  "only:\n" +
                                  SettingsPath()});
}

// SCAN is not in the list, so the combo starts with no selection, index -1.
TEST_F(ModesTest, ThePrefixEditorsOkOnAMissingPrefixTakesTheFirstOne) {
    auto dlg = Start(
        "[FILE]\nTypeofImageName=0\nPREFIX=SCAN\nPRECHOOSE=IMG|DOC\n"
        "[IMAGE]\nINDEX=5\n");
    auto* combo = dlg->ControlAs<CMyComboBox>(IDC_PREFIX_COMBO);
    EXPECT_EQ(combo->currentIndex(), -1);
    // Confirming the unchanged list selects its first entry, IMG, and resets the index to 0, as
    // choosing another prefix does.
    WhenTheEditorOpens([](CDialogFileName& editor) { editor.OnConfirm(); });
    Choose(*combo, combo->count() - 1);
    EXPECT_EQ(combo->currentText(), "IMG");
    EXPECT_EQ(dlg->GetSettings().INDEX, 0);
    dlg->DestroyWindow();
    EXPECT_EQ(Stored().PREFIX, "IMG");
}

// Each click toggles the box, and RECOGNIZE follows it as 1 or 0.
TEST_F(ModesTest, TheBarcodeBoxSetsRecognize) {
    auto dlg = Start();
    auto* box = dlg->ControlAs<QCheckBox>(IDC_BARCODE_NAMING);
    box->click();
    EXPECT_EQ(dlg->GetSettings().RECOGNIZE, 1);
    box->click();
    EXPECT_EQ(dlg->GetSettings().RECOGNIZE, 0);
}

struct CropCase {
    const char* name;
    int camera;  // the current camera: 0 document, 1 portrait
    // Sets ISMUTICUTPAGE in the ini.
    bool severalDocuments;
    // Control id of the crop radio to click.
    int radio;
    int cropMode;
    QStringList calls;  // of the current camera's controller
};

class CropRadioTest : public ModesTest, public testing::WithParamInterface<CropCase> {};

TEST_P(CropRadioTest, SetsTheModeAndTellsTheCurrentCamera) {
    const CropCase& c = GetParam();
    // An empty ini keeps the default for several documents.
    auto dlg = Start(c.severalDocuments ? "[IMAGE]\nISMUTICUTPAGE=TRUE\n" : "");
    // Picks which camera's controller the click must reach.
    dlg->SetCurrentCameraForTest(c.camera);
    dlg->ControlAs<QRadioButton>(c.radio)->click();
    EXPECT_EQ(dlg->GetSettings().CUTPAGETYPE, c.cropMode);
    const int current = c.camera == 0 ? kDocCamera : kPorCamera;
    EXPECT_EQ(cameras_.CallsOf(current), c.calls);
    // kDocCamera + kPorCamera - current yields the other camera's id whichever is current, so the
    // camera not in use must get no calls.
    EXPECT_TRUE(cameras_.CallsOf(kDocCamera + kPorCamera - current).isEmpty());
}

// Order matters: for automatic and no crop the crop box is switched off before detection is set.
// For a custom rectangle, detection is switched off before the crop box is turned on. The second
// AutoDetect argument follows the several-documents setting only on the document camera.
INSTANTIATE_TEST_SUITE_P(
    Radios, CropRadioTest,
    testing::Values(CropCase{"document_auto_several",
                             0,
                             true,
                             IDC_CROP_AUTO,
                             int(CropMode::Automatic),
                             {"CropBox 0", "AutoDetect 1 1 0.01"}},
                    CropCase{"document_auto_one",
                             0,
                             false,
                             IDC_CROP_AUTO,
                             int(CropMode::Automatic),
                             {"CropBox 0", "AutoDetect 1 0 0.01"}},
                    // The portrait camera looks for one object whatever the setting says.
                    CropCase{"portrait_auto_several",
                             1,
                             true,
                             IDC_CROP_AUTO,
                             int(CropMode::Automatic),
                             {"CropBox 0", "AutoDetect 1 0 0.03"}},
                    CropCase{"document_none",
                             0,
                             true,
                             IDC_CROP_NONE,
                             int(CropMode::None),
                             {"CropBox 0", "AutoDetect 0 0 0.03"}},
                    CropCase{"portrait_none",
                             1,
                             false,
                             IDC_CROP_NONE,
                             int(CropMode::None),
                             {"CropBox 0", "AutoDetect 0 0 0.03"}},
                    CropCase{"document_custom",
                             0,
                             false,
                             IDC_CROP_CUSTOM,
                             int(CropMode::CustomRectangle),
                             {"AutoDetect 0 0 0.03", "CropBox 1"}},
                    CropCase{"portrait_custom",
                             1,
                             true,
                             IDC_CROP_CUSTOM,
                             int(CropMode::CustomRectangle),
                             {"AutoDetect 0 0 0.03", "CropBox 1"}}),
    [](const auto& info) { return test::CaseName(info.param.name); });

TEST_F(ModesTest, TheColourRadiosSetTheColourMode) {
    auto dlg = Start();
    // Radios and expected modes are paired by position.
    const int radios[] = {IDC_COLOR_GRAY, IDC_COLOR_MONO, IDC_COLOR_COLOR};
    const int modes[] = {int(ColourMode::Grey), int(ColourMode::BlackAndWhite),
                         int(ColourMode::Colour)};
    for (int i = 0; i < 3; ++i) {
        dlg->ControlAs<QRadioButton>(radios[i])->click();
        EXPECT_EQ(dlg->GetSettings().COLOR, modes[i]);
    }
}

TEST_F(ModesTest, DestinationBoxesSwitchEachOtherOffAndReachSysIni) {
    // Starts with merge on and no collection, so the first click has a box to switch off.
    auto dlg = Start("[OTHER]\nMERGE=TRUE\n[IMAGE]\nPDFORTIF=0\n");
    auto* merge = dlg->ControlAs<QCheckBox>(IDC_MERGE);
    auto* pdf = dlg->ControlAs<QCheckBox>(IDC_ONE_PDF);
    auto* tif = dlg->ControlAs<QCheckBox>(IDC_MULTI_PAGE_TIF);
    ASSERT_TRUE(merge->isChecked());

    pdf->click();
    EXPECT_FALSE(merge->isChecked());
    EXPECT_TRUE(pdf->isChecked());
    EXPECT_EQ(dlg->GetSettings().Merge, 0);
    EXPECT_EQ(dlg->GetSettings().PDFORTIF, int(CollectionMode::OnePdf));

    tif->click();
    EXPECT_FALSE(pdf->isChecked());
    EXPECT_TRUE(tif->isChecked());
    EXPECT_EQ(dlg->GetSettings().PDFORTIF, int(CollectionMode::MultiPageTif));

    // Choosing merge clears the collection mode to None. No message appears in this test, since no
    // dialog is open.
    merge->click();
    EXPECT_FALSE(tif->isChecked());
    EXPECT_EQ(dlg->GetSettings().PDFORTIF, int(CollectionMode::None));
    EXPECT_EQ(dlg->GetSettings().Merge, 1);
    EXPECT_TRUE(shown_.isEmpty());

    dlg->DestroyWindow();
    EXPECT_EQ(Stored().Merge, 1);
    EXPECT_EQ(Stored().PDFORTIF, int(CollectionMode::None));
}

// A window whose start-up has not run has no document camera.
TEST(ModesWithoutCamera, DestinationClicksAreUndoneAndCustomCropDoesNothing) {
    const test::WindowStateGuard windowState;
    // Built without StartWindow, so the window has no document camera.
    COrbiskDlg dlg;
    const SysSettings before = dlg.GetSettings();
    // Each box is tried from both sides. A click that would check it is undone, and after
    // setChecked(true) a click that would uncheck it is undone too.
    for (int id : {IDC_MERGE, IDC_ONE_PDF, IDC_MULTI_PAGE_TIF}) {
        auto* box = dlg.ControlAs<QCheckBox>(id);
        box->click();
        EXPECT_FALSE(box->isChecked()) << id;
        box->setChecked(true);
        box->click();
        EXPECT_TRUE(box->isChecked()) << id;
    }
    // Undone clicks leave Merge and PDFORTIF as they were.
    EXPECT_EQ(dlg.GetSettings().Merge, before.Merge);
    EXPECT_EQ(dlg.GetSettings().PDFORTIF, before.PDFORTIF);

    dlg.ControlAs<QRadioButton>(IDC_CROP_NONE)->click();
    // Custom is clicked after None: the click is undone, so None stays checked and the mode stays
    // None.
    dlg.ControlAs<QRadioButton>(IDC_CROP_CUSTOM)->click();
    EXPECT_EQ(dlg.GetSettings().CUTPAGETYPE, int(CropMode::None));
    EXPECT_TRUE(dlg.ControlAs<QRadioButton>(IDC_CROP_NONE)->isChecked());
    // The other crop radios still set the mode.
    dlg.ControlAs<QRadioButton>(IDC_CROP_AUTO)->click();
    EXPECT_EQ(dlg.GetSettings().CUTPAGETYPE, int(CropMode::Automatic));
}

}  // namespace
}  // namespace orbisk

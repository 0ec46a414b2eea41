/*
 * Tests the capture path of the main window on fake cameras: the rule that sizes a cut-out from
 * the configured and the actual camera resolution, file names built from the index with suffixes
 * when a name is taken, the four-tile strip ring, collections and merging with barcode names, the
 * portrait camera, and capture requests that arrive during a capture. Each test sets cameras_ and
 * ini lines, starts the window through the capture fixture, drives it with OnCommand, posted
 * messages or key presses, and then checks the save folder, the tiles, INDEX, the sounds played
 * and the messages shown.
 */
#include "app/main_dlg/message_texts.h"
#include "core/command_ids.h"
#include "documents/capture_rescale.h"
#include "documents/dialogs/multi_page_dlg.h"
#include "documents/dialogs/page_combine.h"
#include "documents/dialogs/show_image_dlg.h"
#include "documents/image_saver.h"
#include "platform/window_messages.h"
#include "tests/app/capture_fixture.h"
#include "tests/platform/fake_v4l2_rig.h"
#include "tests/support/barcode_symbols.h"
#include "tests/support/case_name.h"
#include "tests/support/durability_recorder.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/input_events.h"
#include "tests/support/wait_until.h"
#include "ui/image_tile.h"
#include "ui/preferences/system_info_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace orbisk {
namespace {

using namespace ids::main_dlg;

// --- The rescale rule --------------------------------------------------------

struct RescaleCase {
    const char* name;
    // configured is passed to CaptureRescale as the first pair and actual as the second; cutOut is
    // the page whose size the factors change.
    cv::Size configured;
    cv::Size actual;
    cv::Size cutOut;
    cv::Size expected;  // the cut-out's size after the rule
};

class CaptureRescaleTest : public testing::TestWithParam<RescaleCase> {};

// Worked cases: landscape 1000x500 becomes 1000*3264/2592 = 1259.3, so 1259, and 500*2448/1944 =
// 629.6, so 630. With factors 2 and 1, 300x200 becomes 600x200 while the portrait 200x300 becomes
// 200x600, so the larger factor follows the page's long side, and a square page is treated as a
// portrait one. A factor of 0.999 or 1.001 is kept, but 0.9989 is not: 4000*0.9989 = 3995.6, so
// 3996. A factor of 1/4000 still leaves a 1x1 page.
TEST_P(CaptureRescaleTest, GivesTheCutOutItsSize) {
    const RescaleCase& c = GetParam();
    // Without factors the cut-out is checked as it is. So the kept cases pass only when the rule
    // gives nothing or an identity scale.
    const auto factors =
        CaptureRescale(c.configured.width, c.configured.height, c.actual.width, c.actual.height);
    // The fill colour is arbitrary; only the size of the result is compared.
    const cv::Mat cutOut(c.cutOut, CV_8UC3, cv::Scalar(10, 20, 30));
    const cv::Mat result = factors ? RescaleCutOut(cutOut, *factors) : cutOut;
    EXPECT_EQ(result.size(), c.expected);
}

// 3264 / 2592 and 2448 / 1944 are both 1.259..., so the axes are told apart
// by a camera whose factors differ.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CaptureRescaleTest,
    testing::Values(
        RescaleCase{"landscape", {3264, 2448}, {2592, 1944}, {1000, 500}, {1259, 630}},
        RescaleCase{"portrait", {3264, 2448}, {2592, 1944}, {500, 1000}, {630, 1259}},
        RescaleCase{"landscape_unequal", {2000, 1000}, {1000, 1000}, {300, 200}, {600, 200}},
        RescaleCase{"portrait_unequal", {2000, 1000}, {1000, 1000}, {200, 300}, {200, 600}},
        RescaleCase{"square_as_portrait", {2000, 1000}, {1000, 1000}, {300, 300}, {300, 600}},
        RescaleCase{"factor_0p999_kept", {999, 999}, {1000, 1000}, {400, 300}, {400, 300}},
        RescaleCase{"factor_1p001_kept", {1001, 1001}, {1000, 1000}, {400, 300}, {400, 300}},
        RescaleCase{
            "factor_0p9989_rescaled", {9989, 10000}, {10000, 10000}, {4000, 3000}, {3996, 3000}},
        RescaleCase{"camera_0x0_kept", {1920, 1080}, {0, 0}, {400, 300}, {400, 300}},
        RescaleCase{"camera_negative_kept", {1920, 1080}, {-1, 1080}, {400, 300}, {400, 300}},
        RescaleCase{"configured_0_kept", {0, 0}, {1920, 1080}, {400, 300}, {400, 300}},
        RescaleCase{"tiny_factor_keeps_a_pixel", {1, 1}, {4000, 4000}, {300, 200}, {1, 1}}),
    [](const auto& info) { return test::CaseName(info.param.name); });

// --- The capture road on fake cameras ---------------------------------------

class CaptureTest : public test::CaptureWindowTest {};

// One capture with two cut-outs gives files _00 and _01 under the same index, and the index moves
// by one step for the whole capture.
TEST_F(CaptureTest, TwoCutOutsGiveTwoNumberedFilesTwoTilesAndOneIndexStep) {
    cameras_.cutOuts = {test::CutOut(400, 300, 1), test::CutOut(300, 420, 2)};
    // The index is written with five digits, so 7 becomes IMG00007.
    COrbiskDlg& dlg = Start(QStringLiteral("IMAGE/INDEX=7"));

    ASSERT_TRUE(dlg.OnCommand(IDC_CAPTURE));

    EXPECT_EQ(Saved(), (QStringList{"IMG00007_00.jpg", "IMG00007_01.jpg"}));
    const cv::Mat first = cv::imread(test::Encoded(SaveFolder() + "/IMG00007_00.jpg"));
    const cv::Mat second = cv::imread(test::Encoded(SaveFolder() + "/IMG00007_01.jpg"));
    EXPECT_EQ(first.size(), cv::Size(400, 300));
    EXPECT_EQ(second.size(), cv::Size(300, 420));
    EXPECT_EQ(dlg.Tiles()[0]->GetPath(), SaveFolder() + "/IMG00007_00.jpg");
    EXPECT_EQ(dlg.Tiles()[1]->GetPath(), SaveFolder() + "/IMG00007_01.jpg");
    EXPECT_FALSE(dlg.Tiles()[0]->Picture().isNull());
    EXPECT_EQ(dlg.StripCount(), 2);
    EXPECT_EQ(dlg.GetSettings().INDEX, 8);
    EXPECT_EQ(dlg.ControlAs<QLineEdit>(IDC_INDEX_EDIT)->text(), "8");
    // The capture sound plays once per capture, not once per file.
    ASSERT_EQ(sounds_.size(), 1);
    EXPECT_TRUE(sounds_[0].endsWith("/paizhao.wav"));
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join('\n').toStdString();
}

// At the largest index the number stays: the next captures take suffixes
// instead of a negative number, and nothing is overwritten.
TEST_F(CaptureTest, IndexAtItsMaximumStaysAndTheNextNamesTakeSuffixes) {
    // 2147483647 is the largest int. Adding one would overflow, so the index stays there and a
    // repeated name takes "_2".
    COrbiskDlg& dlg = Start(QStringLiteral("IMAGE/INDEX=2147483647"));
    ASSERT_TRUE(dlg.OnCommand(IDC_CAPTURE));
    ASSERT_TRUE(dlg.OnCommand(IDC_CAPTURE));
    EXPECT_EQ(Saved(), (QStringList{"IMG2147483647.jpg", "IMG2147483647_2.jpg"}));
    EXPECT_EQ(dlg.GetSettings().INDEX, kMaxIndex);
    EXPECT_EQ(dlg.ControlAs<QLineEdit>(IDC_INDEX_EDIT)->text(), "2147483647");
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join('\n').toStdString();
}

// Another station saving into the same shared folder with the same prefix
// takes the capture's name after it was chosen: during the grab, or at the
// last moment before the page takes its name. Its file stays as it was; the
// capture takes the next free name, and the strip (which the image-path
// hand-off reads) shows the file written.
class TakenNameCaptureTest : public CaptureTest, public testing::WithParamInterface<bool> {};

TEST_P(TakenNameCaptureTest, LeavesTheOtherFileAndTheStripFollows) {
    // true plants the other station's file at the moment the name is committed; false writes it
    // from inside the grab.
    const bool atCommit = GetParam();
    COrbiskDlg& dlg = Start(QStringLiteral("IMAGE/INDEX=5"));
    const QString taken = SaveFolder() + "/IMG00005.jpg";
    std::optional<test::NamesTakenAtCommit> station;
    if (atCommit) {
        // The station holds the taken names until it is reset after the capture.
        station.emplace(QStringList{taken}, QByteArray("\xFF\xD8\xFF", 3));
    } else {
        cameras_.onGrab = [&] {
            ASSERT_TRUE(test::WriteBytes(taken, test::NamesTakenAtCommit::Bytes()));
        };
    }

    ASSERT_TRUE(dlg.OnCommand(IDC_CAPTURE));
    // Ending the station here leaves only the files on disk for the checks below.
    station.reset();

    EXPECT_EQ(test::ReadBytes(taken), test::NamesTakenAtCommit::Bytes());
    // Both files exist: the other station's under the chosen name and the capture's under the next
    // free one.
    EXPECT_EQ(Saved(), (QStringList{"IMG00005.jpg", "IMG00005_2.jpg"}));
    EXPECT_EQ(cv::imread(test::Encoded(SaveFolder() + "/IMG00005_2.jpg")).size(),
              cv::Size(400, 300));
    EXPECT_EQ(dlg.Tiles()[0]->GetPath(), SaveFolder() + "/IMG00005_2.jpg");
    EXPECT_EQ(dlg.StripCount(), 1);
    // The index still moves by one, even though the file took a suffix.
    EXPECT_EQ(dlg.GetSettings().INDEX, 6);
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join('\n').toStdString();
}

// The bool parameter names the two moments in the test names.
INSTANTIATE_TEST_SUITE_P(Moments, TakenNameCaptureTest, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "at_commit" : "during_the_grab");
});

// A storage folder of a thousand characters below a file: the capture's
// failure names it within a length that a message box lays out at once.
TEST_F(CaptureTest, AFailureInAVeryLongFolderIsToldShortened) {
    // A plain file stands where a folder must be created, so the capture cannot make its folder
    // and fails.
    ASSERT_TRUE(test::WriteBytes(dir_.File("file"), "x"));
    // The folder path runs through the file and then goes on for 1000 characters, so the failure
    // text would be long if it named the path whole.
    COrbiskDlg& dlg = Start("FILE/FOLDPATH=" + dir_.File("file/") + QString(1000, 'x'));
    dlg.OnCommand(IDC_CAPTURE);
    ASSERT_FALSE(shown_.isEmpty());
    for (const QString& text : shown_) {
        // Every shown message stays under 500 characters. On failure only its first 200 are
        // printed.
        EXPECT_LT(text.size(), 500) << text.left(200).toStdString();
    }
}

// Sys.ini gives the folder back whole at the next start: the capture goes
// into it, and no folder cut short of it is made.
TEST_F(CaptureTest, ALongSaveFolderTakesTheCaptureAndStaysWholeInSysIni) {
    // Two nested levels of 150 and 160 characters, with separators, make a path of more than 320
    // characters.
    const QString folder = dir_.File(QString(150, 'a') + '/' + QString(160, 'b'));
    ASSERT_GT(folder.size(), 320);
    COrbiskDlg& dlg = Start("FILE/FOLDPATH=" + folder);
    EXPECT_EQ(SaveFolder(), folder);
    ASSERT_TRUE(dlg.OnCommand(IDC_CAPTURE));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    // Under the first level there is only the whole second folder, and no folder with a cut-short
    // name.
    EXPECT_EQ(QDir(dir_.File(QString(150, 'a'))).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QString(160, 'b')});
    // Stored() reads the settings back as saved, and the full path must be there.
    EXPECT_EQ(Stored().FOLDPATH, folder);
}

// A relative folder of a hand-edited Sys.ini, or one written "~/scans" as a
// Linux operator writes it, is the home folder's: the start makes it there,
// not in the folder the program started in nor as a folder "~", the capture
// goes there, not below the program's work folder, and Sys.ini is given the
// absolute folder back.
struct HomeSaveFolderCase {
    const char* name;
    const char* stored;
};

// Lets gtest print a case by its name instead of dumping the struct.
void PrintTo(const HomeSaveFolderCase& c, std::ostream* os) { *os << c.name; }

class HomeSaveFolderTest : public CaptureTest,
                           public testing::WithParamInterface<HomeSaveFolderCase> {};

TEST_P(HomeSaveFolderTest, IsTakenFromTheHomeFolder) {
    const QString home = dir_.File("home");
    const QString start = dir_.File("start");
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(start));
    // HOME points into the test's folder so that "~" and relative folders land where the test can
    // see them.
    const test::EnvGuard homeGuard("HOME", QFile::encodeName(home));
    ASSERT_TRUE(QDir::setCurrent(start));  // the fixture puts the folder back
    COrbiskDlg& dlg = Start(QStringLiteral("FILE/FOLDPATH=") + GetParam().stored);
    const QString folder = home + "/scans";
    EXPECT_EQ(dlg.GetSettings().FOLDPATH, folder);
    EXPECT_EQ(SaveFolder(), folder);
    ASSERT_TRUE(dlg.OnCommand(IDC_CAPTURE));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    // No folder literally named "~" may appear under home.
    EXPECT_FALSE(QFileInfo::exists(home + "/~"));
    // Nothing is created relative to the folder the program started in.
    EXPECT_TRUE(QDir(start).isEmpty());
    // Sys.ini holds the absolute home path as a whole line.
    EXPECT_TRUE(
        test::ReadBytes(SettingsPath()).contains(QFile::encodeName("FOLDPATH=" + folder + "\n")));
}

INSTANTIATE_TEST_SUITE_P(Folders, HomeSaveFolderTest,
                         testing::Values(HomeSaveFolderCase{"relative", "scans"},
                                         HomeSaveFolderCase{"tilde", "~/scans"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A shot taken while the preferences are open (the shooting dialog's timer
// goes on under them) keeps its number after Confirm: the next capture must
// not reuse its name and overwrite it.
class CaptureUnderPreferencesTest : public CaptureTest {
  protected:
    test::FakeV4l2Rig rig_;
};

TEST_F(CaptureUnderPreferencesTest, ConfirmKeepsTheNumbersTakenMeanwhile) {
    COrbiskDlg& dlg = Start(QStringLiteral("IMAGE/INDEX=3"));
    bool shot = false;
    // OnCommand(IDC_PREFERENCES) blocks in the modal dialog. A zero-delay timer therefore runs
    // inside that dialog's loop, with the preferences open.
    QTimer::singleShot(0, [&] {
        auto* prefs = qobject_cast<CSystemInfoDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(prefs, nullptr);
        // This capture takes IMG00003 and moves INDEX to 4 while the dialog still holds the
        // settings it opened with.
        shot = dlg.OnCommand(IDC_CAPTURE);
        prefs->OnConfirm();
        // If Confirm left the dialog open it is rejected, so the modal loop ends and the test can
        // go on.
        if (prefs->isVisible()) prefs->reject();
    });
    ASSERT_TRUE(dlg.OnCommand(IDC_PREFERENCES));
    ASSERT_TRUE(shot);
    // After Confirm the index is still 4, not the 3 the dialog was opened with. The next capture
    // then takes IMG00004 instead of overwriting IMG00003.
    EXPECT_EQ(dlg.GetSettings().INDEX, 4);
    ASSERT_TRUE(dlg.OnCommand(IDC_CAPTURE));
    EXPECT_EQ(Saved(), (QStringList{"IMG00003.jpg", "IMG00004.jpg"}));
    EXPECT_EQ(dlg.GetSettings().INDEX, 5);
}

TEST_F(CaptureTest, TheSoundIsOffWhenPlayIsOff) {
    // With Play off the capture still saves its file, but no sound is played.
    COrbiskDlg& dlg = Start(QStringLiteral("SOUND/Play=false"));
    dlg.OnCommand(IDC_CAPTURE);
    EXPECT_EQ(Saved().size(), 1);
    EXPECT_TRUE(sounds_.isEmpty());
}

struct RouteCase {
    const char* name;
    std::function<void(COrbiskDlg&)> press;
};

class CaptureRouteTest : public test::CaptureWindowTest,
                         public testing::WithParamInterface<RouteCase> {};

TEST_P(CaptureRouteTest, EndsInOneCapture) {
    COrbiskDlg& dlg = Start();
    // The window is shown so that the key press in the space_key case reaches a control.
    dlg.show();
    GetParam().press(dlg);
    // Runs the posted snapshot message of the camera button route. Each route must end in exactly
    // one grab and one file.
    QCoreApplication::processEvents();
    EXPECT_EQ(Grabs(), 1);
    EXPECT_EQ(Saved(), QStringList{"IMG00000.jpg"});
    EXPECT_EQ(dlg.GetSettings().INDEX, 1);
}

// The space key is sent to the exit button, so space captures even when the focus is on another
// control.
INSTANTIATE_TEST_SUITE_P(
    Routes, CaptureRouteTest,
    testing::Values(
        RouteCase{"capture_button", [](COrbiskDlg& d) { d.OnCommand(IDC_CAPTURE); }},
        RouteCase{"space_key",
                  [](COrbiskDlg& d) { test::SendKey(*d.Control(IDC_EXIT), Qt::Key_Space, " "); }},
        RouteCase{"accelerator_command", [](COrbiskDlg& d) { d.OnCommand(ID_ACCEL_CAPTURE); }},
        RouteCase{
            "camera_snapshot_button",
            [](COrbiskDlg& d) { platform::PostWindowMessage(&d, platform::WM_CAMERA_SNAPSHOT); }}),
    [](const auto& info) { return test::CaseName(info.param.name); });

// A shoot request is posted with no shooting dialog open; after the events run, no grab happens
// and no file is written.
TEST_F(CaptureTest, AShotRequestWithoutAShootingDialogCapturesNothing) {
    COrbiskDlg& dlg = Start();
    platform::PostWindowMessage(&dlg, platform::WM_SHOOT_REQUEST, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(Grabs(), 0);
    EXPECT_TRUE(Saved().isEmpty());
}

// Cases are run in order on one window, so each capture has its own index and file.
TEST_F(CaptureTest, TheWrittenSizeFollowsTheCamerasActualResolution) {
    struct Case {
        QSize actual;
        cv::Size written;
    };
    const Case cases[] = {
        {{1920, 1080}, {400, 300}},
        {{960, 1080}, {800, 300}},  // twice as wide configured: a landscape page widens
        {{0, 0}, {400, 300}},       // no size reported: kept, and no crash
    };
    COrbiskDlg& dlg = Start();
    for (const Case& c : cases) {
        cameras_.resolution = c.actual;
        // The index is read before the capture, since the capture advances it. The name is built
        // from it with five zero-padded digits, so 0 gives IMG00000.
        const int index = dlg.GetSettings().INDEX;
        dlg.OnCommand(IDC_CAPTURE);
        const QString file =
            SaveFolder() + QStringLiteral("/IMG%1.jpg").arg(index, 5, 10, QChar('0'));
        EXPECT_EQ(cv::imread(test::Encoded(file)).size(), c.written)
            << c.actual.width() << "x" << c.actual.height();
    }
}

// The places of the tiles from top to bottom, as the files they stand for.
QStringList StripInPlaceOrder(const COrbiskDlg& dlg) {
    // Tiles are sorted by their top edge, so the list follows the screen order and not the order
    // of the tile vector.
    std::vector<const CImageTile*> tiles;
    for (const auto& t : dlg.Tiles()) tiles.push_back(t.get());
    std::ranges::sort(tiles, {}, [](const CImageTile* t) { return t->GetRect().top; });
    QStringList files;
    for (const CImageTile* t : tiles) files.append(QFileInfo(t->GetPath()).fileName());
    return files;
}

TEST_F(CaptureTest, TheStripIsARingOfFourWithTheNewestLast) {
    COrbiskDlg& dlg = Start();
    // These are the places of the tiles before any capture. The ring moves tiles among these
    // places and does not make new ones.
    std::vector<IntRect> places;
    for (const auto& t : dlg.Tiles()) places.push_back(t->GetRect());
    for (int i = 0; i < 4; ++i) dlg.OnCommand(IDC_CAPTURE);
    EXPECT_EQ(StripInPlaceOrder(dlg),
              (QStringList{"IMG00000.jpg", "IMG00001.jpg", "IMG00002.jpg", "IMG00003.jpg"}));
    // The first four captures fill the tiles in vector order, and no tile moves.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dlg.Tiles()[i]->GetRect(), places[i]) << i;

    dlg.OnCommand(IDC_CAPTURE);
    // The fifth file replaces the oldest in tile 0, which moves last.
    EXPECT_EQ(dlg.Tiles()[0]->GetPath(), SaveFolder() + "/IMG00004.jpg");
    // The oldest tile takes the last place, and every other tile moves up one place.
    EXPECT_EQ(dlg.Tiles()[0]->GetRect(), places[3]);
    EXPECT_EQ(dlg.Tiles()[1]->GetRect(), places[0]);
    EXPECT_EQ(StripInPlaceOrder(dlg),
              (QStringList{"IMG00001.jpg", "IMG00002.jpg", "IMG00003.jpg", "IMG00004.jpg"}));

    // A file deleted behind a tile's back does not move the ring.
    ASSERT_TRUE(QFile::remove(dlg.Tiles()[2]->GetPath()));
    // The sixth capture replaces the next oldest, tile 1. It does so even though the file of tile
    // 2 is gone.
    dlg.OnCommand(IDC_CAPTURE);
    EXPECT_EQ(dlg.Tiles()[1]->GetPath(), SaveFolder() + "/IMG00005.jpg");
    EXPECT_EQ(StripInPlaceOrder(dlg),
              (QStringList{"IMG00002.jpg", "IMG00003.jpg", "IMG00004.jpg", "IMG00005.jpg"}));
    // StripCount counts every capture that reached the strip, not the four tiles shown.
    EXPECT_EQ(dlg.StripCount(), 6);
}

// --- Captures that end early keep the index ---------------------------------

struct EarlyExitCase {
    const char* name;
    QString ini;
    std::function<void(test::CaptureWindowTest&)> arrange;
    // grabs, files and sounds are exact counts that the early-exit case must produce.
    int grabs;  // cut-outs asked for
    int files;  // files left in the save folder
    int sounds;
};

class CaptureEarlyExitTest : public test::CaptureWindowTest,
                             public testing::WithParamInterface<EarlyExitCase> {
  public:
    void SetCutOuts(std::vector<cv::Mat> cutOuts) { cameras_.cutOuts = std::move(cutOuts); }
    // Empties answer_, which the cancelled cases use so that no name is given when one is asked.
    void CancelNames() { answer_.reset(); }
};

TEST_P(CaptureEarlyExitTest, KeepsTheIndex) {
    const EarlyExitCase& c = GetParam();
    c.arrange(*this);
    // The case's ini lines come first and INDEX=4 is added on its own line, so an empty ini leaves
    // only a blank first line.
    COrbiskDlg& dlg = Start(c.ini + QStringLiteral("\nIMAGE/INDEX=4"));
    dlg.OnCommand(IDC_CAPTURE);
    EXPECT_EQ(Grabs(), c.grabs);
    EXPECT_EQ(Saved().size(), c.files) << Saved().join(' ').toStdString();
    EXPECT_EQ(sounds_.size(), c.sounds);
    // The index, the edit box, the strip and both dialogs are left exactly as before the capture.
    EXPECT_EQ(dlg.GetSettings().INDEX, 4);
    EXPECT_EQ(dlg.ControlAs<QLineEdit>(IDC_INDEX_EDIT)->text(), "4");
    EXPECT_EQ(dlg.StripCount(), 0);
    EXPECT_EQ(dlg.MergeDlg(), nullptr);
    EXPECT_EQ(dlg.PageDlg(), nullptr);
}

// The sound plays once in every case. Only the cancelled plain name stops before the grab. The
// merge and collection cases grab first and leave their temporary page file behind.
INSTANTIATE_TEST_SUITE_P(
    Exits, CaptureEarlyExitTest,
    testing::Values(
        EarlyExitCase{"cancelled_name", "FILE/TypeofImageName=2",
                      [](auto& t) { static_cast<CaptureEarlyExitTest&>(t).CancelNames(); }, 0, 0,
                      1},
        EarlyExitCase{"empty_grab", "",
                      [](auto& t) { static_cast<CaptureEarlyExitTest&>(t).SetCutOuts({}); }, 1, 0,
                      1},
        // The page is saved under its temporary name and stays; nothing gets it.
        EarlyExitCase{"cancelled_merge_name", "FILE/TypeofImageName=2\nOTHER/MERGE=TRUE",
                      [](auto& t) { static_cast<CaptureEarlyExitTest&>(t).CancelNames(); }, 1, 1,
                      1},
        EarlyExitCase{"cancelled_collection_name", "FILE/TypeofImageName=2\nIMAGE/PDFORTIF=2",
                      [](auto& t) { static_cast<CaptureEarlyExitTest&>(t).CancelNames(); }, 1, 1,
                      1}),
    [](const auto& info) { return test::CaseName(info.param.name); });

TEST_F(CaptureTest, WithoutADocumentCameraNothingHappens) {
    // With the document camera failing to open, the start cannot complete.
    cameras_.openResult = -1;  // the document camera does not open
    // The false argument lets Start return though the window did not finish starting, as
    // completed_ then shows.
    Start(QString(), false);
    ASSERT_FALSE(completed_);
    ASSERT_EQ(dlg_->DocCamera(), nullptr);
    dlg_->OnCommand(IDC_CAPTURE);
    EXPECT_EQ(Grabs(), 0);
    EXPECT_TRUE(sounds_.isEmpty());
    EXPECT_EQ(dlg_->StripCount(), 0);
}

TEST_F(CaptureTest, AFileThatCannotBeWrittenIsToldAndGetsNoTile) {
    COrbiskDlg& dlg = Start(QStringLiteral("Language/Current=EN"));
    {
        // The file size limit stops the image from being written. It lasts only for this scope, so
        // later checks are not affected.
        const test::FileSizeLimit fullDisk(1000);
        dlg.OnCommand(IDC_CAPTURE);
    }
    EXPECT_TRUE(Saved().isEmpty()) << Saved().join(' ').toStdString();
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_TRUE(shown_[0].startsWith("The image could not be saved:")) << shown_[0].toStdString();
    // The message names the file by its path under the save folder, from the index onward.
    EXPECT_TRUE(shown_[0].contains(SaveFolder() + "/IMG00000")) << shown_[0].toStdString();
    EXPECT_EQ(dlg.StripCount(), 0);
}

// --- Collections and merging -------------------------------------------------

// A batch named after a code that ends in digits, whose name an earlier batch
// has: the new one takes "_2" behind the whole code, never the number of
// another batch, and Combine writes it there, leaving both files as they are.
using BatchNameTest = test::CaptureWindowTest;

TEST_F(BatchNameTest, ACodeEndingInDigitsKeepsItsWholeText) {
    cameras_.cutOuts = {
        test::OnWhitePage(test::ZintSymbol(BARCODE_QRCODE, "INV_1234", 3), cv::Size(640, 480))};
    // PDFORTIF=2 collects the pages into one document, and RECOGNIZE names that document after the
    // QR code read from the page.
    COrbiskDlg& dlg = Start(QStringLiteral("IMAGE/PDFORTIF=2\nOTHER/RECOGNIZE=TRUE"));
    const QString earlier = SaveFolder() + "/INV_1234.pdf";
    // INV_1235 exists so that a rule which counted up the code's trailing digits would clash with
    // it.
    const QString other = SaveFolder() + "/INV_1235.pdf";
    ASSERT_TRUE(test::WriteBytes(earlier, "an earlier batch"));
    ASSERT_TRUE(test::WriteBytes(other, "another batch"));
    dlg.OnCommand(IDC_CAPTURE);
    ASSERT_NE(dlg.PageDlg(), nullptr);
    EXPECT_EQ(dlg.PageDlg()->TargetName, SaveFolder() + "/INV_1234_2.pdf");

    dlg.PageDlg()->Button(ids::page_dlg::IDC_COMBINE)->click();
    // Combine closes the page dialog later, so the test waits for the dialog to go.
    ASSERT_TRUE(test::WaitUntil([&] { return dlg.PageDlg() == nullptr; }));
    EXPECT_TRUE(QFileInfo(SaveFolder() + "/INV_1234_2.pdf").isFile());
    EXPECT_EQ(test::ReadBytes(earlier), "an earlier batch");
    EXPECT_EQ(test::ReadBytes(other), "another batch");
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join('\n').toStdString();
}

struct CollectionCase {
    const char* name;
    int pdfOrTif;
    const char* extension;
    int outputMode;
};

class CaptureCollectionTest : public test::CaptureWindowTest,
                              public testing::WithParamInterface<CollectionCase> {};

TEST_P(CaptureCollectionTest, TheFirstCaptureOpensItWithOneTileAndTheNextOnlyAddPages) {
    const CollectionCase& c = GetParam();
    COrbiskDlg& dlg = Start(QStringLiteral("IMAGE/INDEX=3\nIMAGE/PDFORTIF=%1").arg(c.pdfOrTif));
    dlg.OnCommand(IDC_CAPTURE);
    CMultiPageDlg* pages = dlg.PageDlg();
    ASSERT_NE(pages, nullptr);
    // The collection's target is named from the index at the first capture, with the extension of
    // the collection mode.
    const QString target = SaveFolder() + "/IMG00003" + c.extension;
    EXPECT_EQ(pages->TargetName, target);
    EXPECT_EQ(pages->OutputMode, c.outputMode);
    EXPECT_EQ(pages->Pages().Count(), 1);
    // One tile for the document to come, showing its first page.
    EXPECT_EQ(dlg.StripCount(), 1);
    EXPECT_EQ(dlg.Tiles()[0]->GetPath(), target);
    EXPECT_FALSE(dlg.Tiles()[0]->Picture().isNull());
    // Pages are saved under temporary names.
    ASSERT_EQ(Saved().size(), 1);
    EXPECT_TRUE(Saved()[0].startsWith("Tmp")) << Saved()[0].toStdString();

    // Two cut-outs become two more pages of the same collection, and the dialog, the target and
    // the tile stay the same.
    cameras_.cutOuts = {test::CutOut(400, 300, 1), test::CutOut(400, 300, 2)};
    dlg.OnCommand(IDC_CAPTURE);
    EXPECT_EQ(dlg.PageDlg(), pages);
    EXPECT_EQ(pages->TargetName, target);
    EXPECT_EQ(pages->Pages().Count(), 3);
    EXPECT_EQ(dlg.StripCount(), 1);
    // The index goes from 3 to 4 at the first capture and to 5 at the second, whatever the number
    // of pages.
    EXPECT_EQ(dlg.GetSettings().INDEX, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CaptureCollectionTest,
    testing::Values(CollectionCase{"one_pdf", int(CollectionMode::OnePdf), ".pdf", kCombineToPdf},
                    CollectionCase{"multi_page_tif", int(CollectionMode::MultiPageTif), ".tif",
                                   kCombineToTiff}),
    [](const auto& info) { return test::CaseName(info.param.name); });

TEST_F(CaptureTest, MergeWithBarcodeNamingAndNoBarcodeShowsMessage4OnceAndKeepsTheRuleName) {
    COrbiskDlg& dlg = Start(QStringLiteral("OTHER/MERGE=TRUE\nOTHER/RECOGNIZE=TRUE"));
    // The default cut-out has no barcode, so recognition gives no name and the merge base falls
    // back to the rule's IMG00000.
    dlg.OnCommand(IDC_CAPTURE);
    CShowImageDlg* merge = dlg.MergeDlg();
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->MergeBaseName, SaveFolder() + "/IMG00000");
    dlg.OnCommand(IDC_CAPTURE);
    EXPECT_EQ(dlg.MergeDlg(), merge);
    // Two captures into the same merge show the bad-barcode message once, not once per capture.
    EXPECT_EQ(shown_, QStringList{dlg.Texts()[kMsgBadBarcodeName]});
    // The two merged tiles hold different files, so the second capture did not overwrite the
    // first.
    EXPECT_NE(merge->Tile(0)->GetPath(), merge->Tile(1)->GetPath());
    EXPECT_EQ(dlg.StripCount(), 0);
    EXPECT_EQ(dlg.GetSettings().INDEX, 2);
}

TEST_F(CaptureTest, MergeFromTheSettingsRunsTheMergeCommandSoACaptureHasOneDestination) {
    for (const CollectionMode mode : {CollectionMode::MultiPageTif, CollectionMode::OnePdf}) {
        SCOPED_TRACE(int(mode));
        COrbiskDlg& dlg =
            Start(QStringLiteral("OTHER/MERGE=TRUE\nIMAGE/PDFORTIF=%1").arg(int(mode)));
        // When merging is on, both collection boxes are cleared and PDFORTIF is reset to None, so
        // a capture has one destination.
        EXPECT_TRUE(dlg.ControlAs<QCheckBox>(IDC_MERGE)->isChecked());
        EXPECT_FALSE(dlg.ControlAs<QCheckBox>(IDC_ONE_PDF)->isChecked());
        EXPECT_FALSE(dlg.ControlAs<QCheckBox>(IDC_MULTI_PAGE_TIF)->isChecked());
        EXPECT_EQ(dlg.GetSettings().PDFORTIF, int(CollectionMode::None));
        EXPECT_EQ(dlg.GetSettings().Merge, 1);

        dlg.OnCommand(IDC_CAPTURE);
        EXPECT_NE(dlg.MergeDlg(), nullptr);
        EXPECT_EQ(dlg.PageDlg(), nullptr);
        EXPECT_EQ(dlg.StripCount(), 0);
        // The window is destroyed and released so the next mode starts a fresh one.
        dlg_->DestroyWindow();
        dlg_.reset();
    }
}

// A page with a QR code of `data`.
cv::Mat QrCutOut(const std::string& data) {
    return test::OnWhitePage(test::ZintSymbol(BARCODE_QRCODE, data, 3), cv::Size(640, 480));
}

struct BarcodeNameCase {
    const char* name;
    std::string data;
    QString existing;  // a file already in the save folder
    QString expected;  // the merged name in the save folder; empty: the rule's, with message 4
};

void PrintTo(const BarcodeNameCase& c, std::ostream* os) { *os << c.name; }

class CaptureBarcodeNameTest : public test::CaptureWindowTest,
                               public testing::WithParamInterface<BarcodeNameCase> {};

TEST_P(CaptureBarcodeNameTest, NamesTheMergedImage) {
    const BarcodeNameCase& c = GetParam();
    cameras_.cutOuts = {QrCutOut(c.data)};
    COrbiskDlg& dlg = Start(QStringLiteral("OTHER/MERGE=TRUE\nOTHER/RECOGNIZE=TRUE"));
    // The existing file is written after the start, so the save folder already exists.
    if (!c.existing.isEmpty()) test::WriteBytes(SaveFolder() + '/' + c.existing, "x");
    dlg.OnCommand(IDC_CAPTURE);
    ASSERT_NE(dlg.MergeDlg(), nullptr);
    const QString expected = c.expected.isEmpty() ? QStringLiteral("IMG00000") : c.expected;
    EXPECT_EQ(dlg.MergeDlg()->MergeBaseName, SaveFolder() + '/' + expected);
    // A message is shown exactly when the code's text is refused as a name: a separator, "..", or
    // 300 characters.
    EXPECT_EQ(shown_.size(), c.expected.isEmpty() ? 1 : 0) << shown_.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Codes, CaptureBarcodeNameTest,
    testing::Values(
        BarcodeNameCase{"plain_code", "INV-2041", QString(), "INV-2041"},
        BarcodeNameCase{"code_of_an_earlier_batch", "INV-2041", "INV-2041.jpg", "INV-2041_2"},
        BarcodeNameCase{"code_in_digits_of_an_earlier_batch", "INV_1234", "INV_1234.jpg",
                        "INV_1234_2"},
        BarcodeNameCase{"code_in_digits_beside_the_next_number", "INV_1234", "INV_1235.jpg",
                        "INV_1234"},
        BarcodeNameCase{"separator_refused", "../outside", QString(), QString()},
        BarcodeNameCase{"dot_dot_refused", "..", QString(), QString()},
        BarcodeNameCase{"too_long_refused", std::string(300, 'a'), QString(), QString()}),
    [](const auto& info) { return test::CaseName(info.param.name); });

// --- The portrait camera -----------------------------------------------------

TEST_F(CaptureTest, ThePortraitCameraSavesOnlyItsFirstCutOutWithoutShadowRemoval) {
    // In these cases the code's text names the merge; only a file of the same name gives "_2", and
    // INV_1235 beside it changes nothing.
    WithPortraitCamera();
    cameras_.resolution = {640, 480};
    // A page under uneven light, which shadow removal evens out.
    cv::Mat shaded = test::CutOut(400, 300, 3);
    // Each column is darkened by x/4, so the right edge of the 400-wide page is 99 levels darker
    // than the left.
    for (int x = 0; x < shaded.cols; ++x) {
        shaded.col(x) -= cv::Scalar::all(x / 4);
    }
    // The second cut-out must not become a file, since the portrait camera keeps only its first.
    cameras_.cutOuts = {shaded, test::CutOut(300, 200, 4)};
    COrbiskDlg& dlg = Start(QStringLiteral("IMAGE/SHADOW=TRUE"));
    ASSERT_NE(dlg.PorCamera(), nullptr);
    // With camera 1 selected, cropping is asked once of one camera and never of the other.
    dlg.SetCurrentCameraForTest(1);
    dlg.OnCommand(IDC_CAPTURE);

    EXPECT_EQ(cameras_.CallsOf(2).filter("GetCroppedImages").size(), 1);
    EXPECT_EQ(cameras_.CallsOf(1).filter("GetCroppedImages").size(), 0);
    ASSERT_EQ(Saved(), QStringList{"IMG00000.jpg"});
    const cv::Mat written = cv::imread(test::Encoded(SaveFolder() + "/IMG00000.jpg"));

    // The same page through the saver with and without shadow removal.
    auto saved = [&](int shadow, const QString& base) {
        SysSettings s = dlg.GetSettings();
        s.SHADOW = shadow;
        CImageSaver saver(s.Language);
        saver.SetSettings(s);
        QStringList files;
        saver.SaveImages({saver.ProcessImage(shaded)}, dir_.File(base), files);
        return cv::imread(test::Encoded(files.value(0)));
    };
    const cv::Mat plain = saved(0, "plain");
    const cv::Mat evened = saved(1, "evened");
    ASSERT_EQ(written.size(), plain.size());
    // The written file matches the saver's output without shadow removal pixel for pixel.
    EXPECT_EQ(cv::norm(written, plain, cv::NORM_INF), 0);
    // With shadow removal the output differs by more than 10 somewhere. This shows the check above
    // can tell the two outputs apart.
    EXPECT_GT(cv::norm(written, evened, cv::NORM_INF), 10) << "shadow removal changes nothing";
}

// --- Overlapping captures ----------------------------------------------------

TEST_F(CaptureTest, RequestsArrivingDuringACaptureRunAsOneCaptureAfterIt) {
    COrbiskDlg* window = nullptr;
    int grabs = 0;
    // The hook runs inside the first grab and sends the three kinds of capture request while that
    // capture is still running.
    cameras_.onGrab = [&] {
        // Later grabs return at once, so the nested requests are sent only once.
        if (++grabs > 1) return;
        // What a modal loop inside the capture would deliver: none of them
        // starts a capture inside this one.
        platform::PostWindowMessage(window, platform::WM_CAMERA_SNAPSHOT);
        test::SendKey(*window->Control(IDC_EXIT), Qt::Key_Space, " ");
        window->OnCommand(IDC_CAPTURE);
        // The posted snapshot is delivered inside the capture, yet no second grab starts and no
        // file is written yet.
        QCoreApplication::processEvents();
        EXPECT_EQ(grabs, 1);
        EXPECT_TRUE(Saved().isEmpty());
    };
    COrbiskDlg& dlg = Start();
    window = &dlg;
    dlg.OnCommand(IDC_CAPTURE);
    QCoreApplication::processEvents();
    // The three requests sent during the first capture run afterwards as one further capture,
    // which makes two grabs, two files and two index steps.
    EXPECT_EQ(Grabs(), 2);
    EXPECT_EQ(Saved(), (QStringList{"IMG00000.jpg", "IMG00001.jpg"}));
    EXPECT_EQ(dlg.GetSettings().INDEX, 2);
    EXPECT_EQ(dlg.StripCount(), 2);

    // Afterwards the window captures again, once a press.
    cameras_.onGrab = nullptr;
    dlg.OnCommand(IDC_CAPTURE);
    EXPECT_EQ(Saved(), (QStringList{"IMG00000.jpg", "IMG00001.jpg", "IMG00002.jpg"}));
}

}  // namespace
}  // namespace orbisk

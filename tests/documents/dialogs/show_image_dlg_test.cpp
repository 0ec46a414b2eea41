/*
 * Tests a CShowImageDlg that holds two image tiles: its texts per language, where its tiles sit,
 * which tile a new capture fills, and what OK, Print, Cancel and the tile menu do to the files and
 * to the owner. Each fixture test first switches the current folder to a temporary folder. Open()
 * builds a dialog with the given settings and the base name "merged" in that folder, collects its
 * messages, and logs its MergedImagePath and queued Closed signals in log_. AddTwo() writes two
 * solid PNGs and adds them. The MergeLayoutTest cases call the layout functions directly, with no
 * dialog.
 */
#include "documents/dialogs/show_image_dlg.h"
#include "core/command_ids.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <opencv2/imgcodecs.hpp>

#include <ostream>
#include <string>
#include <vector>

#include "core/link_opener.h"
#include "core/temp_folder.h"
#include "documents/dialogs/merge_layout.h"
#include "platform/window_messages.h"
#include "tests/support/case_name.h"
#include "tests/support/durability_recorder.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/file_system_stand_in.h"
#include "tests/support/outside_tool.h"
#include "tests/support/pdf_check.h"
#include "tests/support/signal_guard.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_folder_guard.h"
#include "ui/image_tile.h"

namespace orbisk {
namespace {

using test::RunOutsideTool;
using test::TempDir;

using test::Encoded;

// What the owner hears from the dialog.
struct OwnerLog {
    // Each path reported through MergedImagePath, in order. An empty QString is what Cancel and a
    // failed merge report.
    QStringList mergedPaths;
    // One entry per Closed signal: the message id, and the dialog's address as an integer.
    std::vector<std::pair<int, qintptr>> closes;
    // Set inside the queued Closed handler. Because that handler runs later from the event loop,
    // this records whether the dialog still existed at that moment.
    bool dialogAliveAtClose = false;
};

// Runs in its own current folder, where Print leaves its scratch file.
class ShowImageDlgTest : public testing::Test {
  protected:
    // Saves the current folder for TearDown. If the folder cannot be switched, the ASSERT stops
    // the test before it runs.
    void SetUp() override {
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.Path()));
    }
    void TearDown() override {
        // When the dialog has deleted itself the QPointer is null, so this deletes nothing.
        // processEvents then delivers pending events before the folder is restored.
        delete dialog_;
        QApplication::processEvents();
        QDir::setCurrent(previous_);
    }

    // Writes a solid BGR image into the test folder and returns its path. cv::Mat takes rows
    // first, so height comes before width. EXPECT is used because ASSERT cannot be used in a
    // function that returns a value.
    QString Image(const QString& name, int width, int height, cv::Scalar colour) {
        const QString path = dir_.File(name);
        EXPECT_TRUE(cv::imwrite(Encoded(path), cv::Mat(height, width, CV_8UC3, colour)));
        return path;
    }

    // A dialog as the capture road opens it: stacked, settings, base name.
    CShowImageDlg* Open(int language = 2, int colourMode = 0, int keepSources = 0) {
        // The default language 2 gives the English texts, as TextsFollowTheLanguage shows.
        dialog_ = new CShowImageDlg(1, &owner_, language);
        SysSettings settings;
        settings.COLOR = colourMode;
        settings.SRC = keepSources;
        dialog_->SetSettings(settings);
        // Given without an extension. The merge adds .jpg or .tif depending on the colour mode,
        // and a suffix when the name is taken.
        dialog_->MergeBaseName = dir_.File("merged");
        // Messages are collected here instead of being shown, so tests can compare their exact
        // texts.
        dialog_->SetMessageSink([this](const QString& text) { messages_ << text; });
        // owner_ is the context object, so the lambdas are disconnected when owner_ is destroyed.
        QObject::connect(dialog_, &CShowImageDlg::MergedImagePath, &owner_,
                         [this](const QString& path) { log_.mergedPaths << path; });
        // Queued, so the owner hears Closed only once events are processed after OK or Cancel
        // returns. Tests use this to see whether the dialog was deleted before the owner heard.
        QObject::connect(
            dialog_, &CShowImageDlg::Closed, &owner_,
            [this](int message, qintptr dialog) {
                log_.closes.emplace_back(message, dialog);
                log_.dialogAliveAtClose = !dialog_.isNull();
            },
            Qt::QueuedConnection);
        // Shown, so that isVisible() tells whether an action closed the dialog.
        dialog_->show();
        return dialog_;
    }

    // The two captures of most tests: 100 x 50 dark blue, 60 x 80 red.
    void AddTwo() {
        // The colours are BGR: (200,0,0) is blue and (0,0,200) is red. Stacked, the two merge to
        // 100 x 130 (widest width, 50 + 80 rows). Side by side they merge to 160 x 80.
        a_ = Image("a.png", 100, 50, cv::Scalar(200, 0, 0));
        b_ = Image("b.png", 60, 80, cv::Scalar(0, 0, 200));
        dialog_->AddImage(a_);
        dialog_->AddImage(b_);
    }

    // The tile's file path, which is empty once the image has been removed from the tile.
    QString Path(int tile) const { return dialog_->Tile(tile)->GetPath(); }

    TempDir dir_;
    QString previous_;
    // Print's first printer ignores SIGPIPE for the process.
    test::SignalGuard brokenPipe_{SIGPIPE};
    QWidget owner_;
    QPointer<CShowImageDlg> dialog_;
    OwnerLog log_;
    QStringList messages_;
    QString a_, b_;
};

TEST_F(ShowImageDlgTest, TextsFollowTheLanguage) {
    const struct {
        int language;
        const char *caption, *ok, *cancel, *swap, *print, *leftRight;
    } cases[] = {
        {0, "图像合并", "确定", "取消", "交换位置", "打印", "左右合并"},
        {1, "圖像合併", "確認", "取消", "交換順序", "列印", "左右合併"},
        {2, "Image combination", "OK", "Cancel", "Swap", "Print", "Horizontal"},
    };
    // Each dialog lives on the stack and dies at the end of its loop pass, so dialog_ stays null
    // and TearDown deletes nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        CShowImageDlg dialog(1, &owner_, c.language);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(dialog.Button(ids::ID_OK)->text(), QString::fromUtf8(c.ok));
        EXPECT_EQ(dialog.Button(ids::ID_CANCEL)->text(), QString::fromUtf8(c.cancel));
        EXPECT_EQ(dialog.Button(ids::merge_dlg::IDC_SWAP)->text(), QString::fromUtf8(c.swap));
        EXPECT_EQ(dialog.Button(ids::merge_dlg::IDC_PRINT)->text(), QString::fromUtf8(c.print));
        // The orientation button names the layout a click switches to, not the current one.
        EXPECT_EQ(dialog.Button(ids::merge_dlg::IDC_ORIENTATION)->text(),
                  QString::fromUtf8(c.leftRight));
    }
}

// Both captures are landscape, so each tile is 360 x 240. Stacked, tile 1 starts at 278 + 7 = 285,
// and the dialog is 367 + 7 wide and 525 + 7 high. Side by side, tile 1 starts at x = 367 + 7 =
// 374, and the dialog becomes 734 + 7 by 278 + 7.
TEST_F(ShowImageDlgTest, LandscapeCapturesAreStackedFirstThenSideBySide) {
    Open();
    dialog_->AddImage(Image("a.png", 400, 300, cv::Scalar::all(0)));
    dialog_->AddImage(Image("b.png", 400, 300, cv::Scalar::all(0)));
    const IntRect top = dialog_->Tile(0)->GetRect();
    const IntRect below = dialog_->Tile(1)->GetRect();
    EXPECT_EQ(top, (IntRect{7, 38, 367, 278}));
    EXPECT_EQ(below, (IntRect{7, 285, 367, 525}));
    EXPECT_EQ(dialog_->size(), QSize(374, 532));
    EXPECT_EQ(dialog_->Button(ids::merge_dlg::IDC_ORIENTATION)->text(), "Horizontal");

    dialog_->OnBnClickedOrientation();
    EXPECT_EQ(dialog_->Tile(1)->GetRect(), (IntRect{374, 38, 734, 278}));
    EXPECT_EQ(dialog_->size(), QSize(741, 285));
    EXPECT_EQ(dialog_->Button(ids::merge_dlg::IDC_ORIENTATION)->text(), "Vertical");

    // Swap exchanges the tiles' places: tile 0 now sits in the second position on the right.
    dialog_->OnBnClickedSwap();
    EXPECT_EQ(dialog_->Tile(0)->GetRect(), (IntRect{374, 38, 734, 278}));
    EXPECT_EQ(dialog_->Tile(1)->GetRect(), (IntRect{7, 38, 367, 278}));
}

TEST(MergeLayoutTest, TileSizeComesFromTheFirstImage) {
    // A landscape first image (width greater than height) gives 360 x 240 tiles. Any other shape
    // gives 360 x 320.
    EXPECT_EQ(MergeTileRect(3264, 2448), (IntRect{0, 0, 360, 240}));
    EXPECT_EQ(MergeTileRect(2448, 3264), (IntRect{0, 0, 360, 320}));
    EXPECT_EQ(MergeTileRect(500, 500), (IntRect{0, 0, 360, 320})) << "square is not landscape";
}

// The arguments say whether tile 0 and tile 1 hold images. While a tile is empty, the call returns
// that tile. When both are full, next makes the calls alternate 0, 1, 0. After an empty tile 0 is
// filled, the following full call returns 1.
TEST(MergeLayoutTest, NewImagesFillTheEmptyTileThenReplaceInTurn) {
    int next = 0;
    EXPECT_EQ(TileForNewImage(false, false, next), 0);
    EXPECT_EQ(TileForNewImage(true, false, next), 1);
    EXPECT_EQ(TileForNewImage(true, true, next), 0);
    EXPECT_EQ(TileForNewImage(true, true, next), 1);
    EXPECT_EQ(TileForNewImage(true, true, next), 0);
    EXPECT_EQ(TileForNewImage(false, true, next), 0) << "a removed tile is filled first";
    EXPECT_EQ(TileForNewImage(true, true, next), 1);
}

// Both tiles are full, so c replaces tile 0 (a_) and leaves b_. d then replaces tile 1.
TEST_F(ShowImageDlgTest, ThirdAndFourthCapturesReplaceTheTilesInTurn) {
    Open();
    AddTwo();
    const QString c = Image("c.png", 100, 50, cv::Scalar::all(0));
    const QString d = Image("d.png", 100, 50, cv::Scalar::all(0));
    dialog_->AddImage(c);
    EXPECT_EQ(Path(0), c);
    EXPECT_EQ(Path(1), b_);
    dialog_->AddImage(d);
    EXPECT_EQ(Path(0), c);
    EXPECT_EQ(Path(1), d);
}

// The file holds text, not an image. It takes no tile and leaves the tiles unsized (width 1), so
// a_ still lands in tile 0 and sets the tile size from its 100 x 50 shape.
TEST_F(ShowImageDlgTest, UnreadableFirstImageIsNotCounted) {
    Open();
    ASSERT_TRUE(test::WriteBytes(dir_.File("broken.jpg"), "no image"));
    dialog_->AddImage(dir_.File("broken.jpg"));
    EXPECT_EQ(dialog_->Tile(0)->GetRect().Width(), 1) << "tiles stay unsized";
    AddTwo();
    EXPECT_EQ(Path(0), a_);
    EXPECT_EQ(Path(1), b_);
    EXPECT_EQ(dialog_->Tile(0)->GetRect().Width(), 360);
}

TEST_F(ShowImageDlgTest, OkMergesStackedReportsThePathAndDeletesTheSources) {
    Open();
    AddTwo();
    // Taken before OK, because the dialog deletes itself after merging.
    const auto address = reinterpret_cast<qintptr>(dialog_.data());
    dialog_->OnBnClickedOk();
    ASSERT_EQ(log_.mergedPaths, QStringList({dir_.File("merged.jpg")}));
    const cv::Mat merged = cv::imread(Encoded(log_.mergedPaths[0]));
    // Stacked: 100 wide (a_'s width) and 50 + 80 = 130 high.
    ASSERT_EQ(merged.size(), cv::Size(100, 130));
    EXPECT_GT(merged.at<cv::Vec3b>(10, 10)[0], 150) << "the first capture on top";
    // Row 100 falls in b_'s rows (50 to 129) and column 10 is inside its 60 columns, so the pixel
    // is red.
    EXPECT_GT(merged.at<cv::Vec3b>(100, 10)[2], 150);
    EXPECT_GT(merged.at<cv::Vec3b>(100, 90)[1], 240) << "white beside the narrower image";
    EXPECT_FALSE(QFile::exists(a_));
    EXPECT_FALSE(QFile::exists(b_));

    QApplication::processEvents();
    // Forces deleteLater's deferred deletion, which plain processEvents here may not run.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(dialog_.isNull()) << "deletes itself";
    ASSERT_EQ(log_.closes.size(), 1u);
    EXPECT_EQ(log_.closes[0].first, platform::WM_MERGE_DLG_CLOSED);
    EXPECT_EQ(log_.closes[0].second, address);
    // The queued handler found the QPointer already null: the dialog was gone before the owner
    // heard of its close.
    EXPECT_FALSE(log_.dialogAliveAtClose);
}

TEST_F(ShowImageDlgTest, SwapThenOkPutsTileOneFirstSideBySide) {
    // keepSources = 1, so the two source files stay after the merge.
    Open(2, 0, 1);
    AddTwo();
    dialog_->OnBnClickedOrientation();
    dialog_->OnBnClickedSwap();
    dialog_->OnBnClickedOk();
    ASSERT_EQ(log_.mergedPaths.size(), 1);
    const cv::Mat merged = cv::imread(Encoded(log_.mergedPaths[0]));
    // Side by side after the swap: 60 + 100 = 160 wide and max(80, 50) = 80 high.
    ASSERT_EQ(merged.size(), cv::Size(160, 80));
    EXPECT_GT(merged.at<cv::Vec3b>(10, 10)[2], 150) << "tile 1's image on the left";
    // Column 100 lies in a_'s columns (60 to 159) and row 10 lies in its 50 rows, so the pixel is
    // blue.
    EXPECT_GT(merged.at<cv::Vec3b>(10, 100)[0], 150);
    EXPECT_TRUE(QFile::exists(a_)) << "SRC keeps the sources";
    EXPECT_TRUE(QFile::exists(b_));
}

// One colour mode with the extension and the channel count its merged file must have.
struct ModeCase {
    const char* name;
    int colourMode;
    const char* extension;
    int channels;
};

// Lets gtest print a case by its name.
std::ostream& operator<<(std::ostream& out, const ModeCase& c) { return out << c.name; }

constexpr ModeCase kModeCases[] = {
    {"Colour", 0, ".jpg", 3},
    {"Grey", 1, ".jpg", 1},
    {"BlackAndWhite", 2, ".tif", 1},
};

class MergeModeTest : public ShowImageDlgTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(MergeModeTest, ColourModeChoosesTheFile) {
    Open(2, GetParam().colourMode);
    AddTwo();
    dialog_->OnBnClickedOk();
    ASSERT_EQ(log_.mergedPaths, QStringList({dir_.File("merged") + GetParam().extension}));
    // IMREAD_UNCHANGED keeps the stored channel count instead of converting to three channels.
    const cv::Mat merged = cv::imread(Encoded(log_.mergedPaths[0]), cv::IMREAD_UNCHANGED);
    EXPECT_EQ(merged.channels(), GetParam().channels);
    EXPECT_EQ(merged.rows, 130);
    if (GetParam().colourMode == 2) {
        // Only the black-and-white TIFF is checked for Group 4 compression. tiffinfo must be
        // installed, or the ASSERT fails the test.
        const auto run = RunOutsideTool("tiffinfo", {log_.mergedPaths[0]});
        ASSERT_TRUE(run.started) << "tiffinfo (libtiff-tools) is missing";
        EXPECT_TRUE(run.output.contains("CCITT Group 4")) << run.output.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, MergeModeTest, testing::ValuesIn(kModeCases),
                         [](const auto& info) { return test::CaseName(info.param.name); });

// A merge that wrote nothing keeps the captures and says where they are.
TEST_F(ShowImageDlgTest, FailedMergeKeepsTheSourcesAndSaysWhere) {
    Open();
    AddTwo();
    // Swapped first, so the message lists b_ before a_, in merge order.
    dialog_->OnBnClickedSwap();
    {
        // A full disk: the merged file cannot be written.
        const test::FileSizeLimit fullDisk(64);
        dialog_->OnBnClickedOk();
    }
    // A failed merge still reports to the owner, with an empty path, and the dialog still closes.
    EXPECT_EQ(log_.mergedPaths, QStringList({QString()}));
    EXPECT_TRUE(QFile::exists(a_));
    EXPECT_TRUE(QFile::exists(b_));
    EXPECT_EQ(messages_, QStringList{"Saved, not merged:\n" + b_ + '\n' + a_});
    EXPECT_TRUE(dialog_->IsClosing());
}

// The merged image took its name, but the folder's sync failed after: it is
// the merge done (the sources go as after any merge), told as not confirmed.
TEST_F(ShowImageDlgTest, AMergedImageTheDiskDidNotConfirmCountsAsMergedAndIsToldSo) {
    Open();
    AddTwo();
    {
        // Folder syncs fail with EIO only inside this scope. The data write and the rename still
        // succeed.
        const test::FileSystemStandIn standIn(test::FolderSyncsFailWith(EIO));
        dialog_->OnBnClickedOk();
    }
    const QString merged = dir_.File("merged.jpg");
    EXPECT_EQ(log_.mergedPaths, QStringList{merged});
    EXPECT_FALSE(cv::imread(Encoded(merged)).empty());
    EXPECT_FALSE(QFile::exists(a_));
    EXPECT_FALSE(QFile::exists(b_));
    EXPECT_EQ(messages_, QStringList{"The merged image was saved, but the disk did not confirm "
                                     "that it is safely stored (a power loss or removing the "
                                     "disk now may lose it):\n" +
                                     merged});
    EXPECT_TRUE(dialog_->IsClosing());
}

// Another program's file that took the merged name while the dialog was open
// stays as it is; the merged image takes the next free name.
TEST_F(ShowImageDlgTest, AFileThatTookTheMergedNameMeanwhileStays) {
    Open();
    AddTwo();
    // Planted after the dialog opened, so the merge meets an existing merged.jpg.
    ASSERT_TRUE(test::WriteBytes(dir_.File("merged.jpg"), "another program's file"));
    dialog_->OnBnClickedOk();
    // The next free name is the base name with "_2", and no message is shown because the merge
    // succeeded.
    EXPECT_EQ(log_.mergedPaths, QStringList{dir_.File("merged_2.jpg")});
    EXPECT_EQ(test::ReadBytes(dir_.File("merged.jpg")), "another program's file");
    EXPECT_FALSE(cv::imread(Encoded(dir_.File("merged_2.jpg"))).empty());
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
}

// Another station takes the merged name while the image is being written:
// its file stays, and the merged image, reported to the owner, takes the next
// free name.
TEST_P(MergeModeTest, AFileThatTakesTheMergedNameWhileItIsWrittenStays) {
    Open(2, GetParam().colourMode);
    AddTwo();
    const QString taken = dir_.File("merged") + GetParam().extension;
    const QString next = dir_.File("merged_2") + GetParam().extension;
    {
        // Plants a file under the taken name at the moment the merged file is committed. Planted()
        // confirms that happened, so the test cannot pass without the collision.
        const test::NamesTakenAtCommit station({taken});
        dialog_->OnBnClickedOk();
        ASSERT_TRUE(station.Planted());
    }
    EXPECT_EQ(log_.mergedPaths, QStringList{next});
    // The planted file keeps its own bytes.
    EXPECT_EQ(test::ReadBytes(taken), test::NamesTakenAtCommit::Bytes());
    EXPECT_EQ(cv::imread(Encoded(next), cv::IMREAD_UNCHANGED).rows, 130);
    EXPECT_FALSE(QFile::exists(a_)) << "merged, so the sources go";
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
}

TEST_F(ShowImageDlgTest, OkAndPrintNeedTwoImages) {
    Open();
    dialog_->AddImage(Image("a.png", 100, 50, cv::Scalar::all(0)));
    dialog_->OnBnClickedOk();
    dialog_->OnBnClickedPrint();
    // OK and Print each show this message once.
    EXPECT_EQ(messages_, QStringList({"You need 2 pictures for combination",
                                      "You need 2 pictures for combination"}));
    EXPECT_TRUE(log_.mergedPaths.isEmpty());
    EXPECT_TRUE(dialog_->isVisible());
}

TEST_F(ShowImageDlgTest, OkWithoutBaseNameDoesNothing) {
    Open();
    AddTwo();
    // With no base name, OK neither reports nor closes. The later ASSERTs on mergedPaths still
    // hold.
    dialog_->MergeBaseName.clear();
    dialog_->OnBnClickedOk();
    EXPECT_TRUE(log_.mergedPaths.isEmpty());
    EXPECT_TRUE(dialog_->isVisible());
}

// Without the program's temporary folder (none was made in this process)
// Print has no place for its scratch file: it says so, and a file of that
// name in the current folder, the operator's, stays.
TEST_F(ShowImageDlgTest, PrintWithoutAFolderOfItsOwnSaysSoAndTouchesNothing) {
    Open(2);
    AddTwo();
    ASSERT_TRUE(test::WriteBytes(dir_.File("PTmp.bmp.jpg"), "the operator's"));
    bool asked = false;
    // Records that print setup was reached and returns true.
    dialog_->SetPrintSetup([&](QPrinter&) { return asked = true; });
    dialog_->OnBnClickedPrint();
    EXPECT_FALSE(asked);
    // The printer's failure, in the language of the settings.
    EXPECT_EQ(messages_, QStringList{QString::fromUtf8("打印失败")});
    EXPECT_EQ(test::ReadBytes(dir_.File("PTmp.bmp.jpg")), "the operator's");
}

TEST_F(ShowImageDlgTest, PrintMergesWithAGapInColourAndKeepsTheOperatorsMode) {
    // The program's own folder, where the scratch file goes; the tests after
    // this one run without it again.
    const test::TempFolderGuard folderBack;
    // QStandardPaths test mode is saved and restored by the scope guard, so later tests see the
    // mode they started with.
    const bool testMode = QStandardPaths::isTestModeEnabled();
    const auto testModeBack = qScopeGuard([&] { QStandardPaths::setTestModeEnabled(testMode); });
    QStandardPaths::setTestModeEnabled(true);
    const QString scratch = PrepareTempFolder() + "PTmp.bmp.jpg";
    // The scratch path must carry a folder prefix, that is, not be a bare name in the current
    // folder.
    ASSERT_NE(scratch, "PTmp.bmp.jpg");
    // Black-and-white mode: the print must still be in colour, and a later OK must still write a
    // .tif.
    Open(2, 2);
    AddTwo();
    const QString pdf = dir_.File("print.pdf");
    cv::Mat printed;
    dialog_->SetPrintSetup([&](QPrinter& printer) {
        // Read when setup is called, which shows the scratch file exists by then. The printer is
        // sent to a PDF file instead of a device.
        printed = cv::imread(Encoded(scratch), cv::IMREAD_UNCHANGED);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    dialog_->OnBnClickedPrint();
    ASSERT_FALSE(printed.empty());
    // 50 + 10 + 80 = 140 rows for the stacked captures with the gap.
    EXPECT_EQ(printed.size(), cv::Size(100, 140)) << "a 10-pixel gap";
    EXPECT_EQ(printed.channels(), 3) << "printed in colour";
    EXPECT_FALSE(QFile::exists(scratch));
    EXPECT_TRUE(test::PassesQpdfCheck(pdf));
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_TRUE(dialog_->isVisible());
    // Printing leaves the colour setting as the operator chose it.
    EXPECT_EQ(dialog_->Settings().COLOR, int(ColourMode::BlackAndWhite));

    dialog_->OnBnClickedOk();
    EXPECT_EQ(log_.mergedPaths, QStringList({dir_.File("merged.tif")}));
}

TEST_F(ShowImageDlgTest, CancelReportsNoMergeAndKeepsTheFiles) {
    Open();
    AddTwo();
    // Cancel reports an empty path, deletes the dialog and deletes no file.
    dialog_->OnBnClickedCancel();
    EXPECT_EQ(log_.mergedPaths, QStringList({QString()}));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(dialog_.isNull());
    EXPECT_EQ(log_.closes.size(), 1u);
    EXPECT_TRUE(QFile::exists(a_));
    EXPECT_TRUE(QFile::exists(b_));
}

TEST_F(ShowImageDlgTest, OwnerDeletingTheOpenDialogHearsNoClose) {
    Open();
    AddTwo();
    // Deleted by the owner directly, so no Closed is queued and no path is reported.
    delete dialog_;
    QApplication::processEvents();
    EXPECT_TRUE(log_.closes.empty());
    EXPECT_TRUE(log_.mergedPaths.isEmpty());
    EXPECT_TRUE(QFile::exists(a_));
}

TEST_F(ShowImageDlgTest, TileMenuRemovesFromTheTileAndOpensTheFile) {
    Open();
    AddTwo();
    std::vector<QUrl> opened;
    // SetUrlOpener returns the opener it replaced. It is put back before the ASSERT, so a failing
    // check cannot leave the stub in place.
    const UrlOpener previous = SetUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    // Right-clicking the centre of tile 1 opens the tile menu for that tile.
    const IntRect r = dialog_->Tile(1)->GetRect();
    QTest::mouseClick(dialog_, Qt::RightButton, {},
                      QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    QApplication::processEvents();
    EXPECT_TRUE(dialog_->TileMenu()->isVisible());
    dialog_->TileMenu()->close();
    // The menu is closed and its Open action is called directly, which opens the file of the tile
    // that was clicked.
    dialog_->OnMenuOpen();
    SetUrlOpener(previous);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile(), b_);

    // Calls the tile-click handler directly, selecting tile 1 for the menu again.
    dialog_->OnTileClicked(1, 2);
    dialog_->TileMenu()->close();
    dialog_->OnMenuRemove();
    EXPECT_TRUE(Path(1).isEmpty());
    EXPECT_TRUE(QFile::exists(b_)) << "the file stays";
    const QString c = Image("c.png", 100, 50, cv::Scalar::all(0));
    // Tile 1 is now empty, so the new capture goes there rather than taking a turn.
    dialog_->AddImage(c);
    EXPECT_EQ(Path(1), c);
}

}  // namespace
}  // namespace orbisk

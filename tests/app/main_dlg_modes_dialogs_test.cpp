/*
 * Checks how the destination check boxes (merge, one PDF and multi-page TIF) behave while a
 * capture's dialog is open, and how a collection or a merge becomes a document. Each check starts
 * the capture window from settings keys and captures through OnCommand. It then clicks boxes or
 * dialog buttons and reads back the save folder through Saved(), the messages shown through
 * shown_, and the written document through outside readers such as pdfinfo and tiffinfo.
 * FileSizeLimit makes writes fail within its scope, so the failure paths can be checked for what
 * is kept and what the operator is told.
 */
#include "core/command_ids.h"
#include "documents/dialogs/multi_page_dlg.h"
#include "documents/dialogs/show_image_dlg.h"
#include "tests/app/capture_fixture.h"
#include "tests/support/camera_pages_guard.h"
#include "tests/support/case_name.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"
#include "ui/custom_file_name_dlg.h"
#include "ui/image_tile.h"
#include "ui/my_combo_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <array>
#include <ostream>

#include <opencv2/imgcodecs.hpp>

namespace orbisk {
namespace {

using namespace ids::main_dlg;

// A destination box clicked while the first capture of a destination has
// opened its dialog.
struct OpenDialogCase {
    const char* name;
    // Settings keys appended after the language line.
    const char* keys;  // the destination the window starts in
    // Id of the check box clicked.
    int clicked;
    const char* message;        // "" for none
    bool dialogKept;            // the open dialog lives on
    int pdfOrTif, merge;        // the settings afterwards
    std::array<bool, 3> boxes;  // 1035, 1036, 1037 afterwards
};

class DestinationDialogTest : public test::CaptureWindowTest,
                              public testing::WithParamInterface<OpenDialogCase> {};

TEST_P(DestinationDialogTest, KeepsOrDeletesTheOpenDialog) {
    const OpenDialogCase& c = GetParam();
    // English is chosen so the expected messages match word for word.
    COrbiskDlg& dlg = Start(QStringLiteral("Language/Current=EN\n") + c.keys);
    ASSERT_TRUE(dlg.OnCommand(IDC_CAPTURE));
    // Merge mode opens the merge dialog; otherwise the capture opened the page dialog.
    const bool merging = dlg.MergeDlg() != nullptr;
    QPointer<QObject> open =
        merging ? static_cast<QObject*>(dlg.MergeDlg()) : static_cast<QObject*>(dlg.PageDlg());
    ASSERT_TRUE(open);
    // The files present before the click, so that any document the click writes can be found.
    const QStringList before = Saved();

    dlg.ControlAs<QCheckBox>(c.clicked)->click();

    EXPECT_EQ(shown_, c.message[0] ? QStringList{c.message} : QStringList());
    // `open` is a QPointer, so it turns false only if the dialog was deleted.
    EXPECT_EQ(bool(open), c.dialogKept);
    EXPECT_EQ(merging ? bool(dlg.MergeDlg()) : bool(dlg.PageDlg()), c.dialogKept);
    EXPECT_EQ(dlg.GetSettings().PDFORTIF, c.pdfOrTif);
    EXPECT_EQ(dlg.GetSettings().Merge, c.merge);
    const std::array<bool, 3> boxes = {dlg.ControlAs<QCheckBox>(IDC_MERGE)->isChecked(),
                                       dlg.ControlAs<QCheckBox>(IDC_ONE_PDF)->isChecked(),
                                       dlg.ControlAs<QCheckBox>(IDC_MULTI_PAGE_TIF)->isChecked()};
    EXPECT_EQ(boxes, c.boxes);
    // A deleted dialog leaves no document behind.
    QStringList documents = Saved();
    // Leaves only the files that appeared after the click.
    documents.removeIf([&](const QString& name) { return before.contains(name); });
    EXPECT_TRUE(documents.isEmpty()) << documents.join(' ').toStdString();
}

// In all five cases the open dialog is kept and the mode does not change. The operator is told
// what is under way, and the boxes still show only the current mode: for example, a PDF collection
// with the TIF box clicked still shows the PDF box alone.
INSTANTIATE_TEST_SUITE_P(Clicks, DestinationDialogTest,
                         testing::Values(OpenDialogCase{"pdf_collecting_tif_clicked",
                                                        "IMAGE/PDFORTIF=2",
                                                        IDC_MULTI_PAGE_TIF,
                                                        "Making Multi-page .PDF",
                                                        true,
                                                        int(CollectionMode::OnePdf),
                                                        0,
                                                        {false, true, false}},
                                         OpenDialogCase{"tif_collecting_pdf_clicked",
                                                        "IMAGE/PDFORTIF=1",
                                                        IDC_ONE_PDF,
                                                        "Making Multi-page .TIF",
                                                        true,
                                                        int(CollectionMode::MultiPageTif),
                                                        0,
                                                        {false, false, true}},
                                         OpenDialogCase{"pdf_collecting_merge_clicked",
                                                        "IMAGE/PDFORTIF=2",
                                                        IDC_MERGE,
                                                        "Making Multi-page .PDF",
                                                        true,
                                                        int(CollectionMode::OnePdf),
                                                        0,
                                                        {false, true, false}},
                                         OpenDialogCase{"merging_pdf_clicked",
                                                        "OTHER/MERGE=TRUE\nIMAGE/PDFORTIF=0",
                                                        IDC_ONE_PDF,
                                                        "Combining 2 images to 1",
                                                        true,
                                                        int(CollectionMode::None),
                                                        1,
                                                        {true, false, false}},
                                         OpenDialogCase{"merging_tif_clicked",
                                                        "OTHER/MERGE=TRUE\nIMAGE/PDFORTIF=0",
                                                        IDC_MULTI_PAGE_TIF,
                                                        "Combining 2 images to 1",
                                                        true,
                                                        int(CollectionMode::None),
                                                        1,
                                                        {true, false, false}}),
                         [](const auto& info) { return test::CaseName(info.param.name); });

// A collection box cleared while its dialog is open: the pages collected so
// far become the document, as the dialog's combine button makes it.
struct ClearedCollectionCase {
    const char* name;
    int pdfOrTif;
    int box;
    const char* document;
    const char* nextFree;  // the document's name when its own is taken
    const char* tool;      // reads the document back
    const char* pages;     // what it says of two pages
};

// Lets googletest print a failing case by its name instead of raw bytes.
void PrintTo(const ClearedCollectionCase& c, std::ostream* os) { *os << c.name; }

// The document of two pages, as a reader someone else wrote finds it.
void ExpectTwoPages(const ClearedCollectionCase& c, const QString& document) {
    // pdfinfo prints one "Pages: 2" line for the whole file, while tiffinfo prints a "TIFF
    // Directory at offset" line per page, so a two-page TIFF gives 2 matches.
    const test::ToolRun run = test::RunOutsideTool(c.tool, {document});
    ASSERT_TRUE(run.started) << c.tool << " is missing";
    EXPECT_EQ(run.exitCode, 0) << run.output.constData();
    EXPECT_EQ(QString::fromUtf8(run.output).count(QString::fromUtf8(c.pages)),
              c.pdfOrTif == int(CollectionMode::OnePdf) ? 1 : 2)
        << run.output.constData();
}

// IMG00000 is the first name at index zero; the _2 name is the one used when that name is already
// taken.
const ClearedCollectionCase kCollectionCases[] = {
    {"one_pdf", int(CollectionMode::OnePdf), IDC_ONE_PDF, "IMG00000.pdf", "IMG00000_2.pdf",
     "pdfinfo", "Pages:           2"},
    {"multi_page_tif", int(CollectionMode::MultiPageTif), IDC_MULTI_PAGE_TIF, "IMG00000.tif",
     "IMG00000_2.tif", "tiffinfo", "TIFF Directory at offset"},
};

class ClearedCollectionTest : public test::CaptureWindowTest,
                              public testing::WithParamInterface<ClearedCollectionCase> {
  protected:
    // The window collecting two pages in the case's mode, "keep sources" off.
    COrbiskDlg& CollectTwoPages(const QString& keys = QString()) {
        // Sources are off and the mode comes from the case; the two captures must have opened the
        // page dialog and left two page files.
        COrbiskDlg& dlg = Start(
            QStringLiteral("OTHER/SRC=FALSE\nIMAGE/PDFORTIF=%1\n").arg(GetParam().pdfOrTif) + keys);
        dlg.OnCommand(IDC_CAPTURE);
        dlg.OnCommand(IDC_CAPTURE);
        EXPECT_NE(dlg.PageDlg(), nullptr);
        EXPECT_EQ(Saved().size(), 2);
        return dlg;
    }
};

TEST_P(ClearedCollectionTest, WritesTheDocumentItsTileStandsFor) {
    const ClearedCollectionCase& c = GetParam();
    COrbiskDlg& dlg = CollectTwoPages();

    // Clearing the box while collecting combines the pages, as the combine button does.
    dlg.ControlAs<QCheckBox>(c.box)->click();

    EXPECT_EQ(dlg.PageDlg(), nullptr);
    EXPECT_EQ(dlg.GetSettings().PDFORTIF, int(CollectionMode::None));
    EXPECT_FALSE(dlg.ControlAs<QCheckBox>(c.box)->isChecked());
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join('\n').toStdString();
    // The pages are in the document, and then go (SRC off), as after OK.
    const QString document = SaveFolder() + '/' + c.document;
    // Only the document remains, since the two page files were removed after combining.
    EXPECT_EQ(Saved(), QStringList{c.document});
    EXPECT_EQ(dlg.Tiles()[0]->GetPath(), document);
    ExpectTwoPages(c, document);
}

// Another program wrote a file of the collection's name while the pages were
// collected: that file stays as it was, and the document takes the next free
// name, where its tile follows it.
TEST_P(ClearedCollectionTest, AFileThatTookTheNameMeanwhileSurvivesCombine) {
    const ClearedCollectionCase& c = GetParam();
    COrbiskDlg& dlg = CollectTwoPages();
    const QString planted = SaveFolder() + '/' + c.document;
    // This file is written while the pages are still being collected, before the combine.
    ASSERT_TRUE(test::WriteBytes(planted, "another program's file"));

    // Combining goes through the dialog's own button; the dialog is deleted later, so the check
    // waits for the window's pointer to clear.
    dlg.PageDlg()->Button(ids::page_dlg::IDC_COMBINE)->click();
    ASSERT_TRUE(test::WaitUntil([&] { return dlg.PageDlg() == nullptr; }));

    EXPECT_EQ(test::ReadBytes(planted), "another program's file");
    // Both files exist: the other program's, untouched, and the document under the next free name,
    // for example IMG00000_2.pdf for a PDF.
    EXPECT_EQ(Saved(), (QStringList{c.document, c.nextFree}));
    EXPECT_EQ(dlg.Tiles()[0]->GetPath(), SaveFolder() + '/' + c.nextFree);
    ExpectTwoPages(c, SaveFolder() + '/' + c.nextFree);
}

// The program ends with the collection open: what was collected becomes its
// document, as when its box is cleared.
TEST_P(ClearedCollectionTest, ExitWritesTheDocument) {
    const ClearedCollectionCase& c = GetParam();
    COrbiskDlg& dlg = CollectTwoPages();
    const QString folder = SaveFolder();

    // Exit closes the window; DestroyWindow then runs the teardown in which the open collection is
    // written.
    dlg.OnCommand(IDC_EXIT);
    dlg.DestroyWindow();

    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{c.document});
    ExpectTwoPages(c, folder + '/' + c.document);
}

INSTANTIATE_TEST_SUITE_P(Collections, ClearedCollectionTest, testing::ValuesIn(kCollectionCases),
                         [](const auto& info) { return test::CaseName(info.param.name); });

class CollectionFailureTest : public test::CaptureWindowTest {
  protected:
    // The open collection of two pages, whose messages are recorded in `told_`.
    CMultiPageDlg* CollectTwoPages() {
        // Collects in OnePdf mode with English messages and sources off; if no page dialog opened,
        // this is reported here and null is returned for the caller to assert.
        COrbiskDlg& dlg = Start(QStringLiteral("Language/Current=EN\nOTHER/SRC=FALSE\n"
                                               "IMAGE/PDFORTIF=%1")
                                    .arg(int(CollectionMode::OnePdf)));
        dlg.OnCommand(IDC_CAPTURE);
        dlg.OnCommand(IDC_CAPTURE);
        CMultiPageDlg* collection = dlg.PageDlg();
        EXPECT_NE(collection, nullptr);
        if (collection) {
            // Routes the collection's messages into told_ instead of showing them.
            collection->SetMessageSink([this](const QString& text) { told_.append(text); });
        }
        return collection;
    }

    QStringList told_;
};

TEST_F(CollectionFailureTest, ADocumentThatCannotBeWrittenKeepsTheCollectionOpen) {
    CMultiPageDlg* collection = CollectTwoPages();
    ASSERT_NE(collection, nullptr);
    const QStringList before = Saved();
    {
        // Within this scope a file size limit of 1024 makes the document write fail.
        const test::FileSizeLimit fullDisk(1024);
        dlg_->ControlAs<QCheckBox>(IDC_ONE_PDF)->click();
    }
    // The failed write leaves the same collection open with its two pages, the box still checked
    // and the mode unchanged. No file was added, and the collection reported the failure once.
    EXPECT_EQ(dlg_->PageDlg(), collection);
    EXPECT_EQ(told_.size(), 1);
    EXPECT_TRUE(dlg_->ControlAs<QCheckBox>(IDC_ONE_PDF)->isChecked());
    EXPECT_EQ(dlg_->GetSettings().PDFORTIF, int(CollectionMode::OnePdf));
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(collection->Pages().Count(), 2);
}

// At exit nothing can be tried again: the pages stay, and the operator learns
// where.
TEST_F(CollectionFailureTest, AtExitADocumentThatCannotBeWrittenLeavesThePages) {
    ASSERT_NE(CollectTwoPages(), nullptr);
    const QString folder = SaveFolder();
    const QStringList pages = Saved();
    {
        const test::FileSizeLimit fullDisk(1024);
        // The window is destroyed while writes fail, so the combine at exit fails.
        dlg_->DestroyWindow();
    }
    // The page files are all that remain, in name order.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), pages);
    ASSERT_EQ(told_.size(), 1);
    // The message names the intended document, then lists each kept page on its own line.
    EXPECT_EQ(told_[0], "The pages could not be combined into " + folder +
                            "/IMG00000.pdf.\nThe pages are kept:\n" + folder + '/' + pages[0] +
                            '\n' + folder + '/' + pages[1]);
}

// A collection closed by its own buttons is not written again at exit.
TEST_F(CollectionFailureTest, ACancelledCollectionWritesNothingAtExit) {
    CMultiPageDlg* collection = CollectTwoPages();
    ASSERT_NE(collection, nullptr);
    const QString folder = SaveFolder();
    // The close button ends the collection without a document.
    collection->Button(ids::page_dlg::IDC_CLOSE)->click();
    dlg_->DestroyWindow();
    // Nothing is written at exit and nothing is told, so the folder stays empty.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(told_.isEmpty());
}

// A multi-page TIFF collected in colour, then grey, then black and white:
// each page keeps the mode it was captured in.
class CollectionColourTest : public test::CaptureWindowTest {};

TEST_F(CollectionColourTest, EachTiffPageKeepsTheColourModeOfItsCapture) {
    // COLOR=0 starts in colour, and a colour radio click follows each capture, so the three pages
    // are colour, grey, and black and white; clearing the TIF box then writes the document.
    COrbiskDlg& dlg = Start(QStringLiteral("OTHER/SRC=FALSE\nIMAGE/COLOR=0\nIMAGE/PDFORTIF=%1")
                                .arg(int(CollectionMode::MultiPageTif)));
    dlg.OnCommand(IDC_CAPTURE);
    dlg.ControlAs<QRadioButton>(IDC_COLOR_GRAY)->click();
    dlg.OnCommand(IDC_CAPTURE);
    dlg.ControlAs<QRadioButton>(IDC_COLOR_MONO)->click();
    dlg.OnCommand(IDC_CAPTURE);
    dlg.ControlAs<QCheckBox>(IDC_MULTI_PAGE_TIF)->click();
    ASSERT_EQ(Saved(), QStringList{"IMG00000.tif"});

    const test::ToolRun run = test::RunOutsideTool("tiffinfo", {SaveFolder() + "/IMG00000.tif"});
    ASSERT_TRUE(run.started) << "tiffinfo (libtiff-tools) is missing";
    QStringList pages;
    // Each match pairs a directory's compression with the first photometric line after it; the
    // lazy repeat keeps a match from running into the next directory.
    auto it = QRegularExpression(
                  R"(Compression Scheme: (.+)\n(?:.*\n)*?\s*Photometric Interpretation: (.+))")
                  .globalMatch(QString::fromUtf8(run.output));
    while (it.hasNext()) {
        const auto match = it.next();
        pages << match.captured(1).trimmed() + " / " + match.captured(2).trimmed();
    }
    // One entry per page, in capture order.
    EXPECT_EQ(pages, (QStringList{"JPEG / RGB color", "JPEG / min-is-black",
                                  "CCITT Group 4 / min-is-white"}))
        << run.output.constData();
}

// Merge mode cleared while its dialog is open.
class ClearedMergeTest : public test::CaptureWindowTest {};

TEST_F(ClearedMergeTest, APairIsMergedAsOkMergesIt) {
    COrbiskDlg& dlg = Start(QStringLiteral("OTHER/SRC=FALSE\nOTHER/MERGE=TRUE"));
    dlg.OnCommand(IDC_CAPTURE);
    dlg.OnCommand(IDC_CAPTURE);
    QPointer<CShowImageDlg> merge = dlg.MergeDlg();
    ASSERT_NE(merge, nullptr);

    // Clearing merge mode while a pair waits merges the pair, as OK would.
    dlg.ControlAs<QCheckBox>(IDC_MERGE)->click();
    // The window drops its pointer at once, though the dialog is deleted later.
    EXPECT_EQ(dlg.MergeDlg(), nullptr);
    // The dialog goes, and its close report brings the merged file.
    ASSERT_TRUE(test::WaitUntil([&] { return merge.isNull() && dlg.StripCount() == 1; }));
    EXPECT_EQ(dlg.GetSettings().Merge, 0);
    // Only the merged file remains, named for index zero, and the strip shows it.
    EXPECT_EQ(Saved(), QStringList{"IMG00000.jpg"});
    EXPECT_EQ(dlg.Tiles()[0]->GetPath(), SaveFolder() + "/IMG00000.jpg");
    EXPECT_EQ(cv::imread(test::Encoded(SaveFolder() + "/IMG00000.jpg")).size(), cv::Size(400, 600));
    // No message reaches the window on this path.
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join('\n').toStdString();
}

TEST_F(ClearedMergeTest, ASingleCaptureStaysAndTheOperatorIsToldWhere) {
    COrbiskDlg& dlg =
        Start(QStringLiteral("Language/Current=EN\nOTHER/SRC=FALSE\nOTHER/MERGE=TRUE"));
    dlg.OnCommand(IDC_CAPTURE);
    ASSERT_NE(dlg.MergeDlg(), nullptr);
    const QStringList captured = Saved();
    ASSERT_EQ(captured.size(), 1);

    // With a single capture there is nothing to merge: the file stays and the message names it.
    dlg.ControlAs<QCheckBox>(IDC_MERGE)->click();

    EXPECT_EQ(dlg.MergeDlg(), nullptr);
    EXPECT_EQ(dlg.GetSettings().Merge, 0);
    EXPECT_EQ(Saved(), captured);
    EXPECT_EQ(shown_, QStringList{"Saved, not merged:\n" + SaveFolder() + '/' + captured.front()});
}

// A pair that cannot be merged is told once, by the merge that failed.
TEST_F(ClearedMergeTest, APairThatCannotBeMergedIsToldOnce) {
    COrbiskDlg& dlg =
        Start(QStringLiteral("Language/Current=EN\nOTHER/SRC=FALSE\nOTHER/MERGE=TRUE"));
    dlg.OnCommand(IDC_CAPTURE);
    dlg.OnCommand(IDC_CAPTURE);
    ASSERT_NE(dlg.MergeDlg(), nullptr);
    QStringList told;
    dlg.MergeDlg()->SetMessageSink([&](const QString& text) { told.append(text); });
    const QStringList captured = Saved();
    {
        const test::FileSizeLimit fullDisk(1024);
        // Within this limit the merged image cannot be written.
        dlg.ControlAs<QCheckBox>(IDC_MERGE)->click();
    }

    EXPECT_EQ(dlg.MergeDlg(), nullptr);
    EXPECT_EQ(Saved(), captured);
    // The failing merge reports through its own sink exactly once; shown_ staying empty shows that
    // the window does not repeat the message.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith("Saved, not merged:\n")) << told[0].toStdString();
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join('\n').toStdString();
}

class MergeColourTest : public test::CaptureWindowTest {};

TEST_F(MergeColourTest, AColourModeReachesTheOpenMergeDialog) {
    COrbiskDlg& dlg = Start(QStringLiteral("OTHER/MERGE=TRUE\nIMAGE/PDFORTIF=0\nIMAGE/COLOR=0"));
    ASSERT_TRUE(dlg.OnCommand(IDC_CAPTURE));
    ASSERT_NE(dlg.MergeDlg(), nullptr);
    // Changing the colour mode while merging updates the open merge dialog's settings, not only
    // the window's.
    dlg.ControlAs<QRadioButton>(IDC_COLOR_MONO)->click();
    EXPECT_EQ(dlg.MergeDlg()->Settings().COLOR, int(ColourMode::BlackAndWhite));
}

class CaptureNamingTest : public test::CaptureWindowTest {};

TEST_F(CaptureNamingTest, TheNextCaptureUsesTheChosenPrefixFromIndexZero) {
    COrbiskDlg& dlg =
        Start(QStringLiteral("FILE/PRECHOOSE=IMG|DOC\nFILE/PREFIX=IMG\nIMAGE/INDEX=7"));
    ASSERT_TRUE(dlg.OnCommand(IDC_CAPTURE));
    auto* combo = dlg.ControlAs<CMyComboBox>(IDC_PREFIX_COMBO);
    // setCurrentIndex alone does not emit activated, which QComboBox sends only for user choices,
    // so the signal is emitted here as a choice would emit it.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    ASSERT_TRUE(dlg.OnCommand(IDC_CAPTURE));
    // The first capture used IMG at index 7. The newly chosen prefix starts from index 0, and the
    // index box then shows 1, the next index.
    EXPECT_EQ(Saved(), (QStringList{"DOC00000.jpg", "IMG00007.jpg"}));
    EXPECT_EQ(dlg.ControlAs<QLineEdit>(IDC_INDEX_EDIT)->text(), "1");
}

// The program asks for a free name with the dialog that refuses unusable names.
TEST(ProgramEnvironment, AsksForAFreeNameWithTheNameDialog) {
    // The program's cameras install their property pages.
    const test::CameraPagesGuard pagesBack;
    const StartupEnvironment env = StartupEnvironment::Program();
    // The zero-delay timer fires inside the event loop that runs while askFileName's dialog is
    // open. It finds the visible name dialog, checks that "a/b" is refused with one message, then
    // confirms "letter".
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dlg = qobject_cast<CCustomFileNameDlg*>(w); dlg && dlg->isVisible()) {
                QStringList refusals;
                dlg->SetMessageSink([&](const QString& text) { refusals.append(text); });
                dlg->NameEdit()->setText("a/b");
                dlg->OnConfirm();
                EXPECT_EQ(refusals.size(), 1);
                dlg->NameEdit()->setText("letter");
                dlg->OnConfirm();
                return;
            }
        }
        ADD_FAILURE() << "no name dialog open";
    });
    // askFileName returns the accepted name; ADD_FAILURE fires if no name dialog was visible when
    // the timer ran.
    EXPECT_EQ(env.askFileName(2), std::optional<QString>("letter"));
}

}  // namespace
}  // namespace orbisk

/*
 * Checks what the main window does when the dialogs a capture opened go away, and when a tile's
 * file is deleted. Each check starts the capture window from settings keys, captures through
 * OnCommand(IDC_CAPTURE) and closes the merge or page dialog through its buttons. It then waits
 * twice: a QPointer turns null once the dialog is deleted, and the strip count settles once the
 * close report has been handled. The window's own pointer to that dialog must then be null, and a
 * later capture must open a fresh dialog.
 */
#include "core/bitmap_resources.h"
#include "core/command_ids.h"
#include "documents/dialogs/multi_page_dlg.h"
#include "documents/dialogs/show_image_dlg.h"
#include "platform/window_messages.h"
#include "tests/app/capture_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/durability_recorder.h"
#include "tests/support/wait_until.h"
#include "ui/image_tile.h"

#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>

namespace orbisk {
namespace {

using namespace ids::main_dlg;

struct MergeCloseCase {
    const char* name;
    int captures;
    bool merge;  // OK, else Cancel
    int strip;   // files in the strip afterwards
};

class MergeCloseTest : public test::CaptureWindowTest,
                       public testing::WithParamInterface<MergeCloseCase> {};

TEST_P(MergeCloseTest, PutsOnlyAMergedFileIntoTheStrip) {
    const MergeCloseCase& c = GetParam();
    COrbiskDlg& dlg = Start(QStringLiteral("OTHER/MERGE=TRUE"));
    for (int i = 0; i < c.captures; ++i) dlg.OnCommand(IDC_CAPTURE);
    QPointer<CShowImageDlg> merge = dlg.MergeDlg();
    ASSERT_FALSE(merge.isNull());
    // Read before closing, because the dialog and this field are deleted once it closes.
    const QString base = merge->MergeBaseName;
    if (c.merge) {
        merge->OnBnClickedOk();
    } else {
        merge->OnBnClickedCancel();
    }
    // Deletion happens after the button handler returns, so the check waits for the QPointer to
    // clear instead of looking at once.
    ASSERT_TRUE(test::WaitUntil([&] { return merge.isNull(); }));
    // Not asserted here; the next line reports the count if it never settled.
    test::WaitUntil([&] { return dlg.StripCount() == c.strip; });
    EXPECT_EQ(dlg.StripCount(), c.strip);
    EXPECT_EQ(dlg.MergeDlg(), nullptr);
    if (c.strip > 0) {
        const QString merged = dlg.Tiles()[0]->GetPath();
        EXPECT_TRUE(merged.startsWith(base)) << merged.toStdString();
        EXPECT_TRUE(QFile::exists(merged));
        EXPECT_FALSE(dlg.Tiles()[0]->Picture().isNull());
    }
    // The next capture opens a new dialog; the closed one's path is gone.
    dlg.OnCommand(IDC_CAPTURE);
    ASSERT_NE(dlg.MergeDlg(), nullptr);
    dlg.MergeDlg()->OnBnClickedCancel();
    test::WaitUntil([&] { return dlg.MergeDlg() == nullptr; });
    // Lets any report still posted by the cancelled dialog arrive before the count is checked
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.StripCount(), c.strip);
}

INSTANTIATE_TEST_SUITE_P(
    Closes, MergeCloseTest,
    testing::Values(MergeCloseCase{"merged", 2, true, 1}, MergeCloseCase{"cancelled", 2, false, 0},
                    // OK with one image only tells the operator, and Cancel follows.
                    MergeCloseCase{"one_image_cancelled", 1, false, 0}),
    [](const auto& info) { return test::CaseName(info.param.name); });

// Another station takes the merged name while the merged image is written:
// its file stays, and the strip shows the merged image under the next free
// name.
using MergeNameTakenTest = test::CaptureWindowTest;

TEST_F(MergeNameTakenTest, AMergedNameTakenWhileWrittenLeavesTheOtherFile) {
    COrbiskDlg& dlg = Start(QStringLiteral("OTHER/MERGE=TRUE\nOTHER/SRC=FALSE"));
    dlg.OnCommand(IDC_CAPTURE);
    dlg.OnCommand(IDC_CAPTURE);
    QPointer<CShowImageDlg> merge = dlg.MergeDlg();
    ASSERT_FALSE(merge.isNull());
    const QString base = merge->MergeBaseName;
    const QString taken = base + ".jpg";
    {
        // NamesTakenAtCommit plants `taken` at the moment the merged image is committed; Planted()
        // proves it did, and the scope ends before the wait.
        const test::NamesTakenAtCommit station({taken});
        merge->OnBnClickedOk();
        ASSERT_TRUE(station.Planted());
    }
    ASSERT_TRUE(test::WaitUntil([&] { return merge.isNull() && dlg.StripCount() == 1; }));
    // The merged image takes base + "_2", the next free name after the planted base + ".jpg".
    EXPECT_EQ(dlg.Tiles()[0]->GetPath(), base + "_2.jpg");
    EXPECT_EQ(test::ReadBytes(taken), test::NamesTakenAtCommit::Bytes());
    EXPECT_FALSE(dlg.Tiles()[0]->Picture().isNull());
    // Two files remain, the planted one and the merged one; with OTHER/SRC=FALSE the two captures
    // are not among them.
    EXPECT_EQ(Saved().size(), 2) << Saved().join(' ').toStdString();
}

using PageCloseTest = test::CaptureWindowTest;

TEST_F(PageCloseTest, TheCloseMessageDeletesThePageDialog) {
    // With IMAGE/PDFORTIF=2 a capture starts a PDF collection and opens the page dialog.
    COrbiskDlg& dlg = Start(QStringLiteral("IMAGE/PDFORTIF=2"));
    dlg.OnCommand(IDC_CAPTURE);
    QPointer<CMultiPageDlg> pages = dlg.PageDlg();
    ASSERT_FALSE(pages.isNull());
    pages->OnBnClickedCancel();
    EXPECT_TRUE(test::WaitUntil([&] { return pages.isNull(); }));
    EXPECT_EQ(dlg.PageDlg(), nullptr);
    // A later close message finds nothing to delete; the next capture opens a new one.
    qintptr result = 0;
    // The message is still handled and answered with 1, though no dialog is left to delete.
    EXPECT_TRUE(dlg.OnWindowMessage(platform::WM_PAGE_DLG_CLOSED, 0, 0, result));
    EXPECT_EQ(result, 1);
    dlg.OnCommand(IDC_CAPTURE);
    EXPECT_NE(dlg.PageDlg(), nullptr);
}

using TileDeleteTest = test::CaptureWindowTest;

TEST_F(TileDeleteTest, DeletingATilesFileDoesNotMoveTheRing) {
    COrbiskDlg& dlg = Start();
    dlg.OnCommand(IDC_CAPTURE);
    dlg.OnCommand(IDC_CAPTURE);
    const QString first = dlg.Tiles()[0]->GetPath();
    ASSERT_TRUE(QFile::exists(first));
    qintptr result = 0;
    // The tile-clicked message opens the tile menu. It is hidden so it does not stay up, and the
    // delete command then acts on tile 0.
    dlg.OnWindowMessage(platform::WM_TILE_CLICKED, 0, 2, result);
    ASSERT_NE(dlg.TileMenu(), nullptr);
    dlg.TileMenu()->hide();
    EXPECT_TRUE(dlg.OnCommand(ids::tile_menu::ID_TILE_DELETE));
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(dlg.Tiles()[0]->GetPath().isEmpty());
    // The emptied tile shows the placeholder bitmap, compared by size.
    EXPECT_EQ(dlg.Tiles()[0]->Picture().size(), LoadBitmapResource(kEmptyPictureBitmap).size());

    dlg.OnCommand(IDC_CAPTURE);
    // The third capture still lands at tile 2 as IMG00002, and tile 0 stays empty: deleting a file
    // neither freed its tile for reuse nor moved the numbering back.
    EXPECT_EQ(dlg.StripCount(), 3);
    EXPECT_EQ(dlg.Tiles()[2]->GetPath(), SaveFolder() + "/IMG00002.jpg");
    EXPECT_TRUE(dlg.Tiles()[0]->GetPath().isEmpty());
}

}  // namespace
}  // namespace orbisk

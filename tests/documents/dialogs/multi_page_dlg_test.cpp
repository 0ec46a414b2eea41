/*
 * Tests the multi-page dialog, which collects saved page files and shows them four at a time in a
 * strip of tiles. The operator can reorder or delete pages through a right-click menu, cancel, or
 * combine the pages into a PDF or TIFF. The fixture writes real JPEG pages into a temporary folder
 * and builds a shown dialog under a ParentWindow that records window-message events. It also
 * captures the dialog's operator messages in a list instead of showing them. Each test drives the
 * dialog through buttons, mouse clicks and menu actions, then checks the page list, the shown
 * tiles, the files on disk and the count of close reports.
 */
#include "documents/dialogs/multi_page_dlg.h"
#include "core/command_ids.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <opencv2/imgcodecs.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "documents/dialogs/page_combine.h"
#include "platform/window_messages.h"
#include "tests/support/file_system_stand_in.h"
#include "tests/support/outside_tool.h"
#include "tests/support/pdf_check.h"
#include "tests/support/temp_dir.h"
#include "ui/image_tile.h"

namespace orbisk {
namespace {

using platform::WindowMessageEvent;
using platform::WM_PAGE_DLG_CLOSED;
using test::TempDir;

// The main window's stand-in: records the messages posted to it.
class ParentWindow : public QWidget {
  public:
    // Message codes in arrival order. Closes counts only WM_PAGE_DLG_CLOSED among them, so any
    // other code is recorded but never counted.
    std::vector<int> messages;

    bool event(QEvent* e) override {
        // Only WindowMessageEvent is consumed; returning true marks it handled, and every other
        // event goes on to QWidget so the window still works as a widget.
        if (e->type() == WindowMessageEvent::Type()) {
            messages.push_back(static_cast<WindowMessageEvent*>(e)->Message());
            return true;
        }
        return QWidget::event(e);
    }
    long Closes() {
        // Messages arrive as queued events, so a report sent just before the check is only counted
        // once pending events are processed here.
        QApplication::processEvents();
        // The count covers every message since construction, so it is cumulative: a second close
        // that reported again would show as 2.
        return std::count(messages.begin(), messages.end(), WM_PAGE_DLG_CLOSED);
    }
};

// Fixture shared by the dialog tests. Dialogs made here are owned by unique_ptrs local to the test
// body, so they are destroyed before the fixture's folder and parent window.
class MultiPageDlgTest : public testing::Test {
  protected:
    // Page files Tmp001.jpg ... as the save pipeline leaves them.
    QStringList MakePages(int count) {
        QStringList pages;
        for (int i = 1; i <= count; ++i) {
            // Names are zero-padded to three digits, so i = 7 gives Tmp007.jpg.
            const QString path = dir_.File(QString("Tmp%1.jpg").arg(i, 3, 10, QChar('0')));
            // The colour depends on i so the pages differ; for i = 2 the scalar is (80, 195, 120).
            // Each page has 300 rows and 220 columns.
            cv::Mat page(300, 220, CV_8UC3, cv::Scalar(40 * i % 256, 255 - 30 * i, 120));
            // EXPECT rather than ASSERT, so a failed write is reported but the loop still returns
            // every path.
            EXPECT_TRUE(cv::imwrite(QFile::encodeName(path).toStdString(), page));
            pages << path;
        }
        return pages;
    }

    // Language 2 is the default; TextsFollowTheLanguage shows that it gives the English texts.
    std::unique_ptr<CMultiPageDlg> MakeDialog(int mode, int language = 2) {
        auto dialog = std::make_unique<CMultiPageDlg>(&parent_, mode, language);
        // With SRC 0 the page files are deleted when the dialog is destroyed (see CancelTest);
        // tests that want the files kept set SRC themselves.
        dialog->Settings.SRC = 0;
        dialog->TargetName = dir_.File("batch.pdf");
        // Messages are appended to messages_, so tests can assert on their exact text or on their
        // absence.
        dialog->SetMessageSink([this](const QString& text) { messages_ << text; });
        // Shown, so that mouse clicks reach the tiles and the menu's visibility can be checked.
        dialog->show();
        return dialog;
    }

    // A dialog that has collected `pages`.
    std::unique_ptr<CMultiPageDlg> DialogWith(const QStringList& pages, int mode,
                                              const QString& target = "batch.pdf") {
        auto dialog = MakeDialog(mode);
        // The target replaces MakeDialog's default batch.pdf and is resolved inside the temporary
        // folder.
        dialog->TargetName = dir_.File(target);
        for (const QString& page : pages) {
            // Every page is added as colour; adding a path a second time keeps the first entry and
            // its type, as SixPagesPageThroughTheButtons checks.
            dialog->AddPage(page, int(ColourMode::Colour));
        }
        return dialog;
    }

    std::vector<int> ShownPages(const CMultiPageDlg& dialog) {
        std::vector<int> shown;
        for (int i = 0; i < kPageTileCount; ++i) {
            // TilePage gives the index of the page shown in tile i, or -1 for an empty tile (see
            // FewPagesLeaveThePagingButtonsIdle).
            shown.push_back(dialog.TilePage(i));
        }
        return shown;
    }

    // Right-clicks the middle of a tile, as the operator does, and lets the
    // tile's report arrive.
    void RightClickTile(CMultiPageDlg& dialog, int tile) {
        const IntRect r = dialog.Tile(tile)->GetRect();
        // Clicks the centre of the tile's rectangle: tile 0 at {25, 30, 154, 176} is clicked at
        // (89, 103).
        QTest::mouseClick(&dialog, Qt::RightButton, {},
                          QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        // The tile's report reaches the dialog through the event loop, so it must be processed
        // before the menu is inspected.
        QApplication::processEvents();
    }

    // Searches the top-level actions and one level of submenus. It returns null when nothing
    // matches, which tests use to prove an item is absent.
    QAction* MenuItem(CMultiPageDlg& dialog, const QString& text) {
        for (QAction* action : dialog.PageMenu()->actions()) {
            if (action->text() == text) {
                return action;
            }
            if (action->menu() != nullptr) {
                for (QAction* item : action->menu()->actions()) {
                    if (item->text() == text) {
                        return item;
                    }
                }
            }
        }
        return nullptr;
    }

    TempDir dir_;
    ParentWindow parent_;
    QStringList messages_;
};

TEST_F(MultiPageDlgTest, TextsFollowTheLanguage) {
    // Each row pairs a language number with the expected caption, button texts and paging
    // tooltips; the row for 7 expects the same texts as 0.
    const struct {
        int language;
        const char *caption, *combine, *cancel, *prevFour, *prevOne, *nextOne, *nextFour;
    } cases[] = {
        {0, "存为多页文件", "合并图像", "取消", "前一组", "前一张", "后一张", "后一组"},
        {1, "儲存到多頁文件", "組合圖像", "取消", "前四張", "前一張", "後一張", "后四張"},
        {2, "Save in MultiPage File", "Combine", "Cancel", "Last Four", "Last One", "Next One",
         "Next Four"},
        {7, "存为多页文件", "合并图像", "取消", "前一组", "前一张", "后一张", "后一组"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Built directly and never shown: the texts are checked as construction leaves them.
        CMultiPageDlg dialog(&parent_, kCombineToPdf, c.language);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(dialog.Button(ids::page_dlg::IDC_COMBINE)->text(), QString::fromUtf8(c.combine));
        EXPECT_EQ(dialog.Button(ids::page_dlg::IDC_CLOSE)->text(), QString::fromUtf8(c.cancel));
        EXPECT_EQ(dialog.Button(ids::page_dlg::IDC_PREV_FOUR)->toolTip(),
                  QString::fromUtf8(c.prevFour));
        EXPECT_EQ(dialog.Button(ids::page_dlg::IDC_PREV_ONE)->toolTip(),
                  QString::fromUtf8(c.prevOne));
        EXPECT_EQ(dialog.Button(ids::page_dlg::IDC_NEXT_ONE)->toolTip(),
                  QString::fromUtf8(c.nextOne));
        EXPECT_EQ(dialog.Button(ids::page_dlg::IDC_NEXT_FOUR)->toolTip(),
                  QString::fromUtf8(c.nextFour));
    }
}

TEST_F(MultiPageDlgTest, StripLayoutTipsAndTranslucency) {
    const auto dialog = MakeDialog(kCombineToPdf);
    for (int i = 0; i < kPageTileCount; ++i) {
        // Tiles stack 151 pixels apart and are each 129 wide and 146 tall, which leaves a 5-pixel
        // gap; tile 2 therefore starts at top 332.
        const int top = 30 + 151 * i;
        EXPECT_EQ(dialog->Tile(i)->GetRect(), (IntRect{25, top, 25 + 129, top + 146})) << i;
    }
    QPushButton* paging = dialog->Button(ids::page_dlg::IDC_NEXT_ONE);
    // The paging button's style reports a 150 ms tooltip wake-up delay.
    EXPECT_EQ(paging->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, paging), 150);
    EXPECT_TRUE(dialog->styleSheet().contains("QToolTip { color: #0000ff; }"));
    // Opacity 240 out of 255, about 0.941, within 0.005.
    EXPECT_NEAR(dialog->windowOpacity(), 240.0 / 255.0, 0.005);
}

TEST_F(MultiPageDlgTest, SixPagesPageThroughTheButtons) {
    const QStringList pages = MakePages(6);
    const auto dialog = DialogWith(pages, kCombineToPdf);
    // The third page is added again as grey: the count stays 6 and its type stays colour.
    dialog->AddPage(pages[2], int(ColourMode::Grey));
    EXPECT_EQ(dialog->Pages().Count(), 6) << "a page added twice is kept once";
    EXPECT_EQ(dialog->Pages().Types()[2], int(ColourMode::Colour));

    const std::vector<int> lastFour{2, 3, 4, 5}, firstFour{0, 1, 2, 3};
    // After six pages are added, the strip shows the newest four, indices 2 to 5.
    EXPECT_EQ(ShownPages(*dialog), lastFour) << "the newest pages are visible";
    EXPECT_EQ(dialog->Tile(0)->GetPath(), pages[2]);
    // m_nNumber is the zero-based page index, one below the label the operator sees.
    EXPECT_EQ(dialog->Tile(0)->m_nNumber, 2) << "the tile is labelled 3";
    EXPECT_FALSE(dialog->Tile(0)->Picture().isNull());

    // Paging back four from a first page of 2 stops at 0, not -2.
    dialog->Button(ids::page_dlg::IDC_PREV_FOUR)->click();
    EXPECT_EQ(ShownPages(*dialog), firstFour);
    // Paging forward four from 0 stops at 2, where the last page fills tile 3, not at 4.
    dialog->Button(ids::page_dlg::IDC_NEXT_FOUR)->click();
    EXPECT_EQ(ShownPages(*dialog), lastFour);
    dialog->Button(ids::page_dlg::IDC_NEXT_ONE)->click();
    EXPECT_EQ(ShownPages(*dialog), lastFour) << "the end is reached";
    // One step back from the end moves the first shown page from 2 to 1.
    dialog->Button(ids::page_dlg::IDC_PREV_ONE)->click();
    EXPECT_EQ(ShownPages(*dialog), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(MultiPageDlgTest, FewPagesLeaveThePagingButtonsIdle) {
    const QStringList pages = MakePages(3);
    const auto dialog = DialogWith(pages, kCombineToPdf);
    // Three pages fill tiles 0 to 2 and leave tile 3 empty; no button changes this, because there
    // is nothing to scroll.
    const std::vector<int> shown{0, 1, 2, -1};
    for (int id : {ids::page_dlg::IDC_PREV_FOUR, ids::page_dlg::IDC_PREV_ONE,
                   ids::page_dlg::IDC_NEXT_ONE, ids::page_dlg::IDC_NEXT_FOUR}) {
        dialog->Button(id)->click();
        EXPECT_EQ(ShownPages(*dialog), shown) << id;
    }
    EXPECT_TRUE(dialog->Tile(3)->GetPath().isEmpty());
    // An empty tile still has a picture, the placeholder.
    EXPECT_FALSE(dialog->Tile(3)->Picture().isNull()) << "the empty tile shows the placeholder";
}

// The tile of page 5 (the third tile of six pages) moved before page 2
// becomes the second page, and in TIFF mode its type goes with it.
TEST_F(MultiPageDlgTest, MenuMovesAPageWithItsType) {
    const QStringList pages = MakePages(6);
    const auto dialog = MakeDialog(kCombineToTiff);
    for (int i = 0; i < pages.size(); ++i) {
        // The types start as 0, 1, 0, 1, BlackAndWhite, 1; the expected lists below show that
        // BlackAndWhite is 2.
        dialog->AddPage(pages[i], i == 4 ? int(ColourMode::BlackAndWhite) : i % 2);
    }
    // Six pages show indices 2 to 5, so tile 2 holds index 4, the fifth page.
    ASSERT_EQ(dialog->TilePage(2), 4);
    RightClickTile(*dialog, 2);
    ASSERT_TRUE(dialog->PageMenu()->isVisible());
    ASSERT_NE(MenuItem(*dialog, "删除"), nullptr);
    // The menu has one position item per page, 1 to 6, and none past the count.
    for (int k = 1; k <= 6; ++k) {
        EXPECT_NE(MenuItem(*dialog, QString("%1之前").arg(k)), nullptr) << k;
    }
    EXPECT_EQ(MenuItem(*dialog, "7之前"), nullptr);

    // Index 4 is moved to position 2 (index 1), and its type 2 moves with it.
    MenuItem(*dialog, "2之前")->trigger();
    EXPECT_EQ(dialog->Pages().Paths(),
              QStringList({pages[0], pages[4], pages[1], pages[2], pages[3], pages[5]}));
    EXPECT_EQ(dialog->Pages().Types(), (std::vector<int>{0, 2, 1, 0, 1, 1}));

    // Forward: the item of the last page takes the page now second to the
    // end, the place of the last page once the page is out of the list.
    dialog->Button(ids::page_dlg::IDC_PREV_FOUR)->click();
    // After paging back, tiles show indices 0 to 3, and tile 1 now holds pages[4]. Position 6 is
    // index 5; after the page is removed, five remain and it is inserted at index 5, which is the
    // end.
    RightClickTile(*dialog, 1);
    MenuItem(*dialog, "6之前")->trigger();
    EXPECT_EQ(dialog->Pages().Paths(),
              QStringList({pages[0], pages[1], pages[2], pages[3], pages[5], pages[4]}));
    EXPECT_EQ(dialog->Pages().Types(), (std::vector<int>{0, 1, 0, 1, 1, 2}));
}

TEST_F(MultiPageDlgTest, DeletingAPageRemovesItsFileAtOnce) {
    const QStringList pages = MakePages(6);
    const auto dialog = DialogWith(pages, kCombineToPdf);
    RightClickTile(*dialog, 3);  // page 6
    MenuItem(*dialog, "删除")->trigger();
    // The file is gone at once, not when the dialog is destroyed; five pages remain and the strip
    // shows the newest four.
    EXPECT_FALSE(QFile::exists(pages[5]));
    EXPECT_EQ(dialog->Pages().Paths(), pages.mid(0, 5));
    EXPECT_EQ(ShownPages(*dialog), (std::vector<int>{1, 2, 3, 4}));
    // The remembered tile is gone with its page: a second delete does nothing.
    dialog->OnMenuDeletePage();
    EXPECT_EQ(dialog->Pages().Count(), 5);
    // Only a right click on a tile that shows a page opens the menu.
    dialog->PageMenu()->hide();
    dialog->OnTileClicked(3, 1);
    dialog->OnTileClicked(5, 2);
    EXPECT_FALSE(dialog->PageMenu()->isVisible());
}

// The parameter is the SRC value set before cancelling.
class CancelTest : public MultiPageDlgTest, public testing::WithParamInterface<int> {};

TEST_P(CancelTest, CancelKeepsThePageFilesOnlyWhenAsked) {
    const int keep = GetParam();
    const QStringList pages = MakePages(3);
    auto dialog = DialogWith(pages, kCombineToPdf);
    // Set after DialogWith, replacing the 0 from MakeDialog.
    dialog->Settings.SRC = keep;
    dialog->Button(ids::page_dlg::IDC_CLOSE)->click();
    EXPECT_FALSE(dialog->isVisible());
    // Cancel hides the dialog, sends exactly one close report and writes no document.
    EXPECT_EQ(parent_.Closes(), 1);
    EXPECT_FALSE(QFile::exists(dir_.File("batch.pdf")));
    // Closing the already hidden dialog again must not add a report.
    dialog->close();  // a second close reports nothing new
    EXPECT_EQ(parent_.Closes(), 1);
    // The page files are handled only at destruction: with SRC 0 they are deleted, with 1 they are
    // kept.
    dialog.reset();  // the main window deletes it on the report
    for (const QString& page : pages) {
        EXPECT_EQ(QFile::exists(page), keep != 0) << page.toStdString();
    }
}

// Instances are named Kept and Deleted after the parameter.
INSTANTIATE_TEST_SUITE_P(Src, CancelTest, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param ? "Kept" : "Deleted");
                         });

// Output mode, target as the main window sets it, file written.
struct CombineCase {
    const char* name;
    int mode;
    const char* target;
    const char* written;
};

// Lets gtest print a case by its name in failure output instead of its raw bytes.
void PrintTo(const CombineCase& c, std::ostream* os) { *os << c.name; }

class CombineTest : public MultiPageDlgTest, public testing::WithParamInterface<CombineCase> {};

TEST_P(CombineTest, CombineWritesTheDocumentAndCloses) {
    const CombineCase& c = GetParam();
    // The target's folder has to exist for the write to succeed.
    ASSERT_TRUE(QDir(dir_.Path()).mkdir("my.scans"));
    const QStringList pages = MakePages(3);
    auto dialog = DialogWith(pages, c.mode, c.target);
    dialog->Button(ids::page_dlg::IDC_COMBINE)->click();
    // Any operator message means failure; the messages are joined into the failure output.
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join("\n").toStdString();
    EXPECT_TRUE(QFile::exists(dir_.File(c.written)));
    if (c.mode == kCombineToPdf) {
        // PDF output is also checked with qpdf; for TIFF only its existence is checked here.
        EXPECT_TRUE(test::PassesQpdfCheck(dir_.File(c.written)));
    }
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(parent_.Closes(), 1);
    // After a combine the page files remain until the dialog is destroyed, and then, with SRC 0,
    // they are deleted.
    for (const QString& page : pages) {
        EXPECT_TRUE(QFile::exists(page)) << "the files stay until the dialog goes";
    }
    dialog.reset();
    for (const QString& page : pages) {
        EXPECT_FALSE(QFile::exists(page));
    }
}

// A target that cannot be written: the operator is told, every page file
// stays, the dialog stays open with its pages, and a second try with a
// writable target succeeds.
TEST_P(CombineTest, FailedCombineKeepsThePagesAndTheDialog) {
    const CombineCase& c = GetParam();
    // A regular file named my.scans makes the target's folder a file, so the write fails.
    ASSERT_TRUE(test::WriteBytes(dir_.File("my.scans"), "a file where a folder should be"));
    const QStringList pages = MakePages(3);
    auto dialog = DialogWith(pages, c.mode, c.target);
    dialog->Button(ids::page_dlg::IDC_COMBINE)->click();
    // Exactly one message, naming the path that would have been written, with .pdf added when the
    // target lacked it.
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(
        messages_[0].startsWith("The pages could not be combined into " + dir_.File(c.written)))
        << messages_[0].toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(parent_.Closes(), 0);
    EXPECT_EQ(dialog->Pages().Paths(), pages);
    // The dialog keeps its three pages and still shows them in tiles 0 to 2.
    EXPECT_EQ(ShownPages(*dialog), (std::vector<int>{0, 1, 2, -1}));
    for (const QString& page : pages) {
        EXPECT_TRUE(QFile::exists(page));
    }

    ASSERT_TRUE(QFile::remove(dir_.File("my.scans")));
    // Replacing the file with a folder makes the second try succeed; the message count stays at
    // the earlier 1.
    ASSERT_TRUE(QDir(dir_.Path()).mkdir("my.scans"));
    dialog->Button(ids::page_dlg::IDC_COMBINE)->click();
    EXPECT_EQ(messages_.size(), 1);
    EXPECT_TRUE(QFile::exists(dir_.File(c.written)));
    if (c.mode == kCombineToPdf) {
        EXPECT_TRUE(test::PassesQpdfCheck(dir_.File(c.written)));
    }
    EXPECT_EQ(parent_.Closes(), 1);
}

// A folder sync that fails after the document took its name: the document
// is written, once, and the operator hears that the disk did not confirm it;
// a sync the file system does not have is no news.
TEST_P(CombineTest, ADocumentTheDiskDidNotConfirmIsWrittenOnceAndToldSo) {
    const CombineCase& c = GetParam();
    ASSERT_TRUE(QDir(dir_.Path()).mkdir("my.scans"));
    // EIO stands for a sync that fails and ENOSYS for a file system with no sync at all. Each
    // round uses fresh pages and a fresh dialog.
    for (const int error : {EIO, ENOSYS}) {
        SCOPED_TRACE(error);
        messages_.clear();
        const QStringList pages = MakePages(2);
        auto dialog = DialogWith(pages, c.mode, c.target);
        {
            // The failing syncs apply only within this block, so only the click runs under them.
            const test::FileSystemStandIn standIn(test::FolderSyncsFailWith(error));
            dialog->Button(ids::page_dlg::IDC_COMBINE)->click();
        }
        if (error == EIO) {
            EXPECT_EQ(messages_,
                      QStringList{"The pages were combined into " + dir_.File(c.written) +
                                  ", but the disk did not confirm that it is safely stored (a "
                                  "power loss or removing the disk now may lose it)."});
        } else {
            EXPECT_TRUE(messages_.isEmpty()) << messages_.join("\n").toStdString();
        }
        EXPECT_FALSE(dialog->isVisible());
        dialog.reset();
        // Exactly one file, the document: the listing includes hidden files, so a leftover
        // temporary file would show here.
        EXPECT_EQ(QDir(dir_.File("my.scans")).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(c.written).fileName()});
        // Removed so the next round can write the same name again rather than a numbered one.
        ASSERT_TRUE(QFile::remove(dir_.File(c.written)));
    }
}

// A target without an extension gets .pdf added, as the second row expects.
const CombineCase kCombineCases[] = {
    {"Pdf", kCombineToPdf, "my.scans/IMG00001.pdf", "my.scans/IMG00001.pdf"},
    {"PdfWithoutExtension", kCombineToPdf, "my.scans/batch", "my.scans/batch.pdf"},
    {"Tiff", kCombineToTiff, "my.scans/IMG00001.tif", "my.scans/IMG00001.tif"},
};

INSTANTIATE_TEST_SUITE_P(Modes, CombineTest, testing::ValuesIn(kCombineCases),
                         [](const testing::TestParamInfo<CombineCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MultiPageDlgTest, DeletedWithoutACloseWritesNothingAndReportsNothing) {
    const QStringList pages = MakePages(2);
    auto dialog = DialogWith(pages, kCombineToPdf);
    // Destroyed without a close or a combine: no report and no document, and with SRC 0 the page
    // files are deleted.
    dialog.reset();
    EXPECT_EQ(parent_.Closes(), 0);
    EXPECT_FALSE(QFile::exists(dir_.File("batch.pdf")));
    EXPECT_FALSE(QFile::exists(pages[0]));
}

}  // namespace
}  // namespace orbisk

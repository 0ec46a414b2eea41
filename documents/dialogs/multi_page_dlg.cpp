/*
 * Runs the floating strip that collects page files. CreateControls builds the paging, combine and
 * cancel buttons and the page menu, and CreateTiles lays out one CImageTile per slot. RefreshTiles
 * maps tiles to pages of pages_ and records the mapping in tilePages_, which every menu command
 * reads back through TilePage. Mouse presses and left releases go to every tile, and a tile's
 * click report comes back through event(). Combine writes the document through CombinePages.
 * OnClose reports the close once and drops the tiles, and the destructor then removes the page
 * files unless they are kept.
 */
#include "documents/dialogs/multi_page_dlg.h"
#include "core/command_ids.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>

#include "core/bitmap_resources.h"
#include "core/path_utils.h"
#include "documents/dialogs/multi_page_texts.h"
#include "documents/dialogs/page_combine.h"
#include "documents/dialogs/tile_owner.h"
#include "platform/atomic_file.h"
#include "platform/window_messages.h"
#include "ui/image_tile.h"

namespace orbisk {
namespace {

// The strip's geometry in pixels.
constexpr int kWindowWidth = 180;
constexpr int kWindowHeight = 672;
constexpr int kTileLeft = 25;
constexpr int kFirstTileTop = 30;
constexpr int kTileGap = 5;

// Tips come up quickly: the paging buttons carry no text of their own.
constexpr int kToolTipDelayMs = 150;
// About 0.94: the strip is slightly see-through over the main window.
constexpr double kWindowOpacity = 240.0 / 255.0;

// Changes only the tooltip wake-up delay and hands every other hint to the base style.
class QuickToolTipStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay) {
            return kToolTipDelayMs;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The wait cursor for the length of a scope.
struct WaitCursor {
    // Each override pushed here is popped by the destructor, so nested scopes stay balanced.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Controls come before tiles, and the default sink is a warning box titled with the dialog's
// caption.
CMultiPageDlg::CMultiPageDlg(QWidget* parent, int outputMode, int language)
    : QDialog(parent), OutputMode(outputMode), language_(language) {
    CreateControls(language);
    CreateTiles();
    messageSink_ = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
}

// Whether anything is removed depends on Settings.SRC and keepPageFiles_ at the moment of
// destruction.
CMultiPageDlg::~CMultiPageDlg() { DeletePageFiles(); }

void CMultiPageDlg::CreateControls(int language) {
    const MultiPageTexts& texts = MultiPageTextsFor(language);
    setWindowTitle(QString::fromUtf8(texts.caption));
    setFixedSize(kWindowWidth, kWindowHeight);
    setWindowOpacity(kWindowOpacity);
    // Only this dialog's tips are blue; QToolTip's palette is the whole program's.
    setStyleSheet(QStringLiteral("QToolTip { color: #0000ff; }"));
    // One style object serves all four paging buttons; it gets its parent only after the buttons
    // exist.
    auto* quickTips = new QuickToolTipStyle;

    // Each row binds a control id, caption, tooltip and member handler, so the loop below needs no
    // per-button code.
    const struct {
        int id;
        const char* caption;
        const char* tip;
        void (CMultiPageDlg::*handler)();
    } paging[] = {
        {ids::page_dlg::IDC_PREV_FOUR, "<<", texts.tipPrevFour,
         &CMultiPageDlg::OnBnClickedPrevFour},
        {ids::page_dlg::IDC_PREV_ONE, "<", texts.tipPrevOne, &CMultiPageDlg::OnBnClickedPrevOne},
        {ids::page_dlg::IDC_NEXT_ONE, ">", texts.tipNextOne, &CMultiPageDlg::OnBnClickedNextOne},
        {ids::page_dlg::IDC_NEXT_FOUR, ">>", texts.tipNextFour,
         &CMultiPageDlg::OnBnClickedNextFour},
    };
    constexpr int kPagingWidth = 32, kPagingGap = 6, kPagingLeft = 17;
    for (std::size_t i = 0; i < std::size(paging); ++i) {
        auto* button = new QPushButton(QString::fromLatin1(paging[i].caption), this);
        // x is 17 + i * 38: the buttons sit at 17, 55, 93 and 131, and the last ends at 163,
        // inside the 180-pixel width.
        button->setGeometry(kPagingLeft + int(i) * (kPagingWidth + kPagingGap), 4, kPagingWidth,
                            22);
        button->setToolTip(QString::fromUtf8(paging[i].tip));
        button->setStyle(quickTips);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, paging[i].handler);
        // Button() looks the id up here.
        buttons_.emplace_back(paging[i].id, button);
    }
    auto* combine = new QPushButton(QString::fromUtf8(texts.combine), this);
    // At y = 640, 32 pixels above the bottom edge; cancel sits beside it at x = 94.
    combine->setGeometry(16, kWindowHeight - 32, 70, 24);
    combine->setAutoDefault(false);
    connect(combine, &QPushButton::clicked, this, &CMultiPageDlg::OnBnClickedCombine);
    buttons_.emplace_back(ids::page_dlg::IDC_COMBINE, combine);
    auto* cancel = new QPushButton(QString::fromUtf8(texts.cancel), this);
    cancel->setGeometry(94, kWindowHeight - 32, 70, 24);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &CMultiPageDlg::OnBnClickedCancel);
    buttons_.emplace_back(ids::page_dlg::IDC_CLOSE, cancel);

    // A single menu, cleared and rebuilt on every right click.
    pageMenu_ = new QMenu(this);
    // Children go in the order they joined: the buttons use the style until
    // they are gone.
    quickTips->setParent(this);
}

void CMultiPageDlg::CreateTiles() {
    // The placeholder's size is the tiles' size.
    const QImage placeholder = LoadBitmapResource(kEmptyPictureBitmap);
    const int w = placeholder.width(), h = placeholder.height();
    // Tile top is (h + 5) * i + 30: with a 100-pixel placeholder, tile 2 starts at 240.
    for (int i = 0; i < kPageTileCount; ++i) {
        auto tile = std::make_unique<CImageTile>(i);
        const int top = (h + kTileGap) * i + kFirstTileTop;
        tile->Init(platform::WM_TILE_CLICKED, i, kTileLeft, top, kTileLeft + w, top + h, this,
                   true);
        tiles_.push_back(std::move(tile));
    }
}

QPushButton* CMultiPageDlg::Button(int controlId) const {
    for (const auto& [id, button] : buttons_) {
        if (id == controlId) {
            return button;
        }
    }
    return nullptr;
}

// After OnClose tiles_ is empty, so every index gives -1 and menu commands find no page.
int CMultiPageDlg::TilePage(int tile) const {
    if (tile < 0 || tile >= static_cast<int>(tiles_.size())) {
        return -1;
    }
    return tilePages_[static_cast<std::size_t>(tile)];
}

const CImageTile* CMultiPageDlg::Tile(int tile) const {
    if (tile < 0 || tile >= static_cast<int>(tiles_.size())) {
        return nullptr;
    }
    return tiles_[static_cast<std::size_t>(tile)].get();
}

// A path already collected makes Add return false, and then nothing is redrawn.
void CMultiPageDlg::AddPage(const QString& path, int colourMode) {
    if (pages_.Add(path, colourMode)) {
        RefreshTiles(-1);
    }
}

// Stops when there are no tiles or FirstShownPage gives a negative page. Each tile is reset to the
// placeholder and -1 before a page is loaded. Example: six pages with shown = 4 puts pages 4 and 5
// on tiles 0 and 1 and leaves tiles 2 and 3 empty.
void CMultiPageDlg::RefreshTiles(int first) {
    if (tiles_.empty()) {
        return;
    }
    const int shown = FirstShownPage(first, pages_.Count(), static_cast<int>(tiles_.size()));
    if (shown < 0) {
        return;
    }
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        CImageTile& tile = *tiles_[i];
        tile.Clear();
        tile.SetBitmap(kEmptyPictureBitmap);
        tilePages_[i] = -1;
        const int page = shown + static_cast<int>(i);
        if (page < pages_.Count()) {
            tile.m_nNumber = page;
            tile.LoadImageFile(pages_.Paths()[page]);
            tilePages_[i] = page;
        }
    }
    // The repaint calls paintEvent, which draws the tiles.
    update();
}

// The page on tile 0 is the current position; a negative target leaves the strip as it is.
void CMultiPageDlg::Page(PageStep step) {
    const int target =
        PagingTarget(step, pages_.Count(), TilePage(0), static_cast<int>(tiles_.size()));
    if (target >= 0) {
        RefreshTiles(target);
    }
}

void CMultiPageDlg::OnTileClicked(int tile, int kind) {
    // Only right clicks on a tile that shows a page open the menu.
    if (kind != 2 || TilePage(tile) < 0) {
        return;
    }
    rightClickTile_ = tile;
    const MultiPageTexts& texts = MultiPageTextsFor(language_);
    // The insert items depend on the page count, so the menu is rebuilt each time; each lambda
    // keeps its own command.
    pageMenu_->clear();
    pageMenu_->addAction(QString::fromUtf8(texts.deletePage), this,
                         [this] { OnCommand(ids::page_dlg::ID_PAGE_DELETE); });
    QMenu* insert = pageMenu_->addMenu(QString::fromUtf8(texts.insert));
    for (const PageMenuItem& item :
         InsertMenuItems(pages_.Count(), QString::fromUtf8(texts.beforePage))) {
        insert->addAction(item.text, this, [this, command = item.command] { OnCommand(command); });
    }
    // lastRightClick_ is set in mousePressEvent before the tiles receive the press.
    pageMenu_->popup(mapToGlobal(lastRightClick_));
}

void CMultiPageDlg::OnCommand(int command) {
    if (command == ids::page_dlg::ID_PAGE_DELETE) {
        OnMenuDeletePage();
        return;
    }
    // The item "k之前" puts the page at position k - 1 of the list without it.
    const int beforePage = InsertCommandPage(command, pages_.Count());
    // Example: with five pages, moving page 4 "before 2" calls MoveTo(4, 1). The strip is redrawn
    // only when MoveTo reports a move.
    const int page = TilePage(rightClickTile_);
    if (beforePage > 0 && page >= 0 && pages_.MoveTo(page, beforePage - 1)) {
        RefreshTiles(-1);
    }
}

void CMultiPageDlg::OnMenuDeletePage() {
    const int page = TilePage(rightClickTile_);
    if (page < 0) {
        return;
    }
    // The file leaves the disk before its entry leaves the list; resetting rightClickTile_ makes a
    // repeated command find no page.
    QFile::remove(pages_.Paths()[page]);
    pages_.Remove(page);
    rightClickTile_ = -1;
    RefreshTiles(-1);
}

// On failure the dialog stays open. On success the base reject is called, because the overridden
// reject would run OnClose a second time.
void CMultiPageDlg::OnBnClickedCombine() {
    if (!WriteDocument()) return;
    OnClose();
    QDialog::reject();
}

bool CMultiPageDlg::WriteDocument() {
    if (Combine()) return true;
    // The message names the intended file, not a free name a commit might have chosen.
    messageSink_(QString::fromUtf8(MultiPageTextsFor(language_).combineFailed)
                     .arg(ShownPath(CombinedFileName(OutputMode, TargetName))));
    return false;
}

void CMultiPageDlg::FinishAtExit() {
    // A dialog already closed writes nothing here, and a successful Combine leaves the page files
    // to the destructor.
    if (closed_ || Combine()) return;
    // Nothing can be tried again once the program ends: the page files stay,
    // and the operator learns where.
    keepPageFiles_ = true;
    QStringList kept = pages_.Paths();
    // Only page files still on disk are listed to the operator.
    kept.removeIf([](const QString& page) { return !QFile::exists(page); });
    messageSink_(QString::fromUtf8(MultiPageTextsFor(language_).pagesKept)
                     .arg(ShownPath(CombinedFileName(OutputMode, TargetName))) +
                 '\n' + ShownPaths(kept));
}

bool CMultiPageDlg::Combine() {
    // No pages counts as success and leaves documentName_ unchanged.
    if (pages_.Count() == 0) return true;
    const WaitCursor wait;
    // The document is written on this thread; written is written, and one the
    // disk did not confirm is told so.
    const platform::DurabilityDoubts doubts;
    const std::optional<QString> written =
        CombinePages(OutputMode, TargetName, pages_.Paths(), pages_.Types());
    if (!written) return false;
    documentName_ = *written;
    if (!doubts.FilesStillThere().isEmpty()) {
        messageSink_(
            QString::fromUtf8(MultiPageTextsFor(language_).notConfirmed).arg(ShownPath(*written)));
    }
    return true;
}

void CMultiPageDlg::OnBnClickedCancel() {
    OnClose();
    QDialog::reject();
}

// Escape and other rejects take the cancel path, so the parent still gets the close report.
void CMultiPageDlg::reject() { OnBnClickedCancel(); }

void CMultiPageDlg::OnClose() {
    // closed_ keeps the parent to a single WM_PAGE_DLG_CLOSED; the tiles are dropped on every
    // call.
    if (!closed_) {
        closed_ = true;
        platform::PostWindowMessage(parentWidget(), platform::WM_PAGE_DLG_CLOSED, 0, 0);
    }
    tiles_.clear();
    tilePages_.fill(-1);
}

void CMultiPageDlg::DeletePageFiles() {
    // SRC keeps the files for the caller; keepPageFiles_ is set only by a failed FinishAtExit.
    if (Settings.SRC || keepPageFiles_) {
        return;
    }
    for (const QString& path : pages_.Paths()) {
        QFile::remove(path);
    }
}

bool CMultiPageDlg::event(QEvent* event) {
    // A tile's click report is consumed here and never reaches QDialog.
    if (const auto click = TileClickOf(event)) {
        OnTileClicked(click->tile, click->kind);
        return true;
    }
    return QDialog::event(event);
}

void CMultiPageDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    PaintTiles(painter, tiles_);
}

void CMultiPageDlg::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        for (const auto& tile : tiles_) {
            tile->OnLButtonDown(0, at.x(), at.y());
        }
    } else if (event->button() == Qt::RightButton) {
        // Recorded before the tiles react, so the menu opens where the click was.
        lastRightClick_ = at;
        for (const auto& tile : tiles_) {
            tile->OnRButtonDown(0, at.x(), at.y());
        }
    }
    QDialog::mousePressEvent(event);
}

void CMultiPageDlg::mouseReleaseEvent(QMouseEvent* event) {
    // Only left releases are passed on; right clicks act on press.
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        for (const auto& tile : tiles_) {
            tile->OnLButtonUp(0, at.x(), at.y());
        }
    }
    QDialog::mouseReleaseEvent(event);
}

void CMultiPageDlg::closeEvent(QCloseEvent* event) {
    // Closing the window by its frame reports the close just as cancel does.
    OnClose();
    event->accept();
}

}  // namespace orbisk

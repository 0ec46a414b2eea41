/*
 * A dialog that shows two image tiles, side by side or stacked, and merges them into one file or
 * prints them merged. The first image passed to AddImage sizes both tiles. LayoutTiles places the
 * tiles by orientation_ and order_ and fixes the window size. Swap and Orientation toggle those
 * fields and lay the tiles out again. OK merges under MergeBaseName, emits the result path and may
 * delete the sources. Print merges into a scratch file in TempFolder and deletes it afterwards.
 * Finish sets closing_, so the self-deleting dialog emits Closed from its destructor.
 */
#include "documents/dialogs/show_image_dlg.h"
#include "core/command_ids.h"

#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "core/image_header.h"
#include "core/link_opener.h"
#include "core/path_utils.h"
#include "core/sys_settings.h"
#include "core/temp_folder.h"
#include "documents/dialogs/merge_layout.h"
#include "documents/dialogs/show_image_texts.h"
#include "documents/dialogs/tile_owner.h"
#include "documents/image_saver.h"
#include "platform/atomic_file.h"
#include "platform/window_messages.h"
#include "ui/image_tile.h"

namespace orbisk {
namespace {

constexpr int kMargin = 7;
constexpr int kButtonWidth = 68;
constexpr int kButtonHeight = 24;
// Five buttons 68 pixels wide, 5-pixel gaps and a 7-pixel margin on each side give a row of
// 5*68+4*5+2*7 = 374 pixels.
constexpr int kButtonCount = 5;
// The button row's width: the window is never narrower.
constexpr int kButtonRowWidth = kButtonCount * kButtonWidth + (kButtonCount - 1) * 5 + 2 * kMargin;

// The file Print merges into and deletes again, in the program's own folder.
const QString kPrintBaseName = QStringLiteral("PTmp.bmp");
// The gap between the two images on the printed canvas; OK merges with gap 0.
constexpr int kPrintGap = 10;

}  // namespace

// Tiles 0 and 1 start as 1x1 rectangles until the first image sizes them. LayoutTiles comes last
// because it needs both tiles and the Orientation button.
CShowImageDlg::CShowImageDlg(int orientation, QWidget* owner, int language)
    : QDialog(owner), language_(language), orientation_(orientation) {
    // The dialog deletes itself once closed, so the destructor runs after Finish.
    setAttribute(Qt::WA_DeleteOnClose);
    // Tracking without a pressed button keeps mouse_ current; the tile menu pops up at that point.
    setMouseTracking(true);
    for (int i = 0; i < 2; ++i) {
        auto tile = std::make_unique<CImageTile>(i);
        tile->Init(platform::WM_TILE_CLICKED, i, 0, 0, 1, 1, this, true);
        tiles_.push_back(std::move(tile));
    }
    CreateControls();
    SetLanguageTexts(language_);
    LayoutTiles();
}

// Closed is emitted only for a close through Finish. It carries the dialog's address as an
// integer.
CShowImageDlg::~CShowImageDlg() {
    tiles_.clear();
    if (closing_) {
        emit Closed(platform::WM_MERGE_DLG_CLOSED, reinterpret_cast<qintptr>(this));
    }
}

// The buttons are built from a table of id and handler, left to right at x = 7, 80, 153, 226 and
// 299 (7 + n*73). Button() finds them again by id.
void CShowImageDlg::CreateControls() {
    const ShowImageTexts& texts = MergeDialogTexts();
    const struct {
        int id;
        void (CShowImageDlg::*handler)();
    } buttons[] = {
        {ids::ID_OK, &CShowImageDlg::OnBnClickedOk},
        {ids::ID_CANCEL, &CShowImageDlg::OnBnClickedCancel},
        {ids::merge_dlg::IDC_SWAP, &CShowImageDlg::OnBnClickedSwap},
        {ids::merge_dlg::IDC_ORIENTATION, &CShowImageDlg::OnBnClickedOrientation},
        {ids::merge_dlg::IDC_PRINT, &CShowImageDlg::OnBnClickedPrint},
    };
    int left = kMargin;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(this);
        button->setGeometry(left, kMargin, kButtonWidth, kButtonHeight);
        // Auto-default is off, so Enter presses none of the buttons.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, b.handler);
        buttons_.emplace_back(b.id, button);
        left += kButtonWidth + 5;
    }
    tileMenu_ = new QMenu(this);
    tileMenu_->addAction(QString::fromUtf8(texts.removeFile), this, &CShowImageDlg::OnMenuRemove);
    tileMenu_->addAction(QString::fromUtf8(texts.openFile), this, &CShowImageDlg::OnMenuOpen);
}

// The Orientation text is not set here, because it depends on orientation_; LayoutTiles sets it.
void CShowImageDlg::SetLanguageTexts(int language) {
    const ShowImageTexts& texts = MergeDialogTexts();
    setWindowTitle(texts.caption.In(language));
    Button(ids::ID_OK)->setText(texts.ok.In(language));
    Button(ids::ID_CANCEL)->setText(texts.cancel.In(language));
    Button(ids::merge_dlg::IDC_SWAP)->setText(texts.swap.In(language));
    Button(ids::merge_dlg::IDC_PRINT)->setText(texts.print.In(language));
}

// A linear search that returns nullptr for an id not in the table. Callers in this file pass only
// ids from the table.
QPushButton* CShowImageDlg::Button(int controlId) const {
    for (const auto& [id, button] : buttons_) {
        if (id == controlId) {
            return button;
        }
    }
    return nullptr;
}

// Out of range, including the -1 that resets menuTile_, gives nullptr.
const CImageTile* CShowImageDlg::Tile(int tile) const {
    if (tile < 0 || tile >= static_cast<int>(tiles_.size())) {
        return nullptr;
    }
    return tiles_[static_cast<std::size_t>(tile)].get();
}

// Paths of the filled tiles in tile-index order, not in display order.
QStringList CShowImageDlg::Images() const {
    QStringList images;
    for (const auto& tile : tiles_) {
        if (!tile->GetPath().isEmpty()) images.append(tile->GetPath());
    }
    return images;
}

bool CShowImageDlg::BothTilesFilled() const {
    return tiles_.size() == 2 && !tiles_[0]->GetPath().isEmpty() && !tiles_[1]->GetPath().isEmpty();
}

// Only the first image (imageCount_ 0) decides the tile size, from its header. If that header is
// unreadable, the image is ignored and the count stays 0. Later images keep that size.
void CShowImageDlg::AddImage(const QString& path) {
    if (tiles_.size() != 2) {
        return;
    }
    if (imageCount_ == 0) {
        const std::optional<QSize> size = PageImageSize(path);
        if (!size) {
            return;
        }
        const IntRect rect = MergeTileRect(size->width(), size->height());
        tileWidth_ = rect.Width();
        tileHeight_ = rect.Height();
        for (const auto& tile : tiles_) {
            tile->SetRect(rect.left, rect.top, rect.right, rect.bottom);
        }
        LayoutTiles();
    }
    // Removing a tile's image from the menu never lowers this count, so a later image does not
    // resize the tiles.
    ++imageCount_;
    const int tile = TileForNewImage(!tiles_[0]->GetPath().isEmpty(),
                                     !tiles_[1]->GetPath().isEmpty(), nextTile_);
    tiles_[static_cast<std::size_t>(tile)]->LoadImageFile(path);
    update();
}

void CShowImageDlg::LayoutTiles() {
    if (tiles_.size() != 2) {
        return;
    }
    const ShowImageTexts& texts = MergeDialogTexts();
    // The button is labelled with the layout it switches to: leftRight while stacked, topBottom
    // otherwise.
    const bool stacked = orientation_ != 0;
    Button(ids::merge_dlg::IDC_ORIENTATION)
        ->setText((stacked ? texts.leftRight : texts.topBottom).In(language_));
    const MergeLayout layout = LayoutMergeTiles(stacked, tileWidth_, tileHeight_, kButtonHeight);
    // FirstTile() decides which tile takes the first position, so the order changes without
    // reloading any image.
    CImageTile& first = *tiles_[static_cast<std::size_t>(FirstTile())];
    CImageTile& second = *tiles_[static_cast<std::size_t>(1 - FirstTile())];
    first.SetRect(layout.first.left, layout.first.top, layout.first.right, layout.first.bottom);
    second.SetRect(layout.second.left, layout.second.top, layout.second.right,
                   layout.second.bottom);
    // The window is never narrower than the button row. For example, tiles 300 pixels wide in
    // total still give a 374-pixel window.
    setFixedSize(std::max(layout.clientWidth, kButtonRowWidth), layout.clientHeight);
    move(0, 0);
}

void CShowImageDlg::OnBnClickedSwap() {
    order_ = order_ ? 0 : 1;
    LayoutTiles();
    Redraw();
}

void CShowImageDlg::OnBnClickedOrientation() {
    orientation_ = orientation_ ? 0 : 1;
    LayoutTiles();
    Redraw();
}

// Both tiles must be filled. An empty MergeBaseName leaves the dialog open with no message. a and
// b are taken in display order.
void CShowImageDlg::OnBnClickedOk() {
    if (!BothTilesFilled()) {
        Tell(MergeDialogTexts().twoImagesNeeded.In(language_));
        return;
    }
    if (MergeBaseName.isEmpty()) {
        return;
    }
    const QString a = tiles_[static_cast<std::size_t>(FirstTile())]->GetPath();
    const QString b = tiles_[static_cast<std::size_t>(1 - FirstTile())]->GetPath();
    // Language 0 and no notifier, so the saver shows no messages of its own.
    CImageSaver saver(0);
    saver.SetSettings(settings_);
    // The merged image is written on this thread.
    const platform::DurabilityDoubts doubts;
    // The name was chosen at the first capture; another program may have
    // taken it since, or take it while the image is written, and its file is
    // not ours to replace: the merged image then takes the next free name.
    mergedPath_ = saver.MergeImages(a, b, MergeBaseName, orientation_, 0);
    // The path is emitted even when it is empty, that is, when the merge failed.
    emit MergedImagePath(mergedPath_);
    // The captures are the only copy until the merged file exists.
    if (mergedPath_.isEmpty() || !QFile::exists(mergedPath_)) {
        // Lists the two captures that stay where they were saved.
        Tell(KeptImagesText({a, b}, language_));
    } else {
        if (const QStringList doubted = doubts.FilesStillThere(); !doubted.isEmpty()) {
            Tell(MergeDialogTexts().notConfirmed.In(language_) + '\n' + ShownPaths(doubted));
        }
        // The sources are deleted only when settings_.SRC is zero, and never one that carries the
        // merged file's own name.
        if (!settings_.SRC) {
            for (const QString& source : {a, b}) {
                if (source != mergedPath_) {
                    QFile::remove(source);
                }
            }
        }
    }
    // The dialog is accepted even when the merge failed; the captures stay as reported.
    Finish(QDialog::Accepted);
}

void CShowImageDlg::OnBnClickedPrint() {
    if (!BothTilesFilled()) {
        Tell(MergeDialogTexts().twoImagesNeeded.In(language_));
        return;
    }
    // A copy: printing is always in colour, and the operator's own colour
    // mode and quality stay for OK.
    SysSettings printSettings = settings_;
    printSettings.COLOR = int(ColourMode::Colour);
    printSettings.JPGQuality = 80;
    // Without the program's own folder there is no place for the scratch
    // file: the current folder is the operator's.
    const QString folder = TempFolder();
    // With no folder, nothing is merged and the printer's failure text is shown.
    if (folder.isEmpty()) {
        Tell(CImagePrinter(printSettings.Language).FailureText());
        return;
    }
    CImageSaver saver(0);
    saver.SetSettings(printSettings);
    const QString merged =
        saver.MergeImages(tiles_[static_cast<std::size_t>(FirstTile())]->GetPath(),
                          tiles_[static_cast<std::size_t>(1 - FirstTile())]->GetPath(),
                          folder + kPrintBaseName, orientation_, kPrintGap);
    CImagePrinter printer(printSettings.Language, folder);
    printer.Settings = printSettings;
    // The print setup and the message sink are passed on only when they are set.
    if (printSetup_) {
        printer.SetPrintSetup(printSetup_);
    }
    if (messageSink_) {
        printer.SetMessageSink(messageSink_);
    }
    // An empty name fails in the printer like any unreadable image.
    printer.Print(merged);
    // The scratch file is removed after printing. An empty name means nothing was written.
    if (!merged.isEmpty()) {
        QFile::remove(merged);
    }
}

// An empty path tells the receiver that nothing was merged.
void CShowImageDlg::OnBnClickedCancel() {
    emit MergedImagePath(QString());
    Finish(QDialog::Rejected);
}

// Escape and the window's close button also go through Cancel, so the empty path is emitted and
// closing_ is set.
void CShowImageDlg::reject() { OnBnClickedCancel(); }

// closing_ is set before done(), so the destructor emits Closed. The menu is closed in case it is
// still showing.
void CShowImageDlg::Finish(int result) {
    closing_ = true;
    tileMenu_->close();
    done(result);
}

void CShowImageDlg::Tell(const QString& text) {
    if (messageSink_) {
        messageSink_(text);
    } else {
        QMessageBox::warning(this, QString(), text);
    }
}

// Only kind 2 on an existing tile opens the menu; the chosen tile is kept in menuTile_ for the
// menu slots.
void CShowImageDlg::OnTileClicked(int tile, int kind) {
    if (kind != 2 || Tile(tile) == nullptr) {
        return;
    }
    menuTile_ = tile;
    // mouse_ holds the last move or right press, in dialog coordinates.
    tileMenu_->popup(mapToGlobal(mouse_));
}

void CShowImageDlg::OnMenuOpen() {
    if (const CImageTile* tile = Tile(menuTile_)) {
        OpenFile(tile->GetPath());
    }
    menuTile_ = -1;
}

void CShowImageDlg::OnMenuRemove() {
    if (Tile(menuTile_) != nullptr) {
        CImageTile& tile = *tiles_[static_cast<std::size_t>(menuTile_)];
        // The tile is emptied and redrawn; imageCount_ stays as it was.
        tile.Clear();
        tile.Redraw();
    }
    menuTile_ = -1;
}

bool CShowImageDlg::event(QEvent* event) {
    // Tile clicks arrive as events that TileClickOf recognises; they are consumed here rather than
    // passed to QDialog.
    if (const auto click = TileClickOf(event)) {
        OnTileClicked(click->tile, click->kind);
        return true;
    }
    return QDialog::event(event);
}

void CShowImageDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Laid out again after the base show, so the size and the Orientation text match the current
    // state.
    LayoutTiles();
}

void CShowImageDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    PaintTiles(painter, tiles_);
}

void CShowImageDlg::mouseMoveEvent(QMouseEvent* event) {
    mouse_ = event->position().toPoint();
    QDialog::mouseMoveEvent(event);
}

// A right press goes to every tile with the dialog coordinates; each tile receives the same point.
void CShowImageDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        mouse_ = event->position().toPoint();
        for (const auto& tile : tiles_) {
            tile->OnRButtonDown(0, mouse_.x(), mouse_.y());
        }
    }
    QDialog::mousePressEvent(event);
}

}  // namespace orbisk

/*
 * A dialog that lists captured shot files with their count and optional thumbnails, and combines
 * them into one PDF or TIFF at m_strTargetPath. AddShot stores each path in shots_ and its page
 * type in types_ at the same index. Rows are built only on the first show (showEvent →
 * OnInitDialog); after that each AddShot adds its row at once. A right click on a row stores it in
 * menuRow_ and pops up a menu to open or remove that shot. Combine closes the dialog only after a
 * successful write; both ways out first post WM_PAGE_DLG_CLOSED to the parent.
 */
#include "documents/dialogs/pic_dlg.h"

#include "core/command_ids.h"
#include "core/link_opener.h"
#include "core/path_utils.h"
#include "documents/pdf_document.h"
#include "documents/tiff_writer.h"
#include "platform/window_messages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orbisk {

using namespace ids::shot_list_dlg;

namespace {

constexpr char kTitle[] = "定时拍摄";
constexpr char kSaveAs[] = "存为:%1";
constexpr char kCount[] = "当前已经拍摄 %1 张";
constexpr char kColumn[] = "文件名";
constexpr char kCombine[] = "合并图像";
constexpr char kCancel[] = "取消";
constexpr char kOpen[] = "浏览文件";
constexpr char kRemove[] = "删除文件";
constexpr char kNotWritten[] = "文件无法保存：%1";

// The constants hold UTF-8 bytes, so they are decoded explicitly rather than through the default
// conversion.
QString Utf8(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// Within this file, files are opened only through opener_ (OpenFile here) and messages shown only
// through sink_ (a warning box over this dialog).
CPicDlg::CPicDlg(QWidget* parent)
    : QDialog(parent),
      opener_(OpenFile),
      sink_([this](const QString& text) { QMessageBox::warning(this, QString(), text); }) {
    setWindowTitle(Utf8(kTitle));
    count_ = new QLabel(this);
    // The object name is the decimal text of the control id; the list below is named the same way.
    count_->setObjectName(QStringLiteral("%1").arg(IDC_SHOT_COUNT));
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("%1").arg(IDC_SHOT_LIST));
    list_->setRootIsDecorated(false);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // itemAt gives null over empty space, so only a click on a row opens the menu. The row's
    // top-level index equals its shots_ index, because rows are appended and removed in step with
    // shots_.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QTreeWidgetItem* item = list_->itemAt(at)) {
            // For a scroll area the requested position is in viewport coordinates, so it is mapped
            // from the viewport.
            OnRightClick(list_->indexOfTopLevelItem(item), list_->viewport()->mapToGlobal(at));
        }
    });
    auto* combine = new QPushButton(Utf8(kCombine), this);
    auto* cancel = new QPushButton(Utf8(kCancel), this);
    combine->setDefault(true);
    connect(combine, &QPushButton::clicked, this, &CPicDlg::OnCombine);
    connect(cancel, &QPushButton::clicked, this, &CPicDlg::OnCancel);

    menu_ = new QMenu(this);
    menu_->addAction(Utf8(kOpen), this, &CPicDlg::OnOpenShot);
    menu_->addAction(Utf8(kRemove), this, &CPicDlg::OnRemoveShot);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(combine);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(count_);
    layout->addWidget(list_);
    layout->addLayout(buttons);
}

// OnInitDialog runs on the first show only, so showing the dialog again does not rebuild the list.
void CPicDlg::showEvent(QShowEvent* event) {
    if (!initialised_) OnInitDialog();
    QDialog::showEvent(event);
}

// Fills the list with the shots added before the first show. clear() prevents a row from appearing
// twice.
void CPicDlg::OnInitDialog() {
    initialised_ = true;
    ShowCount();
    list_->setHeaderLabels({Utf8(kColumn)});
    // An empty thumbnail size means no icons; AddRow then reads no image data either.
    if (!m_thumbnailSize.isEmpty()) list_->setIconSize(m_thumbnailSize);
    setWindowTitle(Utf8(kSaveAs).arg(m_strTargetPath));
    list_->clear();
    for (const QString& path : shots_) AddRow(path);
}

// Before the first show the shot is only stored; OnInitDialog adds its row later.
void CPicDlg::AddShot(const QString& path, int pageType) {
    shots_.append(path);
    types_.push_back(pageType);
    if (initialised_) {
        AddRow(path);
        ShowCount();
    }
}

// When thumbnails are on, the reader decodes the image already scaled to fit. For example,
// 4000x3000 into 160x160 gives 160x120. An unknown size is read unscaled, and an unreadable file
// keeps a text-only row.
void CPicDlg::AddRow(const QString& path) {
    auto* item = new QTreeWidgetItem(list_, {path});
    if (!m_thumbnailSize.isEmpty()) {
        QImageReader reader(path);
        const QSize size = reader.size();
        if (size.isValid()) reader.setScaledSize(size.scaled(m_thumbnailSize, Qt::KeepAspectRatio));
        const QImage picture = reader.read();
        if (!picture.isNull()) item->setIcon(0, QIcon(QPixmap::fromImage(picture)));
    }
}

void CPicDlg::ShowCount() { count_->setText(Utf8(kCount).arg(ShotCount())); }

// The popup does not block, so menuRow_ carries the row to the action slot. Rows outside shots_
// are ignored.
void CPicDlg::OnRightClick(int row, const QPoint& globalPos) {
    if (row < 0 || row >= ShotCount()) return;
    menuRow_ = row;
    menu_->popup(globalPos);
}

// Checked again, because the list may have changed while the menu was open.
void CPicDlg::OnOpenShot() {
    if (menuRow_ >= 0 && menuRow_ < ShotCount()) opener_(shots_[menuRow_]);
}

// The row, path and type at the same index go together, which keeps the three in step. menuRow_
// returns to -1 so a repeated action cannot remove the next shot.
void CPicDlg::OnRemoveShot() {
    if (menuRow_ < 0 || menuRow_ >= ShotCount()) return;
    delete list_->takeTopLevelItem(menuRow_);
    shots_.removeAt(menuRow_);
    types_.erase(types_.begin() + menuRow_);
    menuRow_ = -1;
    ShowCount();
    if (list_->topLevelItemCount() > 0) {
        list_->scrollToItem(list_->topLevelItem(list_->topLevelItemCount() - 1));
    }
}

// True only when the chosen format was written completely. Any other m_nOutput, or TIFF with no
// shots, gives false. The wait cursor is restored on every path.
bool CPicDlg::WriteDocument() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool written = false;
    if (m_nOutput == kOutputPdf) {
        CPdfDocument document;
        document.SetTargetName(m_strTargetPath);
        // WriteImages reports success as 0.
        written = document.WriteImages(shots_) == 0;
    } else if (m_nOutput == kOutputTiff && !types_.empty()) {
        CTiffWriter writer;
        written = writer.Open(m_strTargetPath, ShotCount());
        writer.SetResolution(m_nXDpi, m_nYDpi);
        writer.SetJpegQuality(m_nJpegQuality);
        // Writing stops at the first page that fails. A failed Open gives false before any page is
        // added.
        for (int i = 0; written && i < ShotCount(); ++i) {
            written = writer.AddPageFromFile(shots_[i], types_[static_cast<std::size_t>(i)]);
        }
        // Close comes first in the expression, so it runs even after a failure. The result is true
        // only if Open, every page and Close all succeeded.
        written = writer.Close() && written;
    }
    QApplication::restoreOverrideCursor();
    return written;
}

void CPicDlg::OnCombine() {
    // A document that was not written is no reason to close: the shots
    // would look combined.
    if (!WriteDocument()) {
        sink_(Utf8(kNotWritten).arg(ShownPath(m_strTargetPath)));
        return;
    }
    // The parent is told before done() ends the dialog.
    platform::PostWindowMessage(parentWidget(), platform::WM_PAGE_DLG_CLOSED, 0, 0);
    done(QDialog::Accepted);
}

// Cancel writes nothing and leaves every shot file in place.
void CPicDlg::OnCancel() {
    platform::PostWindowMessage(parentWidget(), platform::WM_PAGE_DLG_CLOSED, 0, 0);
    done(QDialog::Rejected);
}

}  // namespace orbisk

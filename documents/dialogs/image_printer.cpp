#include "documents/dialogs/image_printer.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <optional>

#include "core/image_header.h"
#include "core/path_utils.h"
#include "documents/capture_variants.h"
#include "documents/pdf_document.h"
#include "documents/print_layout.h"
#include "documents/target_name.h"
#include "platform/atomic_file.h"
#include "platform/language_text.h"

namespace orbisk {
namespace {

constexpr platform::LanguageText kPrintFailure{"打印失败", "列印失敗", "Print failure"};
// A print to a file that is whole, but whose sync failed; the file follows.
constexpr platform::LanguageText kNotConfirmed{
    "已打印到文件，但磁盘未确认它已安全写入（断电或移除磁盘可能使其丢失）：",
    "已列印到檔案，但磁碟未確認它已安全寫入（斷電或移除磁碟可能使其遺失）：",
    "Printed to the file, but the disk did not confirm that it is safely stored (a power loss or "
    "removing the disk now may lose it):"};

// The print dialog's print to a file proposes the working folder, the
// program's private one; the operator would never find the file there. Qt has
// no call that proposes a file without also choosing the print to a file, so
// the proposal goes into the dialog's own field.
bool ShowPrintDialog(QPrinter& printer, const QString& proposedFile) {
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setMinMax(1, 1);
    auto* fileField = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (fileField != nullptr && !proposedFile.isEmpty()) {
        fileField->setText(proposedFile);
    }
    return dialog.exec() == QDialog::Accepted;
}

// Qt keeps the write errors of a print to a file to itself: a job cut short
// (a full disk) is told by the file it left, which then goes.
bool OutputFileIsWhole(const QPrinter& printer) {
    const QString file = printer.outputFileName();
    if (file.isEmpty()) {
        return true;  // a printer: the spooler has the job
    }
    if (!PdfFileIsComplete(file)) {
        if (QFileInfo(file).isFile()) {
            QFile::remove(file);
        }
        return false;
    }
    // Qt writes the file in place: it is made durable there. A whole file
    // stays whatever its sync answers; a failed one is in doubt.
    platform::SyncWrittenFile(file);
    return true;
}

}  // namespace

QString PrintFileProposal(const QString& saveFolder, const QString& jobName) {
    if (saveFolder.isEmpty()) {
        return QString();
    }
    const QString name = jobName.isEmpty() ? QStringLiteral("print") : jobName;
    return saveFolder + '/' + ReplaceExtension(name, QStringLiteral(".pdf"));
}

CImagePrinter::CImagePrinter(int language, const QString& logFolder)
    : language_(language),
      failureText_(platform::IsLanguageIndex(language) ? kPrintFailure.In(language) : QString()),
      messageSink_([](const QString& text) { QMessageBox::critical(nullptr, QString(), text); }) {
    if (!logFolder.isEmpty()) log_.SetFile(logFolder + QStringLiteral("log.log"));
    log_.SetTimeStamp(true);
}

int CImagePrinter::Print(const QString& path) {
    QPrinter printer(QPrinter::HighResolution);
    // The job's name also names a print to a file: a folder in it would make
    // that file unwritable.
    printer.setDocName(QFileInfo(path).fileName());
    printer.setFromTo(1, 1);
    const bool go =
        printSetup_
            ? printSetup_(printer)
            : ShowPrintDialog(printer, PrintFileProposal(Settings.SaveFolder, printer.docName()));
    if (!go) {
        // Cancelled or failed alike: the operator is told, nothing is logged.
        messageSink_(failureText_);
        return 0;
    }
    // Everything that can refuse the image is settled before the job starts:
    // a started job cannot be taken back from every printer.
    const QImage image = LoadImage(path);
    const QRect page(0, 0, printer.width(), printer.height());
    const IntRect target = Target(image, page, printer.logicalDpiX(), printer.logicalDpiY());
    if (target.Width() <= 0) {
        return Fail(false);
    }
    // A print to a file is written and synced on this thread.
    const platform::DurabilityDoubts doubts;
    QPainter painter;
    const bool started = painter.begin(&printer);
    log_.Write("开始打印任务状态：%d", started ? 1 : 0);
    if (!started) {
        return Fail(true);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(target.left, target.top, target.Width(), target.Height()), image);
    if (!painter.end() || !OutputFileIsWhole(printer)) {
        return Fail(true);
    }
    log_.Write("打印任务结束");
    if (const QStringList doubted = doubts.FilesStillThere(); !doubted.isEmpty()) {
        messageSink_(kNotConfirmed.In(language_) + '\n' + ShownPaths(doubted));
    }
    return 1;
}

bool CImagePrinter::PrintPage(QPainter& painter, const QRect& page, const QString& path) {
    const QImage image = LoadImage(path);
    QPaintDevice* device = painter.device();
    if (device == nullptr) {
        return false;
    }
    const IntRect target = Target(image, page, device->logicalDpiX(), device->logicalDpiY());
    if (target.Width() <= 0) {
        return false;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(
        QRect(page.left() + target.left, page.top() + target.top, target.Width(), target.Height()),
        image);
    painter.restore();
    return true;
}

QString CImagePrinter::SaveAsPdf(const QString& path) {
    CPdfDocument document;
    const NumberedFileName name = FreeFileName(PdfNameBeside(path));
    document.SetTargetName(name.Path());
    // Should the name be taken while the document is written, the next free
    // one: another station's file of that name is not ours to replace.
    std::optional<QString> written;
    document.SetCommit([&](platform::AtomicFileTarget& file) {
        written = CommitUnderFreeName(file, name);
        return written.has_value();
    });
    return document.WriteImages({path}) == 0 && written ? *written : QString();
}

QImage CImagePrinter::LoadImage(const QString& path) {
    QImage picture;
    if (PageImageSize(path)) {  // what the header promises is decoded only
        QImageReader reader(path);
        reader.setAutoTransform(false);
        picture = reader.read();
    }
    log_.Write("Print模块pPpPicture:H=%d,W=%d", picture.height(), picture.width());
    // The picture in the form the print engine draws, and which one it is.
    const QImage image =
        picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
    log_.Write("Print模块hBitmap:%X", static_cast<unsigned>(image.cacheKey()));
    log_.Write("Print模块bitmap:H=%d,W=%d", image.height(), image.width());
    return image;
}

IntRect CImagePrinter::Target(const QImage& image, const QRect& page, int dpiX, int dpiY) {
    const int w = image.width();
    const int h = image.height();
    if (w > 0) {
        const double scale = static_cast<double>(page.width()) / w;
        log_.Write("Print模块pPpPicture:dScale=%f,nScaledHeight=%d", scale,
                   static_cast<int>(h * scale));
    }
    PrintPlacement placement;
    placement.imageWidth = w;
    placement.imageHeight = h;
    placement.pageWidth = page.width();
    placement.pageHeight = page.height();
    placement.deviceDpiX = dpiX;
    placement.deviceDpiY = dpiY;
    placement.imageDpiX = Settings.XDPI;
    placement.imageDpiY = Settings.YDPI;
    placement.fitToPage = PrintsFittedToPage(Settings.TYPE, Settings.CurrentCamera);
    return PrintTargetRect(placement);
}

int CImagePrinter::Fail(bool jobStarted) {
    log_.Write(jobStarted ? "打印任务中断" : "打印任务中断：图像无法打印");
    messageSink_(failureText_);
    return 0;
}

}  // namespace orbisk

/*
 * Tests CImagePrinter end to end without an operator. SetPrintSetup stands in for the print dialog
 * by pointing the QPrinter at a PDF file, and SetMessageSink collects what the operator would be
 * shown. Results are checked three ways: by outside tools (pdfinfo for the page count, a qpdf
 * check, pdftoppm to render the page), by the text in messages_, and by the printer's log file.
 * The fixture makes the temporary folder the current folder, because the printer writes its log
 * there. Failure cases reach Print through a cancelled setup, a folder as output, a file size
 * limit and a file system whose syncs fail.
 */
#include "documents/dialogs/image_printer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <ostream>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/file_system_stand_in.h"
#include "tests/support/outside_tool.h"
#include "tests/support/pdf_check.h"
#include "tests/support/signal_guard.h"
#include "tests/support/temp_dir.h"

namespace orbisk {
namespace {

using test::ReadBytes;
using test::RunOutsideTool;
using test::TempDir;
using test::ToolRun;

using test::Encoded;

// The number of pages pdfinfo finds; -1 when it cannot read the file.
int PageCount(const QString& pdf) {
    const ToolRun run = RunOutsideTool("pdfinfo", {pdf});
    EXPECT_TRUE(run.started) << "pdfinfo (poppler-utils) is missing";
    const auto match = QRegularExpression(R"(Pages:\s+(\d+))").match(QString::fromUtf8(run.output));
    // A failed run and output with no "Pages:" line both give -1, so a broken PDF never matches an
    // expected count.
    return run.exitCode == 0 && match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Runs in its own current folder, which is also the folder of the printer's log.
class ImagePrinterTest : public testing::Test {
  protected:
    void SetUp() override {
        previous_ = QDir::currentPath();
        // Done before any test body, because every printer made afterwards places its log relative
        // to the current folder.
        ASSERT_TRUE(QDir::setCurrent(dir_.Path()));
    }
    void TearDown() override { QDir::setCurrent(previous_); }

    // A printer that prints to `pdf` instead of asking the operator.
    void PrintTo(CImagePrinter& printer, const QString& pdf) {
        // Returning true accepts the setup; returning false is how the cancelled-dialog test below
        // stands for the operator cancelling.
        printer.SetPrintSetup([pdf](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
        printer.SetMessageSink([this](const QString& text) { messages_ << text; });
    }

    // All black so the placement test can find the printed image as the only dark pixels on a
    // white page.
    QString BlackImage(const QString& name, int width, int height) {
        const QString path = dir_.File(name);
        EXPECT_TRUE(
            cv::imwrite(Encoded(path), cv::Mat(height, width, CV_8UC3, cv::Scalar::all(0))));
        return path;
    }

    // The trailing slash matters, because this string is the printer's log folder and the file
    // name is appended to it.
    QString LogFolder() const { return dir_.Path() + '/'; }
    QString Log() const { return QString::fromUtf8(ReadBytes(dir_.File("log.log"))); }

    TempDir dir_;
    QString previous_;
    // The first printer ignores SIGPIPE for the process.
    test::SignalGuard brokenPipe_{SIGPIPE};
    QStringList messages_;
};

TEST_F(ImagePrinterTest, PrintsOnePageAndLogsTheJob) {
    CImagePrinter printer(2, LogFolder());
    const QString pdf = dir_.File("out.pdf");
    PrintTo(printer, pdf);
    EXPECT_EQ(printer.Print(BlackImage("page.png", 400, 200)), 1);
    EXPECT_EQ(PageCount(pdf), 1);
    EXPECT_TRUE(test::PassesQpdfCheck(pdf));
    EXPECT_TRUE(messages_.isEmpty());
    const QString log = Log();
    EXPECT_TRUE(log.contains(QString::fromUtf8("开始打印任务状态：1"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QString::fromUtf8("打印任务结束"))) << log.toStdString();
    // The log records the picture's height and width, 200 and 400 here, in that order.
    EXPECT_TRUE(log.contains("Print模块pPpPicture:H=200,W=400")) << log.toStdString();
    // A hexadecimal handle value must be followed directly by the line break.
    EXPECT_TRUE(log.contains(QRegularExpression(QString::fromUtf8("Print模块hBitmap:[0-9A-F]+\n"))))
        << log.toStdString();
    EXPECT_TRUE(log.contains("Print模块bitmap:H=200,W=400")) << log.toStdString();
}

// A print to a file is named after the job, its extension turned into
// ".pdf"; that must be a file it can write.
TEST_F(ImagePrinterTest, TheJobIsNamedWithoutItsFolderSoAPrintToAFileWorks) {
    // A folder name with a dot in it, so cutting at the wrong dot would show up as a wrong name.
    ASSERT_TRUE(QDir(dir_.Path()).mkdir("my.scans"));
    const QString image = BlackImage("my.scans/Tmp20261211155300.bmp", 40, 20);
    CImagePrinter printer(0, LogFolder());
    printer.SetMessageSink([this](const QString& text) { messages_ << text; });
    QString docName, proposed;
    printer.SetPrintSetup([&](QPrinter& p) {
        docName = p.docName();
        // section('.', 0, -2) drops only the last dot part: "Tmp20261211155300.bmp" becomes
        // "Tmp20261211155300", and ".pdf" is added.
        proposed = QDir::currentPath() + '/' + docName.section('.', 0, -2) + ".pdf";
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(proposed);
        return true;
    });
    EXPECT_EQ(printer.Print(image), 1);
    // The job name carries only the file name, not "my.scans/".
    EXPECT_EQ(docName.toStdString(), "Tmp20261211155300.bmp");
    EXPECT_TRUE(test::PassesQpdfCheck(proposed));
    EXPECT_TRUE(messages_.isEmpty());
}

// The system's print dialog proposes a print to a file in the save folder,
// where the operator finds it, never in the program's private working folder.
TEST_F(ImagePrinterTest, APrintToAFileIsProposedInTheSaveFolder) {
    ASSERT_TRUE(QDir(dir_.Path()).mkdir("scans"));
    // No print setup is set here, so Print opens the real QPrintDialog.
    CImagePrinter printer(2);
    printer.Settings.SaveFolder = dir_.File("scans");
    printer.SetMessageSink([this](const QString& text) { messages_ << text; });
    QStringList fields;
    bool asked = false;
    // A zero timeout fires once the dialog's modal event loop is running, so the active modal
    // widget is the print dialog.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        asked = true;
        // The output file name sits in one of the dialog's line edits; every field is collected
        // and searched afterwards.
        for (const QLineEdit* field : dialog->findChildren<QLineEdit*>()) fields << field->text();
        // Rejecting stands for the operator cancelling, so Print returns 0 and the language 2
        // failure text is shown.
        dialog->reject();
    });
    EXPECT_EQ(printer.Print(BlackImage("Tmp20261211155300.bmp", 40, 20)), 0);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(fields.contains(dir_.File("scans/Tmp20261211155300.pdf")))
        << fields.join(" | ").toStdString();
    EXPECT_EQ(messages_, QStringList{"Print failure"}) << "cancelled";
}

// printMode goes to Settings.TYPE and camera to Settings.CurrentCamera; fitted is the expected
// outcome, not an input.
struct PlacementCase {
    const char* name;
    int printMode;
    int camera;
    bool fitted;
};

// Lets gtest print a case by its name.
std::ostream& operator<<(std::ostream& out, const PlacementCase& c) { return out << c.name; }

// The third case shows that camera 1 is fitted even in mode 0, the true-size mode.
constexpr PlacementCase kPlacementCases[] = {
    {"TrueSize", 0, 0, false},
    {"FittedToThePage", 1, 0, true},
    {"PortraitCameraFitsAtTrueSizeMode", 0, 1, true},
};

class PrintPlacementTest : public ImagePrinterTest,
                           public testing::WithParamInterface<PlacementCase> {};

// A 400 x 200 image at 100 dpi is 4 x 2 inches at true size; fitted, it is as
// wide as the printable area. Read back from the rendered page either way.
TEST_P(PrintPlacementTest, PutsTheImageInTheMiddleOfThePage) {
    CImagePrinter printer(2, LogFolder());
    printer.Settings.TYPE = GetParam().printMode;
    printer.Settings.CurrentCamera = GetParam().camera;
    // Pins the resolution so true size is known: 400 x 200 pixels at 100 dpi is 4 x 2 inches.
    printer.Settings.XDPI = printer.Settings.YDPI = 100;
    const QString pdf = dir_.File("out.pdf");
    PrintTo(printer, pdf);
    ASSERT_EQ(printer.Print(BlackImage("page.png", 400, 200)), 1);
    EXPECT_TRUE(test::PassesQpdfCheck(pdf));

    constexpr int kDpi = 50;
    const QString prefix = dir_.File("render");
    const ToolRun run = RunOutsideTool(
        "pdftoppm", {"-gray", "-r", QString::number(kDpi), "-singlefile", pdf, prefix});
    ASSERT_TRUE(run.started) << "pdftoppm (poppler-utils) is missing";
    const cv::Mat page = cv::imread(Encoded(prefix + ".pgm"), cv::IMREAD_GRAYSCALE);
    ASSERT_FALSE(page.empty());
    // Dark pixels (below 128) form a mask; their bounding box is where the image was drawn.
    const cv::Rect ink = cv::boundingRect(page < 128);
    ASSERT_GT(ink.area(), 0);
    // The centre of the ink must be within 2 rendered pixels of the page centre, in both
    // directions.
    EXPECT_NEAR(ink.x + ink.width / 2.0, page.cols / 2.0, 2.0);
    EXPECT_NEAR(ink.y + ink.height / 2.0, page.rows / 2.0, 2.0);
    // The source is 2:1, so the width must be twice the height within 3 pixels.
    EXPECT_NEAR(ink.width, 2.0 * ink.height, 3.0) << "aspect ratio kept";
    if (GetParam().fitted) {
        // Fitted means nearly the full page width; 80% leaves room for margins.
        EXPECT_GT(ink.width, page.cols * 0.8);
    } else {
        // At 50 dpi, 4 inches is 4 * 50 = 200 pixels.
        EXPECT_NEAR(ink.width, 4 * kDpi, 2.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PrintPlacementTest, testing::ValuesIn(kPlacementCases),
                         [](const auto& info) { return test::CaseName(info.param.name); });

TEST_F(ImagePrinterTest, UnreadableImageIsReportedAndNothingPrinted) {
    CImagePrinter printer(2, LogFolder());
    const QString pdf = dir_.File("out.pdf");
    PrintTo(printer, pdf);
    ASSERT_TRUE(test::WriteBytes(dir_.File("broken.jpg"), "not an image"));
    // A file with bad content and a file that does not exist both fail, each adding one failure
    // message.
    EXPECT_EQ(printer.Print(dir_.File("broken.jpg")), 0);
    EXPECT_EQ(printer.Print(dir_.File("missing.jpg")), 0);
    EXPECT_EQ(messages_, QStringList({"Print failure", "Print failure"}));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(Log().contains(QString::fromUtf8("打印任务中断")));
}

TEST_F(ImagePrinterTest, PageOfAnUnreadableImageDrawsNothing) {
    CImagePrinter printer(2, LogFolder());
    // Mode 1 fits the image to the rectangle it is given.
    printer.Settings.TYPE = 1;
    QImage sheet(300, 300, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    // Nothing is drawn for the missing file, so the sheet stays white until the next call.
    EXPECT_FALSE(printer.PrintPage(painter, sheet.rect(), dir_.File("missing.png")));
    EXPECT_TRUE(printer.PrintPage(painter, sheet.rect(), BlackImage("page.png", 100, 50)));
    painter.end();
    // 100 x 50 fitted into 300 x 300 gives 300 x 150, centred at rows 75 to 225, so the centre is
    // black and row 50 stays white.
    EXPECT_EQ(sheet.pixelColor(150, 150), QColor(Qt::black));
    EXPECT_EQ(sheet.pixelColor(150, 50), QColor(Qt::white)) << "fitted and centred: 300 x 150";
}

TEST_F(ImagePrinterTest, JobThatCannotStartIsReported) {
    CImagePrinter printer(1, LogFolder());
    // The output is a folder: the job cannot start.
    ASSERT_TRUE(QDir(dir_.Path()).mkdir("folder.pdf"));
    PrintTo(printer, dir_.File("folder.pdf"));
    EXPECT_EQ(printer.Print(BlackImage("page.png", 40, 20)), 0);
    // The message uses the language 1 text, as the printer was made with 1.
    EXPECT_EQ(messages_, QStringList({QString::fromUtf8("列印失敗")}));
    // The log still records the attempt, with status 0.
    EXPECT_TRUE(Log().contains(QString::fromUtf8("开始打印任务状态：0")));
}

TEST_F(ImagePrinterTest, CancelledPrintDialogShowsTheFailureAndLogsNothing) {
    CImagePrinter printer(0, LogFolder());
    PrintTo(printer, dir_.File("out.pdf"));
    // Replaces the setup that PrintTo set, so the job stops before any output file or log line is
    // made.
    printer.SetPrintSetup([](QPrinter&) { return false; });
    EXPECT_EQ(printer.Print(BlackImage("page.png", 40, 20)), 0);
    EXPECT_EQ(messages_, QStringList({QString::fromUtf8("打印失败")}));
    EXPECT_FALSE(QFile::exists(dir_.File("out.pdf")));
    EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();
}

// Qt keeps the write errors of a print to a file to itself; a file cut
// short must not be reported as printed, nor stay.
TEST_F(ImagePrinterTest, APrintToAFullDiskIsReportedAndLeavesNoCutFile) {
    CImagePrinter printer(2, LogFolder());
    const QString pdf = dir_.File("out.pdf");
    PrintTo(printer, pdf);
    const QString image = BlackImage("page.png", 400, 200);
    // A first, unlimited print measures the whole file size, which the limited runs then cut
    // short.
    ASSERT_EQ(printer.Print(image), 1);
    const qint64 whole = QFileInfo(pdf).size();
    ASSERT_TRUE(QFile::remove(pdf));
    // Two limits: one too small for almost anything, and one just 10 bytes short of the whole
    // file.
    for (const qint64 room : {qint64{600}, whole - 10}) {
        SCOPED_TRACE(room);
        messages_.clear();
        {
            // The inner scope holds the limit only for this Print, so the checks after it run
            // without it.
            const test::FileSizeLimit limit(static_cast<rlim_t>(room));
            EXPECT_EQ(printer.Print(image), 0);
        }
        EXPECT_EQ(messages_, QStringList({"Print failure"}));
        // The cut file must be removed, not left half written.
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

// A whole print to a file is never deleted because its sync failed: it is
// the job done, told as not confirmed by the disk.
TEST_F(ImagePrinterTest, APrintToAFileWhoseSyncFailsIsKeptAndToldNotConfirmed) {
    CImagePrinter printer(2, LogFolder());
    const QString pdf = dir_.File("out.pdf");
    PrintTo(printer, pdf);
    const QString image = BlackImage("page.png", 400, 200);
    // EIO and ENOSPC both stand for file syncs that fail after the data was written.
    for (const int error : {EIO, ENOSPC}) {
        SCOPED_TRACE(error);
        messages_.clear();
        {
            const test::FileSystemStandIn standIn(test::FileSyncsFailWith(error));
            // The print still counts as done; the file is kept.
            EXPECT_EQ(printer.Print(image), 1);
        }
        EXPECT_EQ(PageCount(pdf), 1);
        ASSERT_EQ(messages_.size(), 1);
        EXPECT_TRUE(messages_[0].startsWith("Printed to the file, but the disk did not confirm"))
            << messages_[0].toStdString();
        // The message ends with a line break and the path, so the operator can find the file.
        EXPECT_TRUE(messages_[0].endsWith('\n' + pdf)) << messages_[0].toStdString();
    }
    // A folder sync the file system does not have is no doubt.
    messages_.clear();
    {
        // ENOSYS from a folder sync means the file system has no such sync, so it is not treated
        // as a failure.
        const test::FileSystemStandIn standIn(test::FolderSyncsFailWith(ENOSYS));
        EXPECT_EQ(printer.Print(image), 1);
    }
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
    // No interrupted-job line may be logged for it either.
    EXPECT_FALSE(Log().contains(QString::fromUtf8("打印任务中断"))) << Log().toStdString();
}

// Without the program's temporary folder (none was made in this process) the
// printer keeps no log: a "log.log" of the operator's in the current folder
// is neither removed nor written.
TEST_F(ImagePrinterTest, WithoutAFolderOfItsOwnThePrinterKeepsNoLog) {
    ASSERT_TRUE(test::WriteBytes(dir_.File("log.log"), "the operator's"));
    // Made without a log folder.
    CImagePrinter printer(2);
    const QString pdf = dir_.File("out.pdf");
    PrintTo(printer, pdf);
    EXPECT_EQ(printer.Print(BlackImage("page.png", 40, 20)), 1);
    // The file is still there with its bytes unchanged.
    EXPECT_EQ(ReadBytes(dir_.File("log.log")), "the operator's");
}

TEST_F(ImagePrinterTest, FailureTextByLanguage) {
    EXPECT_EQ(CImagePrinter(0).FailureText(), QString::fromUtf8("打印失败"));
    EXPECT_EQ(CImagePrinter(1).FailureText(), QString::fromUtf8("列印失敗"));
    EXPECT_EQ(CImagePrinter(2).FailureText(), "Print failure");
    // Languages 0 to 2 each have a text; 3 has none, so the text is empty.
    EXPECT_TRUE(CImagePrinter(3).FailureText().isEmpty());
}

TEST_F(ImagePrinterTest, OnePagePdfBesideTheImageCutsOnlyTheFileName) {
    ASSERT_TRUE(QDir(dir_.Path()).mkdir("my.scans"));
    // The dot in "my.scans" must not be mistaken for the file's extension.
    const QString jpeg = BlackImage("my.scans/IMG00001.jpg", 120, 80);
    CImagePrinter printer(2, LogFolder());
    ASSERT_EQ(printer.SaveAsPdf(jpeg), dir_.File("my.scans/IMG00001.pdf"));
    EXPECT_EQ(PageCount(dir_.File("my.scans/IMG00001.pdf")), 1);
    EXPECT_TRUE(test::PassesQpdfCheck(dir_.File("my.scans/IMG00001.pdf")));

    const QString bare = dir_.File("my.scans/page");
    ASSERT_TRUE(QFile::copy(jpeg, bare));
    // A name with no extension gains ".pdf"; cutting at the folder's dot would instead give
    // "my.pdf".
    ASSERT_EQ(printer.SaveAsPdf(bare), dir_.File("my.scans/page.pdf"));
    EXPECT_EQ(PageCount(dir_.File("my.scans/page.pdf")), 1);
    EXPECT_TRUE(test::PassesQpdfCheck(dir_.File("my.scans/page.pdf")));
    EXPECT_FALSE(QFile::exists(dir_.File("my.pdf")));

    // An image that does not exist gives an empty path and no PDF.
    EXPECT_TRUE(printer.SaveAsPdf(dir_.File("missing.jpg")).isEmpty());
    EXPECT_FALSE(QFile::exists(dir_.File("missing.pdf")));
}

}  // namespace
}  // namespace orbisk

// Every file the operator is told about reaches the disk the same way: its
// data synced, then renamed into place, then its folder synced, so a power
// loss right after the message cannot leave it empty or nameless.

#include <gtest/gtest.h>
#include <QFileInfo>
#include <opencv2/imgproc.hpp>

#include <string>

#include "core/sys_settings.h"
#include "documents/bilevel_tiff_writer.h"
#include "documents/capture_variants.h"
#include "documents/image_files.h"
#include "documents/image_saver.h"
#include "documents/new_file_group.h"
#include "documents/pdf_document.h"
#include "documents/tiff_writer.h"
#include "tests/support/barcode_symbols.h"
#include "tests/support/durability_recorder.h"
#include "tests/support/temp_dir.h"

namespace orbisk {
namespace {

// Language index given to each CImageSaver. Only how files reach the disk is checked here.
constexpr int kEnglish = 2;

// A 320 x 240 light page with a dark filled rectangle, so each encoder has some content.
cv::Mat Page() {
    cv::Mat page(240, 320, CV_8UC3, cv::Scalar(250, 250, 250));
    cv::rectangle(page, {40, 40, 200, 120}, cv::Scalar(30, 60, 90), cv::FILLED);
    return page;
}

// A QR code of "ABC", converted from grey to BGR and centred on a white 640 x 480 page, so the
// saver's barcode step finds a code and writes a text file.
cv::Mat QrPage() {
    cv::Mat code;
    cv::cvtColor(test::ZintSymbol(BARCODE_QRCODE, "ABC", 3), code, cv::COLOR_GRAY2BGR);
    cv::Mat page(480, 640, CV_8UC3, cv::Scalar(255, 255, 255));
    code.copyTo(page(
        cv::Rect((page.cols - code.cols) / 2, (page.rows - code.rows) / 2, code.cols, code.rows)));
    return page;
}

// A JPEG of Page() named `stem` + ".jpg" as captures name their files.
QString WrittenJpeg(const test::TempDir& dir, const QString& stem) {
    // WriteNewFile passes the callback the file to write and returns the final path, or an empty
    // string on failure.
    return WriteNewFile(dir.File(stem), QStringLiteral(".jpg"), [](const QString& file) {
        return WriteJpegData(file, Page(), 96, 96, 80);
    });
}

// One page through the capture's save step; the path it reports.
QString SavedCapture(const test::TempDir& dir, int format, int colour, const cv::Mat& page) {
    SysSettings settings;
    settings.IMG_FORMAT = format;
    settings.COLOR = colour;
    CImageSaver saver(kEnglish);
    saver.SetSettings(settings);
    QStringList written;
    saver.SaveImages({page}, dir.File("IMG00001"), written);
    // Empty unless the saver reported exactly one file.
    return written.size() == 1 ? written[0] : QString();
}

// Each case writes one file by a different route and returns its path, or empty on failure.
// WritesDurably checks the order of syncs and the rename.
const test::DurableWriterCase kWriters[] = {
    {"Jpeg", [](const test::TempDir& dir) { return WrittenJpeg(dir, "page"); }},
    {"CaptureDefaultColour",
     [](const test::TempDir& dir) {
         return SavedCapture(dir, int(ImageFormat::Default), int(ColourMode::Colour), Page());
     }},
    {"CaptureDefaultBlackAndWhite",
     [](const test::TempDir& dir) {
         return SavedCapture(dir, int(ImageFormat::Default), int(ColourMode::BlackAndWhite),
                             Page());
     }},
    {"CaptureBmp",
     [](const test::TempDir& dir) {
         return SavedCapture(dir, int(ImageFormat::Bmp), int(ColourMode::Colour), Page());
     }},
    {"CapturePng",
     [](const test::TempDir& dir) {
         return SavedCapture(dir, int(ImageFormat::Png), int(ColourMode::Colour), Page());
     }},
    {"CaptureColourTiff",
     [](const test::TempDir& dir) {
         return SavedCapture(dir, int(ImageFormat::Tif), int(ColourMode::Colour), Page());
     }},
    {"CaptureGif",
     [](const test::TempDir& dir) {
         return SavedCapture(dir, int(ImageFormat::Gif), int(ColourMode::Colour), Page());
     }},
    {"BilevelTiff",
     [](const test::TempDir& dir) {
         return WriteNewFile(dir.File("page"), QStringLiteral(".tif"), [](const QString& file) {
             return WriteBilevelTiffData(file, Page(), 96, 96);
         });
     }},
    {"MultiPageTiff",
     [](const test::TempDir& dir) {
         CTiffWriter writer;
         // && stops at the first failing step, and the case then returns an empty path.
         const bool ok = writer.Open(dir.File("pages.tif"), 2) &&
                         writer.WritePage(Page(), kTiffColourPage) &&
                         writer.WritePage(Page(), kTiffBilevelPage) && writer.Close();
         return ok ? dir.File("pages.tif") : QString();
     }},
    {"TiffPageAppended",
     [](const test::TempDir& dir) {
         CTiffWriter writer;
         // The second append goes to a file that already exists, so both the create and the extend
         // path are covered.
         const bool ok = writer.AppendPageToFile(dir.File("pages.tif"), Page(), kTiffGreyPage) &&
                         writer.AppendPageToFile(dir.File("pages.tif"), Page(), kTiffGreyPage);
         return ok ? dir.File("pages.tif") : QString();
     }},
    {"MergedImage",
     [](const test::TempDir& dir) {
         const QString a = WrittenJpeg(dir, "a");
         const QString b = WrittenJpeg(dir, "b");
         CImageSaver saver(kEnglish);
         return saver.MergeImages(a, b, dir.File("merged"), 1, 0);
     }},
    {"Pdf",
     [](const test::TempDir& dir) {
         CPdfDocument document;
         document.SetTargetName(dir.File("pages.pdf"));
         // Counts as written only when WriteImages returns 0.
         return document.WriteImages({WrittenJpeg(dir, "a"), WrittenJpeg(dir, "b")}) == 0
                    ? document.TargetName()
                    : QString();
     }},
    {"BarcodeText",
     [](const test::TempDir& dir) {
         SysSettings settings;
         settings.RECOGNIZE = 1;
         settings.BARCODETOFILE = 1;
         CImageSaver saver(kEnglish);
         saver.SetSettings(settings);
         QStringList written;
         saver.SaveImages({QrPage()}, dir.File("IMG00001"), written);
         // The saver's written list is not used here. The case succeeds only if the barcode text
         // file exists.
         return QFileInfo::exists(dir.File("IMG00001.txt")) ? dir.File("IMG00001.txt") : QString();
     }},
    {"RecognisedText",
     [](const test::TempDir& dir) {
         // An empty optional becomes an empty path, which fails the case.
         return WriteRecognizedText(dir.File("page"), "words").value_or(QString());
     }},
    {"SettingsFile",
     [](const test::TempDir& dir) {
         SysSettings settings;
         // Save runs only if EnsureFile succeeded. Either failure gives an empty path.
         return settings.EnsureFile(dir.File("Sys.ini")) && settings.Save() ? dir.File("Sys.ini")
                                                                            : QString();
     }},
};

class DurableFileTest : public testing::TestWithParam<test::DurableWriterCase> {};

// One run for each writer in kWriters.
TEST_P(DurableFileTest, DataIsSyncedBeforeTheRenameAndTheFolderAfter) {
    EXPECT_TRUE(test::WritesDurably(GetParam()));
}

// Case names already contain only letters, so they serve directly as gtest names.
INSTANTIATE_TEST_SUITE_P(Writers, DurableFileTest, testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbisk

// The files of the batch dialogs and of a print to a file reach the disk as
// the capture's do: data synced, in place under their name, folder synced.

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

#include "documents/dialogs/image_printer.h"
#include "documents/dialogs/page_combine.h"
#include "documents/image_files.h"
#include "documents/tiff_writer.h"
#include "tests/support/current_folder_guard.h"
#include "tests/support/durability_recorder.h"
#include "tests/support/signal_guard.h"
#include "tests/support/temp_dir.h"

namespace orbisk {
namespace {

// Checks that each batch writer and a print to a file leave a durable file on disk. Each case's
// lambda writes into the given temporary folder and returns the path of the file it produced, or
// an empty string when the writer reported failure. test::WritesDurably runs that lambda and
// judges the result. TwoPages gives every case the same two identical PNG pages to work from, half
// one colour and half another, so each writer has real content.
QStringList TwoPages(const test::TempDir& dir) {
    cv::Mat page(120, 160, CV_8UC3, cv::Scalar(200, 40, 10));
    page(cv::Rect(0, 0, 80, 120)).setTo(cv::Scalar(10, 40, 200));
    const QStringList pages{dir.File("Tmp001.png"), dir.File("Tmp002.png")};
    for (const QString& path : pages) {
        EXPECT_TRUE(WriteImageFile(path, page));
    }
    return pages;
}

const test::DurableWriterCase kBatchFiles[] = {
    {"CombinedTiff",
     [](const test::TempDir& dir) {
         const QString target = dir.File("batch.tif");
         // One page tag per input page, in order: the first page is kept in colour, the second in
         // grey.
         return CombinePages(kCombineToTiff, target, TwoPages(dir),
                             {kTiffColourPage, kTiffGreyPage})
                    ? target
                    : QString();
     }},
    {"CombinedPdf",
     [](const test::TempDir& dir) {
         // The PDF case is given a ".tif" target on purpose; CombinedFileName derives the name of
         // the file actually written, so the case returns that name and not the target.
         const QString target = dir.File("batch.tif");
         return CombinePages(kCombineToPdf, target, TwoPages(dir), {})
                    ? CombinedFileName(kCombineToPdf, target)
                    : QString();
     }},
    {"PrintToAFile",
     [](const test::TempDir& dir) {
         // The printer keeps its log in the current folder; its first
         // printer ignores SIGPIPE for the process.
         test::CurrentFolderGuard folder;
         test::SignalGuard brokenPipe(SIGPIPE);
         // Moved only after the guard is made, so the printer's log lands in the temporary folder
         // and the old current folder comes back when the case ends.
         QDir::setCurrent(dir.Path());
         const QString pdf = dir.File("printed.pdf");
         CImagePrinter printer(2);
         printer.SetPrintSetup([pdf](QPrinter& p) {
             p.setOutputFormat(QPrinter::PdfFormat);
             p.setOutputFileName(pdf);
             return true;
         });
         printer.SetMessageSink([](const QString&) {});
         // Print returns the number of pages printed; only exactly one page counts as success
         // here.
         return printer.Print(TwoPages(dir)[0]) == 1 ? pdf : QString();
     }},
};

class DurableBatchFileTest : public testing::TestWithParam<test::DurableWriterCase> {};

TEST_P(DurableBatchFileTest, DataIsSyncedAndThenTheFolder) {
    EXPECT_TRUE(test::WritesDurably(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Files, DurableBatchFileTest, testing::ValuesIn(kBatchFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbisk

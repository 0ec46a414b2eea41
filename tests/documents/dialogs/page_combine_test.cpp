/*
 * Tests CombinePages, which writes page image files into one multi-page TIFF or PDF and returns
 * the path written or nothing on failure, and CombinedFileName, which gives the name a target
 * takes in each mode. The pages are built with OpenCV and the bilevel TIFF writer in a temporary
 * folder, and the results are read back by running tiffinfo, pdfinfo and qpdf. The cases cover
 * per-page compression and photometric choices, names already taken before or during the write,
 * file systems without no-replace renames, invalid arguments, and broken or oversized pages.
 * Scoped objects from the test support code switch the file-system behaviour for a block only.
 */
#include "documents/dialogs/page_combine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>

#include "documents/bilevel_tiff_writer.h"
#include "documents/tiff_writer.h"
#include "tests/support/case_name.h"
#include "tests/support/durability_recorder.h"
#include "tests/support/file_system_stand_in.h"
#include "tests/support/hostile_images.h"
#include "tests/support/outside_tool.h"
#include "tests/support/pdf_check.h"
#include "tests/support/temp_dir.h"

namespace orbisk {
namespace {

using test::ReadBytes;
using test::RunOutsideTool;
using test::TempDir;
using test::ToolRun;
using test::WriteBytes;

using test::Encoded;

// A colour, a grey and a black-and-white page as the save pipeline writes
// them.
QStringList ThreePages(const TempDir& dir) {
    cv::Mat colour(120, 160, CV_8UC3, cv::Scalar(200, 40, 10));
    // The left half is set to a second colour, so the colour page is not one flat colour.
    colour(cv::Rect(0, 0, 80, 120)).setTo(cv::Scalar(10, 40, 200));
    cv::Mat grey(100, 90, CV_8UC1, cv::Scalar(180));
    cv::Mat bilevel(80, 101, CV_8UC1, cv::Scalar(255));
    // The bilevel page is 101 columns wide, an odd width, with a 40-pixel black square on white.
    bilevel(cv::Rect(10, 10, 40, 40)).setTo(0);
    const QStringList pages{dir.File("Tmp001.jpg"), dir.File("Tmp002.jpg"), dir.File("Tmp003.tif")};
    EXPECT_TRUE(cv::imwrite(Encoded(pages[0]), colour));
    EXPECT_TRUE(cv::imwrite(Encoded(pages[1]), grey));
    // Written at 96 dpi, yet the tiffinfo test expects 200 dpi on all three pages of the result.
    EXPECT_TRUE(WriteBilevelTiffData(pages[2], bilevel, 96, 96));
    return pages;
}

// One type per page, in the same order as ThreePages.
const std::vector<int> kThreeTypes{kTiffColourPage, kTiffGreyPage, kTiffBilevelPage};

TEST(PageCombineTest, TiffOfThreePagesReadsBackWithTiffinfo) {
    TempDir dir;
    const QStringList pages = ThreePages(dir);
    const QString target = dir.File("batch.tif");
    // CombinePages returns an optional path; ASSERT_TRUE checks that a path came back.
    ASSERT_TRUE(CombinePages(kCombineToTiff, target, pages, kThreeTypes));
    // In TIFF mode the name is kept as given.
    EXPECT_EQ(CombinedFileName(kCombineToTiff, target), target);

    const ToolRun run = RunOutsideTool("tiffinfo", {target});
    // started is false when the tool is not installed, which is reported instead of a misleading
    // exit code.
    ASSERT_TRUE(run.started) << "tiffinfo (libtiff-tools) is missing";
    EXPECT_EQ(run.exitCode, 0) << run.output.constData();
    const QString info = QString::fromUtf8(run.output);
    QStringList compressions;
    // Collects each page's compression scheme, in page order.
    auto it = QRegularExpression(R"(Compression Scheme: (.+))").globalMatch(info);
    while (it.hasNext()) {
        compressions << it.next().captured(1).trimmed();
    }
    // The colour and grey pages are stored as JPEG and the bilevel page as CCITT Group 4.
    EXPECT_EQ(compressions, QStringList({"JPEG", "JPEG", "CCITT Group 4"}));
    EXPECT_EQ(info.count(QRegularExpression(R"(Resolution: 200, 200 pixels/inch)")), 3);
    // Exactly one page each with RGB, min-is-black and min-is-white interpretation.
    EXPECT_EQ(info.count("Photometric Interpretation: RGB color"), 1);
    EXPECT_EQ(info.count("Photometric Interpretation: min-is-black"), 1);
    EXPECT_EQ(info.count("Photometric Interpretation: min-is-white"), 1);
}

TEST(PageCombineTest, PdfGetsItsOwnExtension) {
    TempDir dir;
    const QStringList pages = ThreePages(dir);
    // A .tif target in PDF mode is written as batch.pdf.
    ASSERT_TRUE(CombinePages(kCombineToPdf, dir.File("batch.tif"), pages, kThreeTypes));
    EXPECT_EQ(CombinedFileName(kCombineToPdf, dir.File("batch.tif")), dir.File("batch.pdf"));
    const ToolRun run = RunOutsideTool("pdfinfo", {dir.File("batch.pdf")});
    // The spacing matches pdfinfo's aligned output.
    EXPECT_TRUE(run.output.contains("Pages:           3")) << run.output.constData();
    EXPECT_TRUE(test::PassesQpdfCheck(dir.File("batch.pdf")));
}

// Whatever has the document's name by the time it is written, another
// program's file, a folder or a link, stays as it was: the document takes the
// next free name, numbered as the naming rules number captures.
struct TakenNameCase {
    const char* name;
    int mode;
    const char* target;
    // Puts the obstacle at the name the document would take.
    std::function<void(const QString& path)> take;
    const char* written;
};

void PrintTo(const TakenNameCase& c, std::ostream* os) { *os << c.name; }

class TakenNameTest : public testing::TestWithParam<TakenNameCase> {};

TEST_P(TakenNameTest, TheDocumentTakesTheNextFreeName) {
    const TakenNameCase& c = GetParam();
    TempDir dir;
    // Computed with CombinedFileName, so the PDF cases plant their obstacle at the .pdf name.
    const QString taken = CombinedFileName(c.mode, dir.File(c.target));
    c.take(taken);
    // batch_2.jpg shows that a file with another extension does not make batch_2 taken, and that
    // it is left untouched.
    ASSERT_TRUE(WriteBytes(dir.File("batch_2.jpg"), "a capture's page: no document"));
    const std::optional<QString> written =
        CombinePages(c.mode, dir.File(c.target), ThreePages(dir), kThreeTypes);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, dir.File(c.written));
    EXPECT_TRUE(
        RunOutsideTool(c.mode == kCombineToPdf ? "pdfinfo" : "tiffinfo", {*written}).exitCode == 0);
    const QFileInfo info(taken);
    // The obstacle is unchanged: a link, a folder, or still the planted bytes.
    EXPECT_TRUE(info.isSymLink() || info.isDir() || ReadBytes(taken) == "another program's file");
    EXPECT_EQ(ReadBytes(dir.File("batch_2.jpg")), "a capture's page: no document");
}

const auto kPlantFile = [](const QString& path) {
    // ASSERT inside a lambda returns only from the lambda; the failure is still recorded for the
    // test.
    ASSERT_TRUE(WriteBytes(path, "another program's file"));
};

INSTANTIATE_TEST_SUITE_P(
    Names, TakenNameTest,
    testing::Values(
        TakenNameCase{"pdf_by_a_file", kCombineToPdf, "batch.pdf", kPlantFile, "batch_2.pdf"},
        TakenNameCase{"tif_by_a_file", kCombineToTiff, "batch.tif", kPlantFile, "batch_2.tif"},
        TakenNameCase{"pdf_twice_taken", kCombineToPdf, "batch.pdf",
                      [](const QString& path) {
                          kPlantFile(path);
                          // batch_2 is taken as well, so the document becomes batch_3.
                          kPlantFile(QString(path).replace("batch", "batch_2"));
                      },
                      "batch_3.pdf"},
        TakenNameCase{"pdf_by_a_folder", kCombineToPdf, "batch.pdf",
                      [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }, "batch_2.pdf"},
        TakenNameCase{"tif_by_a_dangling_link", kCombineToTiff, "batch.tif",
                      [](const QString& path) {
                          // The link points to nothing that exists, yet its name still counts as
                          // taken.
                          ASSERT_EQ(::symlink("elsewhere.tif", QFile::encodeName(path)), 0);
                      },
                      "batch_2.tif"}),
    [](const auto& info) { return test::CaseName(info.param.name); });

// On FAT32 and exFAT through FUSE, MTP and cloud mounts, renameat2 refuses
// RENAME_NOREPLACE and there are no hard links (and fusefat has no modes):
// the document is written all the same, and a name taken meanwhile still
// stays as it was.
class NoReplaceFileSystemTest : public testing::TestWithParam<TakenNameCase> {};

// The first call takes the free name. The second finds the first document there and goes on to _2.
TEST_P(NoReplaceFileSystemTest, TheDocumentIsWrittenAndReplacesNothing) {
    const TakenNameCase& c = GetParam();
    TempDir dir;
    const QStringList pages = ThreePages(dir);
    const QString taken = CombinedFileName(c.mode, dir.File(c.target));
    std::optional<QString> first;
    std::optional<QString> second;
    {
        // The no-replace behaviour applies only to the two calls within this block.
        const test::FileSystemStandIn standIn(test::FatThroughFuse());
        first = CombinePages(c.mode, dir.File(c.target), pages, kThreeTypes);
        second = CombinePages(c.mode, dir.File(c.target), pages, kThreeTypes);
    }
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(*first, taken);
    EXPECT_EQ(*second, dir.File(c.written));
    for (const QString& written : {*first, *second}) {
        EXPECT_EQ(
            RunOutsideTool(c.mode == kCombineToPdf ? "pdfinfo" : "tiffinfo", {written}).exitCode,
            0);
    }
    QStringList expected{"Tmp001.jpg", "Tmp002.jpg", "Tmp003.tif", QFileInfo(taken).fileName(),
                         QFileInfo(*second).fileName()};
    // Sorted to compare with the by-name directory listing.
    expected.sort();
    // Only the three pages and the two documents: no temporary file remains.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected)
        << "nothing stray";
}

INSTANTIATE_TEST_SUITE_P(
    Documents, NoReplaceFileSystemTest,
    testing::Values(TakenNameCase{"pdf", kCombineToPdf, "batch.pdf", {}, "batch_2.pdf"},
                    TakenNameCase{"tif", kCombineToTiff, "batch.tif", {}, "batch_2.tif"}),
    [](const auto& info) { return test::CaseName(info.param.name); });

// The name chosen free is taken again while the document is written: the
// document goes on to the next number of the name, not a number of a number.
class TakenAgainTest : public testing::TestWithParam<int> {};

// The Doc.tif target becomes Doc.pdf in PDF mode. Doc is taken, so Doc_2 is chosen; Doc_2 is then
// planted at commit time, so the document ends at Doc_3, not Doc_2_2.
TEST_P(TakenAgainTest, TheDocumentTakesTheNextNumber) {
    const int mode = GetParam();
    TempDir dir;
    const QString extension = mode == kCombineToPdf ? ".pdf" : ".tif";
    ASSERT_TRUE(WriteBytes(dir.File("Doc" + extension), "another program's file"));
    const QStringList pages = ThreePages(dir);
    std::optional<QString> written;
    {
        const test::NamesTakenAtCommit station({dir.File("Doc_2" + extension)});
        written = CombinePages(mode, dir.File("Doc.tif"), pages, kThreeTypes);
        // Planted confirms that the name really was taken during the write.
        ASSERT_TRUE(station.Planted());
    }
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, dir.File("Doc_3" + extension));
    EXPECT_EQ(RunOutsideTool(mode == kCombineToPdf ? "pdfinfo" : "tiffinfo", {*written}).exitCode,
              0);
    // The bytes planted at Doc_2 are left as they were.
    EXPECT_EQ(ReadBytes(dir.File("Doc_2" + extension)), test::NamesTakenAtCommit::Bytes());
    EXPECT_EQ(ReadBytes(dir.File("Doc" + extension)), "another program's file");
}

INSTANTIATE_TEST_SUITE_P(Modes, TakenAgainTest, testing::Values(kCombineToPdf, kCombineToTiff),
                         [](const auto& info) {
                             return std::string(info.param == kCombineToPdf ? "pdf" : "tif");
                         });

// A page that cannot be read or written fails the whole document: no file,
// or the older file as it was.
TEST(PageCombineTest, FailedPageWritesNothing) {
    TempDir dir;
    QStringList pages = ThreePages(dir);
    // The missing page sits at index 1, so types has an extra colour entry to keep one type per
    // page.
    pages.insert(1, dir.File("gone.jpg"));
    const std::vector<int> types{kTiffColourPage, kTiffColourPage, kTiffGreyPage, kTiffBilevelPage};
    const QString target = dir.File("batch.tif");
    // An older file at the target must survive both failed attempts unchanged.
    ASSERT_TRUE(WriteBytes(target, "an older collection"));
    for (int mode : {kCombineToTiff, kCombineToPdf}) {
        SCOPED_TRACE(mode);
        EXPECT_FALSE(CombinePages(mode, target, pages, types));
    }
    EXPECT_EQ(ReadBytes(target), "an older collection");
    EXPECT_FALSE(QFile::exists(dir.File("batch.pdf")));
    // Four files: the three pages and the older target.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Hidden | QDir::Files).size(), 4)
        << "no temporary file stays";

    // Two types for three pages fail.
    EXPECT_FALSE(CombinePages(kCombineToTiff, dir.File("other.tif"), ThreePages(dir), {0, 1}))
        << "a type for every page";
    // 2 is not one of the two modes, so nothing is written.
    EXPECT_FALSE(CombinePages(2, dir.File("other.tif"), ThreePages(dir), kThreeTypes));
    // An empty page list fails too.
    EXPECT_FALSE(CombinePages(kCombineToTiff, dir.File("other.tif"), {}, {}));
    EXPECT_FALSE(QFile::exists(dir.File("other.tif")));
}

// The most memory the process has held so far, in megabytes.
long PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes.
    return usage.ru_maxrss / 1024;
}

struct HostilePageCase {
    const char* name;
    const char* file;
    std::function<QByteArray()> bytes;
};

void PrintTo(const HostilePageCase& c, std::ostream* os) { *os << c.name; }

class HostilePageTest : public testing::TestWithParam<HostilePageCase> {};

// Page files lie in a folder that other programs can write to. A page whose
// header promises too much, or whose JPEG data is cut short, fails the
// document, in either mode, before any decoder takes it on; the pages
// around it are not combined as if all were there.
TEST_P(HostilePageTest, FailsTheDocumentCleanly) {
    TempDir dir;
    QStringList pages = ThreePages(dir);
    const QString hostile = dir.File(GetParam().file);
    // The broken page takes a Tmp009 name, placed among real pages.
    ASSERT_TRUE(WriteBytes(hostile, GetParam().bytes()));
    pages.insert(1, hostile);
    const std::vector<int> types{kTiffColourPage, kTiffColourPage, kTiffGreyPage, kTiffBilevelPage};
    // The peak never goes down, so growth over 200 MB across both modes means that a large
    // allocation happened.
    const long before = PeakMegabytes();
    for (int mode : {kCombineToTiff, kCombineToPdf}) {
        SCOPED_TRACE(mode);
        EXPECT_FALSE(CombinePages(mode, dir.File("batch.tif"), pages, types));
    }
    EXPECT_LT(PeakMegabytes() - before, 200) << "what the header claims is not allocated";
    EXPECT_FALSE(QFile::exists(dir.File("batch.tif")));
    EXPECT_FALSE(QFile::exists(dir.File("batch.pdf")));
}

QByteArray HalfAJpeg() {
    std::vector<unsigned char> jpeg;
    cv::Mat page(480, 640, CV_8UC3, cv::Scalar(30, 120, 200));
    cv::putText(page, "page", {40, 240}, cv::FONT_HERSHEY_SIMPLEX, 4, cv::Scalar::all(0), 8);
    cv::imencode(".jpg", page, jpeg);
    // Keeps only the first half of the encoded bytes: the header stays valid and the image data is
    // cut.
    return QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size() / 2));
}

// The two PNG cases share a file name but run as separate instances, each in its own folder.
const HostilePageCase kHostilePages[] = {
    {"TextChunkClaimingTwoGigabytes", "Tmp009.png", test::PngWithAHugeTextChunk},
    {"FourHundredMegapixelsInOneMegabyte", "Tmp009.png",
     [] { return test::BlackPng(20000, 20000); }},
    {"JpegCutInHalf", "Tmp009.jpg", HalfAJpeg},
};

INSTANTIATE_TEST_SUITE_P(Pages, HostilePageTest, testing::ValuesIn(kHostilePages),
                         [](const testing::TestParamInfo<HostilePageCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orbisk

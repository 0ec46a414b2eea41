/*
 * Checks the TIFF writers by writing pages through them and reading the files back with libtiff.
 * ReadTiff turns every directory of a file into a Directory record, pixels included as BGR. The
 * tests compare those records with what each writer call should leave behind. The page builders
 * make small colour, grey and bilevel images with known bands, so tags and pixels can both be
 * checked. CTiffWriter is driven through Open, WritePage or AppendPageToFile and Close, and also
 * through AppendPageToFile on a writer that is not open. TiffReplaceTest makes writes fail under a
 * file size limit and checks that the old file survives byte for byte.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <tiffio.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "documents/bilevel_tiff_writer.h"
#include "documents/tiff_writer.h"
#include "tests/support/colour_bands.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace orbisk {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// What a TIFF reader sees in one directory.
struct Directory {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t samples = 0;
    std::uint16_t compression = 0;
    std::uint16_t photometric = 0;
    // Stays 0 when the tag is absent, because TIFFGetField leaves its target untouched in that
    // case; the same holds for the fields above.
    float xResolution = 0;
    float yResolution = 0;
    // Set only when the tag is present and nonzero, so a subfile type of 0 and a missing tag look
    // the same.
    std::optional<std::uint32_t> subfileType;
    // Zero-based page index and page total, set only when the PAGENUMBER tag is present.
    std::optional<std::pair<std::uint16_t, std::uint16_t>> pageNumber;
    cv::Mat pixels;  // BGR, as libtiff renders the page
};

// Returns one Directory per TIFF directory in file order, or an empty vector when libtiff cannot
// open the path.
std::vector<Directory> ReadTiff(const QString& path) {
    std::vector<Directory> directories;
    // QFile::encodeName gives the path in the local file system encoding that TIFFOpen takes.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (tif == nullptr) {
        return directories;
    }
    // The first directory is current right after TIFFOpen, so it is read before TIFFReadDirectory
    // moves on; the loop ends when no further directory follows.
    do {
        Directory d;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &d.width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &d.height);
        // The defaulted getters give the TIFF default of 1 when the tag is absent, unlike the
        // plain getters used for the other fields.
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &d.bitsPerSample);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &d.samples);
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &d.compression);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &d.photometric);
        TIFFGetField(tif, TIFFTAG_XRESOLUTION, &d.xResolution);
        TIFFGetField(tif, TIFFTAG_YRESOLUTION, &d.yResolution);
        std::uint32_t subfile = 0;
        // A subfile type of 0 is recorded as absent, so the optional holds only real markings such
        // as FILETYPE_PAGE.
        if (TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &subfile) && subfile != 0) {
            d.subfileType = subfile;
        }
        std::uint16_t page = 0;
        std::uint16_t total = 0;
        // PAGENUMBER fills two out-arguments: the page index and the page total.
        if (TIFFGetField(tif, TIFFTAG_PAGENUMBER, &page, &total)) {
            d.pageNumber = std::make_pair(page, total);
        }
        // One packed RGBA word per pixel; the size_t cast keeps width times height from
        // overflowing 32 bits.
        std::vector<std::uint32_t> raster(static_cast<std::size_t>(d.width) * d.height);
        // ORIENTATION_TOPLEFT makes raster row 0 the top row, matching cv::Mat; if the read fails,
        // pixels stays empty, which the tests check.
        if (TIFFReadRGBAImageOriented(tif, d.width, d.height, raster.data(), ORIENTATION_TOPLEFT,
                                      0)) {
            d.pixels.create(static_cast<int>(d.height), static_cast<int>(d.width), CV_8UC3);
            for (std::size_t i = 0; i < raster.size(); ++i) {
                // Single-index access works because the freshly created Mat is continuous; each
                // word's channels are stored in OpenCV's B, G, R order.
                d.pixels.at<cv::Vec3b>(static_cast<int>(i)) = {
                    static_cast<uchar>(TIFFGetB(raster[i])),
                    static_cast<uchar>(TIFFGetG(raster[i])),
                    static_cast<uchar>(TIFFGetR(raster[i]))};
            }
        }
        directories.push_back(std::move(d));
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return directories;
}

// Blue, green and red bands from left to right.
cv::Mat ColourPage() {
    // Three 32-column bands on a 96 by 48 page, so the band centres sit at x = 16, 48 and 80.
    cv::Mat page(48, 96, CV_8UC3, cv::Scalar(255, 0, 0));
    page.colRange(32, 64).setTo(cv::Scalar(0, 255, 0));
    page.colRange(64, 96).setTo(cv::Scalar(0, 0, 255));
    return page;
}

// An 80 by 40 page whose left half is 60 and right half 200; the WritePage test samples x = 10 and
// x = 70 on row 20.
cv::Mat GreyPage() {
    cv::Mat page(40, 80, CV_8UC1, cv::Scalar(200));
    page.colRange(0, 40).setTo(60);
    return page;
}

// Black left half, white right half.
cv::Mat BilevelPage() {
    // 70 columns is not a multiple of 8, so the bilevel writer pads the page to 72, as the append
    // test expects.
    cv::Mat page(30, 70, CV_8UC1, cv::Scalar(255));
    page.colRange(0, 35).setTo(0);
    return page;
}

// The bands of ColourPage, at mid-height.
void ExpectColourBands(const cv::Mat& pixels) {
    // The points are the band centres on row 24, the middle of the 48-row page.
    test::ExpectColourBands(pixels, {.blue = {16, 24}, .green = {48, 24}, .red = {80, 24}}, 220,
                            40);
}

TEST(BilevelTiffWriterTest, PageIsGroup4WithWidthRoundedUpThresholdAndPageTags) {
    // Column 0 holds 124 (black), column 1 holds 125 (white), the last column
    // 0 (black); everything else is white. 1001 columns are stored as 1008.
    cv::Mat page(5, 1001, CV_8UC1, cv::Scalar(255));
    page.col(0).setTo(124);
    page.col(1).setTo(125);
    page.col(1000).setTo(0);

    TempDir dir;
    ASSERT_TRUE(WriteBilevelTiffData(dir.File("page.tif"), page, 300, 200));

    const std::vector<Directory> dirs = ReadTiff(dir.File("page.tif"));
    ASSERT_EQ(dirs.size(), 1u);
    const Directory& d = dirs[0];
    // The width is rounded up to the next multiple of 8: 1001 + 7 = 1008, or 126 bytes per row.
    EXPECT_EQ(d.width, 1008u);
    EXPECT_EQ(d.height, 5u);
    EXPECT_EQ(d.bitsPerSample, 1);
    EXPECT_EQ(d.samples, 1);
    EXPECT_EQ(d.compression, COMPRESSION_CCITTFAX4);
    EXPECT_EQ(d.photometric, PHOTOMETRIC_MINISWHITE);
    EXPECT_FLOAT_EQ(d.xResolution, 300);
    EXPECT_FLOAT_EQ(d.yResolution, 200);
    // A single written page is marked as a page and numbered 0 of 1.
    EXPECT_EQ(d.subfileType, std::optional<std::uint32_t>(FILETYPE_PAGE));
    EXPECT_EQ(d.pageNumber, std::make_optional(std::make_pair<std::uint16_t, std::uint16_t>(0, 1)));

    ASSERT_EQ(d.pixels.cols, 1008);
    // Only columns 0 and 1000 should be black; column 1 and padding columns 1001 to 1007 must read
    // back white, and a NORM_INF of 0 means every pixel matches exactly.
    cv::Mat expected(5, 1008, CV_8UC3, cv::Scalar::all(255));
    expected.col(0).setTo(cv::Scalar::all(0));
    expected.col(1000).setTo(cv::Scalar::all(0));
    EXPECT_EQ(cv::norm(d.pixels, expected, cv::NORM_INF), 0) << "padding columns read as white";
}

TEST(BilevelTiffWriterTest, RefusesWhatItCannotWriteAndTakesNoUnusableResolution) {
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("file"), "a regular file"));
    // An empty Mat and a 16-bit Mat are both refused.
    EXPECT_FALSE(WriteBilevelTiffData(dir.File("empty.tif"), cv::Mat(), 300, 300));
    EXPECT_FALSE(WriteBilevelTiffData(dir.File("wide.tif"), cv::Mat(4, 4, CV_16UC1), 300, 300));
    EXPECT_FALSE(QFile::exists(dir.File("empty.tif")) || QFile::exists(dir.File("wide.tif")))
        << "refused before any file is made";
    // A regular file stands where a folder would have to be, so the path cannot be opened.
    EXPECT_FALSE(WriteBilevelTiffData(dir.File("file/page.tif"), BilevelPage(), 300, 300))
        << "the file cannot be created";

    // With an x resolution of 0 the page is still written, and both stored resolutions come out as
    // kDefaultBilevelResolution.
    ASSERT_TRUE(WriteBilevelTiffData(dir.File("page.tif"), BilevelPage(), 0, 300));
    const std::vector<Directory> dirs = ReadTiff(dir.File("page.tif"));
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_FLOAT_EQ(dirs[0].xResolution, kDefaultBilevelResolution);
    EXPECT_FLOAT_EQ(dirs[0].yResolution, kDefaultBilevelResolution);
}

TEST(TiffWriterTest, WritePageCountsUpToThePageTotal) {
    TempDir dir;
    const QString path = dir.File("batch.tif");
    CTiffWriter writer;
    // A resolution set before Open applies to the pages written later; the second directory shows
    // it.
    writer.SetResolution(300, 150);
    // The second argument is the page total: WritePage refuses further pages once that many are
    // written.
    ASSERT_TRUE(writer.Open(path, 2));
    EXPECT_FALSE(writer.Open(path, 2)) << "already open";
    EXPECT_TRUE(writer.WritePage(ColourPage(), kTiffColourPage));
    EXPECT_TRUE(writer.WritePage(GreyPage(), kTiffGreyPage));
    EXPECT_FALSE(writer.WritePage(BilevelPage(), kTiffBilevelPage)) << "page total reached";
    writer.Close();
    writer.Close();  // nothing open: nothing happens

    const std::vector<Directory> dirs = ReadTiff(path);
    ASSERT_EQ(dirs.size(), 2u);
    EXPECT_EQ(dirs[0].subfileType, std::optional<std::uint32_t>(FILETYPE_PAGE));
    EXPECT_FALSE(dirs[1].subfileType.has_value()) << "only the first directory is marked";
    // Pages are numbered 0 and 1, and both carry the total of 2 given to Open.
    EXPECT_EQ(dirs[0].pageNumber,
              std::make_optional(std::make_pair<std::uint16_t, std::uint16_t>(0, 2)));
    EXPECT_EQ(dirs[1].pageNumber,
              std::make_optional(std::make_pair<std::uint16_t, std::uint16_t>(1, 2)));
    EXPECT_FLOAT_EQ(dirs[1].xResolution, 300);
    EXPECT_FLOAT_EQ(dirs[1].yResolution, 150);
    ExpectColourBands(dirs[0].pixels);
    ASSERT_FALSE(dirs[1].pixels.empty());
    // A grey pixel reads back with equal B, G and R, so channel 0 is enough; the tolerance of 4
    // allows for lossy compression.
    EXPECT_NEAR(dirs[1].pixels.at<cv::Vec3b>(20, 10)[0], 60, 4);
    EXPECT_NEAR(dirs[1].pixels.at<cv::Vec3b>(20, 70)[0], 200, 4);
}

// Open, then the pages appended through handles of their own, then Close: the
// file holds exactly the appended pages, the first one first.
TEST(TiffWriterTest, AppendedColourGreyAndBilevelPagesFormOneReadableFile) {
    TempDir dir;
    const QString path = dir.File("collection.tif");
    CTiffWriter writer;
    ASSERT_TRUE(writer.Open(path, 3));
    // Appending to the path given to Open adds to the collection in progress; the file on disk
    // changes only on Close, as TiffReplaceTest shows.
    ASSERT_TRUE(writer.AppendPageToFile(path, ColourPage(), kTiffColourPage));
    ASSERT_TRUE(writer.AppendPageToFile(path, GreyPage(), kTiffGreyPage));
    ASSERT_TRUE(writer.AppendPageToFile(path, BilevelPage(), kTiffBilevelPage));
    writer.Close();

    const std::vector<Directory> dirs = ReadTiff(path);
    ASSERT_EQ(dirs.size(), 3u);
    // Colour and grey pages are JPEG at 8 bits; the 70-column bilevel page is Group 4 at 1 bit,
    // padded to 72.
    const struct {
        std::uint16_t compression, photometric, samples, bits;
        std::uint32_t width;
    } expected[] = {{COMPRESSION_JPEG, PHOTOMETRIC_RGB, 3, 8, 96},
                    {COMPRESSION_JPEG, PHOTOMETRIC_MINISBLACK, 1, 8, 80},
                    {COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, 1, 1, 72}};
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dirs[i].compression, expected[i].compression);
        EXPECT_EQ(dirs[i].photometric, expected[i].photometric);
        EXPECT_EQ(dirs[i].samples, expected[i].samples);
        EXPECT_EQ(dirs[i].bitsPerSample, expected[i].bits);
        EXPECT_EQ(dirs[i].width, expected[i].width);
        EXPECT_FLOAT_EQ(dirs[i].xResolution, 200) << "the resolution at construction";
        // Appended pages get neither a subfile type nor a page number, unlike pages from
        // WritePage.
        EXPECT_FALSE(dirs[i].subfileType.has_value());
        EXPECT_FALSE(dirs[i].pageNumber.has_value());
        EXPECT_FALSE(dirs[i].pixels.empty());
    }
    ExpectColourBands(dirs[0].pixels);
    // Column 5 lies in the black half and column 69 is the last real column of the white half;
    // columns 70 and 71 are padding.
    EXPECT_EQ(dirs[2].pixels.at<cv::Vec3b>(10, 5), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(dirs[2].pixels.at<cv::Vec3b>(10, 69), cv::Vec3b(255, 255, 255));
}

TEST(TiffWriterTest, RefusedPagesChangeNothing) {
    TempDir dir;
    const QString path = dir.File("batch.tif");
    CTiffWriter writer;
    EXPECT_FALSE(writer.WritePage(ColourPage(), kTiffColourPage)) << "not open";
    ASSERT_TRUE(writer.Open(path, 2));
    EXPECT_FALSE(writer.AddPageFromFile(dir.File("missing.png"), kTiffColourPage));
    // A two-channel page is refused.
    EXPECT_FALSE(writer.WritePage(cv::Mat(10, 10, CV_8UC2), kTiffColourPage));
    // A page kind of 3 is refused.
    EXPECT_FALSE(writer.WritePage(ColourPage(), 3));
    // Only this page reaches the file, so it is numbered 0 of the total 2 given to Open, even
    // though only one page was written.
    ASSERT_TRUE(writer.WritePage(GreyPage(), kTiffGreyPage));
    writer.Close();
    const std::vector<Directory> dirs = ReadTiff(path);
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(dirs[0].pageNumber,
              std::make_optional(std::make_pair<std::uint16_t, std::uint16_t>(0, 2)));

    // Refused appends must leave the closed file byte for byte as it was.
    const QByteArray before = ReadBytes(path);
    EXPECT_FALSE(writer.AppendPageToFile(path, cv::Mat(10, 10, CV_8UC2), kTiffColourPage));
    EXPECT_FALSE(writer.AppendPageToFile(path, ColourPage(), 3));
    EXPECT_FALSE(writer.AppendPageToFile(path, cv::Mat(), kTiffGreyPage));
    EXPECT_EQ(ReadBytes(path), before);
    // A path below a regular file cannot be created, whether by an append or by Open.
    EXPECT_FALSE(
        writer.AppendPageToFile(dir.File("batch.tif/below.tif"), GreyPage(), kTiffGreyPage));
    EXPECT_FALSE(writer.Open(dir.File("batch.tif/below.tif"), 1));
}

TEST(TiffWriterTest, PageFromFileIsReadInColour) {
    TempDir dir;
    const QString source = dir.File("source.png");
    // The colour page goes through a PNG, so the TIFF shows the bands only if the page is loaded
    // back in colour.
    ASSERT_TRUE(cv::imwrite(QFile::encodeName(source).toStdString(), ColourPage()));
    const QString path = dir.File("batch.tif");
    CTiffWriter writer;
    ASSERT_TRUE(writer.Open(path, 1));
    ASSERT_TRUE(writer.AddPageFromFile(source, kTiffColourPage));
    writer.Close();
    const std::vector<Directory> dirs = ReadTiff(path);
    ASSERT_EQ(dirs.size(), 1u);
    ExpectColourBands(dirs[0].pixels);
}

TEST(TiffWriterTest, JpegQualityBelow25Becomes25) {
    TempDir dir;
    // Each call uses a fresh writer and a fresh file, so the bytes depend on the quality alone.
    auto write = [&](const QString& name, int quality) {
        CTiffWriter writer;
        writer.SetJpegQuality(quality);
        EXPECT_TRUE(writer.AppendPageToFile(dir.File(name), ColourPage(), kTiffColourPage));
        return ReadBytes(dir.File(name));
    };
    const QByteArray at25 = write("q25.tif", 25);
    // Quality 10 gives the same bytes as 25, so it was raised to 25; 90 gives different bytes, so
    // the quality setting does change the output.
    EXPECT_EQ(write("q10.tif", 10), at25);
    EXPECT_NE(write("q90.tif", 90), at25);
}

// A page that JPEG cannot squeeze below a few hundred kilobytes.
cv::Mat NoisePage() {
    // 800 by 600 pixels of uniform random bytes in every channel leave JPEG little to compress
    // away.
    cv::Mat page(600, 800, CV_8UC3);
    cv::randu(page, cv::Scalar::all(0), cv::Scalar::all(256));
    return page;
}

QStringList FilesIn(const QString& folder) {
    // Hidden files are listed too, so any file left beside the target shows; sorting by name keeps
    // the comparison stable.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A two-page file that the tests replace or append to.
class TiffReplaceTest : public testing::Test {
  protected:
    // Builds a two-page batch.tif by appending through a writer that is not open, then keeps its
    // bytes for comparison.
    void SetUp() override {
        CTiffWriter maker;
        ASSERT_TRUE(maker.AppendPageToFile(path_, ColourPage(), kTiffColourPage));
        ASSERT_TRUE(maker.AppendPageToFile(path_, GreyPage(), kTiffGreyPage));
        before_ = ReadBytes(path_);
    }
    // The old file is there as it was, and nothing else.
    void ExpectOldFileAlone() const {
        EXPECT_EQ(ReadBytes(path_), before_);
        EXPECT_EQ(ReadTiff(path_).size(), 2u);
        EXPECT_EQ(FilesIn(dir_.Path()), QStringList({"batch.tif"}));
    }

    // dir_ is declared before path_, so it is constructed first and path_ can be initialised from
    // it.
    TempDir dir_;
    const QString path_ = dir_.File("batch.tif");
    QByteArray before_;
    CTiffWriter writer_;
};

TEST_F(TiffReplaceTest, FullDiskWhileWritingKeepsTheOldFile) {
    ASSERT_TRUE(writer_.Open(path_, 2));
    // The grey page fits; the noise page written under the 4096-byte limit does not.
    EXPECT_TRUE(writer_.WritePage(GreyPage(), kTiffGreyPage));
    {
        // The braces end the limit object's lifetime right after the failing write, so Close runs
        // without it.
        test::FileSizeLimit full(4096);
        EXPECT_FALSE(writer_.WritePage(NoisePage(), kTiffColourPage));
    }
    // Close reports the earlier failure and leaves the old file in place.
    EXPECT_FALSE(writer_.Close());
    ExpectOldFileAlone();
}

TEST_F(TiffReplaceTest, FailedAppendLeavesTheFileAsItWas) {
    {
        // The limit is the old file's size plus 1024 bytes: not below the existing file, but too
        // little for the noise page.
        test::FileSizeLimit full(before_.size() + 1024);
        EXPECT_FALSE(writer_.AppendPageToFile(path_, NoisePage(), kTiffColourPage));
    }
    ExpectOldFileAlone();
    // Without the limit the same append succeeds, so the earlier failure came from the size limit.
    ASSERT_TRUE(writer_.AppendPageToFile(path_, NoisePage(), kTiffColourPage));
    EXPECT_EQ(ReadTiff(path_).size(), 3u);
}

// A collection built by Open, appends and Close either replaces the old file
// whole or not at all.
TEST_F(TiffReplaceTest, FailedAppendToTheOpenFileKeepsTheOldFile) {
    ASSERT_TRUE(writer_.Open(path_, 1));
    ASSERT_TRUE(writer_.AppendPageToFile(path_, BilevelPage(), kTiffBilevelPage));
    EXPECT_EQ(ReadBytes(path_), before_) << "replaced only on Close";
    {
        test::FileSizeLimit full(8192);
        EXPECT_FALSE(writer_.AppendPageToFile(path_, NoisePage(), kTiffColourPage));
    }
    EXPECT_FALSE(writer_.AppendPageToFile(path_, GreyPage(), kTiffGreyPage)) << "already lost";
    EXPECT_FALSE(writer_.Close());
    ExpectOldFileAlone();

    // After the failed Close the writer can be opened again, and a one-page collection then
    // replaces the two-page file.
    ASSERT_TRUE(writer_.Open(path_, 1));
    ASSERT_TRUE(writer_.AppendPageToFile(path_, BilevelPage(), kTiffBilevelPage));
    EXPECT_TRUE(writer_.Close());
    EXPECT_EQ(ReadTiff(path_).size(), 1u);
}

}  // namespace
}  // namespace orbisk

/*
 * Tests CPageRecognizer, which reads image files and returns their text, and PageResolutions,
 * which returns the dots per inch each page of a file declares. One recognizer, built on the
 * default tessdata folder, serves the whole fixture, and tests that need the engine call Start
 * first. RecognizeFile returns no value on failure and a possibly empty text otherwise. The thread
 * test names a worker thread and counts the process's threads bearing that name through /proc.
 */
#include "recognition/page_recognizer.h"
#include "recognition/image_resolution.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <QImage>
#include <QImageWriter>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace orbisk {
namespace {

// A white page with one line of large type.
cv::Mat LinePage(const std::string& text) {
    // A 1100 × 220 page with text at scale 2.4 and thickness 5 gives glyphs large enough for the
    // real engine to read reliably.
    cv::Mat page(220, 1100, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::putText(page, text, {60, 140}, cv::FONT_HERSHEY_SIMPLEX, 2.4, cv::Scalar(0, 0, 0), 5,
                cv::LINE_AA);
    return page;
}

// Spaces, newlines and tabs are dropped so that checks ignore the engine's line and word layout.
std::string WithoutBlanks(const std::string& text) {
    std::string out;
    std::copy_if(text.begin(), text.end(), std::back_inserter(out),
                 [](char c) { return c != ' ' && c != '\n' && c != '\t'; });
    return out;
}

// The threads of this process named `name`; a new thread takes the name of
// the thread that starts it.
int ThreadsNamed(const std::string& name) {
    int count = 0;
    // Each entry under /proc/self/task is one thread, and its comm file holds that thread's name,
    // which Linux cuts to 15 characters.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) ++count;
    }
    return count;
}

// The real engine, loaded once for the suite as the program loads it once.
class PageRecognizerTest : public testing::Test {
  protected:
    // The recognizer lives on the heap so that it is built once, before the fixture's first test,
    // and destroyed after its last.
    static void SetUpTestSuite() { recognizer_ = new CPageRecognizer(DefaultTessdataPath()); }
    static void TearDownTestSuite() {
        delete recognizer_;
        recognizer_ = nullptr;
    }
    static CPageRecognizer* recognizer_;
    test::TempDir dir_;
};

CPageRecognizer* PageRecognizerTest::recognizer_ = nullptr;

TEST_F(PageRecognizerTest, ATwoPageTiffGivesPageZeroThenPageOne) {
    ASSERT_TRUE(recognizer_->Start()) << "models in " << DefaultTessdataPath();
    const std::string path = dir_.File("two.tif").toStdString();
    // imwritemulti stores both pages in one TIFF, in the order of the vector.
    ASSERT_TRUE(cv::imwritemulti(
        path, std::vector<cv::Mat>{LinePage("12345 ORBIT"), LinePage("67890 HARBOUR")}));

    const std::optional<std::string> text = recognizer_->RecognizeFile(path);

    ASSERT_TRUE(text.has_value());
    const std::string flat = WithoutBlanks(*text);
    const auto first = flat.find("12345");
    const auto second = flat.find("67890");
    ASSERT_NE(first, std::string::npos) << *text;
    ASSERT_NE(second, std::string::npos) << *text;
    // Page zero's digits must come before page one's in the joined text.
    EXPECT_LT(first, second) << *text;
}

TEST_F(PageRecognizerTest, ABlankPageIsAnEmptyTextNotAFailure) {
    const std::string path = dir_.File("blank.png").toStdString();
    ASSERT_TRUE(cv::imwrite(path, cv::Mat(300, 400, CV_8UC3, cv::Scalar(255, 255, 255))));

    const std::optional<std::string> text = recognizer_->RecognizeFile(path);

    ASSERT_TRUE(text.has_value());
    // A blank page yields a value, and once blanks are removed it is empty.
    EXPECT_EQ(WithoutBlanks(*text), "");
}

// Tesseract's OpenMP threads spin while they wait for each other: beside other
// busy programs a page would cost minutes. The page is recognised on the
// calling thread alone (an OpenMP team, once started, stays parked beside the
// thread that started it until that thread ends).
TEST_F(PageRecognizerTest, APageIsRecognisedOnTheCallingThreadAlone) {
    ASSERT_TRUE(recognizer_->Start()) << "models in " << DefaultTessdataPath();
    // Grey, so that no colour conversion starts OpenCV's own workers.
    cv::Mat grey;
    cv::cvtColor(LinePage("12345 ORBIT"), grey, cv::COLOR_BGR2GRAY);
    const std::string path = dir_.File("grey.png").toStdString();
    ASSERT_TRUE(cv::imwrite(path, grey));
    // The name is 10 characters, well inside the 15 that comm keeps.
    static constexpr char kName[] = "page-probe";

    std::optional<std::string> text;
    int threads = 0;
    std::thread worker([&] {
        pthread_setname_np(pthread_self(), kName);
        text = recognizer_->RecognizeFile(path);
        // The count is taken inside the worker after recognition, while it still lives, so any
        // threads it started and left parked are counted. A result of 1 means only the worker
        // itself.
        threads = ThreadsNamed(kName);
    });
    worker.join();

    ASSERT_TRUE(text.has_value());
    EXPECT_NE(WithoutBlanks(*text).find("12345"), std::string::npos) << *text;
    EXPECT_EQ(threads, 1) << "threads started beside the recognising one";
}

TEST(PageRecognizerStartTest, AnEngineThatCannotStartIsAFailure) {
    test::TempDir dir;
    const std::string page = dir.File("page.png").toStdString();
    ASSERT_TRUE(cv::imwrite(page, LinePage("12345")));
    // No data path, a folder without models, a language that has none.
    for (const auto& [data, language] : {std::pair<std::string, std::string>{"", kPageLanguages},
                                         {dir.Path().toStdString(), kPageLanguages},
                                         {DefaultTessdataPath(), "xx_none"}}) {
        CPageRecognizer recognizer(data, language);
        EXPECT_FALSE(recognizer.Start()) << data << " " << language;
        EXPECT_FALSE(recognizer.RecognizeFile(page).has_value()) << data << " " << language;
    }
}

TEST(PageRecognizerFileTest, AFileThatCannotBeReadIsAFailure) {
    test::TempDir dir;
    CPageRecognizer recognizer(DefaultTessdataPath());
    const std::string garbage = dir.File("garbage.png").toStdString();
    std::ofstream(garbage) << "no picture here";
    // These are an empty path, a missing file, text saved under a .png name, and a folder; each
    // must give no value.
    for (const std::string& path : {std::string(), dir.File("missing.bmp").toStdString(), garbage,
                                    dir.Path().toStdString()}) {
        EXPECT_FALSE(recognizer.RecognizeFile(path).has_value()) << path;
    }
}

// --- The resolutions the files declare ---------------------------------------

struct ResolutionCase {
    const char* name;
    const char* format;  // Qt's writer
    int dpi;
    std::vector<int> expected;
};

class PageResolutionTest : public testing::TestWithParam<ResolutionCase> {};

TEST_P(PageResolutionTest, ReadsTheDeclaredDpi) {
    const ResolutionCase& c = GetParam();
    test::TempDir dir;
    const QString path = dir.File(QStringLiteral("page.") + c.format);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Dots per inch become dots per metre, rounded to the nearest whole number: 300 dpi gives
    // 11811.02, stored as 11811.
    const double perMetre = c.dpi / 0.0254;
    image.setDotsPerMeterX(static_cast<int>(perMetre + 0.5));
    image.setDotsPerMeterY(static_cast<int>(perMetre + 0.5));
    QImageWriter writer(path, c.format);
    ASSERT_TRUE(writer.write(image)) << writer.errorString().toStdString();

    // The result holds one resolution per page, so a single-page file gives a one-element vector.
    EXPECT_EQ(PageResolutions(path.toStdString()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, PageResolutionTest,
                         testing::Values(ResolutionCase{"png_300", "png", 300, {300}},
                                         ResolutionCase{"jpeg_200", "jpg", 200, {200}},
                                         ResolutionCase{"bmp_150", "bmp", 150, {150}},
                                         ResolutionCase{"tiff_400", "tif", 400, {400}}),
                         [](const auto& info) { return test::CaseName(info.param.name); });

TEST(PageResolutionFileTest, EveryTiffPageAndNothingForOtherFiles) {
    test::TempDir dir;
    const std::string tiff = dir.File("pages.tif").toStdString();
    ASSERT_TRUE(cv::imwritemulti(
        tiff,
        std::vector<cv::Mat>{cv::Mat(20, 20, CV_8UC1, cv::Scalar(255)),
                             cv::Mat(20, 20, CV_8UC1, cv::Scalar(0))},
        {cv::IMWRITE_TIFF_RESUNIT, 2, cv::IMWRITE_TIFF_XDPI, 300, cv::IMWRITE_TIFF_YDPI, 300}));
    EXPECT_EQ(PageResolutions(tiff), (std::vector<int>{300, 300}));

    // OpenCV's bitmaps declare no density.
    const std::string bmp = dir.File("page.bmp").toStdString();
    ASSERT_TRUE(cv::imwrite(bmp, cv::Mat(20, 20, CV_8UC3, cv::Scalar(255, 255, 255))));
    // A file that declares no density still gives one entry for its page, 0.
    EXPECT_EQ(PageResolutions(bmp), std::vector<int>{0});

    const std::string text = dir.File("note.txt").toStdString();
    std::ofstream(text) << "just text";
    // A file that is not an image, or is missing, gives no pages at all.
    EXPECT_TRUE(PageResolutions(text).empty());
    EXPECT_TRUE(PageResolutions(dir.File("missing.png").toStdString()).empty());
}

}  // namespace
}  // namespace orbisk

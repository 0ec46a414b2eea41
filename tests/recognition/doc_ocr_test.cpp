/*
 * Tests page-orientation detection from the rotation helpers up to CDocOCR. Each blob gives four
 * recognition distances, one per turn, and OrientationVote tallies them into a decision.
 * CDocOCR::Detect finds blobs on a page and feeds that tally. The fixture writes one glyph
 * template per suite into a temporary folder, and each test initialises a fresh CDocOCR from it.
 * Fake COCRInterface classifiers, wrapped in a COCREngine, stand in for recognition when a test
 * needs failures or one fixed turn to win.
 */
#include "recognition/doc_ocr.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "tests/recognition/test_glyphs.h"
#include "tests/support/pipe_in_place.h"
#include "tests/support/temp_dir.h"

namespace orbisk {
namespace {

// The formulas show that RotateMat90 turns counter-clockwise and RotateMat270 turns clockwise. For
// example, r90(0,0) is src(0,2), the top-right pixel, and r270(0,0) is src(1,0), the bottom-left
// pixel.
TEST(RotateTest, QuarterTurnsFollowTheirFormulas) {
    cv::Mat src(2, 3, CV_8UC3);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) src.at<cv::Vec3b>(i, j) = cv::Vec3b(i * 3 + j, 10 + i, 20 + j);
    const cv::Mat r90 = RotateMat90(src), r180 = RotateMat180(src), r270 = RotateMat270(src);
    // A 3-wide, 2-high source becomes 2 wide and 3 high after a quarter turn; cv::Size takes the
    // width first.
    ASSERT_EQ(r90.size(), cv::Size(2, 3));
    ASSERT_EQ(r270.size(), cv::Size(2, 3));
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 2; ++j) {
            EXPECT_EQ(r90.at<cv::Vec3b>(i, j), src.at<cv::Vec3b>(j, 3 - 1 - i));
            EXPECT_EQ(r270.at<cv::Vec3b>(i, j), src.at<cv::Vec3b>(2 - 1 - j, i));
        }
    }
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(r180.at<cv::Vec3b>(i, j), src.at<cv::Vec3b>(1 - i, 2 - j));
    // An empty input gives an empty output rather than throwing.
    EXPECT_TRUE(RotateMat90(cv::Mat()).empty());
    EXPECT_TRUE(RotateMat180(cv::Mat()).empty());
    EXPECT_TRUE(RotateMat270(cv::Mat()).empty());
}

using Blob = std::array<double, 4>;

struct VoteCase {
    const char* name;
    std::vector<Blob> blobs;
    // This is the expected return of Result; angle is compared only when it is true.
    bool decided;
    int angle;
};

class OrientationVoteTest : public ::testing::TestWithParam<VoteCase> {};

TEST_P(OrientationVoteTest, Decides) {
    OrientationVote vote;
    // Feeding stops as soon as Add reports kDecided or kEnough, as a caller scanning a page would
    // stop, so the blobs after that never count.
    for (const Blob& b : GetParam().blobs) {
        const OrientationVote::Step step = vote.Add(b);
        if (step == OrientationVote::Step::kDecided || step == OrientationVote::Step::kEnough) {
            break;
        }
    }
    // The -1 shows whether Result wrote an angle; it is checked only for cases expected to decide.
    int angle = -1;
    EXPECT_EQ(vote.Result(&angle), GetParam().decided);
    if (GetParam().decided) {
        EXPECT_EQ(angle, GetParam().angle);
    }
}

// Distances are lower-is-better, and index k holds the turn of 90·k degrees. The table pins both
// thresholds as inclusive: a best distance of 0.32 votes but 0.3200001 does not, and a
// best-to-second ratio of 0.2975/0.35 = 0.85 votes but 0.2976/0.35 does not.
constexpr double kFail = 1.0;  // what a failed recognition leaves

// Most cases give a blob twice or beside a plain vote: one blob alone never turns a page.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrientationVoteTest,
    ::testing::Values(
        VoteCase{"BestAtExactly032Votes", {{0.32, 0.9, 0.9, 0.9}, {0.32, 0.9, 0.9, 0.9}}, true, 0},
        VoteCase{"BestAbove032Skipped",
                 {{0.3200001, 0.9, 0.9, 0.9}, {0.3200001, 0.9, 0.9, 0.9}},
                 false,
                 0},
        VoteCase{
            "RatioExactly085Votes", {{0.35, 0.2975, 0.9, 0.9}, {0.9, 0.3, 0.9, 0.9}}, true, 90},
        VoteCase{
            "RatioAbove085Skipped", {{0.35, 0.2976, 0.9, 0.9}, {0.9, 0.3, 0.9, 0.9}}, false, 0},
        VoteCase{"TwoClearBlobsBeatEarlierVotes",
                 {{0.9, 0.25, 0.9, 0.9},
                  {0.9, 0.25, 0.9, 0.9},
                  {0.9, 0.9, 0.05, 0.9},
                  {0.9, 0.9, 0.06, 0.9}},
                 true,
                 180},
        // A frame or a box that reads clearly as a character in a wrong turn.
        VoteCase{"OneClearBlobAloneDecidesNothing", {{0.9, 0.9, 0.05, 0.9}}, false, 0},
        VoteCase{"OneVoteAloneDecidesNothing", {{0.3, 0.9, 0.9, 0.9}}, false, 0},
        VoteCase{"ClearBlobsInOtherTurnsOnlyVote",
                 {{0.9, 0.9, 0.05, 0.9}, {0.05, 0.9, 0.9, 0.9}},
                 false,
                 0},
        VoteCase{"LowBestWithCloseSecondOnlyVotes",
                 {{0.9, 0.9, 0.9, 0.15}, {0.9, 0.2, 0.9, 0.3}},
                 true,
                 270},
        VoteCase{"ThreeVotesSumUp",
                 {{0.3, 0.31, 0.9, 0.9}, {0.31, 0.15, 0.9, 0.9}, {0.3, 0.15, 0.9, 0.9}},
                 true,
                 90},
        VoteCase{"CloseSumsDecideNothing",
                 {{0.3, 0.31, 0.9, 0.9}, {0.31, 0.25, 0.9, 0.9}, {0.3, 0.28, 0.9, 0.9}},
                 false,
                 0},
        VoteCase{"SumsJustFarEnoughApartDecide",
                 {{0.2, 0.29, 0.9, 0.9}, {0.2, 0.29, 0.9, 0.9}},
                 true,
                 0},
        VoteCase{"SumsJustTooCloseDecideNothing",
                 {{0.2, 0.28, 0.9, 0.9}, {0.2, 0.28, 0.9, 0.9}},
                 false,
                 0},
        VoteCase{
            "EqualSumsDecideNothing", {{0.9, 0.25, 0.9, 0.9}, {0.9, 0.9, 0.25, 0.9}}, false, 0},
        VoteCase{
            "EqualBestFor0And270Gives0", {{0.1, 0.9, 0.9, 0.1}, {0.1, 0.9, 0.9, 0.1}}, true, 0},
        VoteCase{"SecondCappedAtOne", {{0.3, 1.5, 1.5, 1.5}, {0.3, 1.5, 1.5, 1.5}}, true, 0},
        VoteCase{"ClearAgainstNoMatch",
                 {{kFail, 0.1, kFail, kFail}, {kFail, 0.1, kFail, kFail}},
                 true,
                 90},
        VoteCase{"AllRecognitionsFailing",
                 {{kFail, kFail, kFail, kFail}, {kFail, kFail, kFail, kFail}},
                 false,
                 0},
        VoteCase{"FiveVotesStopTheScan",
                 {{0.3, 0.9, 0.9, 0.9},
                  {0.3, 0.9, 0.9, 0.9},
                  {0.3, 0.9, 0.9, 0.9},
                  {0.3, 0.9, 0.9, 0.9},
                  {0.3, 0.9, 0.9, 0.9},
                  {0.9, 0.01, 0.9, 0.9},
                  {0.9, 0.01, 0.9, 0.9}},
                 true,
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

// When two turns share the lowest distance, the lower index wins: {0.25, …, 0.25} gives 0 and
// {0.9, 0.3, 0.3, 0.9} gives 90.
TEST(OrientationVoteTest, TiesKeepTheEarlierTurn) {
    EXPECT_EQ(OrientationVote::BestTurn({0.25, 0.9, 0.9, 0.25}), 0);
    EXPECT_EQ(OrientationVote::BestTurn({0.9, 0.3, 0.3, 0.9}), 90);
}

// Recognises nothing, as with a template whose components are missing.
class FailingClassifier : public COCRInterface {
  public:
    bool Load(const char*) override { return true; }
    void Release() override {}
    bool Recognize(const unsigned char*, int, int, char*, int, double*) override {
        // The count lets a test confirm that Detect kept trying blobs although every recognition
        // failed.
        ++calls;
        return false;
    }
    int calls = 0;
};

class DocOcrTest : public ::testing::Test {
  protected:
    // The template is written once, because every test reads it and none changes it. The objects
    // are heap-allocated so that they exist only between suite set-up and tear-down.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        path_ = new std::string(dir_->File("glyphs.tpl").toStdString());
        ASSERT_TRUE(test::WriteGlyphTemplate(*path_, 25));
    }
    static void TearDownTestSuite() {
        delete path_;
        delete dir_;
    }
    // Each test gets its own CDocOCR, so no state from an earlier Detect carries over.
    void SetUp() override { ASSERT_TRUE(ocr_.Initialize(path_->c_str())); }

    static test::TempDir* dir_;
    static std::string* path_;
    CDocOCR ocr_;
};
test::TempDir* DocOcrTest::dir_ = nullptr;
std::string* DocOcrTest::path_ = nullptr;

// The expected angle is the turn that brings the page upright. A page turned clockwise with
// RotateMat270 reports 90, and one turned with RotateMat90 reports 270.
TEST_F(DocOcrTest, PageOfGlyphsInEachTurn) {
    const cv::Mat page = test::GlyphPage(800, 600, 25);
    struct Case {
        const char* name;
        cv::Mat page;
        int angle;
    } cases[] = {
        {"Upright", page, 0},
        {"TurnedClockwise", RotateMat270(page), 90},
        {"HalfTurn", RotateMat180(page), 180},
        {"TurnedCounterClockwise", RotateMat90(page), 270},
    };
    for (const Case& c : cases) {
        // Both blob sources, colour and grey, must give the same answer for every turn.
        for (bool fromGrey : {false, true}) {
            int angle = -1;
            EXPECT_TRUE(ocr_.Detect(c.page, &angle, fromGrey)) << c.name << fromGrey;
            EXPECT_EQ(angle, c.angle) << c.name << " blobs from grey " << fromGrey;
        }
    }
}

// A one-channel grey page and a four-channel BGRA page must be accepted and give the same 180 as
// the three-channel page they come from.
TEST_F(DocOcrTest, GreyAndFourChannelPages) {
    cv::Mat grey, bgra;
    const cv::Mat page = RotateMat180(test::GlyphPage(500, 400, 25));
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(page, bgra, cv::COLOR_BGR2BGRA);
    for (const cv::Mat& p : {grey, bgra}) {
        int angle = -1;
        EXPECT_TRUE(ocr_.Detect(p, &angle, false));
        EXPECT_EQ(angle, 180);
    }
}

TEST_F(DocOcrTest, OnlyTheLeftAndTopBordersAreTrimmed) {
    const uint32_t glyph = test::TestGlyphs()[3];
    // Two glyphs, as one blob alone never decides.
    auto pageWithGlyphsAt = [&](int width, int height, cv::Point a, cv::Point b) {
        cv::Mat p(height, width, CV_8UC1, cv::Scalar(255));
        test::DrawGlyph(p, glyph, a, cv::Scalar(0), 26, 3);
        test::DrawGlyph(p, glyph, b, cv::Scalar(0), 26, 3);
        return p;
    };
    int angle = -1;
    // At most 60 x 60: used whole.
    EXPECT_TRUE(ocr_.Detect(pageWithGlyphsAt(60, 60, {2, 2}, {32, 32}), &angle, false));
    EXPECT_EQ(angle, 0);
    // 100 wide: columns 0-29 are cut, so glyphs there are never seen.
    EXPECT_FALSE(ocr_.Detect(pageWithGlyphsAt(100, 100, {2, 10}, {2, 60}), &angle, false));
    // This is the same check for rows: glyphs at y = 2 fall in the trimmed top band and are never
    // seen.
    EXPECT_FALSE(ocr_.Detect(pageWithGlyphsAt(100, 100, {10, 2}, {60, 2}), &angle, false));
    // The right and bottom edges are kept.
    EXPECT_TRUE(ocr_.Detect(pageWithGlyphsAt(100, 100, {72, 72}, {38, 72}), &angle, false));
    EXPECT_EQ(angle, 0);
}

TEST_F(DocOcrTest, PagesWithoutCharacterBlobs) {
    cv::Mat bars(300, 300, CV_8UC3, cv::Scalar(255, 255, 255));
    // Each bar fails the blob filter for one reason, so the page offers no character at all.
    cv::rectangle(bars, {50, 50}, {250, 60}, cv::Scalar(0, 0, 0), cv::FILLED);     // too flat
    cv::rectangle(bars, {50, 100}, {60, 280}, cv::Scalar(0, 0, 0), cv::FILLED);    // too tall
    cv::rectangle(bars, {100, 100}, {115, 115}, cv::Scalar(0, 0, 0), cv::FILLED);  // too small
    int angle = -1;
    EXPECT_FALSE(ocr_.Detect(bars, &angle, false));
    EXPECT_FALSE(ocr_.Detect(cv::Mat(), &angle, false));
    // A failed Detect sets the angle to 0 rather than leaving the caller's -1.
    EXPECT_EQ(angle, 0);
}

TEST_F(DocOcrTest, UnsupportedPagesAnswerFalse) {
    const cv::Mat page = test::GlyphPage(300, 300, 4);
    cv::Mat wide, two, floats;
    // The factor 256 scales 8-bit values into the 16-bit range, so only the depth differs from the
    // accepted page.
    page.convertTo(wide, CV_16UC3, 256);
    page.convertTo(floats, CV_32FC3);
    cv::extractChannel(page, two, 0);
    cv::merge(std::vector<cv::Mat>{two, two}, two);
    int angle = -1;
    for (const cv::Mat& p : {wide, two, floats}) {
        // Unsupported depths and channel counts must give false without throwing, and so must a
        // null angle pointer.
        EXPECT_NO_THROW(EXPECT_FALSE(ocr_.Detect(p, &angle, false)));
    }
    EXPECT_FALSE(ocr_.Detect(page, nullptr, false));
}

TEST(DocOcrEngineTest, FailedRecognitionsDecideNothing) {
    auto classifier = std::make_unique<FailingClassifier>();
    FailingClassifier* fake = classifier.get();
    CDocOCR ocr;
    ASSERT_TRUE(ocr.Initialize(std::make_unique<COCREngine>(std::move(classifier))));
    int angle = -1;
    EXPECT_FALSE(ocr.Detect(test::GlyphPage(400, 300, 25), &angle, false));
    // More than four calls means more than one blob went through its four turns. Since every call
    // fails, no vote is cast.
    EXPECT_GT(fake->calls, 4);  // every blob was tried in all four turns, none decided
    std::vector<double> distances;
    EXPECT_FALSE(
        ocr.RecognizeBlob(cv::Mat(30, 30, CV_8UC1, cv::Scalar(255)), 1, nullptr, &distances));
    // A failed RecognizeBlob adds nothing to the distances it was given.
    EXPECT_TRUE(distances.empty());
}

// Reads every blob clearly as a character turned half a turn, as a box sometimes reads.
class HalfTurnClassifier : public COCRInterface {
  public:
    bool Load(const char*) override { return true; }
    void Release() override {}
    bool Recognize(const unsigned char*, int, int, char* labels, int, double* distances) override {
        static constexpr double kTurns[4] = {0.9, 0.9, 0.05, 0.9};
        labels[0] = 'x';
        // Successive calls cycle through 0.9, 0.9, 0.05, 0.9, so when a blob's four turns are
        // tried in order, the 180 turn reads clearly every time.
        distances[0] = kTurns[calls++ % 4];
        return true;
    }
    int calls = 0;
};

TEST(DocOcrEngineTest, AShapeCountsOnceWhateverItsContours) {
    CDocOCR ocr;
    ASSERT_TRUE(
        ocr.Initialize(std::make_unique<COCREngine>(std::make_unique<HalfTurnClassifier>())));
    // A hollow square: its outer border and its hole are two near-square contours of one
    // shape, and one shape alone turns no page.
    cv::Mat page(300, 400, CV_8UC1, cv::Scalar(230));
    cv::rectangle(page, {100, 100}, {160, 160}, cv::Scalar(20), 4);
    int angle = -1;
    std::vector<CDocOCR::BlobReading> readings;
    EXPECT_FALSE(ocr.Detect(page, &angle, false, &readings));
    // The outer border and the hole give a single reading, so nested contours of one shape are
    // counted once.
    EXPECT_EQ(readings.size(), 1u);
    // Two squares apart are two shapes that agree.
    cv::rectangle(page, {250, 100}, {310, 160}, cv::Scalar(20), 4);
    // A second square gives a second agreeing shape, which is enough for the clear 180 readings to
    // decide.
    EXPECT_TRUE(ocr.Detect(page, &angle, false));
    EXPECT_EQ(angle, 180);
}

TEST(DocOcrEngineTest, WithoutTemplate) {
    CDocOCR ocr;
    int angle = -1;
    // A CDocOCR that was never initialised answers false from both Detect and RecognizeBlob.
    EXPECT_FALSE(ocr.Detect(test::GlyphPage(300, 300, 4), &angle, false));
    EXPECT_FALSE(ocr.RecognizeBlob(cv::Mat(30, 30, CV_8UC1, cv::Scalar(255)), 1, nullptr, nullptr));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ocr.Initialize("/nonexistent/OCR_RLDA_LN_Gra.tpl"));
    // A failed template load prints exactly this one line to standard output.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[CDocOCR::Initialize] 初始化字符模板失败\n");
    // A null engine is refused.
    EXPECT_FALSE(ocr.Initialize(std::unique_ptr<COCREngine>()));
}

// A pipe in the template's place: loading fails at once, told as for any
// template that cannot be loaded, rather than waiting for a writer (and the
// exit with it, which joins the thread that loads).
TEST(DocOcrEngineTest, APipeInPlaceOfTheTemplateIsNotWaitedFor) {
    test::TempDir dir;
    const QString path = dir.File("OCR_RLDA_LN_Gra.tpl");
    const test::PipeInPlace pipe(path);
    ASSERT_TRUE(pipe.Made());
    CDocOCR ocr;
    bool loaded = true;
    testing::internal::CaptureStdout();
    const bool prompt =
        pipe.EndsByItself([&] { loaded = ocr.Initialize(test::Encoded(path).c_str()); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[CDocOCR::Initialize] 初始化字符模板失败\n");
    EXPECT_TRUE(prompt) << "waited for a writer";
    EXPECT_FALSE(loaded);
}

TEST_F(DocOcrTest, RecognizeBlobAppendsLabelAndDistances) {
    const cv::Mat glyph = test::GlyphImage(test::TestGlyphs()[7]);
    const cv::Mat view = cv::Mat(glyph.rows + 10, glyph.cols + 10, CV_8UC1, cv::Scalar(0));
    glyph.copyTo(view(cv::Rect(5, 5, glyph.cols, glyph.rows)));
    std::string labels;
    std::vector<double> distances = {9.0};
    // A view into a larger image: rows are not contiguous.
    ASSERT_TRUE(
        ocr_.RecognizeBlob(view(cv::Rect(3, 3, glyph.cols, glyph.rows)), 2, &labels, &distances));
    EXPECT_EQ(labels.substr(0, 2), test::GlyphLabel(7));
    ASSERT_EQ(distances.size(), 3u);
    // Existing entries are kept and the new distances are appended after them, in ascending order.
    EXPECT_EQ(distances[0], 9.0);
    EXPECT_LE(distances[1], distances[2]);
}

}  // namespace
}  // namespace orbisk

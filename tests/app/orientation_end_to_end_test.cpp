// The whole road on the simulated camera: the program's template, the recogniser's
// detector, and a page that lies turned under the camera.

#include "app/main_dlg/orientation_thread.h"
#include "platform/program_folders.h"
#include "recognition/doc_ocr.h"
#include "tests/app/orientation_fixture.h"
#include "tests/support/env_guard.h"
#include "tests/support/wait_until.h"
#include "tools/ocr_train/glyph_font.h"
#include "tools/ocr_train/trainer.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace orbisk {
namespace {

using namespace std::chrono_literals;

class OrientationEndToEndTest : public test::OrientationWindowTest,
                                public testing::WithParamInterface<int> {};

// A page of body text, upright, black on white.
cv::Mat TextPage() {
    // The text is decoded to code points so that each index of `text` is one glyph to draw.
    const std::u32string text = ocrtrain::DecodeUtf8(
        "我们公司成立于二十多年前，最初只是一家很小的工厂，主要生产简单的电子元件。经过几代人的"
        "努力，现在已经发展成为一家拥有三千多名员工的企业，产品销往世界上五十多个国家和地区。在"
        "过去的一年里，全体员工克服了许多困难，完成了年初制定的各项目标。销售收入比上年增长了百"
        "分之十八，新产品的研发也取得了重要进展。明年我们将继续加大投入，努力提高产品的质量和服"
        "务水平。这座城市位于长江下游的平原上，气候温和，雨量充沛，四季分明。");
    // Only the first training font is used; if it cannot be opened the page is returned blank.
    auto font = ocrtrain::GlyphFont::Open(ocrtrain::TrainingFonts()[0]);
    // A 900 wide, 1200 tall page in a light BGR grey, so that ink subtracted from it shows dark.
    cv::Mat page(1200, 900, CV_8UC3, cv::Scalar(235, 238, 240));
    if (!font) return page;
    constexpr int kEm = 38;
    size_t i = 0;
    // Lines lie 60 pixels apart from a first baseline at 110, stopping 80 pixels above the bottom
    // or when the text runs out.
    for (int baseline = 110; baseline < page.rows - 80 && i < text.size(); baseline += 60) {
        // Each character advances one em of 38 pixels, and `i` advances with it, so a glyph with
        // no coverage leaves a gap in the line.
        for (int x = 80; x + kEm < page.cols - 60 && i < text.size(); x += kEm, ++i) {
            const auto glyph = font->Render(text[i], kEm);
            if (glyph.coverage.empty()) continue;
            // The glyph's box is set from the pen position by its left and top bearings, above the
            // baseline.
            const cv::Rect at(x + glyph.left, baseline - glyph.top, glyph.coverage.cols,
                              glyph.coverage.rows);
            // Intersecting with the page clips a box that crosses an edge, and `area` is a view
            // into `page`, so the subtraction below draws on the page itself.
            cv::Mat area = page(at & cv::Rect(0, 0, page.cols, page.rows));
            cv::Mat ink;
            // The coverage is cropped to the clipped area's size so both operands of the
            // subtraction match.
            cv::cvtColor(glyph.coverage(cv::Rect(0, 0, area.cols, area.rows)), ink,
                         cv::COLOR_GRAY2BGR);
            // The subtraction saturates: a coverage of 255 takes a channel of 235 to 0, never
            // below.
            area -= ink;
        }
    }
    return page;
}

TEST_P(OrientationEndToEndTest, APageLyingTurnedComesUpright) {
    // The parameter is the clockwise turn in degrees, one of 90, 180 or 270.
    const int turn = GetParam();
    cv::Mat page = TextPage();
    // Turned clockwise by `turn`: the detector answers `turn`, the preview turns back.
    if (turn == 90) page = RotateMat270(page);
    if (turn == 180) page = RotateMat180(page);
    if (turn == 270) page = RotateMat90(page);
    // The simulated camera reads its images from this folder, named through the variable set
    // below.
    ASSERT_TRUE(QDir().mkpath(dir_.File("pages")));
    ASSERT_TRUE(cv::imwrite(QFile::encodeName(dir_.File("pages/page.png")).toStdString(), page));
    const test::EnvGuard images("ORBISK_CAMERA_IMAGES", QFile::encodeName(dir_.File("pages")));
    // Read when the camera starts streaming, which may be after the start-up returns.
    auto dlg = Start(QString(), OrientationDetectorFactory(), QString(), {1600, 1200});
    ASSERT_TRUE(dlg);
    // The rotation that undoes the turn: 90 gives 270, 180 gives 180, 270 gives 90, and the modulo
    // keeps a turn of 0 at 0.
    const int upright = (360 - turn) % 360;
    EXPECT_TRUE(test::WaitUntil([&] { return dlg->DocRotation() == upright; }, 20s))
        << "rotation " << dlg->DocRotation();
    // What the preview shows now reads upright.
    CDocOCR ocr;
    // A recogniser of its own, loaded from the same template, judges the preview independently of
    // the window's thread.
    ASSERT_TRUE(ocr.Initialize(
        QFile::encodeName(platform::ResourcePath(QString::fromLatin1(kOrientationTemplateName)))
            .constData()));
    // Starts at -1 so the failure message shows when no detection reported an angle.
    int angle = -1;
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            const cv::Mat frame = dlg->DocCamera()->GetFrame();
            // Only a detection that succeeds and reports 0 counts; an empty frame before the
            // preview has one is skipped.
            return !frame.empty() && ocr.Detect(OrientationPage(frame), &angle, false) &&
                   angle == 0;
        },
        10s))
        << "angle " << angle;
    // The thread is expected to keep running after its decision has been applied.
    EXPECT_TRUE(dlg->OrientationRunning());
    dlg->DestroyWindow();
}

// The cases are named Turned90, Turned180 and Turned270.
INSTANTIATE_TEST_SUITE_P(Turns, OrientationEndToEndTest, testing::Values(90, 180, 270),
                         [](const auto& info) { return "Turned" + std::to_string(info.param); });

}  // namespace
}  // namespace orbisk

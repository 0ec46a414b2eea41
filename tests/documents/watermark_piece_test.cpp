/*
 * Checks that CImageSaver::DrawWatermark and RenderWatermarkPiece draw only a bounded piece of a
 * watermark text, yet leave the page exactly as if the whole text were drawn. WholeTextDrawn is
 * the reference. It paints the complete text on a canvas filled with the key grey, takes every
 * non-key pixel as the mask and blends the canvas through CImageProcess::PlaceOverlay. The draw
 * cases compare DrawWatermark with this reference across positions, colours, transparencies, grey
 * and colour pages, and texts wider or taller than the page. The size cases check that the
 * rendered piece fits inside the page.
 */
#include "documents/watermark_piece.h"

#include <gtest/gtest.h>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <opencv2/imgproc.hpp>

#include <string>

#include "documents/image_saver.h"
#include "imaging/enhancement.h"

namespace orbisk {
namespace {

// The watermark as a whole: the complete text on a bitmap of its own size,
// placed by position and blended where it is not the key grey. What the page
// shows must not depend on how little of the text is drawn.
cv::Mat WholeTextDrawn(const cv::Mat& page, const SaverWatermark& watermark) {
    const QFont font = WatermarkFont(watermark.size);
    const QFontMetrics metrics(font);
    const int key = CImageSaver::kWatermarkKeyGrey;
    // The canvas is as wide as the text's advance and as tall as the font's line height, so a long
    // text gives a canvas far larger than the page.
    QImage canvas(metrics.horizontalAdvance(watermark.text), metrics.height(),
                  QImage::Format_RGB32);
    canvas.fill(QColor(key, key, key));
    {
        QPainter painter(&canvas);
        // With antialiasing off, every pixel is either the pen colour or the key grey, so the mask
        // is exact.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(font);
        // The colour is read as 0xBBGGRR with red in the low byte: 0x0000ff gives QColor(255, 0,
        // 0).
        const unsigned c = watermark.colour;
        painter.setPen(QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff));
        // Drawing at the ascent puts the top of the text on the canvas's top edge.
        painter.drawText(0, metrics.ascent(), watermark.text);
    }
    cv::Mat text;
    // Format_RGB32 is stored as B, G, R, A bytes on little-endian hosts, so wrapping it as CV_8UC4
    // with its row stride and dropping alpha yields BGR.
    cv::cvtColor(cv::Mat(canvas.height(), canvas.width(), CV_8UC4, canvas.bits(),
                         static_cast<size_t>(canvas.bytesPerLine())),
                 text, cv::COLOR_BGRA2BGR);
    cv::Mat keyPixels;
    // keyPixels is 255 where all three channels equal the key grey, so keyPixels == 0 marks the
    // drawn text.
    cv::inRange(text, cv::Scalar::all(key), cv::Scalar::all(key), keyPixels);
    cv::Mat working;
    // Grey pages are blended in BGR and converted back to one channel, so the result has the
    // page's type.
    if (page.channels() == 1) {
        cv::cvtColor(page, working, cv::COLOR_GRAY2BGR);
    } else {
        working = page.clone();
    }
    // The opacity passed is 100 minus the transparency: a transparency of 30 gives 70.
    CImageProcess().PlaceOverlay(working, text, watermark.position, 100 - watermark.transparency,
                                 keyPixels == 0);
    if (page.channels() == 1) {
        cv::cvtColor(working, working, cv::COLOR_RGB2GRAY);
    }
    return working;
}

// A page with something on it in every channel, so blending shows.
cv::Mat Page(cv::Size size, int channels) {
    cv::Mat page(size, CV_8UC3);
    // Values from 60 to 249 in every channel mean that black and white text both change the page.
    cv::randu(page, cv::Scalar::all(60), cv::Scalar::all(250));
    if (channels == 1) {
        cv::cvtColor(page, page, cv::COLOR_BGR2GRAY);
    }
    return page;
}

QString Repeated(const QString& part, int times) {
    QString text;
    for (int i = 0; i < times; ++i) {
        text += part;
    }
    return text;
}

struct DrawCase {
    const char* name;
    QString text;
    int size;
    int position;
    int transparency;
    unsigned colour;
    cv::Size page;
    int channels;
};

// Names the case in test output instead of printing its fields.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class WatermarkPieceDrawTest : public testing::TestWithParam<DrawCase> {};

TEST_P(WatermarkPieceDrawTest, PageShowsWhatTheWholeTextWouldGive) {
    const DrawCase& c = GetParam();
    const cv::Mat page = Page(c.page, c.channels);
    const SaverWatermark watermark{.colour = c.colour,
                                   .text = c.text,
                                   .position = c.position,
                                   .transparency = c.transparency,
                                   .size = c.size};
    cv::Mat marked = page.clone();
    CImageSaver::DrawWatermark(marked, watermark);
    const cv::Mat expected = WholeTextDrawn(page, watermark);
    ASSERT_EQ(marked.type(), expected.type());
    ASSERT_EQ(marked.size(), expected.size());
    EXPECT_EQ(cv::norm(marked, expected, cv::NORM_INF), 0);
    // Guards against a pass in which neither the reference nor DrawWatermark drew anything.
    EXPECT_GT(cv::norm(marked, page, cv::NORM_INF), 0) << "nothing drawn";
}

// 40 repeats are far wider than the 500-pixel pages at size 24.
const QString kLong = Repeated("AVATAR Ty Wo 2026-12-12 ", 40);  // pairs that kern

// The case names pair position 0 with top left, 1 with top right, 2 with bottom left, 3 with
// bottom right and 4 with the centre.
INSTANTIATE_TEST_SUITE_P(
    Cases, WatermarkPieceDrawTest,
    testing::Values(
        DrawCase{"FitsTopLeft", "Archive", 40, 0, 0, 0x0000ff, {400, 300}, 3},
        DrawCase{"FitsTopRightHalfTransparent", "Archive", 40, 1, 50, 0xff0000, {400, 300}, 3},
        DrawCase{"FitsBottomLeftGrey", "Archive 2026", 30, 2, 30, 0x000000, {400, 300}, 1},
        DrawCase{"FitsBottomRight", "Archive", 40, 3, 0, 0x00ff00, {400, 300}, 3},
        DrawCase{"FitsCentreLarge", "Archive", 120, 4, 20, 0xffffff, {800, 400}, 3},
        DrawCase{"ChineseFitsCentre", "机密文件 Archive", 48, 4, 0, 0x0000ff, {600, 200}, 3},
        DrawCase{"RightToLeftFitsCentre", "ארכיון Archive", 48, 4, 0, 0x0000ff, {600, 200}, 3},
        DrawCase{"WiderThanThePageTopLeft", kLong, 24, 0, 0, 0x0000ff, {500, 200}, 3},
        DrawCase{"WiderThanThePageTopRight", kLong, 24, 1, 10, 0xff0000, {500, 200}, 3},
        DrawCase{"WiderThanThePageBottomRightGrey", kLong, 24, 3, 0, 0, {500, 200}, 1},
        DrawCase{"WiderThanThePageCentre", kLong, 24, 4, 0, 0x0000ff, {500, 200}, 3},
        DrawCase{"LargerThanThePageCentre", "WAVE Ty", 300, 4, 0, 0x0000ff, {500, 200}, 3},
        DrawCase{"LargerThanThePageBottomLeft", "WAVE Ty", 300, 2, 0, 0x0000ff, {500, 200}, 3},
        DrawCase{"RightToLeftWiderThanThePage",
                 Repeated("ארכיון Archive ", 30),
                 24,
                 4,
                 0,
                 0x0000ff,
                 {500, 200},
                 3},
        DrawCase{"SurrogatesAndMarksWiderThanThePage",
                 Repeated("e\u0301\U0001F600 \u00c5x", 200),
                 24,
                 4,
                 0,
                 0x0000ff,
                 {500, 200},
                 3}),
    [](const auto& info) { return std::string(info.param.name); });

// A text far longer than the page shows what its beginning alone would.
TEST(WatermarkPieceTest, HundredThousandCharactersShowTheirBeginningAtTheTopLeft) {
    const cv::Mat page = Page({3264, 300}, 3);
    // 100'000 / 19 = 5263 repeats of the 19-character part, 99,997 characters in all.
    const QString text = Repeated("Archive 2026-12-12 ", 100'000 / 19);
    SaverWatermark watermark{.colour = 0x0000ff, .text = text, .position = 0, .size = 96};
    cv::Mat marked = page.clone();
    CImageSaver::DrawWatermark(marked, watermark);
    // The reference draws only the first 200 characters; the page must match it, so the rest of
    // the text leaves no trace.
    watermark.text = text.left(200);  // wider than the page still
    EXPECT_EQ(cv::norm(marked, WholeTextDrawn(page, watermark), cv::NORM_INF), 0);
}

struct LargeCase {
    const char* name;
    int length;  // characters
    int size;
    int position;
};

void PrintTo(const LargeCase& c, std::ostream* os) { *os << c.name; }

class WatermarkPieceSizeTest : public testing::TestWithParam<LargeCase> {};

// The bitmap a text is drawn on is what its memory and time follow: however
// long or large the text, it is no larger than the page.
TEST_P(WatermarkPieceSizeTest, BitmapIsBoundedByThePage) {
    const LargeCase& c = GetParam();
    const cv::Size page(3264, 2448);
    // Builds exactly c.length characters: 5000 / 19 + 1 = 264 repeats, 5016 characters, cut to
    // 5000.
    const QString text = Repeated("Archive 2026-12-12 ", c.length / 19 + 1).left(c.length);
    const WatermarkPiece piece = RenderWatermarkPiece(text, c.size, 0x0000ff, c.position, page);
    ASSERT_FALSE(piece.bgr.empty());
    EXPECT_LE(piece.bgr.cols, page.width);
    EXPECT_LE(piece.bgr.rows, page.height);
    // The rectangle is inside the page only if intersecting it with the page rectangle leaves it
    // unchanged.
    const cv::Rect onPage(piece.at, piece.bgr.size());
    EXPECT_EQ(onPage & cv::Rect({}, page), onPage) << "the bitmap reaches past the page";
}

INSTANTIATE_TEST_SUITE_P(Cases, WatermarkPieceSizeTest,
                         testing::Values(LargeCase{"Size96Text5000TopLeft", 5000, 96, 0},
                                         LargeCase{"Size400Text300Centre", 300, 400, 4},
                                         LargeCase{"Size2000Text300Centre", 300, 2000, 4},
                                         LargeCase{"Size256Text100000Centre", 100000, 256, 4},
                                         LargeCase{"Size256Text100000BottomRight", 100000, 256, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbisk

#include "documents/watermark_piece.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <opencv2/imgproc.hpp>

#include <cmath>

#include "documents/image_saver.h"
#include "imaging/enhancement.h"

namespace orbisk {
namespace {

// Characters whose place on the page depends on text far from them: right-to-
// left text is reordered as a whole, a tab moves to a stop counted from the
// line's start, controls end the line or (U+009C) the measured text. A text
// with any of them is drawn whole, clipped to the page.
bool DrawnWhole(const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::direction(c)) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirAN:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirRLI:
            case QChar::DirFSI:
                return true;
            default:
                break;
        }
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph) {
            return true;
        }
    }
    return false;
}

// The characters of a left-to-right text drawn from `from` for `length`, and
// where they start from the text's origin.
struct TextSpan {
    qsizetype from;
    qsizetype length;
    qreal x;
};

// The characters whose glyphs can reach [left, right) from the text's origin,
// found on the text laid out as drawText lays it out. A margin of a few
// glyphs' width on each side takes in glyphs that reach beyond their advance
// and keeps the shaping of the visible ones as in the whole text.
TextSpan SpanOnCanvas(const QString& text, const QFont& font, qreal left, qreal right) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(right);
    layout.endLayout();
    const QFontMetricsF metrics(font);
    const qreal margin = 2 * (metrics.maxWidth() + metrics.height());
    int from = line.xToCursor(left - margin, QTextLine::CursorOnCharacter);
    int to = line.xToCursor(right + margin, QTextLine::CursorOnCharacter);
    from = layout.previousCursorPosition(from);
    to = layout.nextCursorPosition(to);
    return {from, to - from, line.cursorToX(from)};
}

}  // namespace

QFont WatermarkFont(int cellHeight) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Plain pixels only: an antialiased edge would blend as a colour of its own.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setPixelSize(cellHeight);
    const int measured = QFontMetrics(font).height();
    if (measured > 0 && measured != cellHeight) {
        font.setPixelSize(
            std::max(1, static_cast<int>(std::lround(double(cellHeight) * cellHeight / measured))));
    }
    return font;
}

WatermarkPiece RenderWatermarkPiece(const QString& text, int cellHeight, unsigned colour,
                                    int position, cv::Size page) {
    const QFont font = WatermarkFont(cellHeight);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text);
    const int height = metrics.height();
    const std::optional<cv::Point> at = OverlayOrigin(page, {width, height}, position);
    if (width < 1 || height < 1 || !at) {
        return {};
    }
    // Only what falls on the page is drawn, so a text far larger than the page
    // costs no more than one the page's size.
    const cv::Rect onPage = cv::Rect(*at, cv::Size(width, height)) & cv::Rect(cv::Point(), page);
    if (onPage.empty()) {
        return {};
    }
    const int key = CImageSaver::kWatermarkKeyGrey;
    QImage canvas(onPage.width, onPage.height, QImage::Format_RGB32);
    if (canvas.isNull()) {
        return {};
    }
    canvas.fill(QColor(key, key, key));
    // The text's baseline origin on the canvas.
    const QPointF origin(at->x - onPage.x, at->y - onPage.y + metrics.ascent());
    const TextSpan span = DrawnWhole(text)
                              ? TextSpan{0, text.size(), 0}
                              : SpanOnCanvas(text, font, -origin.x(), -origin.x() + onPage.width);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(font);
        painter.setPen(QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff));
        painter.drawText(QPointF(origin.x() + span.x, origin.y()),
                         text.mid(span.from, span.length));
    }
    // Format_RGB32 is stored B, G, R, 0xff per pixel.
    const cv::Mat bgra(canvas.height(), canvas.width(), CV_8UC4, canvas.bits(),
                       static_cast<size_t>(canvas.bytesPerLine()));
    WatermarkPiece piece;
    cv::cvtColor(bgra, piece.bgr, cv::COLOR_BGRA2BGR);
    piece.at = onPage.tl();
    return piece;
}

}  // namespace orbisk

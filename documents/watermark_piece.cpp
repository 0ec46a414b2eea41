#include "documents/watermark_piece.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <opencv2/imgproc.hpp>

#include <cmath>

#include "documents/image_saver.h"
#include "imaging/enhancement.h"

namespace orbisk {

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
    const int key = CImageSaver::kWatermarkKeyGrey;
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(QColor(key, key, key));
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(font);
        painter.setPen(QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff));
        painter.drawText(0, metrics.ascent(), text);
    }
    // Format_RGB32 is stored B, G, R, 0xff per pixel.
    const cv::Mat bgra(height, width, CV_8UC4, canvas.bits(),
                       static_cast<size_t>(canvas.bytesPerLine()));
    WatermarkPiece piece;
    cv::cvtColor(bgra, piece.bgr, cv::COLOR_BGRA2BGR);
    piece.at = *at;
    return piece;
}

}  // namespace orbisk

// The text watermark: drawn on a key-grey bitmap, then blended into the page
// wherever the bitmap is not the key grey.

#include <QGuiApplication>
#include <opencv2/imgproc.hpp>

#include "documents/image_saver.h"
#include "documents/watermark_piece.h"
#include "imaging/enhancement.h"

namespace orbisk {
namespace {

constexpr int kTextKind = 0;

}  // namespace

bool CImageSaver::SetWatermarkText(const QString& text, int kind, int transparency, int position,
                                   int size, unsigned colour) {
    Watermark.text.clear();
    if (kind != kTextKind || position < kOverlayTopLeft || position > kOverlayCentre ||
        transparency < 0 || transparency > 100 || size < 1) {
        return false;
    }
    Watermark.text = text;
    Watermark.position = position;
    Watermark.colour = colour;
    Watermark.transparency = transparency;
    Watermark.size = size;
    return true;
}

void CImageSaver::DrawWatermark(cv::Mat& image, const SaverWatermark& watermark) {
    // Fonts need the application's font database; without one nothing is drawn.
    if (watermark.text.isEmpty() || image.empty() || watermark.size < 1 ||
        QGuiApplication::instance() == nullptr) {
        return;
    }
    if (image.depth() != CV_8U || (image.channels() != 1 && image.channels() != 3)) {
        return;
    }
    const WatermarkPiece text = RenderWatermarkPiece(
        watermark.text, watermark.size, watermark.colour, watermark.position, image.size());
    if (text.bgr.empty()) {
        return;
    }
    const int key = kWatermarkKeyGrey;
    cv::Mat keyPixels;
    cv::inRange(text.bgr, cv::Scalar(key, key, key), cv::Scalar(key, key, key), keyPixels);
    const cv::Mat inked = keyPixels == 0;

    cv::Mat working;
    if (image.channels() == 1) {
        cv::cvtColor(image, working, cv::COLOR_GRAY2BGR);
    } else {
        working = image.clone();
    }
    // Opacity of the text is what the transparency leaves.
    CImageProcess().BlendOverlay(working, text.bgr, text.at, 100 - watermark.transparency, inked);
    if (image.channels() == 1) {
        cv::cvtColor(working, image, cv::COLOR_RGB2GRAY);
    } else {
        image = working;
    }
}

}  // namespace orbisk

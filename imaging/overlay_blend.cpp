/*
 * Places and blends overlays into 8-bit images in place. OverlayOrigin turns a position code into
 * a top-left point, and PlaceOverlay checks its inputs and hands that point to BlendOverlay.
 * BlendOverlay matches the overlay's channel count to the image, then mixes it pixel by pixel into
 * the part inside the image, under an optional mask.
 */
#include <opencv2/imgproc.hpp>

#include <algorithm>

#include "imaging/enhancement.h"

namespace orbisk {
namespace {

bool MaskFits(const cv::Mat& overlay, const cv::Mat& mask) {
    // BlendOverlay reads one byte per overlay pixel from the mask, so it must be 8-bit, one
    // channel and of the overlay's size.
    return mask.empty() ||
           (mask.cols == overlay.cols && mask.rows == overlay.rows && mask.type() == CV_8UC1);
}

}  // namespace

std::optional<cv::Point> OverlayOrigin(cv::Size image, cv::Size overlay, int position) {
    // Negative when the overlay is larger. The centre division rounds toward zero: image width 10
    // and overlay 15 give dx -5 and x -2.
    const int dx = image.width - overlay.width;
    const int dy = image.height - overlay.height;
    switch (position) {
        case kOverlayTopLeft:
            return cv::Point(0, 0);
        case kOverlayTopRight:
            return cv::Point(dx, 0);
        case kOverlayBottomLeft:
            return cv::Point(0, dy);
        case kOverlayBottomRight:
            return cv::Point(dx, dy);
        case kOverlayCentre:
            return cv::Point(dx / 2, dy / 2);
        default:
            return std::nullopt;
    }
}

bool CImageProcess::PlaceOverlay(cv::Mat& image, const cv::Mat& overlay, int position, int opacity,
                                 const cv::Mat& mask) {
    if (image.empty() || overlay.empty() || !MaskFits(overlay, mask)) {
        return false;
    }
    const std::optional<cv::Point> point = OverlayOrigin(image.size(), overlay.size(), position);
    if (!point) {
        return false;
    }
    return BlendOverlay(image, overlay, *point, opacity, mask);
}

bool CImageProcess::BlendOverlay(cv::Mat& image, const cv::Mat& overlay, cv::Point point,
                                 int opacity, const cv::Mat& mask) {
    if (image.empty() || overlay.empty() || !MaskFits(overlay, mask)) {
        return false;
    }
    if (image.depth() != CV_8U || overlay.depth() != CV_8U ||
        (image.channels() != 1 && image.channels() != 3) ||
        (overlay.channels() != 1 && overlay.channels() != 3)) {
        return false;
    }
    const int a = std::clamp(opacity, 0, 100);

    cv::Mat matched = overlay;
    if (image.channels() == 1 && overlay.channels() == 3) {
        cv::cvtColor(overlay, matched, cv::COLOR_BGR2GRAY);
    } else if (image.channels() == 3 && overlay.channels() == 1) {
        cv::merge(std::vector<cv::Mat>{overlay, overlay, overlay}, matched);
    }

    // Only the part of the overlay that lies inside the image is touched.
    const cv::Rect placed(point.x, point.y, matched.cols, matched.rows);
    const cv::Rect inside = placed & cv::Rect(0, 0, image.cols, image.rows);
    if (inside.empty()) {
        // An overlay wholly outside the image changes nothing and still succeeds.
        return true;
    }
    const int channels = image.channels();
    for (int y = inside.y; y < inside.y + inside.height; ++y) {
        // i and j count from the overlay's corner, so a negative point skips its first rows or
        // columns: point.x -3 starts at overlay column 3.
        const int i = y - point.y;
        uchar* dst = image.ptr<uchar>(y);
        const uchar* src = matched.ptr<uchar>(i);
        const uchar* m = mask.empty() ? nullptr : mask.ptr<uchar>(i);
        for (int x = inside.x; x < inside.x + inside.width; ++x) {
            const int j = x - point.x;
            if (m != nullptr && m[j] == 0) {
                continue;
            }
            for (int c = 0; c < channels; ++c) {
                uchar& pixel = dst[x * channels + c];
                // Integer mixing truncates: opacity 50, overlay 255 and pixel 0 give 127.
                pixel = static_cast<uchar>((src[j * channels + c] * a + pixel * (100 - a)) / 100);
            }
        }
    }
    return true;
}

}  // namespace orbisk

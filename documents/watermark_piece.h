#pragma once

#include <QFont>
#include <QString>
#include <opencv2/core.hpp>

namespace orbisk {

// Liberation Sans without antialiasing, at a pixel size whose cell (ascent +
// descent) is `cellHeight`.
QFont WatermarkFont(int cellHeight);

// The watermark text as it falls on a page: drawn in `colour` (0x00BBGGRR)
// on the key grey of CImageSaver, as 8-bit BGR, and the page point its
// top-left pixel goes to. Nothing (an empty matrix) for an empty text or an
// unknown position.
struct WatermarkPiece {
    cv::Mat bgr;
    cv::Point at;
};
WatermarkPiece RenderWatermarkPiece(const QString& text, int cellHeight, unsigned colour,
                                    int position, cv::Size page);

}  // namespace orbisk

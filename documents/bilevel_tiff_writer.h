#pragma once

#include <QString>
#include <opencv2/core.hpp>

namespace orbisk {

// Resolution of a page whose resolution is not usable (below 1).
inline constexpr int kDefaultBilevelResolution = 96;

// One black-and-white page (1 bit, CCITT group 4) as a whole TIFF file
// written into `file` in place, for a writer that names the file itself (the
// temporary file of a file to be committed: WriteNewFile, NewFileGroup), with
// the x and y resolution in dots per inch (kDefaultBilevelResolution for both
// when either is below 1). False for an empty page or one that is no 8-bit
// image, and when the write failed.
bool WriteBilevelTiffData(const QString& file, const cv::Mat& page, int xResolution,
                          int yResolution);

}  // namespace orbisk

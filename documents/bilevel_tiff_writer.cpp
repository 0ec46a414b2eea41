/*
 * Writes one black-and-white page as a single-page TIFF. The page is packed to 1-bit rows first,
 * and an empty packing means no file is opened. The shared packed-page writer sets the image tags
 * and data, while this file adds the page tags and owns the handle.
 */
#include "documents/bilevel_tiff_writer.h"

#include <tiffio.h>
#include <QFile>

#include "documents/tiff_writer.h"

namespace orbisk {
namespace {

// The page as the only page of a file of its own at `file`.
bool WriteBilevelPage(const QString& file, const BilevelPage& page, int xResolution,
                      int yResolution) {
    TIFF* handle = TIFFOpen(QFile::encodeName(file).constData(), "w");
    if (handle == nullptr) {
        return false;
    }
    // Tags it as a full page, page 0 of 1.
    TIFFSetField(handle, TIFFTAG_SUBFILETYPE, static_cast<uint32_t>(FILETYPE_PAGE));
    TIFFSetField(handle, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(0), static_cast<uint16_t>(1));
    const bool written = WritePackedBilevelPage(page, xResolution, yResolution, handle);
    // Closed whether or not the write succeeded, so the handle is never left open; the earlier
    // result still decides the answer.
    TIFFClose(handle);
    return written;
}

}  // namespace

bool WriteBilevelTiffData(const QString& file, const cv::Mat& page, int xResolution,
                          int yResolution) {
    // Both are replaced even when only one is unusable: 300 x 0 becomes 96 x 96.
    if (xResolution < 1 || yResolution < 1) {
        xResolution = yResolution = kDefaultBilevelResolution;
    }
    const BilevelPage packed = page.empty() ? BilevelPage() : PackBilevelPage(page);
    return !packed.rows.empty() && WriteBilevelPage(file, packed, xResolution, yResolution);
}

}  // namespace orbisk

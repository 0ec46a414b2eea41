#include "documents/bilevel_tiff_writer.h"

#include <tiffio.h>
#include <QFile>

#include "platform/atomic_file.h"

namespace orbisk {
namespace {

// All the pages into a file of their own at `file`.
bool WriteBilevelPages(const QString& file, const std::vector<BilevelPage>& pages, int xResolution,
                       int yResolution) {
    TIFF* handle = TIFFOpen(QFile::encodeName(file).constData(), "w");
    if (handle == nullptr) {
        return false;
    }
    bool written = true;
    const int count = static_cast<int>(pages.size());
    for (int index = 0; index < count && written; ++index) {
        if (index == 0) {
            TIFFSetField(handle, TIFFTAG_SUBFILETYPE, static_cast<uint32_t>(FILETYPE_PAGE));
        }
        TIFFSetField(handle, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(index),
                     static_cast<uint16_t>(count));
        written = WritePackedBilevelPage(pages[index], xResolution, yResolution, handle);
    }
    TIFFClose(handle);
    return written;
}

}  // namespace

bool CBilevelTiffWriter::SetResolution(int x, int y) {
    if (x < 1 || y < 1) {
        return false;
    }
    xResolution_ = x;
    yResolution_ = y;
    return true;
}

int CBilevelTiffWriter::AddPage(const cv::Mat& page) {
    if (page.empty()) {
        return 1;
    }
    BilevelPage packed = PackBilevelPage(page);
    if (packed.rows.empty()) {
        return 1;  // not an 8-bit image we can turn grey
    }
    pages_.push_back(std::move(packed));

    if (path_.isEmpty()) {
        return 2;
    }
    platform::AtomicFileTarget target(path_);
    return target.IsValid() &&
                   WriteBilevelPages(target.TempPath(), pages_, xResolution_, yResolution_) &&
                   target.Commit()
               ? 0
               : 2;
}

bool WriteBilevelTiffData(const QString& file, const cv::Mat& page, int xResolution,
                          int yResolution) {
    if (xResolution < 1 || yResolution < 1) {
        xResolution = yResolution = CBilevelTiffWriter::kDefaultResolution;
    }
    const BilevelPage packed = page.empty() ? BilevelPage() : PackBilevelPage(page);
    return !packed.rows.empty() && WriteBilevelPages(file, {packed}, xResolution, yResolution);
}

}  // namespace orbisk

#pragma once

#include <QString>
#include <opencv2/core.hpp>

#include <vector>

#include "documents/tiff_writer.h"

namespace orbisk {

// Black-and-white TIFF files (1 bit, CCITT group 4). Every added page rewrites
// the whole file with all pages so far; the file is replaced only once it has
// been written completely.
class CBilevelTiffWriter {
  public:
    void SetPath(const QString& path) { path_ = path; }
    // Stores both when both are at least 1; otherwise false and nothing changes.
    bool SetResolution(int x, int y);
    // 0 written; 1 empty page (nothing added); 2 the file could not be written
    // (the page stays in the list).
    int AddPage(const cv::Mat& page);

    static constexpr int kDefaultResolution = 96;

  private:
    QString path_;
    std::vector<BilevelPage> pages_;
    int xResolution_ = kDefaultResolution;
    int yResolution_ = kDefaultResolution;
};

// One black-and-white page as a whole file written into `file` in place, for
// a writer that names the file itself (the temporary file of a file to be
// committed); resolutions as SetResolution takes them. False for a page
// AddPage does not add, or when the write failed.
bool WriteBilevelTiffData(const QString& file, const cv::Mat& page, int xResolution,
                          int yResolution);

}  // namespace orbisk

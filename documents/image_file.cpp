// Reading and writing images in any format that OpenCV's codecs know.

#include <QFileInfo>
#include <opencv2/imgcodecs.hpp>

#include <vector>

#include "core/image_header.h"
#include "core/text_conversion.h"
#include "documents/image_files.h"
#include "platform/atomic_file.h"

namespace orbisk {

bool IsSoundPageFile(const QString& path) {
    return PageImageSize(path).has_value() &&
           (!HasJpegSignature(path) || JpegFileDecodesWhole(path));
}

cv::Mat ReadImageFile(const QString& path) {
    if (!IsSoundPageFile(path)) {
        return {};
    }
    try {
        return cv::imread(WideToAnsi(path).toStdString(),
                          cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    } catch (const cv::Exception&) {
        return {};
    }
}

std::optional<QByteArray> EncodeImageFile(const QString& path, const cv::Mat& image) {
    if (path.isEmpty() || image.empty()) {
        return std::nullopt;
    }
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty()) {
        return std::nullopt;
    }
    // The encoder follows the final name's extension, while the bytes may go
    // to a temporary name that has none.
    std::vector<unsigned char> encoded;
    try {
        if (!cv::imencode("." + suffix.toStdString(), image, encoded)) {
            return std::nullopt;
        }
    } catch (const cv::Exception&) {
        return std::nullopt;  // no encoder for the extension, or a layout it refuses
    }
    return QByteArray(reinterpret_cast<const char*>(encoded.data()),
                      static_cast<qsizetype>(encoded.size()));
}

bool WriteImageFile(const QString& path, const cv::Mat& image) {
    const std::optional<QByteArray> encoded = EncodeImageFile(path, image);
    return encoded && platform::WriteFileAtomically(path, *encoded);
}

}  // namespace orbisk

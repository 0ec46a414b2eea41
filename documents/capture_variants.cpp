/*
 * Helpers for the capture variants that need no window. RecognitionPage builds a saver from
 * settings that are meant to come from RecognitionSettings, crops the frame into pages and keeps
 * the one LargestPageIndex picks. The text file is written through WriteNewFile, which chooses a
 * free name beside the capture.
 */
#include "documents/capture_variants.h"

#include "documents/image_saver.h"
#include "documents/new_file_group.h"
#include "platform/atomic_file.h"

namespace orbisk {

QString PdfNameBeside(const QString& image) {
    const int dot = image.lastIndexOf(QLatin1Char('.'));
    const int slash = image.lastIndexOf(QLatin1Char('/'));
    // A dot counts only after the last slash: "/a.b/c" gives "/a.b/c.pdf", and "/x/img.jpg" gives
    // "/x/img.pdf".
    const QString stem = dot > slash ? image.left(dot) : image;
    return stem + QStringLiteral(".pdf");
}

SysSettings RecognitionSettings(const SysSettings& settings,
                                const std::optional<IntRect>& customCrop) {
    SysSettings used = settings;
    if (customCrop) used.CaptureCropRect = *customCrop;
    used.SHADOW = 0;
    used.DEFORMATION = 0;
    used.COLOR = 0;
    used.DateMark = 0;
    used.Custom = 0;
    used.ISMUTICUTPAGE = false;
    return used;
}

int LargestPageIndex(const std::vector<cv::Mat>& pages) {
    int best = -1;
    // Starting below zero lets even a zero-area page win; the strict comparison keeps the first of
    // equals, so areas {6, 6, 0} give 0.
    long long bestArea = -1;
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
        const long long area = static_cast<long long>(pages[i].rows) * pages[i].cols;
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

cv::Mat RecognitionPage(const cv::Mat& frame, const SysSettings& settings) {
    CImageSaver saver(settings.Language);
    saver.SetSettings(settings);
    std::vector<cv::Mat> pages;
    // A nonzero answer from ProcessCapture is taken as failure and gives an empty image.
    if (saver.ProcessCapture(frame, pages) != 0) return {};
    const int largest = LargestPageIndex(pages);
    return largest < 0 ? cv::Mat() : pages[largest];
}

std::optional<QString> WriteRecognizedText(const NumberedName& baseName, const QByteArray& utf8) {
    // The round trip through QString turns invalid sequences into U+FFFD and adds no byte-order
    // mark.
    const QByteArray bytes = QString::fromUtf8(utf8).toUtf8();
    const QString written =
        WriteNewFile(baseName, QStringLiteral(".txt"),
                     [&](const QString& file) { return platform::WriteWholeFile(file, bytes); });
    // WriteNewFile answers an empty name when nothing was written whole.
    if (written.isEmpty()) {
        return std::nullopt;
    }
    return written;
}

}  // namespace orbisk

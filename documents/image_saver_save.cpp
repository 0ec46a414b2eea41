// Writing the pages of one capture: barcode naming, numbering and formats.
// Every writer fills a temporary file in the target folder, which takes its
// name only once written and never over another file (NewFileGroup).

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/text_conversion.h"
#include "documents/barcode_file_name.h"
#include "documents/barcode_reader.h"
#include "documents/barcode_text.h"
#include "documents/bilevel_tiff_writer.h"
#include "documents/image_files.h"
#include "documents/image_saver.h"
#include "documents/new_file_group.h"

namespace orbisk {
namespace {

constexpr int kBlackAndWhite = int(ColourMode::BlackAndWhite);

// Clamps the dpi into the 16-bit density field. For example, 0 gives 1 and 70000 gives 65535.
std::uint16_t Density(int dpi) { return static_cast<std::uint16_t>(std::clamp(dpi, 1, 65535)); }

// The (type, data) pairs of every page, in page order.
BarcodeResults ReadBarcodes(const std::vector<cv::Mat>& pages, bool raw) {
    // The results are flat: a type at each even index and its data at the next odd one. A page
    // that fails to decode adds nothing.
    BarcodeResults pooled;
    CBarcodeReader reader;
    for (const cv::Mat& page : pages) {
        BarcodeResults found;
        if (reader.Decode(page, found, raw)) {
            pooled.insert(pooled.end(), found.begin(), found.end());
        }
    }
    return pooled;
}

}  // namespace

// Pages are numbered only when there are several. For example, three JPEG pages get "_00.jpg",
// "_01.jpg" and "_02.jpg". written receives only the names the group actually committed.
int CImageSaver::SaveImages(const std::vector<cv::Mat>& pages, const NumberedName& baseName,
                            QStringList& written) {
    std::optional<QByteArray> barcodeText;
    const NumberedName base =
        settings_.RECOGNIZE ? ApplyBarcodes(pages, baseName, barcodeText) : baseName;
    // The pages and the barcode text keep one base name, whichever they take.
    NewFileGroup files(base);
    const bool numbered = pages.size() > 1;
    QStringList endings;
    for (size_t i = 0; i < pages.size(); ++i) {
        const QString page =
            numbered ? '_' + QString::asprintf("%02d", static_cast<int>(i)) : QString();
        const QString ending = WritePage(files, pages[i], page);
        if (!ending.isEmpty()) {
            endings.append(ending);
        }
    }
    // barcodeText is set only in ApplyBarcodes' text-file mode. A null value there means the JSON
    // could not be made.
    const bool textWritten = barcodeText && !barcodeText->isNull() &&
                             files.Write(QStringLiteral(".txt"), Utf8ToAnsi(*barcodeText));
    // Commit comes after every write, so the pages and the text take one free base name together.
    // It returns the paths that were lost.
    const QStringList lost = files.Commit();
    for (const QString& ending : endings) {
        // NameOf is empty for a lost file, so lost files never reach written.
        const QString name = files.NameOf(ending);
        if (!name.isEmpty()) {
            written.append(name);
        }
    }
    if (notifier_ != nullptr) {
        for (const QString& path : lost) {
            // The text file is left out here; the message below reports it.
            if (!path.endsWith(QStringLiteral(".txt"))) {
                notifier_->ReportWriteFailure(path);
            }
        }
    }
    if (barcodeText) {
        const QString textPath = files.NameOf(QStringLiteral(".txt"));
        if (textWritten && !textPath.isEmpty()) {
            Show(savedInText_ + ' ' + textPath + QStringLiteral(" !"), SaverIcon::Information);
        } else {
            Show(notSavedInText_ + ' ' + files.Base() + QStringLiteral(".txt !"), SaverIcon::Stop);
        }
    }
    return 0;
}

NumberedName CImageSaver::ApplyBarcodes(const std::vector<cv::Mat>& pages,
                                        const NumberedName& baseName,
                                        std::optional<QByteArray>& text) {
    // Barcodes are read raw when the colour mode is black-and-white.
    const BarcodeResults pairs = ReadBarcodes(pages, settings_.COLOR == kBlackAndWhite);

    // In collection or merge mode, the barcodes only feed BarcodeNames, and the pages keep their
    // base name.
    if (settings_.PDFORTIF != int(CollectionMode::None) || settings_.Merge != 0) {
        // Collected for the name of the collected or merged file.
        for (size_t i = 1; i < pairs.size(); i += 2) {
            if (IsUsableBarcodeName(QByteArray::fromStdString(pairs[i]))) {
                BarcodeNames.push_back(pairs[i]);
            }
        }
        return baseName;
    }

    // Fewer than two entries means no barcode was found.
    if (pairs.size() < 2) {
        Show(notRecognisedText_, SaverIcon::None);
        return baseName;
    }

    // Only the first barcode's data names the files.
    if (!settings_.BARCODETOFILE) {
        const QByteArray data = QByteArray::fromStdString(pairs[1]);
        if (!IsUsableBarcodeName(data)) {
            Show(specialCharactersText_, SaverIcon::Stop);
            return baseName;
        }
        return BarcodeBaseName(baseName.Text(), data);
    }

    // Written with the pages, beside them; a null text when it cannot be made.
    QByteArray json;
    // BarcodesToJson reports success as 1. Otherwise a null array goes back, and SaveImages shows
    // the not-saved message.
    text = BarcodesToJson(pairs, &json, nullptr) == 1 ? json : QByteArray();
    return baseName;
}

// Picks the encoder for IMG_FORMAT. Default and Tif use CCITT G4 TIFF for black-and-white pages.
// BMP, PNG and colour TIF go through OpenCV. An unknown format fails and is reported with only the
// number as its ending.
QString CImageSaver::WritePage(NewFileGroup& files, const cv::Mat& page, const QString& number) {
    const bool bilevel = settings_.COLOR == kBlackAndWhite;
    const auto jpeg = [&](const QString& file) {
        return WriteJpegData(file, page, Density(settings_.XDPI), Density(settings_.YDPI),
                             settings_.JPGQuality);
    };
    const auto tiff = [&](const QString& file) {
        return WriteBilevelTiffData(file, page, settings_.XDPI, settings_.YDPI);
    };
    // The encoder follows the extension of the name.
    const auto encoded = [&](const QString& ending) {
        // Encoded under the final name, because a temporary name carries no extension for the
        // encoder.
        const std::optional<QByteArray> bytes = EncodeImageFile(files.Base() + ending, page);
        return bytes && files.Write(ending, *bytes);
    };
    QString ending = number;
    bool ok = false;
    switch (settings_.IMG_FORMAT) {
        case int(ImageFormat::Default):
            ending += bilevel ? QStringLiteral(".tif") : QStringLiteral(".jpg");
            ok = bilevel ? files.Write(ending, tiff) : files.Write(ending, jpeg);
            break;
        case int(ImageFormat::Bmp):
            ending += QStringLiteral(".BMP");
            ok = encoded(ending);
            break;
        case int(ImageFormat::Jpg):
            ending += QStringLiteral(".jpg");
            ok = files.Write(ending, jpeg);
            break;
        case int(ImageFormat::Png):
            ending += QStringLiteral(".PNG");
            ok = encoded(ending);
            break;
        case int(ImageFormat::Tif):
            ending += bilevel ? QStringLiteral(".tif") : QStringLiteral(".TIF");
            ok = bilevel ? files.Write(ending, tiff) : encoded(ending);
            break;
        case int(ImageFormat::Gif):
            // JPEG data under a ".GIF" name, as readers of these files expect;
            // written straight to that name, so no ".jpg" is left behind.
            ending += QStringLiteral(".GIF");
            ok = files.Write(ending, jpeg);
            break;
        default:
            break;
    }
    // The failure is reported under the full name the page was meant to take.
    if (!ok) {
        if (notifier_ != nullptr) {
            notifier_->ReportWriteFailure(files.Base() + ending);
        }
        return QString();
    }
    return ending;
}

QString CImageSaver::SaveJpeg(const cv::Mat& page, const QString& name) {
    if (name.isNull()) {
        return QString();
    }
    // WriteNewFile takes the next free name when name + ".jpg" is taken; a null name writes
    // nothing.
    return WriteNewFile(name, QStringLiteral(".jpg"), [&](const QString& file) {
        return WriteJpegData(file, page, Density(settings_.XDPI), Density(settings_.YDPI),
                             settings_.JPGQuality);
    });
}

QString CImageSaver::SaveTiff(const cv::Mat& page, const QString& name) {
    // A null name or an empty page writes nothing and returns an empty path.
    if (name.isNull() || page.empty()) {
        return QString();
    }
    return WriteNewFile(name, QStringLiteral(".tif"), [&](const QString& file) {
        return WriteBilevelTiffData(file, page, settings_.XDPI, settings_.YDPI);
    });
}

}  // namespace orbisk

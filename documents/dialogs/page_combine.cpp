#include "documents/dialogs/page_combine.h"

#include <tiffio.h>
#include <QFile>

#include "core/sys_settings.h"
#include "documents/image_files.h"
#include "documents/pdf_document.h"
#include "documents/target_name.h"
#include "documents/tiff_writer.h"
#include "platform/atomic_file.h"

namespace orbisk {
namespace {

// How many pages a reader finds in the TIFF file; 0 when it cannot open it.
int CountTiffPages(const QString& path) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (tif == nullptr) {
        return 0;
    }
    int pages = 0;
    do {
        ++pages;
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return pages;
}

// The pages go into a temporary file beside the target, which takes its name
// only once a reader finds every page in it.
std::optional<QString> CombineToTiff(const NumberedFileName& target, const QStringList& pages,
                                     const std::vector<int>& types) {
    if (types.size() != static_cast<std::size_t>(pages.size())) {
        return std::nullopt;
    }
    platform::AtomicFileTarget file(target.Path());
    if (!file.IsValid()) {
        return std::nullopt;
    }
    CTiffWriter writer;
    if (!writer.Open(file.TempPath(), 1)) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const cv::Mat page = ReadImageFile(pages[i]);
        if (page.empty() || !writer.AppendPageToFile(file.TempPath(), page, types[i])) {
            return std::nullopt;
        }
    }
    writer.Close();
    if (CountTiffPages(file.TempPath()) != pages.size()) {
        return std::nullopt;
    }
    return CommitUnderFreeName(file, target);
}

std::optional<QString> CombineToPdf(const NumberedFileName& target, const QStringList& pages) {
    CPdfDocument document;
    document.SetTargetName(target.Path());
    std::optional<QString> written;
    document.SetCommit([&](platform::AtomicFileTarget& file) {
        written = CommitUnderFreeName(file, target);
        return written.has_value();
    });
    if (document.WriteImages(pages) != 0) {
        return std::nullopt;
    }
    return written;
}

}  // namespace

QString CombinedFileName(int outputMode, const QString& target) {
    return outputMode == kCombineToPdf ? ReplaceExtension(target, QStringLiteral(".pdf")) : target;
}

std::optional<QString> CombinePages(int outputMode, const QString& target, const QStringList& pages,
                                    const std::vector<int>& types) {
    if (pages.isEmpty() || target.isEmpty()) {
        return std::nullopt;
    }
    // A free name from the start: the temporary file then takes no other
    // file's mode. Should the name be taken while the document is written,
    // the commit moves on to the next free one.
    const NumberedFileName name = FreeFileName(CombinedFileName(outputMode, target));
    if (outputMode == kCombineToTiff) {
        return CombineToTiff(name, pages, types);
    }
    if (outputMode == kCombineToPdf) {
        return CombineToPdf(name, pages);
    }
    return std::nullopt;
}

}  // namespace orbisk

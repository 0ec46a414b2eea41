#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orbisk {

// Output modes of the page-collection dialog.
inline constexpr int kCombineToPdf = 0;
inline constexpr int kCombineToTiff = 1;

// The file CombinePages writes: in PDF mode `target` with its extension
// replaced by ".pdf", in TIFF mode `target` as it is.
QString CombinedFileName(int outputMode, const QString& target);

// Combines the page files into one document at CombinedFileName: a PDF, or a
// multi-page TIFF (200 dpi, JPEG quality 50; `types` gives each page's type).
// The document never replaces anything: when that name is taken by then (by
// another program while the pages were collected, or while the document was
// written), it takes the first free name with "_2", "_3", ... as the naming
// rules number captures. All or nothing: the name written when every page is
// in the file; on failure no file is written. No pages or an unknown mode
// write nothing (no name).
std::optional<QString> CombinePages(int outputMode, const QString& target, const QStringList& pages,
                                    const std::vector<int>& types);

}  // namespace orbisk

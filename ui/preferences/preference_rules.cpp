/*
 * Window-free rules behind the preference pages: number fields are parsed, range-checked and
 * refused with a message in the page's language, and storage-folder refusals name the folder as
 * ShownPath gives it. The image page's size list is built from the resolution probe, and watermark
 * colours and positions are mapped between list items and stored values. CheckedNumber passes a
 * refusal to a PageMessageSink. The colour and position helpers return a fixed fallback value when
 * given a value outside their lists.
 */
#include "ui/preferences/preference_rules.h"

#include "core/camera_models.h"
#include "core/path_utils.h"
#include "platform/language_text.h"
#include "ui/file_name_rules.h"
#include "video/resolution_probe.h"

#include <algorithm>
#include <iterator>

namespace orbisk {
namespace {

// The chained arg calls in NumberFieldMessage fill %1 with the range's low end and %2 with its
// high end, in that order.
constexpr platform::LanguageText kIntegerRange = {"请输入一个介于 %1 和 %2 之间的整数。",
                                                  "請輸入一個介於 %1 和 %2 之間的整數。",
                                                  "Please enter an integer between %1 and %2."};
constexpr platform::LanguageText kInteger = {"请输入一个整数。", "請輸入一個整數。",
                                             "Please enter an integer."};
// Each folder message has one %1, which takes the folder as ShownPath shows it.
constexpr platform::LanguageText kUnwritableFolder = {"无法写入存储文件夹：\n%1",
                                                      "無法寫入儲存資料夾：\n%1",
                                                      "The storage folder can't be written:\n%1"};
constexpr platform::LanguageText kLongFolder = {"存储文件夹的路径太长：\n%1",
                                                "儲存資料夾的路徑太長：\n%1",
                                                "The path of the storage folder is too long:\n%1"};
constexpr platform::LanguageText kOtherHomeFolder = {
    "存储文件夹不能以其他用户的主文件夹（~用户名）开头，请填写完整路径：\n%1",
    "儲存資料夾不能以其他使用者的主資料夾（~使用者名稱）開頭，請填寫完整路徑：\n%1",
    "The storage folder can't begin with another user's home folder (~name); please write the "
    "full path:\n%1"};

}  // namespace

// Trims first, then reads base 10. " 42 " gives 42, while "4 2", an empty text, "0x10" or a value
// past int's range leave ok false and give none.
std::optional<int> ParseNumberField(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString NumberFieldMessage(int language, std::optional<std::pair<int, int>> range) {
    if (!range) return kInteger.In(language);
    // With the range {1, 2000}, the English text reads "between 1 and 2000".
    return kIntegerRange.In(language).arg(range->first).arg(range->second);
}

std::optional<int> CheckedNumber(const QString& text, int minimum, int maximum, int language,
                                 const PageMessageSink& sink) {
    const std::optional<int> value = ParseNumberField(text);
    // Both ends are inclusive: with 1..2000, "2000" passes while "0" and "2001" are refused. A
    // text that doesn't parse gets the same refusal with the range, not the plain integer message.
    if (value && *value >= minimum && *value <= maximum) return value;
    // A null sink leaves the refusal unsaid. The caller still gets none and must act on it itself,
    // for example by focusing the field.
    if (sink) sink(NumberFieldMessage(language, std::pair{minimum, maximum}));
    return std::nullopt;
}

QString UnwritableFolderMessage(int language, const QString& folder) {
    return kUnwritableFolder.In(language).arg(ShownPath(folder));
}

QString LongFolderMessage(int language, const QString& folder) {
    return kLongFolder.In(language).arg(ShownPath(folder));
}

QString OtherHomeFolderMessage(int language, const QString& folder) {
    return kOtherHomeFolder.In(language).arg(ShownPath(folder));
}

QString SizeText(int width, int height) { return QStringLiteral("%1*%2").arg(width).arg(height); }

bool HasResolution(int width, int height, const std::vector<SizeEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const SizeEntry& e) { return e.width == width && e.height == height; });
}

// Each entry keeps the probe's own index, so later a size can be asked of the probe by index even
// after duplicates are dropped. Probe sizes 640*480, 640*480, 1280*720 give entries {0,640,480}
// and {2,1280,720}.
std::vector<SizeEntry> ProbeResolutionEntries(const QString& vid, const QString& pid) {
    std::vector<SizeEntry> entries;
    CResolutionProbe probe;
    const int count = probe.CountYuy2Sizes(vid, pid, 0);
    for (int i = 0; i < count; ++i) {
        int width = 0, height = 0;
        // A nonzero return skips only that index; the loop goes on with the next one.
        if (probe.GetYuy2Size(i, width, height) != 0) continue;
        if (!HasResolution(width, height, entries)) entries.push_back({i, width, height});
    }
    // When the probe yields nothing, the enlarged sizes are left out too, so a camera the probe
    // can't read gives an empty list.
    if (entries.empty()) return entries;
    // Added without a duplicate test: the camera may stream the size too.
    for (const QSize& size : EnlargedSizesOf(vid, pid)) {
        entries.push_back({-1, size.width(), size.height()});
    }
    return entries;
}

int FindSizeItem(const QStringList& items, const QString& text) {
    return FindPrefixIndex(items, text);
}

// The pointer difference gives the item. 0xFF0000 is the table's third element, so it gives 2.
int WatermarkColourIndex(int colour) {
    const auto* at = std::find(std::begin(kWatermarkColours), std::end(kWatermarkColours), colour);
    return at == std::end(kWatermarkColours) ? 0 : static_cast<int>(at - kWatermarkColours);
}

int WatermarkColourOf(int index) {
    // An index outside the table, such as the -1 of a combo box with nothing selected, falls back
    // to the first colour rather than reading past the array.
    if (index < 0 || index >= static_cast<int>(std::size(kWatermarkColours))) {
        return kWatermarkColours[0];
    }
    return kWatermarkColours[index];
}

bool IsWatermarkPosition(int position) { return position >= 0 && position <= kWatermarkCentre; }

// Selection -1 with loaded 2 gives 2, so a page showing no item keeps a valid stored position.
// Selection -1 with loaded 7 gives kWatermarkCentre.
int StoredWatermarkPosition(int selection, int loaded) {
    if (IsWatermarkPosition(selection)) return selection;
    return IsWatermarkPosition(loaded) ? loaded : kWatermarkCentre;
}

// Only \n, \r and the Unicode line and paragraph separators are replaced, one blank each. So
// "a\r\nb" becomes "a  b" with two blanks, and the length never changes.
QString SingleLine(const QString& text) {
    QString line = text;
    for (QChar& c : line) {
        if (c == '\n' || c == '\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            c = ' ';
        }
    }
    return line;
}

}  // namespace orbisk

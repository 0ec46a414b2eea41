/*
 * Tests a name text for three faults, in a fixed order: a path character from
 * kForbiddenNameCharacters, then any invisible code point judged by its Unicode category, then a
 * leading dot. The first fault found is the answer.
 */
#include "core/name_characters.h"

#include <QChar>
#include <QLatin1Char>
#include <QList>

namespace orbisk {
namespace {

bool IsInvisible(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
    }
}

}  // namespace

NameTextFault CheckNameText(QStringView text) {
    // The array's terminating '\0' is skipped, so only the eight listed characters are tested.
    for (const char c : kForbiddenNameCharacters) {
        if (c != '\0' && text.contains(QLatin1Char(c))) return NameTextFault::ForbiddenCharacter;
    }
    // By code point: format characters lie beyond the first plane too.
    for (const char32_t c : text.toUcs4()) {
        if (IsInvisible(c)) return NameTextFault::InvisibleCharacter;
    }
    if (text.startsWith(u'.')) return NameTextFault::LeadingDot;
    return NameTextFault::None;
}

}  // namespace orbisk

/*
 * Holds the widget-free rules for prefix lists and free file names. It splits and filters a stored
 * list, runs the case-insensitive combo-box searches and reports the first fault of a name.
 */
#include "ui/file_name_rules.h"

#include "core/name_characters.h"

namespace orbisk {

bool SplitPrefixList(const QString& text, QStringList& pieces) {
    pieces.clear();
    // QString::split keeps empty parts, so "a||b" stops at the second piece with pieces = ["a"],
    // and an empty text yields one empty piece and fails.
    for (const QString& piece : text.split(QLatin1Char('|'))) {
        if (piece.isEmpty()) return false;
        pieces.append(piece);
    }
    return true;
}

namespace {

// The first item from the second on, and then the first, that `matches`.
template <typename Match>
int FindFromSecondItem(const QStringList& items, Match matches) {
    const qsizetype n = items.size();
    // With three items k runs 1, 2, 3 and i = k % n visits 1, 2, 0. An empty list skips the loop,
    // so k % 0 is never computed, and the search gives -1.
    for (qsizetype k = 1; k <= n; ++k) {
        const qsizetype i = k % n;
        if (matches(items[i])) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

int FindPrefixIndex(const QStringList& items, const QString& text) {
    return FindFromSecondItem(
        items, [&](const QString& item) { return item.startsWith(text, Qt::CaseInsensitive); });
}

int FindExactIndex(const QStringList& items, const QString& text) {
    return FindFromSecondItem(
        items, [&](const QString& item) { return item.compare(text, Qt::CaseInsensitive) == 0; });
}

bool IsAcceptablePrefix(const QString& prefix) {
    return CheckNameText(prefix) == NameTextFault::None &&
           prefix.toUtf8().size() <= kMaxFileNameBytes;
}

QStringList LoadablePrefixes(const QString& list) {
    QStringList pieces;
    SplitPrefixList(list, pieces);
    // The acceptable prefixes keep their order; an empty piece ends the list, so any pieces after
    // it are dropped.
    pieces.removeIf([](const QString& piece) { return !IsAcceptablePrefix(piece); });
    return pieces;
}

FileNameFault CheckFileName(const QString& name) {
    switch (CheckNameText(name)) {
        case NameTextFault::ForbiddenCharacter:
            return FileNameFault::ForbiddenCharacter;
        case NameTextFault::InvisibleCharacter:
            return FileNameFault::InvisibleCharacter;
        case NameTextFault::LeadingDot:
            return FileNameFault::LeadingDot;
        case NameTextFault::None:
            break;
    }
    // A Chinese character takes three UTF-8 bytes, so 66 of them (198 bytes) pass and 67 (201
    // bytes) are too long. Length is tested before emptiness, so Empty is reached only when
    // CheckNameText returns None for an empty name.
    if (name.toUtf8().size() > kMaxFileNameBytes) return FileNameFault::TooLong;
    if (name.isEmpty()) return FileNameFault::Empty;
    return FileNameFault::None;
}

}  // namespace orbisk

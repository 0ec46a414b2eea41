#pragma once

#include <QString>
#include <QStringList>

namespace orbisk {

// The rules of the file-name prefixes and the free file name, without widgets.

// The item that ends the prefix combo box's list and opens the prefix editor.
inline constexpr char kPrefixEditorItem[] = "...";

// Splits a "|"-separated prefix list into `pieces` (emptied first). False at
// the first empty piece, with the pieces before it left in `pieces`; an empty
// text, a leading or trailing bar and two bars in a row all fail. Pieces are
// not trimmed.
bool SplitPrefixList(const QString& text, QStringList& pieces);

// A combo box's prefix search: the first item whose text begins with `text`
// regardless of case, searched from the second item on and then the first;
// -1 when none does.
int FindPrefixIndex(const QStringList& items, const QString& text);

// The item whose whole text is `text` regardless of case, searched in the
// same order; -1 when none is.
int FindExactIndex(const QStringList& items, const QString& text);

// A prefix becomes part of every file name and one line of Sys.ini: it
// passes CheckNameText and is no longer than a free name (kMaxFileNameBytes).
bool IsAcceptablePrefix(const QString& prefix);

// The prefixes a stored list offers: its pieces as far as it goes (as
// SplitPrefixList), without those that are not acceptable prefixes, which a
// hand-edited Sys.ini can hold.
QStringList LoadablePrefixes(const QString& list);

// The longest free file name, in UTF-8 bytes: with the folder, a running
// number and an extension the path still fits the file system's limit.
inline constexpr int kMaxFileNameBytes = 200;

// Why a free file name is refused.
enum class FileNameFault {
    None,
    ForbiddenCharacter,
    InvisibleCharacter,
    LeadingDot,
    TooLong,
    Empty
};

// The first fault of `name`: what CheckNameText refuses, then length, then
// emptiness.
FileNameFault CheckFileName(const QString& name);

}  // namespace orbisk

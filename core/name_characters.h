#pragma once

#include <QStringView>

namespace orbisk {

// What no name the program gives a file may hold, whoever made it: the free
// name the operator types, a prefix, the text of a barcode. Each stands at the
// start of a file's name in the save folder.

// Characters with a meaning of their own in paths, in the order they are
// tested.
inline constexpr char kForbiddenNameCharacters[] = "\\/:*?<>|";

enum class NameTextFault {
    None,
    ForbiddenCharacter,  // one of kForbiddenNameCharacters
    // A control or format character, or a line or paragraph separator: a
    // pasted line break or tab, or a mark that hides characters or shows
    // the name reversed.
    InvisibleCharacter,
    // A leading ".": here a hidden file, and "." and ".." are folders.
    LeadingDot,
};

// The first fault of `text`, tested in the order above.
NameTextFault CheckNameText(QStringView text);

}  // namespace orbisk

/*
 * Shortens text to a length, keeping surrogate pairs whole.
 */
#include "core/text_cut.h"

namespace orbisk {

QString CutText(QString text, qsizetype maxLength) {
    if (text.size() <= maxLength) {
        return text;
    }
    qsizetype cut = maxLength;
    // A limit of 3 with a high surrogate at index 2 keeps 2 units.
    if (cut > 0 && text[cut - 1].isHighSurrogate()) {
        --cut;
    }
    text.truncate(cut);
    return text;
}

}  // namespace orbisk

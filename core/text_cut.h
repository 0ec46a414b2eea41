#pragma once

#include <QString>

namespace orbisk {

// `text` cut to at most `maxLength` UTF-16 units, never inside a surrogate
// pair (the pair goes whole).
QString CutText(QString text, qsizetype maxLength);

}  // namespace orbisk

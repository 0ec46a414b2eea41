#pragma once

// Names that no file of ours may take, whoever made them (a typed free name,
// a prefix, a barcode's text), besides those with \ / : * ? < > |: each holds
// an otherwise harmless name around the fault.

#include <QString>

#include <ostream>
#include <string>
#include <vector>

namespace orbisk::test {

struct UnusableName {
    const char* name;  // the case's name
    QString text;
};

inline void PrintTo(const UnusableName& c, std::ostream* os) { *os << c.name; }

inline std::vector<UnusableName> UnusableNames() {
    // Built whole: a byte order mark alone at the start would be dropped.
    const auto around = [](char32_t c) {
        const std::u32string text = U"scan" + std::u32string(1, c) + U"42";
        return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
    };
    return {
        {"pasted_line", QStringLiteral("invoice 42\n")},
        {"tab", around(U'\t')},
        {"carriage_return", around(U'\r')},
        {"delete", around(U'\x7f')},
        {"c1_next_line", around(U'\x85')},
        {"right_to_left_override", around(U'\x202e')},
        {"zero_width_space", around(U'\x200b')},
        {"left_to_right_mark", around(U'\x200e')},
        {"isolate_2066", around(U'\x2066')},
        {"isolate_2067", around(U'\x2067')},
        {"isolate_2068", around(U'\x2068')},
        {"pop_isolate_2069", around(U'\x2069')},
        {"byte_order_mark", around(U'\xfeff')},
        {"soft_hyphen", around(U'\xad')},
        {"language_tag_beyond_the_first_plane", around(U'\U000E0001')},
        {"line_separator", around(U'\x2028')},
        {"paragraph_separator", around(U'\x2029')},
        {"dot", QStringLiteral(".")},
        {"dot_dot", QStringLiteral("..")},
    };
}

}  // namespace orbisk::test

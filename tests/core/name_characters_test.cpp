/*
 * Checks CheckNameText, which sorts a name's text into usable (NameTextFault::None) or refused
 * with a particular fault. Every entry of the shared unusable-name list must get some fault. A
 * table pairs texts with the exact fault expected: script beyond Latin, a character outside the
 * BMP, quotes, inner dots, surrounding blanks and the empty string all pass.
 */
#include "core/name_characters.h"
#include "tests/support/case_name.h"
#include "tests/support/unusable_names.h"

#include <gtest/gtest.h>

namespace orbisk {
namespace {

class UnusableNameText : public testing::TestWithParam<test::UnusableName> {};

TEST_P(UnusableNameText, IsRefused) {
    EXPECT_NE(CheckNameText(GetParam().text), NameTextFault::None);
}

INSTANTIATE_TEST_SUITE_P(Names, UnusableNameText, testing::ValuesIn(test::UnusableNames()),
                         [](const auto& info) { return test::CaseName(info.param.name); });

TEST(NameText, TellsTheFirstFaultAndLeavesOrdinaryNames) {
    struct Case {
        QString text;
        NameTextFault fault;
    };
    const Case cases[] = {
        {QStringLiteral("invoice 42"), NameTextFault::None},
        {QString::fromUtf8("扫描 文件"), NameTextFault::None},
        {QStringLiteral("say \"hi\""), NameTextFault::None},
        {QStringLiteral("  x.y..z  "), NameTextFault::None},
        {QString::fromUtf8("\xF0\x9F\x93\x84 page"), NameTextFault::None},  // beyond the BMP
        {QString(), NameTextFault::None},
        {QStringLiteral("a:b\n"), NameTextFault::ForbiddenCharacter},
        {QStringLiteral(".\t"), NameTextFault::InvisibleCharacter},
        {QStringLiteral(".hidden"), NameTextFault::LeadingDot},
        {QStringLiteral("..."), NameTextFault::LeadingDot},
    };
    for (const Case& c : cases) {
        // Streaming the text makes a failing row name its input.
        EXPECT_EQ(CheckNameText(c.text), c.fault) << c.text.toStdString();
    }
}

}  // namespace
}  // namespace orbisk

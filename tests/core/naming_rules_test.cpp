/*
 * Checks how SysSettings turns its naming rule, prefix, running index and save folder into a
 * capture file name, and how a name already taken gets a numbered suffix. Every time-based name
 * comes from FixedClock, so expected names are known in advance. NamingTest gives each test an
 * existing, empty save folder in a temporary directory, where Touch plants files that make names
 * taken. The free functions NextIndex, AvoidNameCollision and NextFreeName are driven with stub
 * tests of what is taken, and the watermark text and CreateFolderPath get their own cases.
 */
#include "core/sys_settings.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>

#include <ostream>

namespace orbisk {
namespace {

// 31 January 2026, 14:30:05 local time.
QDateTime FixedMoment() { return QDateTime(QDate(2026, 1, 31), QTime(14, 30, 5)); }
// A LocalClock that reports the same moment on every call, so the date rule's yyyyMMddhhmmss
// digits never change within a test.
LocalClock FixedClock() {
    return [] { return FixedMoment(); };
}

class NamingTest : public ::testing::Test {
  protected:
    NamingTest() {
        // SaveFolder is one level below the temporary directory, which leaves room beside it for
        // tests that point it at a missing or blocked path.
        settings.SaveFolder = dir.Path() + "/S";
        QDir().mkpath(settings.SaveFolder);
    }
    // An ASSERT inside this void helper ends only the helper, so a failed write is reported but
    // the calling test goes on.
    void Touch(const QString& leaf) {
        ASSERT_TRUE(test::WriteBytes(settings.SaveFolder + '/' + leaf, "x"));
    }

    test::TempDir dir;
    SysSettings settings;
};

struct RuleCase {
    const char* label;
    int rule;
    const char* prefix;
    int index;
    std::optional<QString> entered;  // what the name dialog returns
    const char* expectedLeaf;        // nullptr: an empty name
};

class NamingRuleTest : public NamingTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(NamingRuleTest, MakesTheRulesName) {
    const RuleCase& c = GetParam();
    settings.TypeofImageName = c.rule;
    settings.PREFIX = c.prefix;
    settings.INDEX = c.index;
    int asked = 0;
    // Stub for the name dialog that counts its calls, so the test can require that rule 2 asks
    // exactly once and every other rule never asks.
    const FileNameProvider ask = [&](int) {
        ++asked;
        return c.entered;
    };
    const QString name = settings.MakeFileName(ask, FixedClock()).Text();
    // A null leaf stands for no name at all: a cancelled dialog, or a rule number outside 0 to 2
    // in either direction.
    if (c.expectedLeaf == nullptr) {
        EXPECT_TRUE(name.isEmpty()) << name.toStdString();
    } else {
        EXPECT_EQ(name, settings.SaveFolder + '/' + c.expectedLeaf);
    }
    EXPECT_EQ(asked, c.rule == 2 ? 1 : 0);
}

// The prefix rule pads the index to five digits (7 gives TXT00007) but never cuts a longer one
// (123456 stays whole); the date rule ignores both prefix and index.
INSTANTIATE_TEST_SUITE_P(
    Rules, NamingRuleTest,
    ::testing::Values(RuleCase{"PrefixAndNumber", 0, "TXT", 7, std::nullopt, "TXT00007"},
                      RuleCase{"NumberWiderThanFive", 0, "TXT", 123456, std::nullopt, "TXT123456"},
                      RuleCase{"DateAndTime", 1, "IMG", 3, std::nullopt, "20260131143005"},
                      RuleCase{"AskedOk", 2, "IMG", 3, QString("Invoice 7"), "Invoice 7"},
                      RuleCase{"AskedCancelled", 2, "IMG", 3, std::nullopt, nullptr},
                      RuleCase{"UnknownRule", 3, "IMG", 3, std::nullopt, nullptr},
                      RuleCase{"NegativeRule", -1, "IMG", 3, std::nullopt, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

// An empty provider is expected to yield an empty name, the same as a cancelled dialog, rather
// than a call on an empty function.
TEST_F(NamingTest, AskedRuleWithoutProviderCountsAsCancelled) {
    settings.TypeofImageName = int(NamingRule::Asked);
    EXPECT_TRUE(settings.MakeFileName({}, FixedClock()).IsEmpty());
}

// The missing folder is made only once a name exists: the cancelled ask leaves even the first
// missing level absent, while the date rule's name then creates both levels.
TEST_F(NamingTest, CreatesAMissingSaveFolderButNotForACancelledName) {
    settings.SaveFolder = dir.Path() + "/new/day";
    settings.TypeofImageName = int(NamingRule::Asked);
    EXPECT_TRUE(settings.MakeFileName([](int) { return std::nullopt; }, FixedClock()).IsEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.Path() + "/new"));

    settings.TypeofImageName = int(NamingRule::DateAndTime);
    EXPECT_EQ(settings.MakeFileName({}, FixedClock()).Text(),
              settings.SaveFolder + "/20260131143005");
    EXPECT_TRUE(QFileInfo(settings.SaveFolder).isDir());
}

// With a regular file in the folder's path the folder cannot be made, yet the name under it is
// still returned rather than emptied.
TEST_F(NamingTest, UnusableSaveFolderStillGivesTheName) {
    Touch("file");
    settings.SaveFolder += "/file/sub";
    settings.TypeofImageName = int(NamingRule::PrefixAndNumber);
    settings.PREFIX = "IMG";
    settings.INDEX = 42;
    EXPECT_EQ(settings.MakeFileName({}, FixedClock()).Text(), settings.SaveFolder + "/IMG00042");
}

// Two captures within one second must not share a name: the second one would
// overwrite the first one's files.
struct CollisionCase {
    const char* label;
    std::vector<const char*> existing;
    const char* expectedLeaf;
};

class NameCollisionTest : public NamingTest, public ::testing::WithParamInterface<CollisionCase> {};

// A base counts as taken when a file is named the base plus an extension or is one of its page
// files such as base_01.tif; a longer name that merely starts with the base does not block it.
// Suffixes start at _2 and climb past each taken one: with the base, base_2 and base_3's page file
// present, _2 and _3 are taken and the name ends in _4.
TEST_P(NameCollisionTest, SuffixesOnlyWhenTheBaseNameIsTaken) {
    for (const char* leaf : GetParam().existing) {
        Touch(leaf);
    }
    settings.TypeofImageName = int(NamingRule::DateAndTime);
    EXPECT_EQ(settings.MakeFileName({}, FixedClock()).Text(),
              settings.SaveFolder + '/' + GetParam().expectedLeaf);
}

INSTANTIATE_TEST_SUITE_P(
    Collisions, NameCollisionTest,
    ::testing::Values(CollisionCase{"Free", {}, "20260131143005"},
                      CollisionCase{"OtherSecond", {"20260131143004.jpg"}, "20260131143005"},
                      CollisionCase{"LongerNameSamePrefix",
                                    {"202601311430051.jpg", "20260131143005 a.jpg"},
                                    "20260131143005"},
                      CollisionCase{"SinglePage", {"20260131143005.jpg"}, "20260131143005_2"},
                      CollisionCase{"NumberedPages", {"20260131143005_01.tif"}, "20260131143005_2"},
                      CollisionCase{"BarcodeText", {"20260131143005.txt"}, "20260131143005_2"},
                      CollisionCase{
                          "SecondSuffixTaken",
                          {"20260131143005.jpg", "20260131143005_2.jpg", "20260131143005_3_00.jpg"},
                          "20260131143005_4"}),
    [](const auto& info) { return std::string(info.param.label); });

// The prefix rule and the temporary name use the same collision check: IMG00042.jpg makes IMG00042
// step to _2, and the temporary name is Tmp followed by the date rule's digits.
TEST_F(NamingTest, PrefixRuleAndTempNamesAvoidCollisionsToo) {
    settings.TypeofImageName = int(NamingRule::PrefixAndNumber);
    settings.PREFIX = "IMG";
    settings.INDEX = 42;
    Touch("IMG00042.jpg");
    EXPECT_EQ(settings.MakeFileName({}, FixedClock()).Text(), settings.SaveFolder + "/IMG00042_2");

    EXPECT_EQ(settings.MakeTempFileName(FixedClock()).Text(),
              settings.SaveFolder + "/Tmp20260131143005");
    Touch("Tmp20260131143005.jpg");
    EXPECT_EQ(settings.MakeTempFileName(FixedClock()).Text(),
              settings.SaveFolder + "/Tmp20260131143005_2");
}

// The running index ends at the largest int: it never turns negative, and the
// names made at the end stay apart through their suffixes.
TEST_F(NamingTest, IndexStopsAtItsMaximumAndTheNamesStayApart) {
    EXPECT_EQ(NextIndex(0), 1);
    EXPECT_EQ(NextIndex(kMaxIndex - 1), kMaxIndex);
    EXPECT_EQ(NextIndex(kMaxIndex), kMaxIndex);

    settings.TypeofImageName = int(NamingRule::PrefixAndNumber);
    settings.PREFIX = QStringLiteral("IMG");
    settings.INDEX = kMaxIndex;
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        const QString name = settings.MakeFileName().Text();
        names.append(QFileInfo(name).fileName());
        // Making each name taken before the next call is what drives the suffixes: the index stays
        // at kMaxIndex, so the same base comes back and moves to _2, then _3.
        Touch(names.back() + ".jpg");
        settings.INDEX = NextIndex(settings.INDEX);
    }
    EXPECT_EQ(names, (QStringList{"IMG2147483647", "IMG2147483647_2", "IMG2147483647_3"}));
}

TEST(AvoidNameCollisionTest, UsesTheGivenTest) {
    const QStringList taken{"a/b", "a/b_2"};
    const auto isTaken = [&](const QString& n) { return taken.contains(n); };
    // Any predicate can stand for the folder: with a/b and a/b_2 taken the search runs to a/b_3,
    // and a free a/c comes back unchanged.
    EXPECT_EQ(AvoidNameCollision(QStringLiteral("a/b"), isTaken).Text(), "a/b_3");
    EXPECT_EQ(AvoidNameCollision(QStringLiteral("a/c"), isTaken).Text(), "a/c");
}

// A name as it was given keeps all of its text, whatever digits it ends in:
// the numbering's "_2", "_3", ... go after it.
struct NextNameCase {
    const char* label;
    const char* name;
    QStringList taken;
    const char* next;
};

void PrintTo(const NextNameCase& c, std::ostream* os) { *os << c.label; }

class NextFreeNameTest : public ::testing::TestWithParam<NextNameCase> {};

TEST_P(NextFreeNameTest, NumbersTheWholeName) {
    const NextNameCase& c = GetParam();
    const auto taken = [&](const QString& n) { return c.taken.contains(n); };
    // NextFreeName moves past the given name even when that name is free, as the plain row shows;
    // AvoidNameCollision keeps a free name, so it gets the name added to the taken list and must
    // then agree.
    EXPECT_EQ(NextFreeName(QString(c.name), taken).Text(), c.next);
    // A name chosen free and taken since is numbered the same way.
    QStringList alsoTaken = c.taken;
    alsoTaken.append(c.name);
    const auto nowTaken = [&](const QString& n) { return alsoTaken.contains(n); };
    EXPECT_EQ(AvoidNameCollision(QString(c.name), nowTaken).Text(), c.next);
}

// No trailing digits are read as an earlier counter: Doc_2 becomes Doc_2_2 and INV_1234 becomes
// INV_1234_2 even with INV_1235 taken, and the underscore in the folder part plays no role.
INSTANTIATE_TEST_SUITE_P(
    Names, NextFreeNameTest,
    ::testing::Values(
        NextNameCase{"plain", "/s/Doc", {}, "/s/Doc_2"},
        NextNameCase{"skips_taken_numbers", "/s/Doc", {"/s/Doc_2", "/s/Doc_3"}, "/s/Doc_4"},
        NextNameCase{"barcode_digits_are_the_name", "/s/INV_1234", {"/s/INV"}, "/s/INV_1234_2"},
        NextNameCase{"never_another_documents_name",
                     "/s/INV_1234",
                     {"/s/INV", "/s/INV_1235"},
                     "/s/INV_1234_2"},
        NextNameCase{"typed_year", "/s/Invoice_2024", {"/s/Invoice"}, "/s/Invoice_2024_2"},
        NextNameCase{"looks_numbered", "/s/Doc_2", {"/s/Doc"}, "/s/Doc_2_2"},
        NextNameCase{"page_number", "/s/IMG00001_00", {}, "/s/IMG00001_00_2"},
        NextNameCase{"underscore_in_the_folder", "/s_3/Doc", {}, "/s_3/Doc_2"}),
    [](const auto& info) { return test::CaseName(info.param.label); });

// A name the numbering made goes on from its number wherever it is found
// taken again: "Doc" taken gave "Doc_2", and "Doc_2" taken gives "Doc_3",
// never "Doc_2_2".
TEST(NextFreeNameTest, ANameTheNumberingMadeGoesOnFromItsNumber) {
    QStringList taken{"/s/Doc"};
    const auto isTaken = [&](const QString& n) { return taken.contains(n); };
    // Numbering returns a NumberedName whose root stays the name before numbering, which is how a
    // later call knows that _2 was its own number.
    const NumberedName first = AvoidNameCollision(QStringLiteral("/s/Doc"), isTaken);
    EXPECT_EQ(first.Text(), "/s/Doc_2");
    EXPECT_EQ(first.Root(), "/s/Doc");
    taken << "/s/Doc_2"
          << "/s/Doc_3";
    EXPECT_EQ(NextFreeName(first, isTaken).Text(), "/s/Doc_4");
    EXPECT_EQ(AvoidNameCollision(first, isTaken).Text(), "/s/Doc_4");
}

// Through the program's own test of a taken name, on a real folder: its pages
// "_00", "_01" and any number a name ends in make no name taken but its own.
struct TakenFolderCase {
    const char* label;
    int rule;
    const char* prefix;
    int index;
    const char* typed;
    QStringList existing;
    const char* expectedLeaf;
};

void PrintTo(const TakenFolderCase& c, std::ostream* os) { *os << c.label; }

class TakenFolderTest : public NamingTest, public ::testing::WithParamInterface<TakenFolderCase> {};

TEST_P(TakenFolderTest, ANameKeepsItsMeaning) {
    const TakenFolderCase& c = GetParam();
    for (const QString& leaf : c.existing) Touch(leaf);
    settings.TypeofImageName = c.rule;
    settings.PREFIX = c.prefix;
    settings.INDEX = c.index;
    // Every row supplies a typed name, but only rule 2 consults it; the prefix rows leave it
    // empty.
    const FileNameProvider typed = [&](int) { return std::optional<QString>(c.typed); };
    EXPECT_EQ(settings.MakeFileName(typed, FixedClock()).Text(),
              settings.SaveFolder + '/' + c.expectedLeaf);
}

// On a real folder, Invoice_2025.jpg does not move Invoice_2024 to another number, and the index
// 12345 is used whole. Page files Scan_12345_00 and _01 make the base taken, giving _2.
INSTANTIATE_TEST_SUITE_P(
    Folders, TakenFolderTest,
    ::testing::Values(
        TakenFolderCase{
            "typed_name", 2, "", 0, "Invoice_2024", {"Invoice_2024.jpg"}, "Invoice_2024_2"},
        TakenFolderCase{"typed_name_next_number_there",
                        2,
                        "",
                        0,
                        "Invoice_2024",
                        {"Invoice_2024.jpg", "Invoice_2025.jpg"},
                        "Invoice_2024_2"},
        TakenFolderCase{"prefix_and_number_from_10000",
                        0,
                        "Scan_",
                        12345,
                        "",
                        {"Scan_12345.jpg"},
                        "Scan_12345_2"},
        TakenFolderCase{"prefix_and_number_pages",
                        0,
                        "Scan_",
                        12345,
                        "",
                        {"Scan_12345_00.jpg", "Scan_12345_01.jpg"},
                        "Scan_12345_2"},
        TakenFolderCase{
            "typed_name_taken_twice", 2, "", 0, "Doc", {"Doc.jpg", "Doc_2.tif"}, "Doc_3"}),
    [](const auto& info) { return test::CaseName(info.param.label); });

TEST_F(NamingTest, ACaptureNameTakenTwiceGoesOnWithTheNextNumber) {
    settings.TypeofImageName = int(NamingRule::Asked);
    Touch("Doc.jpg");
    const NumberedName first =
        settings.MakeFileName([](int) { return std::optional<QString>("Doc"); });
    EXPECT_EQ(QFileInfo(first.Text()).fileName(), "Doc_2");
    Touch("Doc_2.pdf");
    // No taken test is given here; the expected Doc_3 requires that the folder now holding
    // Doc_2.pdf is consulted and that the root kept in first is continued.
    EXPECT_EQ(QFileInfo(NextFreeName(first).Text()).fileName(), "Doc_3");
}

struct WatermarkCase {
    int dateMark;
    int custom;
    const char* expected;
};

class WatermarkTextTest : public ::testing::TestWithParam<WatermarkCase> {};

// A fresh SysSettings with no file behind it is enough. DateMark gives the fixed moment as
// yyyy/MM/dd-hh:mm:ss, Custom gives Name, the two are joined by one space, and with neither set
// the text is empty.
TEST_P(WatermarkTextTest, FollowsTheFlags) {
    SysSettings settings;
    settings.DateMark = GetParam().dateMark;
    settings.Custom = GetParam().custom;
    settings.Name = "Archive";
    EXPECT_EQ(settings.MakeWatermarkText(FixedClock()), QString(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Flags, WatermarkTextTest,
    ::testing::Values(WatermarkCase{1, 0, "2026/01/31-14:30:05"}, WatermarkCase{0, 1, "Archive"},
                      WatermarkCase{1, 1, "2026/01/31-14:30:05 Archive"}, WatermarkCase{0, 0, ""}),
    [](const auto& info) {
        return test::CaseName("date", info.param.dateMark, "custom", info.param.custom);
    });

class CreateFolderPathTest : public NamingTest {};

// The last segment counts as a file name and is not created; a second call with every folder
// present succeeds again, and the process's current directory must be the same afterwards.
TEST_F(CreateFolderPathTest, CreatesEveryMissingFolderAndKeepsTheCurrentDirectory) {
    const QString before = QDir::currentPath();
    EXPECT_TRUE(SysSettings::CreateFolderPath(dir.Path() + "/A/B/C/file"));
    EXPECT_TRUE(QFileInfo(dir.Path() + "/A/B/C").isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.Path() + "/A/B/C/file"));
    EXPECT_TRUE(SysSettings::CreateFolderPath(dir.Path() + "/A/B/C/file"));  // already there
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(CreateFolderPathTest, NameWithoutFolderNeedsNothing) {
    EXPECT_TRUE(SysSettings::CreateFolderPath("file"));
}

TEST_F(CreateFolderPathTest, FailsBelowARegularFile) {
    Touch("plain");
    // A regular file where a folder must go fails the call, and that file must still be a file
    // afterwards, not replaced by a folder.
    EXPECT_FALSE(SysSettings::CreateFolderPath(settings.SaveFolder + "/plain/sub/file"));
    EXPECT_TRUE(QFileInfo(settings.SaveFolder + "/plain").isFile());
}

}  // namespace
}  // namespace orbisk

/*
 * Checks the camera and file-name helpers against fixed tables of inputs and expected results: the
 * model number and default resolution for a vendor and product id, the parsing of stored device
 * entries and the choice among them, the splitting and choice of file-name prefixes, and the two
 * combo-box searches. Most tests are parameterised, with one case struct per helper and a readable
 * case name for each row. The helpers are called directly, with no window or camera opened.
 */
#include "app/main_dlg/camera_models.h"
#include "app/main_dlg/prefix_list.h"
#include "tests/support/case_name.h"
#include "ui/file_name_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace orbisk {
namespace {

// One camera: its vendor and product ids, the model number expected (-1 when the model table does
// not list the pair) and the default width, height and dpi expected.
struct ModelCase {
    const char* name;
    const char* vid;
    const char* pid;
    int model;
    int width;
    int height;
    int dpi;
};

class CameraModelTest : public testing::TestWithParam<ModelCase> {};

TEST_P(CameraModelTest, GivesTheModelAndTheDefaultResolution) {
    const ModelCase& c = GetParam();
    EXPECT_EQ(CameraModelOf(c.vid, c.pid), c.model);
    // Every case offers a largest frame of 1920 by 1080, so an unlisted camera falls back to it:
    // 1920 / 12.1 is about 158.7, expected as 159.
    const DefaultResolution d = DefaultResolutionOf(c.vid, c.pid, QSize(1920, 1080));
    EXPECT_EQ(d.size, QSize(c.width, c.height));
    EXPECT_EQ(d.dpi, c.dpi);
}

INSTANTIATE_TEST_SUITE_P(
    Models, CameraModelTest,
    testing::Values(ModelCase{"model0_first", "1d6b", "0d01", 0, 2592, 1944, 215},
                    ModelCase{"model0_second_vendor", "1d6c", "0d01", 0, 2592, 1944, 215},
                    ModelCase{"model1", "1d6b", "0d11", 1, 2592, 1944, 215},
                    ModelCase{"model2", "1d6b", "0d21", 2, 3264, 2448, 270},
                    ModelCase{"model3", "1d6b", "0d32", 3, 3742, 2806, 310},
                    ModelCase{"model4", "1d6b", "0d41", 4, 4000, 3000, 330},
                    ModelCase{"model5", "1d6d", "0d51", 5, 3840, 2748, 310},
                    ModelCase{"model6", "1d6e", "0d61", 6, 3742, 2806, 310},
                    // Known to the default table only.
                    ModelCase{"default_only", "1d6b", "0d04", -1, 2592, 1944, 215},
                    // Ids are compared exactly, case included.
                    ModelCase{"upper_case", "1D6B", "0D41", -1, 1920, 1080, 159},
                    // Unknown: the largest frame at width / 12.1 dpi.
                    ModelCase{"unknown", "1d6b", "0c01", -1, 1920, 1080, 159}),
    [](const auto& info) { return test::CaseName(info.param.name); });

// A vendor and product pair met a second time fails the set's insert, and the failure names the
// vendor.
TEST(CameraModels, EveryIdentityIsListedOnce) {
    std::set<std::pair<QString, QString>> seen;
    for (const CameraModelRow& row : CameraModelTable()) {
        EXPECT_TRUE(seen.insert({row.id.vid, row.id.pid}).second) << row.id.vid.toStdString();
    }
}

struct EntryCase {
    const char* name;
    const char* entry;
    bool valid;
};

class DeviceEntryTest : public testing::TestWithParam<EntryCase> {};

// Hex digits are taken in either case; one digit too few or too many, or one letter outside hex,
// refuses the whole entry.
TEST_P(DeviceEntryTest, TakesExactlySixteenHexDigits) {
    EXPECT_EQ(ParseDeviceEntry(QString::fromLatin1(GetParam().entry)).has_value(),
              GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Entries, DeviceEntryTest,
                         testing::Values(EntryCase{"valid", "1d6b0c011d6b0c02", true},
                                         EntryCase{"upper_hex", "1D6B0C011D6B0C02", true},
                                         EntryCase{"empty", "", false},
                                         EntryCase{"short", "1d6b0c01", false},
                                         EntryCase{"long", "1d6b0c011d6b0c023", false},
                                         EntryCase{"not_hex", "1d6b0c011d6b0cxz", false}),
                         [](const auto& info) { return test::CaseName(info.param.name); });

// "" and "abc" are skipped unasked. "1111222233334444" is asked as 1111 and 2222 and refused.
// "5555666677778888" is asked as 5555 and 6666 and accepted. The last entry is then never asked,
// and its portrait ids come from the entry's second half. With every camera refused, no pair is
// returned.
TEST(DeviceEntries, TheFirstConnectedEntryWinsAndDamagedOnesAreSkipped) {
    const QStringList entries = {"", "abc", "1111222233334444", "5555666677778888",
                                 "55556666aaaabbbb"};
    std::vector<QString> asked;
    const auto pair = FirstConnectedPair(entries, [&](const CameraIdentity& id) {
        asked.push_back(id.vid + id.pid);
        return id.vid == "5555";
    });
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->portrait.vid, "7777");
    EXPECT_EQ(CameraIdsOf(*pair), (QStringList{"8888", "7777", "6666", "5555"}));
    EXPECT_EQ(asked, (std::vector<QString>{"11112222", "55556666"}));
    EXPECT_FALSE(FirstConnectedPair(entries, [](const CameraIdentity&) { return false; }));
}

// Pieces after the first empty one are dropped, so "IMG||JPG" keeps only "IMG", and an empty
// string gives no pieces at all.
TEST(PrefixList, SplitsUpToTheFirstEmptyPiece) {
    EXPECT_EQ(SplitPrefixList("IMG|TXT|JPG"), (QStringList{"IMG", "TXT", "JPG"}));
    EXPECT_EQ(SplitPrefixList("IMG||JPG"), (QStringList{"IMG"}));
    EXPECT_EQ(SplitPrefixList(""), QStringList());
}

// A stored prefix a file name can carry is used even when it is not listed. Otherwise the first
// listed piece a file name can carry is taken, passing over "a:b", and when there is none the
// default is taken.
TEST(PrefixList, AStartUsesAStoredPrefixOnlyWhenFileNamesMayCarryIt) {
    EXPECT_EQ(PrefixInUse("DOC", "IMG|DOC", "IMG"), "DOC");
    // Not in the list: still the prefix in use.
    EXPECT_EQ(PrefixInUse("SCAN", "IMG|DOC", "IMG"), "SCAN");
    EXPECT_EQ(PrefixInUse("../x", "a:b|DOC|IMG", "IMG"), "DOC");
    EXPECT_EQ(PrefixInUse("A\nB", "a/b", "IMG"), "IMG");
    EXPECT_EQ(PrefixInUse("x*", "", "IMG"), "IMG");
}

// The combo box's searches: from the second item on, then the first,
// regardless of case; the prefix search takes the first item that begins with
// the text, the exact one only an item that is the text.
struct SearchCase {
    const char* name;
    QStringList items;
    const char* text;
    int prefix;  // FindPrefixIndex
    int exact;   // FindExactIndex
};

class ComboSearchTest : public testing::TestWithParam<SearchCase> {};

// For example, with items "1280*720", "640*480" and "1280*960" and the text "1280", the search
// begins at index 1, passes "640*480" and returns 2, although index 0 also begins with the text.
TEST_P(ComboSearchTest, FindsFromTheSecondItemAndWraps) {
    const SearchCase& c = GetParam();
    EXPECT_EQ(FindPrefixIndex(c.items, QString::fromUtf8(c.text)), c.prefix);
    EXPECT_EQ(FindExactIndex(c.items, QString::fromUtf8(c.text)), c.exact);
}

// Shared by several cases; "1280*720" and "1280*960" both begin with "1280*", so the order of the
// search decides which of the two is found.
const QStringList kSizes = {"640*480", "1280*720", "1280*960", "1920*1080"};

INSTANTIATE_TEST_SUITE_P(
    Searches, ComboSearchTest,
    testing::Values(
        SearchCase{"whole_size", kSizes, "1280*720", 1, 1},
        SearchCase{"begun_size", kSizes, "1280*72", 1, -1},
        SearchCase{"first_of_two_begun", kSizes, "1280*", 1, -1},
        SearchCase{"third_before_the_first", {"1280*720", "640*480", "1280*960"}, "1280", 2, -1},
        SearchCase{"wraps_to_the_first", kSizes, "640", 0, -1},
        SearchCase{"second_item_before_the_first", {"IMG", "img", "..."}, "IMG", 1, 1},
        SearchCase{"case_ignored", {"img", "TXT", "IMG", "..."}, "txt", 1, 1},
        SearchCase{"longer_than_every_item", kSizes, "1280*7200", -1, -1},
        SearchCase{"begins_inside_only", kSizes, "280*720", -1, -1},
        SearchCase{"one_item", {"IMG", "..."}, "img", 0, 0},
        SearchCase{"language", {"中文(简体)", "中文(繁體)", "English"}, "中文", 1, -1},
        SearchCase{"no_items", {}, "DOC", -1, -1}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbisk

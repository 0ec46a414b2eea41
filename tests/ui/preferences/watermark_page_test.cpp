/*
 * Checks the watermark preference page against settings records built by the fixture's Record.
 * Each test loads a record with LoadSettings, works the page's controls as a user would, and reads
 * the result back with StoreSettings into the same record. The page's messages go through the sink
 * set in the constructor into messages_, so a test sees every refusal and the language it came in.
 * Parameterised suites cover the colour table, the empty and over-long text refusals per language,
 * the size range and the position fallback. Single tests cover the transparency slider, line
 * breaks, defaults and the lists' language.
 */
#include "ui/preferences/water_mark_dialog.h"

#include "core/command_ids.h"
#include "tests/support/case_name.h"
#include "tests/ui/preferences/page_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QSlider>
#include <QWheelEvent>

namespace orbisk {
namespace {

using namespace ids::watermark_page;

class WatermarkPageTest : public test::PreferencesTest {
  protected:
    WatermarkPageTest() {
        // Set at construction so that the messages of every later call land in messages_, in the
        // order shown.
        page_.SetMessageSink([this](const QString& text) { messages_.append(text); });
    }
    // Takes the record by value and gives back the loaded copy, so a test can load a record and
    // keep it to store into in one line.
    SysSettings Load(SysSettings s) {
        page_.LoadSettings(s);
        return s;
    }
    QComboBox* Positions() { return Find<QComboBox>(&page_, IDC_POSITION); }
    QComboBox* Colours() { return Find<QComboBox>(&page_, IDC_COLOUR); }
    QSlider* Slider() { return Find<QSlider>(&page_, IDC_TRANSPARENCY_SLIDER); }
    // The edit the tests expect to mirror the slider's value as text.
    QString Shown() { return Find<QLineEdit>(&page_, IDC_TRANSPARENCY)->text(); }

    CWaterMarkDialog page_;
};

TEST_F(WatermarkPageTest, ShowsACustomWatermarkWithItsTextEditable) {
    SysSettings s = Record();
    s.Custom = 1;
    s.Name = "A";
    s.Position = 1;
    Load(s);
    EXPECT_TRUE(Find<QCheckBox>(&page_, IDC_CUSTOM)->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(&page_, IDC_TIME_STAMP)->isChecked());
    EXPECT_EQ(Find<QLineEdit>(&page_, IDC_TEXT)->text(), "A");
    EXPECT_TRUE(Find<QLineEdit>(&page_, IDC_TEXT)->isEnabled());
    EXPECT_EQ(Positions()->currentIndex(), 1);
    // Unchecking custom must disable the text box again, not only set its state at load.
    Find<QCheckBox>(&page_, IDC_CUSTOM)->click();
    EXPECT_FALSE(Find<QLineEdit>(&page_, IDC_TEXT)->isEnabled());
}

// stored is the value loaded into the record, index is the row the colour list must select for it,
// and storedBack is what StoreSettings writes for that row.
struct ColourCase {
    const char* name;
    int stored;
    int index;
    int storedBack;
};

class WatermarkColour : public WatermarkPageTest, public testing::WithParamInterface<ColourCase> {};

TEST_P(WatermarkColour, SelectsTheColourOfTheTableAndStoresItsValue) {
    const ColourCase& c = GetParam();
    SysSettings s = Record();
    s.Color = c.stored;
    Load(s);
    EXPECT_EQ(Colours()->currentIndex(), c.index);
    ASSERT_TRUE(page_.StoreSettings(s));
    EXPECT_EQ(s.Color, c.storedBack);
}

// 255 equals 0x0000FF, so red gives back the value it was loaded with; an unknown value such as
// 0x123456 falls back to row 0 and is then stored as red's 255, not as loaded.
INSTANTIATE_TEST_SUITE_P(Colours, WatermarkColour,
                         testing::Values(ColourCase{"red", 0x0000FF, 0, 255},
                                         ColourCase{"green", 0x00FF00, 1, 0x00FF00},
                                         ColourCase{"blue", 0xFF0000, 2, 0xFF0000},
                                         ColourCase{"white", 0xFFFFFF, 3, 0xFFFFFF},
                                         ColourCase{"black", 0, 4, 0},
                                         ColourCase{"unknown_is_red", 0x123456, 0, 255}),
                         [](const auto& info) { return test::CaseName(info.param.name); });

struct EmptyTextCase {
    int language;
    const char* message;
};

class WatermarkEmptyText : public WatermarkPageTest,
                           public testing::WithParamInterface<EmptyTextCase> {};

TEST_P(WatermarkEmptyText, IsRefusedInThePagesLanguageAndNothingIsStored) {
    SysSettings s = Record();
    // Language picks which of the three expected message texts below applies.
    s.Language = GetParam().language;
    Load(s);
    // The Custom and DateMark of 0 expected after the refusal show the record had both off, so
    // these clicks turn both boxes on with no text typed; Record sets no Name.
    Find<QCheckBox>(&page_, IDC_TIME_STAMP)->click();
    Find<QCheckBox>(&page_, IDC_CUSTOM)->click();
    // The refusal leaves s as loaded: neither box's new state is written.
    EXPECT_FALSE(page_.StoreSettings(s));
    EXPECT_EQ(messages_, QStringList{QString::fromUtf8(GetParam().message)});
    EXPECT_EQ(s.Custom, 0);
    EXPECT_EQ(s.DateMark, 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, WatermarkEmptyText,
                         testing::Values(EmptyTextCase{0, "水印内容为空"},
                                         EmptyTextCase{1, "浮水印文字沒有設定"},
                                         EmptyTextCase{2, "Watermark Content is empty!"}),
                         [](const auto& info) { return test::CaseName(info.param.language); });

TEST_F(WatermarkPageTest, TheShownTransparencyFollowsMouseKeyboardAndWheel) {
    // Record's Transparency is 50, so each value checked below is a change the page had to pass
    // on.
    SysSettings s = Load(Record());
    QSlider* slider = Slider();
    // A drag: the handle is held, moved and let go.
    slider->setSliderDown(true);
    slider->setSliderPosition(30);
    // The number follows the handle while it is still held, not only on release.
    EXPECT_EQ(Shown(), "30");
    slider->setSliderDown(false);
    ASSERT_TRUE(page_.StoreSettings(s));
    EXPECT_EQ(s.Transparency, 30);

    // Right arrow moves the slider by its single step; going from 30 to 31 shows that step is 1.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(slider, &right);
    EXPECT_EQ(Shown(), "31");
    ASSERT_TRUE(page_.StoreSettings(s));
    EXPECT_EQ(s.Transparency, 31);

    // A y angle delta of 120 is one standard notch of an upward wheel; how far that moves the
    // slider depends on its step settings, so only a change away from 31 and agreement with the
    // shown text are checked.
    QWheelEvent wheel(QPointF(5, 5), slider->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    EXPECT_EQ(Shown(), QString::number(slider->value()));
    EXPECT_NE(slider->value(), 31);
    ASSERT_TRUE(page_.StoreSettings(s));
    EXPECT_EQ(s.Transparency, slider->value());
}

struct SizeCase {
    const char* text;
    bool accepted;
};

class WatermarkSize : public WatermarkPageTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(WatermarkSize, IsTakenFromOneTo2000) {
    SysSettings s = Load(Record());
    Type(&page_, IDC_SIZE, GetParam().text);
    EXPECT_EQ(page_.StoreSettings(s), GetParam().accepted);
    if (GetParam().accepted) {
        EXPECT_EQ(s.Size, QString(GetParam().text).toInt());
        EXPECT_TRUE(messages_.isEmpty());
    } else {
        // 256 is Record's Size, kept because the refused store writes nothing.
        EXPECT_EQ(s.Size, 256);
        // Record leaves Language as SysSettings sets it, and the range message is expected in that
        // one text for every refused input.
        EXPECT_EQ(messages_, QStringList{"请输入一个介于 1 和 2000 之间的整数。"});
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WatermarkSize,
                         testing::Values(SizeCase{"0", false}, SizeCase{"", false},
                                         SizeCase{"2001", false}, SizeCase{"1", true},
                                         SizeCase{"2000", true}),
                         [](const auto& info) {
                             // An empty text would give an empty test name, so that case is named
                             // "empty".
                             return test::CaseName(info.param.text[0] ? info.param.text : "empty");
                         });

// loaded goes into the record, shown is the row the list selects for it (-1 for none), stored is
// what comes back after the selection is cleared.
struct PositionCase {
    const char* name;
    int loaded;
    int shown;
    int stored;
};

class WatermarkPosition : public WatermarkPageTest,
                          public testing::WithParamInterface<PositionCase> {};

TEST_P(WatermarkPosition, WithNoneSelectedKeepsALoadedPositionElseTheCentre) {
    const PositionCase& c = GetParam();
    SysSettings s = Record();
    s.Position = c.loaded;
    Load(s);
    EXPECT_EQ(Positions()->currentIndex(), c.shown);
    // With no row selected StoreSettings falls back: a position that loaded into the list is kept,
    // one that did not becomes 4, the centre.
    Positions()->setCurrentIndex(-1);
    ASSERT_TRUE(page_.StoreSettings(s));
    EXPECT_EQ(s.Position, c.stored);
}

// 9 and -1 both lie outside the five rows 0 to 4, so neither selects a row and both end as 4.
INSTANTIATE_TEST_SUITE_P(Positions, WatermarkPosition,
                         testing::Values(PositionCase{"top_left", 0, 0, 0},
                                         PositionCase{"bottom_right", 3, 3, 3},
                                         PositionCase{"past_the_list", 9, -1, 4},
                                         PositionCase{"negative", -1, -1, 4}),
                         [](const auto& info) { return test::CaseName(info.param.name); });

TEST_F(WatermarkPageTest, ALoadedTransparencyIsClampedToThePercentRange) {
    // 150 becomes 100 and -5 becomes 0, both in the shown text and in the stored record; 40 is in
    // range and passes through unchanged.
    for (auto [loaded, kept] : {std::pair{150, 100}, {-5, 0}, {40, 40}}) {
        SysSettings s = Record();
        s.Transparency = loaded;
        Load(s);
        EXPECT_EQ(Shown(), QString::number(kept));
        ASSERT_TRUE(page_.StoreSettings(s));
        EXPECT_EQ(s.Transparency, kept) << loaded;
    }
}

TEST_F(WatermarkPageTest, TheTextReachesTheSettingsAsOneLine) {
    SysSettings s = Load(Record());
    // Record leaves Custom off, so this click turns it on, which the Custom of 1 expected below
    // confirms.
    Find<QCheckBox>(&page_, IDC_CUSTOM)->click();
    Type(&page_, IDC_TEXT, QStringLiteral("Copy\nfor\r\nfiles"));
    ASSERT_TRUE(page_.StoreSettings(s));
    // Only the absence of line breaks and the two ends are checked, so what replaces a break is
    // left to the page.
    EXPECT_FALSE(s.Name.contains('\n') || s.Name.contains('\r'));
    EXPECT_TRUE(s.Name.startsWith("Copy"));
    EXPECT_TRUE(s.Name.endsWith("files"));
    EXPECT_EQ(s.Custom, 1);
}

struct LongTextCase {
    int language;
    const char* message;
};

class WatermarkLongText : public WatermarkPageTest,
                          public testing::WithParamInterface<LongTextCase> {};

// Sys.ini gives a value back whole up to its bound: a longer text is refused
// in the page's language and nothing is stored; one at the bound is taken.
TEST_P(WatermarkLongText, PastTheBoundIsRefusedAndAtItTaken) {
    SysSettings s = Record();
    s.Language = GetParam().language;
    s.Custom = 1;
    s.Name = "A";
    Load(s);
    // One character past the bound is refused, and Name stays "A" from the load.
    Type(&page_, IDC_TEXT, QString(CIniFile::kMaxValueLength + 1, 'w'));
    EXPECT_FALSE(page_.StoreSettings(s));
    EXPECT_EQ(messages_, QStringList{QString::fromUtf8(GetParam().message)});
    EXPECT_EQ(s.Name, "A");

    // Cleared so the second store can show that it adds no message.
    messages_.clear();
    // A text of exactly kMaxValueLength characters, none of them ASCII, must be accepted and
    // stored unchanged.
    Type(&page_, IDC_TEXT, QString(CIniFile::kMaxValueLength, QChar(0x5370)));
    ASSERT_TRUE(page_.StoreSettings(s));
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_EQ(s.Name, QString(CIniFile::kMaxValueLength, QChar(0x5370)));
}

INSTANTIATE_TEST_SUITE_P(Languages, WatermarkLongText,
                         testing::Values(LongTextCase{0, "水印内容太长"},
                                         LongTextCase{1, "浮水印文字太長"},
                                         LongTextCase{2, "Watermark Content is too long!"}),
                         [](const auto& info) { return test::CaseName(info.param.language); });

TEST_F(WatermarkPageTest, DefaultsAreSize96CentreRedHalfTransparentAndNoWatermark) {
    SysSettings s = Record();
    // Every watermark field is loaded away from its default, so each value checked below can only
    // have come from SetDefaults.
    s.DateMark = s.Custom = 1;
    s.Name = "X";
    s.Position = 0;
    s.Color = 0xFF0000;
    s.Transparency = 10;
    Load(s);
    ASSERT_TRUE(page_.SetDefaults());
    // Defaults turn custom text off, so its box is disabled at once, before any store.
    EXPECT_FALSE(Find<QLineEdit>(&page_, IDC_TEXT)->isEnabled());
    ASSERT_TRUE(page_.StoreSettings(s));
    EXPECT_EQ(s.DateMark, 0);
    EXPECT_EQ(s.Custom, 0);
    EXPECT_EQ(s.Size, 96);
    EXPECT_EQ(s.Position, 4);
    // 255 is row 0 of the colour table, red, and 4 is the centre row of the position list.
    EXPECT_EQ(s.Color, 255);
    EXPECT_EQ(s.Transparency, 50);
}

TEST_F(WatermarkPageTest, TheListsSpeakThePagesLanguage) {
    SysSettings s = Record();
    // Language 2 gives English lists; 1, reloaded below, gives the other set, so LoadSettings
    // refills both lists on every load.
    s.Language = 2;
    s.Color = 0x00FF00;
    s.Position = 2;
    Load(s);
    EXPECT_EQ(Items(Positions()),
              (QStringList{"Top left Corner", "Top right Corner", "Bottom left Corner",
                           "Bottom right Corner", "Center"}));
    EXPECT_EQ(Items(Colours()), (QStringList{"Red", "Green", "Blue", "White", "Black"}));
    // 0x00FF00 selects row 1 and position 2 selects row 2.
    EXPECT_EQ(Colours()->currentIndex(), 1);
    EXPECT_EQ(Positions()->currentIndex(), 2);
    s.Language = 1;
    Load(s);
    EXPECT_EQ(Items(Positions()), (QStringList{"左上角", "右上角", "左下角", "右下角", "中間"}));
    EXPECT_EQ(Items(Colours()), (QStringList{"紅", "綠", "藍", "白", "黑"}));
}

}  // namespace
}  // namespace orbisk

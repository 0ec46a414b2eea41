/*
 * Tests the advanced preferences page by loading a record from Record() into the page, changing
 * its controls, and checking what StoreSettings writes back or whether it refuses. The page's
 * message boxes, clock and folder browser are replaced by callbacks set in the fixture
 * constructor. A refusal therefore shows up as text in messages_, and a click on the browse button
 * gets chosen_ back. Each test loads the page before it stores or takes defaults. Folders are made
 * under the fixture's temporary folder dir_, so paths can be compared exactly.
 */
#include "ui/preferences/advanced_setting_dialog.h"

#include "core/command_ids.h"
#include "core/path_utils.h"
#include "tests/support/case_name.h"
#include "tests/support/current_folder_guard.h"
#include "tests/ui/preferences/page_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>

#include <optional>
#include <ostream>

namespace orbisk {
namespace {

using namespace ids::advanced_page;

// The injected clock always returns this moment, so the date folder name that StoreSettings
// appends is the same on every run.
const QDateTime kNoon(QDate(2024, 3, 9), QTime(12, 0));

class AdvancedPageTest : public test::PreferencesTest {
  protected:
    // The hooks are in place before any test body runs, so no real box or browser opens. messages_
    // gets each refusal text in order. The chooser records the folder it was opened from and
    // returns chosen_.
    AdvancedPageTest() {
        page_.SetMessageSink([this](const QString& text) { messages_.append(text); });
        page_.SetClock([] { return kNoon; });
        page_.SetFolderChooser([this](const QString& current) {
            browsedFrom_ = current;
            return chosen_;
        });
    }
    // Find, from the shared fixture, looks up a child control of the page by its command id.
    QCheckBox* Check(int id) { return Find<QCheckBox>(&page_, id); }
    QString Folder() { return Find<QLineEdit>(&page_, IDC_STORAGE_FOLDER)->text(); }
    // Clicking the button runs the injected chooser; when it returns a folder, that folder appears
    // in the storage-folder edit, as the browse tests check.
    void Browse() { Find<QPushButton>(&page_, IDC_BROWSE_FOLDER)->click(); }

    CAdvancedSettingDialog page_;
    // Left empty, this makes the chooser act as though the operator cancelled the browser.
    std::optional<QString> chosen_;
    // Stays empty unless the chooser has run.
    QString browsedFrom_;
};

// Each pass starts from a fresh record, so the first pass's store cannot feed the second. With the
// date folder checked, SaveFolder is the chosen folder plus the clock's day name; unchecked, it is
// the folder itself.
TEST_F(AdvancedPageTest, StoresTheSaveFolderWithAndWithoutTheDateFolder) {
    for (bool dated : {true, false}) {
        SysSettings s = Record();
        page_.LoadSettings(s);
        Check(IDC_DATE_FOLDER)->setChecked(dated);
        ASSERT_TRUE(page_.StoreSettings(s));
        EXPECT_EQ(s.DATEFOLDER, dated ? 1 : 0);
        EXPECT_EQ(s.SaveFolder, dated ? dir_.Path() + "/20240309" : dir_.Path());
    }
    EXPECT_EQ(page_.TodayFolderName(), "20240309");
}

// These controls are hidden, yet their loaded values must reach the stored record. The target
// record is filled with 7 and language 0 first, so a passing check proves each value came from
// LoadSettings, for both 0 and 1.
TEST_F(AdvancedPageTest, HiddenSettingsGoThroughOkAsLoaded) {
    for (int value : {0, 1}) {
        SysSettings s = Record();
        s.DOCCHECK = value;
        s.ENGOCR = value;
        s.DEFORMATION = value;
        s.Language = value ? 2 : 1;
        page_.LoadSettings(s);
        for (int id : {IDC_ORIENTATION_CHECK, IDC_ENGLISH_OCR, IDC_DEFORMATION, IDC_LANGUAGE,
                       IDC_LANGUAGE_LABEL}) {
            EXPECT_TRUE(Find(&page_, id)->isHidden()) << id;
        }
        SysSettings stored = Record();
        stored.DOCCHECK = stored.ENGOCR = stored.DEFORMATION = 7;
        stored.Language = 0;
        ASSERT_TRUE(page_.StoreSettings(stored));
        EXPECT_EQ(stored.DOCCHECK, value);
        EXPECT_EQ(stored.ENGOCR, value);
        EXPECT_EQ(stored.DEFORMATION, value);
        EXPECT_EQ(stored.Language, value ? 2 : 1);
    }
}

// Play, SRC and TWOIMAGEIN1 load as 1 and the other switches as Record() has them. Each click
// toggles a switch, so the first three store as 0 and the rest as 1. The scaled print radio stores
// TYPE 1.
TEST_F(AdvancedPageTest, StoresEverySwitchAndThePrintMode) {
    SysSettings s = Record();
    s.Play = 1;
    s.SRC = 1;
    s.TWOIMAGEIN1 = 1;
    page_.LoadSettings(s);
    for (int id : {IDC_SHADOW, IDC_MULTI_OBJECT, IDC_BARCODE_TO_TEXT, IDC_SOUND, IDC_KEEP_SOURCES,
                   IDC_PICTURE_IN_PICTURE}) {
        Check(id)->click();
    }
    Find<QRadioButton>(&page_, IDC_PRINT_SCALED)->click();
    ASSERT_TRUE(page_.StoreSettings(s));
    EXPECT_EQ(s.SHADOW, 1);
    EXPECT_TRUE(s.ISMUTICUTPAGE);
    EXPECT_EQ(s.BARCODETOFILE, 1);
    EXPECT_EQ(s.Play, 0);
    EXPECT_EQ(s.SRC, 0);
    EXPECT_EQ(s.TWOIMAGEIN1, 0);
    EXPECT_EQ(s.TYPE, 1);
}

// The text typed into the speck size field, and whether StoreSettings should accept it.
struct SpeckCase {
    const char* text;
    bool accepted;
};

class AdvancedSpeckSize : public AdvancedPageTest, public testing::WithParamInterface<SpeckCase> {};

// Language 2 gives the English message. Shadow is switched on before the size is typed. On
// refusal, SHADOW stays 0 and NoiseSize stays at the loaded 5, so a refused store writes neither
// field.
TEST_P(AdvancedSpeckSize, IsTakenFromOneToTwenty) {
    SysSettings s = Record();
    s.Language = 2;
    page_.LoadSettings(s);
    Check(IDC_SHADOW)->click();
    Type(&page_, IDC_SPECK_SIZE, GetParam().text);
    EXPECT_EQ(page_.StoreSettings(s), GetParam().accepted);
    if (GetParam().accepted) {
        EXPECT_EQ(s.NoiseSize, QString(GetParam().text).toInt());
        EXPECT_EQ(s.SHADOW, 1);
    } else {
        EXPECT_EQ(messages_, QStringList{"Please enter an integer between 1 and 20."});
        EXPECT_EQ(s.NoiseSize, 5);
        EXPECT_EQ(s.SHADOW, 0);
    }
}

// The bounds 1 and 20 are accepted, and their neighbours 0 and 21 are refused.
INSTANTIATE_TEST_SUITE_P(Sizes, AdvancedSpeckSize,
                         testing::Values(SpeckCase{"0", false}, SpeckCase{"21", false},
                                         SpeckCase{"1", true}, SpeckCase{"20", true}),
                         [](const auto& info) { return test::CaseName(info.param.text); });

// The first Browse runs with chosen_ empty, which is the cancelled case: the chooser is opened
// from the loaded folder and the edit keeps it. The second returns a subfolder made beforehand,
// and StoreSettings writes it into both FOLDPATH and SaveFolder.
TEST_F(AdvancedPageTest, ACancelledBrowserChangesNothingAndAChosenFolderIsStored) {
    SysSettings s = Record();
    page_.LoadSettings(s);
    Browse();
    EXPECT_EQ(browsedFrom_, dir_.Path());
    EXPECT_EQ(Folder(), dir_.Path());

    const QString other = dir_.File("scans");
    ASSERT_TRUE(QDir().mkpath(other));
    chosen_ = other;
    Browse();
    EXPECT_EQ(Folder(), other);
    ASSERT_TRUE(page_.StoreSettings(s));
    EXPECT_EQ(s.FOLDPATH, other);
    EXPECT_EQ(s.SaveFolder, other);
}

// By name, and a very long name shortened in the middle: a message box lays
// it out at once however long it is.
TEST_F(AdvancedPageTest, AChosenFolderThatCantBeWrittenIsRefusedByName) {
    // A plain file named "file" makes both that path and any path beneath it unusable as a folder.
    ASSERT_TRUE(test::WriteBytes(dir_.File("file"), "x"));
    const QString veryLong = dir_.File("file/") + QString(30000, 'd') + "/end";  // edits hold 32767
    // Each pass clears messages_ and reloads the page, so each refusal is checked alone, and
    // FOLDPATH keeps the loaded folder every time.
    for (const QString& bad : {dir_.File("file"), dir_.File("file/inner"), veryLong}) {
        messages_.clear();
        SysSettings s = Record();
        s.Language = 2;
        page_.LoadSettings(s);
        chosen_ = bad;
        Browse();
        EXPECT_FALSE(page_.StoreSettings(s));
        EXPECT_EQ(messages_,
                  QStringList{"The storage folder can't be written:\n" + ShownPath(bad)});
        EXPECT_EQ(s.FOLDPATH, dir_.Path());
    }
    // Only the last pass's message is left, the one for the long path. It is under 500 characters
    // but still ends with the path's tail, so ShownPath cut the path in the middle.
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_LT(messages_[0].size(), 500);
    EXPECT_TRUE(messages_[0].endsWith("dd/end"));
}

// "gone" is a plain file, so the loaded path beneath it cannot exist. The operator left the folder
// unchanged, so StoreSettings still accepts it and keeps it as loaded.
TEST_F(AdvancedPageTest, AStoredFolderTheOperatorKeepsIsNotTestedAgain) {
    SysSettings s = Record();
    s.FOLDPATH = dir_.File("gone/for/now");
    ASSERT_TRUE(test::WriteBytes(dir_.File("gone"), "x"));
    page_.LoadSettings(s);
    EXPECT_TRUE(page_.StoreSettings(s));
    EXPECT_EQ(s.FOLDPATH, dir_.File("gone/for/now"));
}

// A folder Sys.ini could not give back whole (a relative one resolved against
// a long home folder) is refused by name in the page's language.
TEST_F(AdvancedPageTest, AFolderPastTheSettingsBoundIsRefused) {
    // Indexed by Language: 0 gives the simplified Chinese text, 1 the traditional one and 2 the
    // English one.
    const char* expected[] = {"存储文件夹的路径太长：\n", "儲存資料夾的路徑太長：\n",
                              "The path of the storage folder is too long:\n"};
    // A run of kMaxValueLength characters after dir_ puts the whole path past what CIniFile can
    // hold.
    const QString tooLong = dir_.Path() + '/' + QString(CIniFile::kMaxValueLength, 'd');
    for (int language = 0; language < 3; ++language) {
        messages_.clear();
        SysSettings s = Record();
        s.FOLDPATH = tooLong;
        s.Language = language;
        page_.LoadSettings(s);
        // FOLDPATH is reset after loading. The check below then shows that the long path came from
        // LoadSettings and that the refused store wrote nothing.
        s.FOLDPATH = dir_.Path();
        EXPECT_FALSE(page_.StoreSettings(s));
        EXPECT_EQ(messages_,
                  QStringList{QString::fromUtf8(expected[language]) + ShownPath(tooLong)});
        EXPECT_EQ(s.FOLDPATH, dir_.Path());
    }
}

// A folder the operator types as Sys.ini takes it: from the home folder
// (never the program's current folder), tried and stored absolute.
class AdvancedTypedFolder : public AdvancedPageTest {
  protected:
    // Making start_ the current folder means that a path wrongly resolved against it would leave
    // something in start_, which the tests check stays empty.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(start_));
        ASSERT_TRUE(QDir::setCurrent(start_));
    }

    const QString home_ = dir_.File("home");
    const QString start_ = dir_.File("start");
    // Declared after home_, so it is built from a path that is already initialised; moving the
    // member above home_ would break that.
    test::HomeIn homeIn_{home_};
    test::CurrentFolderGuard currentBack_;
};

struct TypedFolderCase {
    const char* name;
    const char* typed;
    const char* underHome;  // the folder stored, below the home folder
};

// Lets gtest print the typed text, rather than raw bytes, when a case fails.
void PrintTo(const TypedFolderCase& c, std::ostream* os) { *os << c.typed; }

class AdvancedHomeFolder : public AdvancedTypedFolder,
                           public testing::WithParamInterface<TypedFolderCase> {};

// Every typed form must resolve below home_, be created there while it is tried, and be stored
// absolute. SaveFolder gets the date folder appended because DATEFOLDER is 1.
TEST_P(AdvancedHomeFolder, IsTakenFromTheHomeFolderAndStoredAbsolute) {
    const TypedFolderCase& c = GetParam();
    const QString folder = home_ + QString::fromUtf8(c.underHome);
    SysSettings s = Record();
    s.DATEFOLDER = 1;
    page_.LoadSettings(s);
    Type(&page_, IDC_STORAGE_FOLDER, QString::fromUtf8(c.typed));
    ASSERT_TRUE(page_.StoreSettings(s)) << messages_.join('\n').toStdString();
    EXPECT_EQ(s.FOLDPATH, folder);
    EXPECT_EQ(s.SaveFolder, folder + "/20240309");
    EXPECT_TRUE(QFileInfo(folder).isDir());  // tried there
    EXPECT_TRUE(QDir(start_).isEmpty());
}

// "~/a/../scans/" shows that dots are resolved and the trailing slash dropped. "scans/~" shows
// that a tilde counts only at the start.
INSTANTIATE_TEST_SUITE_P(
    Folders, AdvancedHomeFolder,
    testing::Values(TypedFolderCase{"tilde_slash", "~/scans", "/scans"},
                    TypedFolderCase{"tilde_alone", "~", ""},
                    TypedFolderCase{"tilde_dots_and_a_slash", "~/a/../scans/", "/scans"},
                    TypedFolderCase{"relative", "scans/2024", "/scans/2024"},
                    TypedFolderCase{"tilde_past_the_start", "scans/~", "/scans/~"}),
    [](const auto& info) { return std::string(info.param.name); });

struct OtherHomeCase {
    const char* typed;
    int language;
    const char* message;
};

void PrintTo(const OtherHomeCase& c, std::ostream* os) {
    *os << c.typed << " in language " << c.language;
}

class AdvancedOtherHomeFolder : public AdvancedTypedFolder,
                                public testing::WithParamInterface<OtherHomeCase> {};

// "~name" is another account's home folder, which is not looked up: refused
// by name in the page's language, nothing made and nothing stored.
TEST_P(AdvancedOtherHomeFolder, IsRefusedByName) {
    const OtherHomeCase& c = GetParam();
    const QString typed = QString::fromUtf8(c.typed);
    ASSERT_TRUE(QDir().mkpath(home_));
    SysSettings s = Record();
    s.Language = c.language;
    s.DATEFOLDER = 1;
    page_.LoadSettings(s);
    Type(&page_, IDC_STORAGE_FOLDER, typed);
    // Focus is put on the edit so that the check below shows the refusal moving it to the browse
    // button.
    Find<QLineEdit>(&page_, IDC_STORAGE_FOLDER)->setFocus();
    EXPECT_FALSE(page_.StoreSettings(s));
    EXPECT_EQ(messages_, QStringList{QString::fromUtf8(c.message) + typed});
    EXPECT_EQ(page_.focusWidget(), Find(&page_, IDC_BROWSE_FOLDER));
    // Nothing is written: FOLDPATH keeps the loaded folder, SaveFolder stays empty, and neither
    // home_ nor start_ gains an entry.
    EXPECT_EQ(s.FOLDPATH, dir_.Path());
    EXPECT_EQ(s.SaveFolder, QString());
    EXPECT_TRUE(QDir(home_).isEmpty());
    EXPECT_TRUE(QDir(start_).isEmpty());
}

// Each language is paired with a different form of the tilde: with a subfolder, alone, and with a
// trailing slash.
INSTANTIATE_TEST_SUITE_P(
    Folders, AdvancedOtherHomeFolder,
    testing::Values(
        OtherHomeCase{"~op/scans", 0,
                      "存储文件夹不能以其他用户的主文件夹（~用户名）开头，请填写完整路径：\n"},
        OtherHomeCase{
            "~op", 1,
            "儲存資料夾不能以其他使用者的主資料夾（~使用者名稱）開頭，請填寫完整路徑：\n"},
        OtherHomeCase{"~root/scans/", 2,
                      "The storage folder can't begin with another user's home folder (~name); "
                      "please write the full path:\n"}),
    [](const auto& info) { return test::CaseName(info.param.typed, info.param.language); });

// FASTMODE is loaded as 1. The box stays hidden until FastModeAvailable is set, and it is disabled
// once CurrentCamera is 1. Even then, the loaded 1 still reaches a freshly made record.
TEST_F(AdvancedPageTest, FastModeIsShownOnlyWhenAvailableAndOnlyForTheDocumentCamera) {
    SysSettings s = Record();
    s.FASTMODE = 1;
    page_.LoadSettings(s);
    EXPECT_TRUE(Check(IDC_FAST_MODE)->isHidden());
    s.FastModeAvailable = 1;
    page_.LoadSettings(s);
    EXPECT_FALSE(Check(IDC_FAST_MODE)->isHidden());
    EXPECT_TRUE(Check(IDC_FAST_MODE)->isEnabled());
    s.CurrentCamera = 1;
    page_.LoadSettings(s);
    EXPECT_FALSE(Check(IDC_FAST_MODE)->isEnabled());
    SysSettings stored = Record();
    ASSERT_TRUE(page_.StoreSettings(stored));
    EXPECT_EQ(stored.FASTMODE, 1);
}

// HomeIn points the home folder at dir_, so the default folder lands inside the temporary folder.
// The defaults clear the switches, set TWOIMAGEIN1, which was loaded as 0, and restore speck size
// 5.
TEST_F(AdvancedPageTest, DefaultsTakeTheDefaultFolderSpeckFiveAndClearTheSwitches) {
    test::HomeIn home(dir_.Path());
    SysSettings s = Record();
    s.Play = s.SRC = s.SHADOW = s.DATEFOLDER = s.TYPE = 1;
    s.TWOIMAGEIN1 = 0;
    s.NoiseSize = 9;
    page_.LoadSettings(s);
    ASSERT_TRUE(page_.SetDefaults());
    EXPECT_EQ(Folder(), DefaultImageFolder());
    EXPECT_TRUE(Folder().startsWith(dir_.Path()));
    ASSERT_TRUE(page_.StoreSettings(s));
    EXPECT_EQ(s.NoiseSize, 5);
    EXPECT_EQ(s.Play, 0);
    EXPECT_EQ(s.SRC, 0);
    EXPECT_EQ(s.SHADOW, 0);
    EXPECT_EQ(s.DATEFOLDER, 0);
    EXPECT_EQ(s.TYPE, 0);
    EXPECT_EQ(s.TWOIMAGEIN1, 1);
    EXPECT_EQ(s.FOLDPATH, DefaultImageFolder());
}

// Language 2 gives the English captions, 1 the traditional Chinese ones and 0 the simplified ones.
TEST_F(AdvancedPageTest, CaptionsFollowTheLanguage) {
    SysSettings s = Record();
    s.Language = 2;
    page_.LoadSettings(s);
    EXPECT_EQ(Check(IDC_FAST_MODE)->text(), "Start device with high-speed mode");
    EXPECT_EQ(Find<QPushButton>(&page_, IDC_BROWSE_FOLDER)->text(), "Change Path");
    s.Language = 1;
    page_.LoadSettings(s);
    EXPECT_EQ(Check(IDC_BARCODE_TO_TEXT)->text(), "將條碼符號儲存到.txt");
    s.Language = 0;
    page_.LoadSettings(s);
    EXPECT_EQ(Check(IDC_SOUND)->text(), "拍摄音");
}

}  // namespace
}  // namespace orbisk

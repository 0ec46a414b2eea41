/*
 * Checks how SysSettings binds to a Sys.ini file, reads each key by its own rules and writes the
 * full record back. SettingsFileTest runs each case with Qt's test mode on and a Sys.ini in a
 * fresh temporary folder. LoadFrom writes the given bytes, binds with EnsureFile and calls Load,
 * which the tests show also rewrites the file in the program's layout, so most checks look at both
 * the record and the bytes on disk. Cases cover defaults, number parsing and per-key rules,
 * home-relative folders, foreign content, encodings and byte-order marks, size bounds, failed
 * saves and a count of opens taken with inotify; ParseSettingsNumber is checked on its own last.
 */
#include "core/sys_settings.h"
#include "core/settings_number.h"
#include "tests/support/case_name.h"
#include "tests/support/env_guard.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringEncoder>

#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <functional>

namespace orbisk {
namespace {

class SettingsFileTest : public testing::Test {
  protected:
    void SetUp() override {
        // Test mode redirects QStandardPaths writable locations to test folders; TearDown restores
        // whatever setting was there before.
        testMode_ = QStandardPaths::isTestModeEnabled();
        QStandardPaths::setTestModeEnabled(true);
    }
    void TearDown() override { QStandardPaths::setTestModeEnabled(testMode_); }

    // A record bound to a Sys.ini holding `content`, loaded.
    SysSettings LoadFrom(const QByteArray& content) {
        // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that
        // returns a value; a failure is recorded and the record is returned anyway.
        EXPECT_TRUE(test::WriteBytes(Path(), content));
        SysSettings s;
        EXPECT_TRUE(s.EnsureFile(Path()));
        s.Load();
        return s;
    }
    QString Path() const { return dir_.File("Sys.ini"); }
    // FOLDPATH as a fresh record reads it from the file now.
    QString StoredFolder() const {
        // A second record reads the file afresh, so this shows what was written rather than what
        // the first record holds in memory.
        SysSettings s;
        EXPECT_TRUE(s.EnsureFile(Path()));
        s.Load();
        return s.FOLDPATH;
    }
    QByteArray File() const { return test::ReadBytes(Path()); }

    test::TempDir dir_;
    bool testMode_ = false;
};

TEST_F(SettingsFileTest, FreshStartWritesEveryKeyWithItsDefault) {
    SysSettings s;
    // Load on the empty file fills every field with its default and writes every section; the
    // expected text takes FOLDPATH from the record instead of fixing it here.
    ASSERT_TRUE(s.EnsureFile(Path()));  // created empty
    ASSERT_TRUE(s.Load());
    ASSERT_FALSE(s.FOLDPATH.isEmpty());
    const QByteArray expected =
        "[FILE]\n"
        "FOLDPATH=" +
        s.FOLDPATH.toUtf8() +
        "\n"
        "TypeofImageName=1\n"
        "PREFIX=IMG\n"
        "PRECHOOSE=IMG|TXT|JPG\n"
        "[IMAGE]\n"
        "XDPI=-1\n"
        "YDPI=-1\n"
        "JPGQuality=70\n"
        "INDEX=0\n"
        "NoiseSize=5\n"
        "DocCamWidth=-1\n"
        "DocCamHeight=-1\n"
        "PorCamWidth=-1\n"
        "PorCamHeight=-1\n"
        "CutLeft=0\n"
        "CutTop=0\n"
        "CutRight=0\n"
        "CutBottom=0\n"
        "IMG_FORMAT=0\n"
        "PDFORTIF=0\n"
        "CUTPAGETYPE=0\n"
        "SHADOW=FALSE\n"
        "2IMAGEIN1=FALSE\n"
        "ISMUTICUTPAGE=FALSE\n"
        "DOCCHECK=FALSE\n"
        "BARCODETOFILE=FALSE\n"
        "DEFORMATION=FALSE\n"
        "COLOR=0\n"
        "DATEFOLDER=1\n"
        "CHANNELS=false\n"
        "[SOUND]\n"
        "Play=true\n"
        "[Camera]\n"
        "Exposure=-3\n"
        "AutoExposure=true\n"
        "[WaterMark]\n"
        "DateMark=FALSE\n"
        "Custom=FALSE\n"
        "Name=\n"
        "Color=255\n"
        "Position=4\n"
        "Size=256\n"
        "Transparency=50\n"
        "[PRINT]\n"
        "TYPE=0\n"
        "[OTHER]\n"
        "ENGOCR=FALSE\n"
        "ROTATION=0\n"
        "MERGE=FALSE\n"
        "RECOGNIZE=FALSE\n"
        "SRC=TRUE\n"
        "FASTMODE=FALSE\n"
        "[POSITION]\n"
        "Document=0,0,100,100\n"
        "Portrait=0,0,100,100\n"
        "[Language]\n"
        "Current=CN\n";
    // Compared as std::string so that a mismatch is printed as readable text.
    EXPECT_EQ(File().toStdString(), expected.toStdString());

    // A second start reads its own file back unchanged.
    SysSettings again;
    ASSERT_TRUE(again.EnsureFile(Path()));
    again.Load();
    // Equal bytes after the second start mean that reading and writing back settle after a single
    // pass.
    EXPECT_EQ(File().toStdString(), expected.toStdString());
}

struct ReadRule {
    const char* name;
    const char* file;  // Sys.ini content
    // Reads one member as an int, which lets one table cover numbers, flags and rectangle sides.
    std::function<int(const SysSettings&)> field;
    int expected;
};

// Lets gtest name a failing case by its label instead of dumping the struct's bytes; the other
// PrintTo overloads below do the same.
void PrintTo(const ReadRule& rule, std::ostream* os) { *os << rule.name; }

class SettingsReadRuleTest : public SettingsFileTest,
                             public testing::WithParamInterface<ReadRule> {};

TEST_P(SettingsReadRuleTest, AppliesTheReadRule) {
    const ReadRule& rule = GetParam();
    const SysSettings s = LoadFrom(rule.file);
    EXPECT_EQ(rule.field(s), rule.expected);
}

// Turns a member expression into that accessor; it is undefined right after the table.
#define FIELD(f) [](const SysSettings& s) { return int(s.f); }

// Numbers read like the C runtime: the quoted " 12abc" gives 12, letters alone give 0, overflow
// clamps to INT_MAX, and an empty or missing value keeps the default. Some keys add rules: a
// negative INDEX becomes 0, and ROTATION 45 and out-of-range IMG_FORMAT, PDFORTIF and COLOR fall
// to 0. Flags depend on the exact case of TRUE, DATEFOLDER is off only for 0, TypeofImageName 7
// reads as 2, and a Document with fewer than four numbers keeps its default.
INSTANTIATE_TEST_SUITE_P(
    Rules, SettingsReadRuleTest,
    testing::Values(
        ReadRule{"number_plain", "[IMAGE]\nINDEX=42\n", FIELD(INDEX), 42},
        ReadRule{"number_leading_blanks_and_junk", "[IMAGE]\nINDEX=\" 12abc\"\n", FIELD(INDEX), 12},
        ReadRule{"number_letters_only", "[IMAGE]\nINDEX=abc\n", FIELD(INDEX), 0},
        ReadRule{"number_negative", "[IMAGE]\nJPGQuality=-5\n", FIELD(JPGQuality), -5},
        ReadRule{"number_overflow_clamped", "[IMAGE]\nINDEX=99999999999\n", FIELD(INDEX), INT_MAX},
        // A negative index would name files "IMG-0005".
        ReadRule{"index_negative_is_0", "[IMAGE]\nINDEX=-5\n", FIELD(INDEX), 0},
        ReadRule{"number_empty_default", "[IMAGE]\nJPGQuality=\n", FIELD(JPGQuality), 70},
        ReadRule{"number_missing_default", "", FIELD(NoiseSize), 5},
        ReadRule{"rotation_45_is_0", "[OTHER]\nROTATION=45\n", FIELD(ROTATION), 0},
        ReadRule{"rotation_270_kept", "[OTHER]\nROTATION=270\n", FIELD(ROTATION), 270},
        ReadRule{"img_format_7_is_0", "[IMAGE]\nIMG_FORMAT=7\n", FIELD(IMG_FORMAT), 0},
        ReadRule{"img_format_5_kept", "[IMAGE]\nIMG_FORMAT=5\n", FIELD(IMG_FORMAT), 5},
        ReadRule{"pdfortif_3_is_0", "[IMAGE]\nPDFORTIF=3\n", FIELD(PDFORTIF), 0},
        ReadRule{"color_5_is_0", "[IMAGE]\nCOLOR=5\n", FIELD(COLOR), 0},
        ReadRule{"color_2_kept", "[IMAGE]\nCOLOR=2\n", FIELD(COLOR), 2},
        ReadRule{"play_upper_true_is_off", "[SOUND]\nPlay=TRUE\n", FIELD(Play), 0},
        ReadRule{"play_empty_is_on", "[SOUND]\nPlay=\n", FIELD(Play), 1},
        ReadRule{"shadow_lower_true_is_off", "[IMAGE]\nSHADOW=true\n", FIELD(SHADOW), 0},
        ReadRule{"shadow_upper_true_is_on", "[IMAGE]\nSHADOW=TRUE\n", FIELD(SHADOW), 1},
        ReadRule{"channels_lower_true_is_on", "[IMAGE]\nCHANNELS=true\n", FIELD(CHANNELS), 1},
        ReadRule{"language_en_lower_is_cn", "[Language]\nCurrent=en\n", FIELD(Language), 0},
        ReadRule{"language_cnt", "[Language]\nCurrent=CNT\n", FIELD(Language), 1},
        ReadRule{"language_en", "[Language]\nCurrent=EN\n", FIELD(Language), 2},
        ReadRule{"datefolder_0_off", "[IMAGE]\nDATEFOLDER=0\n", FIELD(DATEFOLDER), 0},
        ReadRule{"datefolder_text_on", "[IMAGE]\nDATEFOLDER=no\n", FIELD(DATEFOLDER), 1},
        ReadRule{"datefolder_empty_on", "[IMAGE]\nDATEFOLDER=\n", FIELD(DATEFOLDER), 1},
        ReadRule{"src_false_off", "[OTHER]\nSRC=FALSE\n", FIELD(SRC), 0},
        ReadRule{"src_no_on", "[OTHER]\nSRC=no\n", FIELD(SRC), 1},
        ReadRule{"merge_any_case_key", "[other]\nmerge=TRUE\n", FIELD(Merge), 1},
        ReadRule{"naming_rule_empty_1", "[FILE]\nTypeofImageName=\n", FIELD(TypeofImageName), 1},
        ReadRule{"naming_rule_0", "[FILE]\nTypeofImageName=0\n", FIELD(TypeofImageName), 0},
        ReadRule{"naming_rule_other_2", "[FILE]\nTypeofImageName=7\n", FIELD(TypeofImageName), 2},
        ReadRule{"document_four_numbers", "[POSITION]\nDocument=1,2,3,4\n", FIELD(Document.bottom),
                 4},
        ReadRule{"document_fewer_numbers_kept", "[POSITION]\nDocument=1,2,3\n",
                 FIELD(Document.right), 100},
        ReadRule{"document_extra_commas_in_bottom", "[POSITION]\nDocument=1,2,3,4,5\n",
                 FIELD(Document.bottom), 4}),
    [](const auto& info) { return std::string(info.param.name); });

#undef FIELD

// Keys match regardless of case, yet the write-back uses the record's own spelling and replaces
// the lower-case line rather than adding a second one.
TEST_F(SettingsFileTest, MergeKeyIsRewrittenInUpperCase) {
    LoadFrom("[OTHER]\nmerge=TRUE\n");
    EXPECT_TRUE(File().contains("\nMERGE=TRUE\n"));
    EXPECT_FALSE(File().contains("merge="));
}

TEST_F(SettingsFileTest, SaveNormalisesRotation) {
    SysSettings s = LoadFrom("");
    // Save reduces ROTATION by full turns before writing, so 450 comes back as 90 in the record as
    // well as in the file.
    s.ROTATION = 450;
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(s.ROTATION, 90);
    EXPECT_TRUE(File().contains("\nROTATION=90\n"));
}

// Non-ASCII text, values of a couple of hundred characters and a rectangle with a negative side
// must all come back equal in a fresh record.
TEST_F(SettingsFileTest, RoundTripKeepsLongAndNonAsciiValues) {
    SysSettings s = LoadFrom("");
    s.FOLDPATH = QString::fromUtf8("/srv/扫描/Überweisungen/") + QString(200, 'x');
    s.Name = QString::fromUtf8("机密 — ") + QString(200, 'n');
    s.PREFIX = QString::fromUtf8("Prüfung");
    s.Document = IntRect{-5, 10, 2000, 1500};
    ASSERT_TRUE(s.Save());

    SysSettings back;
    ASSERT_TRUE(back.EnsureFile(Path()));
    back.Load();
    EXPECT_EQ(back.FOLDPATH, s.FOLDPATH);
    EXPECT_EQ(back.Name, s.Name);
    EXPECT_EQ(back.PREFIX, s.PREFIX);
    EXPECT_EQ(back.Document, s.Document);
}

TEST_F(SettingsFileTest, ForeignContentSurvivesALoad) {
    LoadFrom(
        "; notes of the administrator\n"
        "[image]\n"
        "index=9\n"
        "Vendor=kept\n"
        "[Network]\n"
        "Proxy=none\n"
        "[VantorelQt]\n"
        "Caption=Viewer\n");
    const QByteArray file = File();
    // Comments, unknown keys and whole unknown sections keep their place through the load's
    // write-back; the known key keeps its line but takes the record's spelling, and appears only
    // once.
    EXPECT_TRUE(file.startsWith("; notes of the administrator\n[image]\nINDEX=9\nVendor=kept\n"));
    EXPECT_TRUE(file.contains("[Network]\nProxy=none\n"));
    EXPECT_TRUE(file.contains("[VantorelQt]\nCaption=Viewer\n"));  // read, never written
    EXPECT_EQ(file.count("INDEX="), 1);
}

TEST_F(SettingsFileTest, WindowsFolderIsReplacedByTheDefault) {
    const SysSettings s = LoadFrom("[FILE]\nFOLDPATH=D:\\Scans\n");
    // A drive-letter folder is not kept; Load puts DefaultImageFolder in its place.
    EXPECT_EQ(s.FOLDPATH, DefaultImageFolder());
}

struct RelativeFolderCase {
    const char* name;
    const char* stored;
    const char* underHome;  // what FOLDPATH is, below the home folder
};

void PrintTo(const RelativeFolderCase& c, std::ostream* os) { *os << c.name; }

class SettingsRelativeFolderTest : public SettingsFileTest,
                                   public testing::WithParamInterface<RelativeFolderCase> {};

// A relative folder would follow the current folder, which the program moves
// to its work folder: it is taken from the home folder when it is read, and
// written back so. A leading "~" is the home folder itself, not a folder "~".
TEST_P(SettingsRelativeFolderTest, IsTakenFromTheHomeFolder) {
    const RelativeFolderCase& c = GetParam();
    const QString home = dir_.File("home");
    // HOME is pointed at a path inside the temporary directory, so the expected absolute folder is
    // known.
    const test::EnvGuard homeGuard("HOME", QFile::encodeName(home));
    const QString folder = home + QString::fromUtf8(c.underHome);
    const SysSettings s = LoadFrom(QByteArray("[FILE]\nFOLDPATH=") + c.stored + "\n");
    EXPECT_EQ(s.FOLDPATH, folder);
    // The file must hold the absolute folder, so a later start no longer depends on HOME for it.
    EXPECT_TRUE(File().contains(QFile::encodeName("\nFOLDPATH=" + folder + "\n")));
    EXPECT_EQ(StoredFolder(), folder);
}

// Each stored form is cleaned: ./a/../scans gives /scans, a trailing slash is dropped, a lone ~ or
// ~/ is HOME itself, and scans/~ keeps ~ as an ordinary folder name.
INSTANTIATE_TEST_SUITE_P(
    Folders, SettingsRelativeFolderTest,
    testing::Values(RelativeFolderCase{"plain", "scans", "/scans"},
                    RelativeFolderCase{"two_levels_and_a_slash", "scans/2024/", "/scans/2024"},
                    RelativeFolderCase{"dots", "./a/../scans", "/scans"},
                    RelativeFolderCase{"chinese", "\xE6\x89\xAB\xE6\x8F\x8F",
                                       "/\xE6\x89\xAB\xE6\x8F\x8F"},
                    RelativeFolderCase{"tilde_slash", "~/scans", "/scans"},
                    RelativeFolderCase{"tilde_alone", "~", ""},
                    RelativeFolderCase{"tilde_and_a_slash", "~/", ""},
                    RelativeFolderCase{"tilde_dots_and_a_slash", "~/a/../scans/", "/scans"},
                    RelativeFolderCase{"tilde_past_the_start", "scans/~", "/scans/~"}),
    [](const auto& info) { return std::string(info.param.name); });

class SettingsOtherHomeFolderTest : public SettingsFileTest,
                                    public testing::WithParamInterface<const char*> {};

// "~name" is another account's home folder, which is not looked up: the
// default folder is taken and written back, and the log names what was
// written, since Sys.ini no longer holds it.
TEST_P(SettingsOtherHomeFolderTest, FallsBackToTheDefaultFolderAndIsLogged) {
    const QString home = dir_.File("home");
    // Unlike the relative cases, the home folder exists here, so the last check can show that no
    // folder named after the stored text was made under it.
    ASSERT_TRUE(QDir().mkpath(home));
    const test::EnvGuard homeGuard("HOME", QFile::encodeName(home));
    const test::LogCapture log("orbisk.core");
    const SysSettings s = LoadFrom(QByteArray("[FILE]\nFOLDPATH=") + GetParam() + "\n");
    EXPECT_EQ(s.FOLDPATH, DefaultImageFolder());
    EXPECT_EQ(StoredFolder(), DefaultImageFolder());
    // The log line must carry the key, the stored text and the folder written in its place.
    EXPECT_TRUE(log.Has({"FOLDPATH", GetParam(), DefaultImageFolder().toStdString()}));
    EXPECT_FALSE(QFileInfo::exists(home + '/' + GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Folders, SettingsOtherHomeFolderTest,
                         testing::Values("~op", "~op/", "~op/scans", "~root/scans/2024"),
                         [](const auto& info) { return test::CaseName(info.param); });

TEST_F(SettingsFileTest, WriteWithoutCreateSkipsAbsentKey) {
    SysSettings s = LoadFrom("[A]\nold=1\n");
    const QByteArray before = File();
    // With create false an absent key is skipped, yet the call still returns 1 and the file stays
    // byte for byte. An existing key is changed even when section and key are spelled in another
    // case, and create true adds the key.
    EXPECT_EQ(s.IniFile.WriteString("A", "absent", "x", false), 1);
    EXPECT_EQ(File(), before);
    EXPECT_EQ(s.IniFile.WriteString("a", "OLD", "2", false), 1);
    EXPECT_EQ(s.IniFile.ReadString("A", "old"), "2");
    EXPECT_EQ(s.IniFile.WriteString("A", "absent", "x", true), 1);
    EXPECT_EQ(s.IniFile.ReadString("A", "absent"), "x");
}

TEST_F(SettingsFileTest, FileBelowARegularFileCannotBeBound) {
    ASSERT_TRUE(test::WriteBytes(dir_.File("plain"), "x"));
    SysSettings s;
    // A path below a regular file cannot be bound, and Save on the unbound record reports false.
    EXPECT_FALSE(s.EnsureFile(dir_.File("plain/Sys.ini")));
    EXPECT_FALSE(s.Save());
}

TEST_F(SettingsFileTest, FailedSaveKeepsTheOldFile) {
    SysSettings s = LoadFrom("");
    const QByteArray before = File();
    s.Name = QString(4000, 'w');
    bool saved = true;
    {
        // The 512-byte limit makes the 4000-character value's write fail part-way; the earlier
        // bytes must survive that failure.
        test::FileSizeLimit full(512);
        saved = s.Save();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(File(), before);
}

// "Sys.ini" as the Windows program wrote it: the Chinese ANSI code page, CRLF.
TEST_F(SettingsFileTest, ChineseCodePageFileKeepsItsTextsAndIsWrittenAsUtf8) {
    const QByteArray gbFile =
        "[FILE]\r\nPREFIX=\xC9\xA8\xC3\xE8\r\n"                                // 扫描
        "PRECHOOSE=\xC9\xA8\xC3\xE8|\xCE\xC4\xBC\xFE|IMG\r\n"                  // 扫描|文件|IMG
        "[WaterMark]\r\nName=\xBB\xFA\xC3\xDC \xA1\xAA \xC4\xDA\xB2\xBF\r\n";  // 机密 — 内部
    const SysSettings s = LoadFrom(gbFile);
    EXPECT_EQ(s.PREFIX, QString::fromUtf8("扫描"));
    EXPECT_EQ(s.PRECHOOSE, QString::fromUtf8("扫描|文件|IMG"));
    EXPECT_EQ(s.Name, QString::fromUtf8("机密 — 内部"));
    const QByteArray file = File();
    EXPECT_TRUE(file.contains("\nPREFIX=" + QString::fromUtf8("扫描").toUtf8() + "\n"));
    EXPECT_TRUE(file.contains("\nPRECHOOSE=" + QString::fromUtf8("扫描|文件|IMG").toUtf8() + "\n"));
    EXPECT_TRUE(file.contains("\nName=" + QString::fromUtf8("机密 — 内部").toUtf8() + "\n"));

    // The UTF-8 file it wrote reads back the same.
    SysSettings again;
    ASSERT_TRUE(again.EnsureFile(Path()));
    again.Load();
    EXPECT_EQ(again.PRECHOOSE, s.PRECHOOSE);
    EXPECT_EQ(again.Name, s.Name);
    // Reading the converted file and writing it again must give the same bytes, so the conversion
    // happens once.
    EXPECT_EQ(File(), file);
}

TEST_F(SettingsFileTest, WatermarkTextsThatTheReaderWouldChangeSurviveSaves) {
    SysSettings s = LoadFrom("");
    // Quotes at both ends, a leading blank and ideographic spaces (U+3000) around the text: each
    // must survive a save, a load and that load's own write-back unchanged.
    const QStringList texts = {"\"DRAFT\"", " leading", QString::fromUtf8("\u3000机密\u3000"),
                               "'x'"};
    for (const QString& text : texts) {
        s.Name = text;
        ASSERT_TRUE(s.Save());
        SysSettings back;
        ASSERT_TRUE(back.EnsureFile(Path()));
        back.Load();
        EXPECT_EQ(back.Name, text);
        back.Load();  // and again, after its own write-back
        EXPECT_EQ(back.Name, text);
    }
}

// A value past CIniFile::kMaxValueLength arrives cut there (never half of a
// surrogate pair), by the record's reading and by ReadString alike.
TEST_F(SettingsFileTest, ValuesPastTheBoundArriveCut) {
    // The bound counts UTF-16 units: FOLDPATH and the foreign key are cut to exactly the bound.
    // Name, whose surrogate pair would straddle it, loses the whole pair and the tail after it,
    // keeping bound - 1 units.
    constexpr qsizetype bound = CIniFile::kMaxValueLength;
    const QString folder = "/srv/" + QString(bound, 'f');
    const QString name = QString(bound - 1, 'n') + QString::fromUtf8("\U0001F600") + "tail";
    const QString foreign = QString(bound + 5000, 'k');
    SysSettings s = LoadFrom(("[FILE]\nFOLDPATH=" + folder + "\n[WaterMark]\nName=" + name +
                              "\n[Other]\nlong=" + foreign + "\n")
                                 .toUtf8());
    EXPECT_EQ(s.FOLDPATH, folder.left(bound));
    EXPECT_EQ(s.Name, QString(bound - 1, 'n'));
    EXPECT_EQ(s.IniFile.ReadString("Other", "long"), foreign.left(bound));
}

// `count` prefixes of `width` characters ("P0001|P0002|..."): 44 of 8 make
// 395 characters, 100 of 4 make 499.
QString Prefixes(int count, int width) {
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list.append('P' + QString::number(i).rightJustified(width - 1, '0'));
    return list.join('|');
}

struct LongValueCase {
    const char* name;
    // Pointer to the QString member a case sets before saving and reads back after each load.
    QString SysSettings::*field;
    QString value;
};

void PrintTo(const LongValueCase& c, std::ostream* os) { *os << c.name; }

class SettingsLongValueTest : public SettingsFileTest,
                              public testing::WithParamInterface<LongValueCase> {};

// What the dialogs may write comes back whole at the next start, and that
// start writes it back whole.
TEST_P(SettingsLongValueTest, GoesThroughSysIniWhole) {
    const LongValueCase& c = GetParam();
    SysSettings s = LoadFrom("");
    s.*c.field = c.value;
    ASSERT_TRUE(s.Save());
    const QByteArray written = File();

    SysSettings next;
    ASSERT_TRUE(next.EnsureFile(Path()));
    ASSERT_TRUE(next.Load());  // writes the file back
    EXPECT_EQ(next.*c.field, c.value);
    // The write-back by Load must reproduce Save's bytes exactly, and a third record must read the
    // value the same again.
    EXPECT_EQ(File(), written);
    SysSettings third;
    ASSERT_TRUE(third.EnsureFile(Path()));
    ASSERT_TRUE(third.Load());
    EXPECT_EQ(third.*c.field, c.value);
}

// Worked sizes: 10 + 319 = 329 characters; / plus 4094 = 4095; 44 entries of 8 with 43 bars = 395
// and 100 of 4 with 99 bars = 499. The emoji row is 4095 surrogate pairs, 8190 UTF-16 units. The
// prefix row at the bound is cut with left(kMaxValueLength), and the watermark row at the bound
// has exactly kMaxValueLength characters.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsLongValueTest,
    testing::Values(LongValueCase{"folder_329", &SysSettings::FOLDPATH,
                                  "/media/op/" + QString(319, 'f')},
                    // The longest path Linux takes: PATH_MAX less its terminator.
                    LongValueCase{"folder_4095", &SysSettings::FOLDPATH, "/" + QString(4094, 'f')},
                    LongValueCase{"folder_chinese_4095", &SysSettings::FOLDPATH,
                                  "/" + QString(4094, QChar(0x626B))},
                    LongValueCase{"prefixes_44", &SysSettings::PRECHOOSE, Prefixes(44, 8)},
                    LongValueCase{"prefixes_100", &SysSettings::PRECHOOSE, Prefixes(100, 4)},
                    LongValueCase{"prefixes_at_the_bound", &SysSettings::PRECHOOSE,
                                  Prefixes(2000, 5).left(CIniFile::kMaxValueLength)},
                    LongValueCase{"watermark_300", &SysSettings::Name, QString(300, 'w')},
                    LongValueCase{"watermark_4095_beyond_the_plane", &SysSettings::Name,
                                  QString::fromUtf8("\U0001F600").repeated(4095)},
                    LongValueCase{"watermark_at_the_bound", &SysSettings::Name,
                                  QString(CIniFile::kMaxValueLength, QChar(0x5370))}),
    [](const auto& info) { return std::string(info.param.name); });

// One Latin-1 byte in a comment: every value stays as it was, in the record
// and in the file the start-up writes back.
TEST_F(SettingsFileTest, AStrayByteLeavesEveryValueAsItWas) {
    const QByteArray folderLine = QString::fromUtf8("FOLDPATH=/home/op/扫描").toUtf8();
    const QByteArray nameLine = QString::fromUtf8("Name=文档扫描").toUtf8();
    // The comment's stray bytes keep the file as a whole from being UTF-8, yet the values written
    // in UTF-8 must be read as such and the comment line must come back byte for byte.
    const SysSettings s = LoadFrom("; r\xE9sum\xE9 \n[FILE]\n" + folderLine +
                                   "\nPREFIX=IMG\n[WaterMark]\n" + nameLine + "\n");
    EXPECT_EQ(s.FOLDPATH, QString::fromUtf8("/home/op/扫描"));
    EXPECT_EQ(s.Name, QString::fromUtf8("文档扫描"));
    const QByteArray file = File();
    EXPECT_TRUE(file.startsWith("; r\xE9sum\xE9 \n[FILE]\n" + folderLine + "\n"))
        << file.toStdString();
    EXPECT_TRUE(file.contains("\n" + nameLine + "\n")) << file.toStdString();
    EXPECT_EQ(StoredFolder(), s.FOLDPATH);
}

struct EncodedFileCase {
    const char* name;
    QByteArray file;
    int index;  // INDEX as the file means it
};

void PrintTo(const EncodedFileCase& c, std::ostream* os) { *os << c.name; }

// "\uFEFF[IMAGE]" is no section header: INDEX is that of the second [IMAGE]
// (a UTF-8 file drops every leading mark, and its first line is one).
// The file's mark, then U+FEFF (the encoders drop it: both are put in by hand).
QByteArray FileIn(QStringConverter::Encoding encoding) {
    // Encoding an empty string with WriteBom yields just the byte-order mark of that encoding.
    const QByteArray mark = QStringEncoder(encoding, QStringConverter::Flag::WriteBom)(QString());
    QStringEncoder encoder(encoding);
    return mark + mark +
           encoder(QString::fromUtf8(
               "[IMAGE]\r\nINDEX=5\r\n[IMAGE]\r\nINDEX=3\r\n[FILE]\r\nPREFIX=扫描\r\n"));
}

class SettingsEncodedFileTest : public SettingsFileTest,
                                public testing::WithParamInterface<EncodedFileCase> {};

// The start-up writes the file back; the next start reads the same settings
// from what it wrote, and writes the same file again.
TEST_P(SettingsEncodedFileTest, ReadsTheSameSettingsAfterItsWriteBack) {
    const EncodedFileCase& c = GetParam();
    const SysSettings first = LoadFrom(c.file);
    EXPECT_EQ(first.INDEX, c.index);
    EXPECT_EQ(first.PREFIX, QString::fromUtf8("扫描"));
    const QByteArray written = File();

    SysSettings second;
    ASSERT_TRUE(second.EnsureFile(Path()));
    ASSERT_TRUE(second.Load());
    EXPECT_EQ(second.INDEX, c.index);
    EXPECT_EQ(second.PREFIX, first.PREFIX);
    // The second start reads what the first wrote back and must write identical bytes, so the
    // first write-back already settled the encoding and the marks.
    EXPECT_EQ(File(), written);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, SettingsEncodedFileTest,
    testing::Values(
        EncodedFileCase{"gb18030_mark_character",
                        "\x84\x31\x95\x33[IMAGE]\r\nINDEX=5\r\n[IMAGE]\r\nINDEX=3\r\n[FILE]\r\n"
                        "PREFIX=\xC9\xA8\xC3\xE8\r\n",
                        3},
        EncodedFileCase{"utf16_little_endian_two_marks", FileIn(QStringConverter::Utf16LE), 3},
        EncodedFileCase{"utf16_big_endian_two_marks", FileIn(QStringConverter::Utf16BE), 3},
        EncodedFileCase{"utf32_little_endian_two_marks", FileIn(QStringConverter::Utf32LE), 3},
        EncodedFileCase{"utf32_big_endian_two_marks", FileIn(QStringConverter::Utf32BE), 3},
        EncodedFileCase{"utf8_two_marks", FileIn(QStringConverter::Utf8), 5}),
    [](const auto& info) { return std::string(info.param.name); });

struct GrowingFileCase {
    const char* name;
    QByteArray (*make)();
};

void PrintTo(const GrowingFileCase& c, std::ostream* os) { *os << c.name; }

// A comment of 6 million Chinese characters below "[IMAGE] INDEX=4": 12 MB in
// two bytes a character, 18 MB in UTF-8, past the size Sys.ini may have.
QString BigText() { return "[IMAGE]\nINDEX=4\n; " + QString(6'000'000, QChar(0x6587)) + '\n'; }
// UTF-16 with its mark: two bytes a character keep the file under kMaxFileBytes, which the test
// asserts first.
QByteArray BigUtf16() {
    return QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(BigText());
}
// No mark here; GB18030 also takes two bytes for each of these characters.
QByteArray BigGb18030() {
    QStringEncoder gb("GB18030");
    return gb(BigText());
}

class SettingsGrowingFileTest : public SettingsFileTest,
                                public testing::WithParamInterface<GrowingFileCase> {};

// A file that UTF-8 would make larger than a start takes is not written
// back: it stays as it was, and the next start reads it again.
TEST_P(SettingsGrowingFileTest, IsNotWrittenPastTheReadableSize) {
    const QByteArray bytes = GetParam().make();
    ASSERT_LT(bytes.size(), CIniFile::kMaxFileBytes);
    ASSERT_TRUE(test::WriteBytes(Path(), bytes));
    SysSettings s;
    ASSERT_TRUE(s.EnsureFile(Path()));
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.INDEX, 4);
    // Load succeeds but leaves the file untouched, since the UTF-8 write-back would pass the size
    // a load accepts; Save of a changed INDEX reports false for the same reason and also leaves
    // the file as it was.
    EXPECT_TRUE(File() == bytes);
    s.INDEX = 9;
    EXPECT_FALSE(s.Save());
    EXPECT_TRUE(File() == bytes);

    SysSettings next;
    ASSERT_TRUE(next.EnsureFile(Path()));
    EXPECT_TRUE(next.Load());
    // The next start reads 4 again, not the 9 that was never saved.
    EXPECT_EQ(next.INDEX, 4);
}

INSTANTIATE_TEST_SUITE_P(Encodings, SettingsGrowingFileTest,
                         testing::Values(GrowingFileCase{"utf16", BigUtf16},
                                         GrowingFileCase{"gb18030", BigGb18030}),
                         [](const auto& info) { return std::string(info.param.name); });

struct HugeFileCase {
    const char* name;
    qint64 size;
};

void PrintTo(const HugeFileCase& c, std::ostream* os) { *os << c.name; }

class SettingsHugeFileTest : public SettingsFileTest,
                             public testing::WithParamInterface<HugeFileCase> {};

// A Sys.ini far larger than any real one (sparse: nothing is written) is
// refused before it is read, and neither the load nor a save replaces it.
TEST_P(SettingsHugeFileTest, IsRefusedUnreadAndKept) {
    const qint64 size = GetParam().size;
    ASSERT_TRUE(test::WriteBytes(Path(), "[IMAGE]\nINDEX=4\n"));
    // QFile::resize extends the file past its 16 written bytes, which stay first in it.
    ASSERT_TRUE(QFile::resize(Path(), size));
    SysSettings s;
    ASSERT_TRUE(s.EnsureFile(Path()));
    EXPECT_FALSE(s.Load());
    // A refused load leaves every field at its default and the ini document empty, so even
    // ReadString finds no INDEX.
    EXPECT_EQ(s.INDEX, SysSettings().INDEX);
    EXPECT_EQ(s.IniFile.ReadString("IMAGE", "INDEX"), "");
    s.INDEX = 9;
    EXPECT_FALSE(s.Save());
    // Neither the refused load nor the failed save may shorten or replace the file: its size and
    // its first 16 bytes are both checked.
    EXPECT_EQ(QFileInfo(Path()).size(), size);
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(16), "[IMAGE]\nINDEX=4\n");
}

INSTANTIATE_TEST_SUITE_P(Sizes, SettingsHugeFileTest,
                         testing::Values(HugeFileCase{"100_MB", qint64(100) << 20},
                                         HugeFileCase{"2_GB", qint64(2) << 30}),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts the times a file of the folder is opened. Closes are watched too, so
// that two opens in a row are not merged into one event.
class ReadCounter {
  public:
    // Non-blocking, so Reads drains the queued events and stops at the first empty read rather
    // than waiting; the watch is on the folder, so each event carries the file's name.
    explicit ReadCounter(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN | IN_CLOSE_NOWRITE);
    }
    ~ReadCounter() { ::close(fd_); }
    // Consumes the events queued so far, so a later call counts only opens made since. Each record
    // is a fixed header followed by len bytes of padded name, hence the step of
    // sizeof(inotify_event) + len.
    int Reads(const QString& name) const {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof(buffer))) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if ((event->mask & IN_OPEN) != 0 && event->len > 0 &&
                    QFile::decodeName(event->name) == name) {
                    ++count;
                }
                p += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

  private:
    int fd_;
};

TEST_F(SettingsFileTest, LoadReadsTheFileOnce) {
    ASSERT_TRUE(test::WriteBytes(Path(), "[IMAGE]\nINDEX=4\n"));
    SysSettings s;
    ASSERT_TRUE(s.EnsureFile(Path()));
    // The counter starts after EnsureFile, so only opens made during Load are counted; IN_OPEN
    // counts opens of any mode.
    const ReadCounter counter(dir_.Path());
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.INDEX, 4);
    EXPECT_EQ(counter.Reads("Sys.ini"), 1);
}

// Leading blanks are skipped, and a sign must touch the digits ("- 8" gives 0). Trailing text is
// ignored, an empty text gives 0, and values past int clamp to INT_MIN or INT_MAX.
TEST(SettingsNumberTest, ParsesLikeTheCRuntime) {
    EXPECT_EQ(ParseSettingsNumber("  -17x"), -17);
    EXPECT_EQ(ParseSettingsNumber("+8"), 8);
    EXPECT_EQ(ParseSettingsNumber("- 8"), 0);
    EXPECT_EQ(ParseSettingsNumber(""), 0);
    EXPECT_EQ(ParseSettingsNumber("-99999999999"), INT_MIN);
    EXPECT_EQ(ParseSettingsNumber("2147483647"), INT_MAX);
}

}  // namespace
}  // namespace orbisk

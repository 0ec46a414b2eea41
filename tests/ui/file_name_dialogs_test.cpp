/*
 * Tests the file-name rules and the two dialogs that enforce them. SplitPrefixList is checked on
 * its own. The prefix editor CDialogFileName is driven through the Editor harness, whose callbacks
 * stand for the stored setting. The free-name dialog CCustomFileNameDlg is checked against
 * CheckFileName case by case. Each dialog's messages go to a sink installed with SetMessageSink,
 * so tests compare exact texts in the language chosen. The provider test reaches the dialog that
 * AskFileName opens through a zero-delay timer.
 */
#include "core/ini_file.h"
#include "ui/custom_file_name_dlg.h"
#include "ui/dialog_file_name.h"
#include "ui/file_name_rules.h"

#include "tests/support/case_name.h"
#include "tests/support/unusable_names.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>
#include <optional>

namespace orbisk {
namespace {

struct SplitCase {
    const char* name;
    const char* text;
    bool ok;
    // The list after splitting, including after a failed split.
    QStringList pieces;  // what the list holds afterwards
};

class PrefixSplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(PrefixSplitTest, SplitsAtBarsAndFailsOnAnEmptyPiece) {
    const SplitCase& c = GetParam();
    // A stale entry checks that the list is cleared first. On failure it holds the pieces split
    // before the empty one: "A|" leaves {"A"}, while "|A" and "A||B" stop at their first empty
    // piece.
    QStringList pieces = {"stale"};
    EXPECT_EQ(SplitPrefixList(QString::fromUtf8(c.text), pieces), c.ok);
    EXPECT_EQ(pieces, c.pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PrefixSplitTest,
    testing::Values(SplitCase{"three", "IMG|TXT|JPG", true, {"IMG", "TXT", "JPG"}},
                    SplitCase{"one", "IMG", true, {"IMG"}},
                    SplitCase{"untrimmed", " A | B", true, {" A ", " B"}},
                    SplitCase{"empty", "", false, {}}, SplitCase{"leading_bar", "|A", false, {}},
                    SplitCase{"trailing_bar", "A|", false, {"A"}},
                    SplitCase{"two_bars", "A||B", false, {"A"}}),
    [](const auto& info) { return test::CaseName(info.param.name); });

// The prefix editor over a stored list, with its messages recorded.
struct Editor {
    // Returned by the getter the editor reads its list from.
    QString stored = QStringLiteral("IMG|DOC");
    // Stays empty unless the editor calls the setter with an accepted list.
    std::optional<QString> kept;
    QStringList messages;
    // Declared after the members its callbacks use, so those are built before the dialog and
    // destroyed after it.
    CDialogFileName dlg;

    explicit Editor(int language)
        : dlg(nullptr, language,
              {[this] { return stored; }, [this](const QString& text) { kept = text; }}) {
        dlg.SetMessageSink([this](const QString& text) { messages.append(text); });
    }
    // Sets the text as a user would type it, then presses OK.
    void Confirm(const QString& text) {
        dlg.PrefixEdit()->setPlainText(text);
        dlg.OnConfirm();
    }
};

TEST(PrefixEditor, ShowsTheStoredListAndKeepsAnAcceptedOneWithTheEditorItem) {
    Editor e(0);
    EXPECT_EQ(e.dlg.PrefixEdit()->toPlainText(), "IMG|DOC");
    e.Confirm("A|B|C");
    EXPECT_EQ(e.kept, "A|B|C");
    // An accepted list becomes the editor's items, followed by a "..." entry.
    EXPECT_EQ(e.dlg.m_items, (QStringList{"A", "B", "C", "..."}));
    EXPECT_EQ(e.dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(e.messages.isEmpty());
}

struct RefusedCase {
    const char* name;
    const char* text;
};

class PrefixEditorRefusal : public testing::TestWithParam<RefusedCase> {};

// A refused list keeps the editor open with the prefix message; nothing is kept.
TEST_P(PrefixEditorRefusal, ShowsThePrefixMessageAndKeepsNothing) {
    // Language 2 gives the English messages. The dialog is shown so that isVisible tells whether a
    // refusal left it open.
    Editor e(2);
    e.dlg.show();
    e.Confirm(QString::fromUtf8(GetParam().text));
    EXPECT_FALSE(e.kept);
    EXPECT_EQ(e.messages, (QStringList{"Illegal file name prefix"}));
    EXPECT_TRUE(e.dlg.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PrefixEditorRefusal,
    testing::Values(RefusedCase{"two_bars", "IMG||DOC"}, RefusedCase{"empty", ""},
                    // A line break would end the Sys.ini line and lose what follows.
                    RefusedCase{"line_break", "IMG\nDOC"}, RefusedCase{"return", "IMG\r|DOC"},
                    RefusedCase{"tab", "IM\tG|DOC"}, RefusedCase{"line_separator", "A\u2028B"},
                    // A path character would put the files outside the save folder.
                    RefusedCase{"slash", "../up|DOC"}, RefusedCase{"backslash", "a\\b"},
                    RefusedCase{"colon", "C:x"}, RefusedCase{"star", "a*"},
                    RefusedCase{"question", "a?"}, RefusedCase{"angles", "<a>"}),
    [](const auto& info) { return test::CaseName(info.param.name); });

TEST(PrefixEditor, TellsInItsLanguageAndAcceptsQuotesAndOtherScripts) {
    // Languages 0 and 3 share the simplified Chinese text, 1 has the traditional one and 2 the
    // English one.
    const char* expected[] = {"文件名前缀格式不正确！", "檔案名首碼格式不正確！",
                              "Illegal file name prefix", "文件名前缀格式不正确！"};
    for (int language = 0; language < 4; ++language) {
        Editor e(language);
        // A lone bar splits into empty pieces, so it is refused.
        e.Confirm("|");
        EXPECT_EQ(e.messages, QStringList{QString::fromUtf8(expected[language])}) << language;
    }
    Editor e(0);
    // Quotes, Chinese characters, spaces and an inner dot are all accepted and kept unchanged.
    e.Confirm(QString::fromUtf8("\"Q\"|扫描 1|x.y"));
    EXPECT_EQ(e.kept, QString::fromUtf8("\"Q\"|扫描 1|x.y"));
}

// A list of `length` characters: prefixes of nine letters, the last of one to ten.
QString PrefixListOfLength(qsizetype length) {
    // Example for length 25: full is 2, giving "ppppppppp|" twice (20 characters) plus five q's.
    // The last piece is always one to ten characters long, so every piece stays valid.
    const qsizetype full = (length - 1) / 10;
    return QStringLiteral("ppppppppp|").repeated(full) + QString(length - 10 * full, 'q');
}

// Sys.ini gives a value back whole up to its bound: a longer list is refused
// in the editor's language and nothing is kept; one at the bound is kept.
TEST(PrefixEditor, RefusesAListPastTheSettingsBoundAndKeepsOneAtIt) {
    const char* expected[] = {"文件名前缀列表太长！", "檔案名首碼清單太長！",
                              "The list of file name prefixes is too long."};
    // One character over the bound that Sys.ini gives back whole.
    const QString tooLong = PrefixListOfLength(CIniFile::kMaxValueLength + 1);
    for (int language = 0; language < 3; ++language) {
        Editor e(language);
        e.Confirm(tooLong);
        EXPECT_FALSE(e.kept);
        EXPECT_EQ(e.messages, QStringList{QString::fromUtf8(expected[language])}) << language;
    }
    const QString atTheBound = PrefixListOfLength(CIniFile::kMaxValueLength);
    // Confirms the helper hits the bound exactly, so the acceptance below really tests the edge.
    ASSERT_EQ(atTheBound.size(), CIniFile::kMaxValueLength);
    Editor e(0);
    e.Confirm(atTheBound);
    EXPECT_EQ(e.kept, atTheBound);
    EXPECT_TRUE(e.messages.isEmpty());
}

struct NameCase {
    const char* name;
    QString text;
    FileNameFault fault;
};

class FreeNameTest : public testing::TestWithParam<NameCase> {};

// The free name: refused names keep the dialog open with their message; a name
// with a forbidden character is emptied, a long one stays to be shortened.
TEST_P(FreeNameTest, AcceptsOrRefusesWithItsMessage) {
    const NameCase& c = GetParam();
    // The rule itself is checked directly as well as through the dialog.
    EXPECT_EQ(CheckFileName(c.text), c.fault);

    // Not a watermark name; language 2 gives the English messages.
    CCustomFileNameDlg dlg(nullptr, false, 2);
    QStringList messages;
    dlg.SetMessageSink([&](const QString& text) { messages.append(text); });
    dlg.show();
    dlg.NameEdit()->setText(c.text);
    dlg.OnConfirm();
    switch (c.fault) {
        case FileNameFault::None:
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(dlg.GetName(), c.text);
            // An accepted name closes the dialog, so the visibility checks after the switch do not
            // apply.
            return;
        case FileNameFault::ForbiddenCharacter:
            EXPECT_EQ(messages, QStringList{"File name contains unsupported characters, such as "
                                            "\n/ \\ : * ? < > |"});
            // A name with a forbidden or invisible character is cleared; a leading dot or an
            // overlong name is left in the edit for the user to change.
            EXPECT_EQ(dlg.NameEdit()->text(), "");
            break;
        case FileNameFault::InvisibleCharacter:
            EXPECT_EQ(messages, QStringList{"File name contains line breaks, tabs or other "
                                            "invisible characters."});
            EXPECT_EQ(dlg.NameEdit()->text(), "");
            break;
        case FileNameFault::LeadingDot:
            EXPECT_EQ(messages, QStringList{"File name cannot begin with \".\"."});
            EXPECT_EQ(dlg.NameEdit()->text(), c.text);
            break;
        case FileNameFault::TooLong:
            EXPECT_EQ(messages, QStringList{"File name is too long."});
            EXPECT_EQ(dlg.NameEdit()->text(), c.text);
            break;
        case FileNameFault::Empty:
            EXPECT_EQ(messages, QStringList{"File name is empty."});
            break;
    }
    // Each refusal leaves the dialog open with no name given.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.GetName().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, FreeNameTest,
    testing::Values(
        NameCase{"plain", "invoice 42", FileNameFault::None},
        NameCase{"double_quote", "say \"hi\"", FileNameFault::None},
        NameCase{"untrimmed", "  x  ", FileNameFault::None},
        NameCase{"colon", "scan:1", FileNameFault::ForbiddenCharacter},
        NameCase{"slash", "../x", FileNameFault::ForbiddenCharacter},
        NameCase{"backslash", "a\\b", FileNameFault::ForbiddenCharacter},
        NameCase{"star", "a*", FileNameFault::ForbiddenCharacter},
        NameCase{"question", "a?", FileNameFault::ForbiddenCharacter},
        NameCase{"less", "a<", FileNameFault::ForbiddenCharacter},
        NameCase{"greater", "a>", FileNameFault::ForbiddenCharacter},
        NameCase{"bar", "a|b", FileNameFault::ForbiddenCharacter},
        NameCase{"empty", "", FileNameFault::Empty},
        // A line pasted whole keeps its line break; it would name the file.
        NameCase{"pasted_line", "invoice 42\n", FileNameFault::InvisibleCharacter},
        NameCase{"tab", "a\tb", FileNameFault::InvisibleCharacter},
        // Shows the name reversed: "scan<U+202E>gpj.exe" reads as "scanexe.jpg".
        NameCase{"right_to_left_override", QString::fromUtf8("scan\u202Egpj.exe"),
                 FileNameFault::InvisibleCharacter},
        NameCase{"dot", ".", FileNameFault::LeadingDot},
        NameCase{"dot_dot", "..", FileNameFault::LeadingDot},
        NameCase{"hidden", ".notes", FileNameFault::LeadingDot},
        NameCase{"inner_dots", "a..b.", FileNameFault::None},
        NameCase{"bytes_200", QString(200, 'a'), FileNameFault::None},
        NameCase{"bytes_201", QString(201, 'a'), FileNameFault::TooLong},
        // Three bytes a character in UTF-8: 66 fit, 67 do not.
        NameCase{"chinese_198_bytes", QString(66, QChar(0x6587)), FileNameFault::None},
        NameCase{"chinese_201_bytes", QString(67, QChar(0x6587)), FileNameFault::TooLong},
        NameCase{"long_and_forbidden", QString(300, 'a') + ':', FileNameFault::ForbiddenCharacter}),
    [](const auto& info) { return test::CaseName(info.param.name); });

class UnusableNameTest : public testing::TestWithParam<test::UnusableName> {};

// The free name and the prefixes keep to one rule.
TEST_P(UnusableNameTest, IsRefusedAsAFreeNameAndAsAPrefix) {
    const QString& text = GetParam().text;
    EXPECT_NE(CheckFileName(text), FileNameFault::None);
    EXPECT_FALSE(IsAcceptablePrefix(text));
    Editor e(2);
    // Placed after a valid "IMG" piece, so the refusal can come only from the unusable piece.
    e.Confirm("IMG|" + text);
    EXPECT_FALSE(e.kept);
    EXPECT_EQ(e.messages, (QStringList{"Illegal file name prefix"}));
}

INSTANTIATE_TEST_SUITE_P(Names, UnusableNameTest, testing::ValuesIn(test::UnusableNames()),
                         [](const auto& info) { return test::CaseName(info.param.name); });

// A prefix is at most as long as a free name: with the number and an
// extension the file's name still fits.
TEST(PrefixRule, IsNoLongerThanAFreeName) {
    EXPECT_TRUE(IsAcceptablePrefix(QString(kMaxFileNameBytes, 'a')));
    EXPECT_FALSE(IsAcceptablePrefix(QString(kMaxFileNameBytes + 1, 'a')));
    // Each of these characters takes three UTF-8 bytes, so one more than a third of the bound in
    // characters always exceeds the bound in bytes.
    EXPECT_FALSE(IsAcceptablePrefix(QString(kMaxFileNameBytes / 3 + 1, QChar(0x6587))));
    EXPECT_TRUE(IsAcceptablePrefix(QStringLiteral("x.y")));
}

TEST(FreeNameDialog, SpeaksItsLanguageAndLabelsAWatermarkName) {
    struct Case {
        int language;
        bool watermark;
        const char* empty;
        const char* label;
    };
    // Language 7 falls back to the simplified Chinese message. The label follows the watermark
    // flag alone: the same Chinese label appears even in English.
    const Case cases[] = {{0, false, "文件名不能为空！", "文件名:"},
                          {1, true, "檔案名不能為空!", "水印名:"},
                          {2, false, "File name is empty.", "文件名:"},
                          {7, true, "文件名不能为空！", "水印名:"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        CCustomFileNameDlg dlg(nullptr, c.watermark, c.language);
        QStringList messages;
        dlg.SetMessageSink([&](const QString& text) { messages.append(text); });
        // OnConfirm with the edit untouched gives the empty-name message.
        dlg.OnConfirm();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.empty)});
        EXPECT_EQ(dlg.NameLabel()->text(), QString::fromUtf8(c.label));
    }
}

// Runs `act` on the open free-name dialog once the provider has opened it.
void WhenTheNameDialogOpens(std::function<void(CCustomFileNameDlg&)> act) {
    // A zero-delay timer fires only when an event loop runs, which here is while ask(...) waits on
    // its dialog. So it must be set before each call to ask.
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dlg = qobject_cast<CCustomFileNameDlg*>(w); dlg && dlg->isVisible()) {
                act(*dlg);
                return;
            }
        }
        ADD_FAILURE() << "no name dialog open";
    });
}

TEST(FreeNameDialog, TheProviderGivesTheNameOnOkAndNothingOnCancel) {
    const FileNameProvider ask = AskFileName(nullptr);
    WhenTheNameDialogOpens([](CCustomFileNameDlg& dlg) {
        // The language given to the provider reaches the dialog it opens.
        EXPECT_EQ(dlg.m_nLanguage, 2);
        dlg.NameEdit()->setText("receipt");
        dlg.OnConfirm();
    });
    EXPECT_EQ(ask(2), std::optional<QString>("receipt"));
    WhenTheNameDialogOpens([](CCustomFileNameDlg& dlg) {
        dlg.NameEdit()->setText("kept");
        // Cancelling makes the provider give no name at all, rather than an empty one.
        dlg.reject();
    });
    EXPECT_EQ(ask(0), std::nullopt);
}

}  // namespace
}  // namespace orbisk

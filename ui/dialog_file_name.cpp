/*
 * Edits the "|"-separated list of file-name prefixes in a multi-line box. OnInitDialog shows the
 * text that the store's load function gives. OnConfirm refuses a list that is too long for
 * Sys.ini, has an empty piece or holds an unacceptable prefix, sending one message to sink_.
 * Otherwise it keeps the text, passes it to store_.store and accepts.
 */
#include "ui/dialog_file_name.h"

#include "core/command_ids.h"
#include "core/ini_file.h"
#include "platform/language_text.h"
#include "ui/file_name_rules.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace orbisk {
namespace {

constexpr platform::LanguageText kBadPrefix = {"文件名前缀格式不正确！", "檔案名首碼格式不正確！",
                                               "Illegal file name prefix"};
constexpr platform::LanguageText kLongList = {"文件名前缀列表太长！", "檔案名首碼清單太長！",
                                              "The list of file name prefixes is too long."};

}  // namespace

CDialogFileName::CDialogFileName(QWidget* parent, int language, PrefixListStore store)
    : QDialog(parent), m_nLanguage(language), store_(std::move(store)) {
    setWindowTitle(QStringLiteral("编辑"));
    setFixedSize(320, 170);
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName(QString::number(ids::prefix_dlg::IDC_PREFIXES));
    edit_->setGeometry(10, 10, 300, 90);
    auto* hint = new QLabel(QStringLiteral("    文件名前缀之间用 '|' 字符分割。"), this);
    hint->setGeometry(10, 104, 300, 22);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QString::number(ids::ID_OK));
    ok->setGeometry(150, 136, 75, 24);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QString::number(ids::ID_CANCEL));
    cancel->setGeometry(235, 136, 75, 24);
    connect(ok, &QPushButton::clicked, this, &CDialogFileName::OnConfirm);
    connect(cancel, &QPushButton::clicked, this, &CDialogFileName::OnCancelClicked);
    sink_ = [this](const QString& text) {
        QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok, this);
        box.exec();
    };
    OnInitDialog();
}

void CDialogFileName::OnInitDialog() {
    // With no load function the editor starts empty.
    m_strPrefixes = store_.load ? store_.load() : QString();
    edit_->setPlainText(m_strPrefixes);
}

bool CDialogFileName::SplitPrefixes(const QString& text) { return SplitPrefixList(text, m_items); }

void CDialogFileName::OnConfirm() {
    const QString text = edit_->toPlainText();
    // Sys.ini would give a longer list back cut.
    if (text.size() > CIniFile::kMaxValueLength) {
        sink_(kLongList.In(m_nLanguage));
        return;
    }
    // SplitPrefixes refills m_items even when it fails, so after a refusal m_items holds the
    // pieces read up to the first empty one.
    if (SplitPrefixes(text) && std::ranges::all_of(m_items, IsAcceptablePrefix)) {
        m_strPrefixes = text;
        // The editor item is added after the check, so "..." itself is never tested as a prefix.
        m_items.append(QString::fromLatin1(kPrefixEditorItem));
        if (store_.store) store_.store(text);
        accept();
        return;
    }
    // An empty piece and an unacceptable prefix get the same message; nothing is stored and the
    // dialog stays open.
    sink_(kBadPrefix.In(m_nLanguage));
}

}  // namespace orbisk

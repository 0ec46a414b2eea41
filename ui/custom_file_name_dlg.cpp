/*
 * Asks for a free file name, or a watermark name when the watermark flag is set, in a small
 * fixed-size dialog. OK runs OnConfirm, which classifies the edit's text with CheckFileName. It
 * then either sends one refusal text to sink_ and returns, leaving the dialog open, or keeps the
 * name in m_strName and accepts. AskFileName wraps a whole modal run into a FileNameProvider.
 */
#include "ui/custom_file_name_dlg.h"

#include "core/command_ids.h"
#include "core/sys_settings.h"
#include "platform/language_text.h"
#include "ui/file_name_rules.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace orbisk {
namespace {

// Each text holds its simplified Chinese, traditional Chinese and English form, and In(language)
// picks one of them.
constexpr platform::LanguageText kForbidden = {
    "文件名中不能包含下列任何字符:\n/ \\ : * ? < > |",
    "檔案名中不能包含下列任何字元:\n/ \\ : * ? < > |",
    "File name contains unsupported characters, such as \n/ \\ : * ? < > |"};
constexpr platform::LanguageText kEmpty = {"文件名不能为空！", "檔案名不能為空!",
                                           "File name is empty."};
constexpr platform::LanguageText kTooLong = {"文件名太长！", "檔案名太長！",
                                             "File name is too long."};
constexpr platform::LanguageText kInvisible = {
    "文件名中不能包含换行符、制表符等不可见字符！",
    "檔案名中不能包含換行字元、定位字元等不可見字元！",
    "File name contains line breaks, tabs or other invisible characters."};
constexpr platform::LanguageText kLeadingDot = {
    "文件名不能以 \".\" 开头！", "檔案名不能以 \".\" 開頭！", "File name cannot begin with \".\"."};

}  // namespace

CCustomFileNameDlg::CCustomFileNameDlg(QWidget* parent, bool watermark, int language)
    : QDialog(parent), m_bWatermark(watermark), m_nLanguage(language) {
    using namespace ids::file_name_dlg;
    setFixedSize(300, 90);
    label_ = new QLabel(QStringLiteral("文件名:"), this);
    // Each widget's object name is the number of its command id.
    label_->setObjectName(QString::number(IDC_NAME_LABEL));
    label_->setGeometry(10, 14, 60, 22);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QString::number(IDC_NAME));
    edit_->setGeometry(72, 14, 218, 22);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QString::number(ids::ID_OK));
    ok->setGeometry(130, 54, 75, 24);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QString::number(ids::ID_CANCEL));
    cancel->setGeometry(215, 54, 75, 24);
    connect(ok, &QPushButton::clicked, this, &CCustomFileNameDlg::OnConfirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The default sink shows a modal critical box with an empty caption over the dialog;
    // SetMessageSink can replace it.
    sink_ = [this](const QString& text) {
        QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok, this);
        box.exec();
    };
    // Simplified Chinese is loaded first, and OnInitDialog switches only for language 1 or 2, so
    // any other value, such as 5, keeps the simplified texts.
    LoadTexts(0);
    OnInitDialog();
}

void CCustomFileNameDlg::LoadTexts(int language) {
    forbiddenText_ = kForbidden.In(language);
    emptyText_ = kEmpty.In(language);
    tooLongText_ = kTooLong.In(language);
    invisibleText_ = kInvisible.In(language);
    leadingDotText_ = kLeadingDot.In(language);
}

void CCustomFileNameDlg::OnInitDialog() {
    if (m_nLanguage == int(UiLanguage::TraditionalChinese) ||
        m_nLanguage == int(UiLanguage::English)) {
        LoadTexts(m_nLanguage);
    }
    label_->setText(m_bWatermark ? QStringLiteral("水印名:") : QStringLiteral("文件名:"));
    edit_->setFocus();
}

void CCustomFileNameDlg::OnConfirm() {
    const QString name = edit_->text();
    switch (CheckFileName(name)) {
        case FileNameFault::ForbiddenCharacter:
            sink_(forbiddenText_);
            // A forbidden character clears the whole entry, while a leading dot, a long name or an
            // empty name keep what was typed.
            edit_->clear();
            return;
        case FileNameFault::InvisibleCharacter:
            // The operator could not find them to remove them.
            sink_(invisibleText_);
            edit_->clear();
            return;
        case FileNameFault::LeadingDot:
            sink_(leadingDotText_);
            return;
        case FileNameFault::TooLong:
            // The operator shortens what was typed.
            sink_(tooLongText_);
            return;
        case FileNameFault::Empty:
            sink_(emptyText_);
            return;
        case FileNameFault::None:
            // The name is kept before accept() so that GetName can read it after exec returns.
            m_strName = name;
            accept();
            return;
    }
}

FileNameProvider AskFileName(QWidget* parent) {
    // Each call builds a fresh file-name dialog with the watermark off in the given language, runs
    // it modally and reads the name before the dialog goes out of scope; Cancel or closing the
    // window gives no value.
    return [parent](int language) -> std::optional<QString> {
        CCustomFileNameDlg dlg(parent, false, language);
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        return dlg.GetName();
    };
}

}  // namespace orbisk

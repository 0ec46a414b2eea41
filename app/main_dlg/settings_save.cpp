// Writing Sys.ini for the window: the settings hold for the session whether
// or not the file takes them, and the operator hears when it did not.

#include "app/main_dlg/orbisk_dlg.h"
#include "core/path_utils.h"
#include "platform/atomic_file.h"
#include "platform/language_text.h"

namespace orbisk {

namespace {

constexpr platform::LanguageText kNotSaved{
    "设置无法保存，只在本次运行中有效：\n%1", "設定無法儲存，只在本次執行中有效：\n%1",
    "The settings could not be saved; they apply to this session only:\n%1"};
constexpr platform::LanguageText kNotSavedAtExit{
    "设置无法保存，本次运行中的更改已丢失：\n%1", "設定無法儲存，本次執行中的變更已遺失：\n%1",
    "The settings could not be saved; the changes of this session are lost:\n%1"};
constexpr platform::LanguageText kNotConfirmed{
    "设置已保存，但磁盘未确认它已安全写入（断电或移除磁盘可能使其丢失）：\n%1",
    "設定已儲存，但磁碟未確認它已安全寫入（斷電或移除磁碟可能使其遺失）：\n%1",
    "The settings were saved, but the disk did not confirm that they are safely stored (a power "
    "loss or removing the disk now may lose them):\n%1"};

}  // namespace

// Returns whether Save succeeded; in both cases the settings in memory are left as they are. The
// DurabilityDoubts object is constructed before Save and read after it. A non-empty Files() there
// still returns true, but it warns that the disk did not confirm the write.
bool COrbiskDlg::SaveSettings(SysSettings& settings, bool atExit) {
    const platform::DurabilityDoubts doubts;
    if (settings.Save()) {
        if (!doubts.Files().isEmpty() && env_.messages) {
            env_.messages(
                kNotConfirmed.In(settings.Language).arg(ShownPath(settings.IniFile.Path())),
                QMessageBox::Warning);
        }
        return true;
    }
    if (env_.messages) {
        // Only at exit are the changes called lost; at any other time the message says the
        // settings stay for the session. No message appears without a sink.
        const platform::LanguageText& text = atExit ? kNotSavedAtExit : kNotSaved;
        env_.messages(text.In(settings.Language).arg(ShownPath(settings.IniFile.Path())),
                      QMessageBox::Warning);
    }
    return false;
}

}  // namespace orbisk

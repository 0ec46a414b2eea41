// The capture command, and what every capture command shares: one at a time
// through the window's gate, the grab from the current camera, and the hand-on
// of the written files to the thumbnail strip, the merge dialog or the page
// collection. The road between grab and files is documents/capture_road.

#include "app/continuous_shoot/continuous_shoot_dlg.h"
#include "app/main_dlg/orbisk_dlg.h"
#include "core/command_ids.h"
#include "core/path_utils.h"
#include "documents/capture_names.h"
#include "documents/capture_road.h"
#include "documents/dialogs/multi_page_dlg.h"
#include "documents/dialogs/page_combine.h"
#include "documents/dialogs/show_image_dlg.h"
#include "platform/atomic_file.h"
#include "platform/language_text.h"
#include "platform/log_categories.h"
#include "platform/program_folders.h"

#include <QCheckBox>
#include <QFile>

namespace orbisk {

using namespace ids::main_dlg;

namespace {

// The capture's files that could not be written.
constexpr platform::LanguageText kNotSaved{"图像无法保存：", "圖像無法儲存：",
                                           "The image could not be saved:"};
// Files saved under their names whose sync failed.
constexpr platform::LanguageText kNotConfirmed{
    "文件已保存，但磁盘未确认它们已安全写入（断电或移除磁盘可能使其丢失）：",
    "檔案已儲存，但磁碟未確認它們已安全寫入（斷電或移除磁碟可能使其遺失）：",
    "Saved, but the disk did not confirm that these files are safely stored (a power loss or "
    "removing the disk now may lose them):"};

// The save pipeline's messages as the window's message boxes.
class SaverMessages : public ISaverNotifier {
  public:
    // Keeps a reference, so the sink must outlive the notifier; SaveGrab builds it on the stack
    // from a member.
    explicit SaverMessages(const MessageSink& sink) : sink_(sink) {}
    void ShowMessage(const QString& text, SaverIcon icon) override {
        if (!sink_) return;
        // Warning-type icons and any other icon are shown without an icon.
        const QMessageBox::Icon shown = icon == SaverIcon::Stop          ? QMessageBox::Critical
                                        : icon == SaverIcon::Information ? QMessageBox::Information
                                                                         : QMessageBox::NoIcon;
        sink_(text, shown);
    }
    // Write failures are not shown from here; they are shown once from result.failures.
    void ReportWriteFailure(const QString&) override {}

  private:
    const MessageSink& sink_;
};

}  // namespace

CShowImageDlg* COrbiskDlg::MergeDlg() const { return m_pMergeDlg.data(); }

void COrbiskDlg::OnAccelCapture() { OnCapture(); }

qintptr COrbiskDlg::OnCameraButton(qintptr, qintptr) {
    OnCapture();
    return 0;
}

// wParam 0 captures and 1 closes the continuous-shoot dialog. Any call without that dialog only
// syncs the settings.
qintptr COrbiskDlg::OnShootRequest(qintptr wParam, qintptr) {
    PullFromControls();
    SyncNamingSettings();
    if (!m_pShootDlg) return 0;
    if (wParam == 0) {
        OnCapture();
    } else if (wParam == 1) {
        DeleteShootDialog();
        PushToControls();
    }
    return 0;
}

// The file name is built from the settings, so the index, naming rule and prefix are copied there
// before each name is made.
void COrbiskDlg::SyncNamingSettings() {
    m_settings.INDEX = m_nIndexEdit;
    m_settings.TypeofImageName = m_nNamingRule;
    m_settings.PREFIX = m_strCurrentPrefix;
}

void COrbiskDlg::AdvanceIndex() {
    m_settings.INDEX = NextIndex(m_settings.INDEX);
    // The settings' index and the edit's index advance separately, each through NextIndex.
    m_nIndexEdit = NextIndex(m_nIndexEdit);
    PushToControls();
}

void COrbiskDlg::PlayShutterSound() {
    const QString path = platform::ResourcePath(QStringLiteral("paizhao.wav"));
    // A player given by the environment replaces the window's own.
    if (env_.playSound) {
        env_.playSound(path);
    } else {
        m_shutterSound.PlayAsync(path);
    }
}

void COrbiskDlg::RunCaptureCommand(void (COrbiskDlg::*command)()) {
    // The gate runs one capture command at a time. The doubts are gathered while the command
    // writes, and the files still there are then listed in one warning.
    m_captureGate.Run([this, command] {
        // The command writes its files on this thread.
        const platform::DurabilityDoubts doubts;
        (this->*command)();
        ShowNotConfirmed(doubts.FilesStillThere());
    });
}

void COrbiskDlg::OnCapture() { RunCaptureCommand(&COrbiskDlg::Capture); }

void COrbiskDlg::Capture() {
    PullFromControls();
    SyncNamingSettings();
    if (!m_pDocCamera) return;
    if (m_settings.Play) PlayShutterSound();

    const auto checked = [this](int id) { return ControlAs<QCheckBox>(id)->isChecked(); };
    const bool merge = checked(IDC_MERGE);
    const bool onePdf = checked(IDC_ONE_PDF);
    const bool multiTif = checked(IDC_MULTI_PAGE_TIF);
    // Merge, one-PDF and multi-TIF captures write under a temporary name; the final name goes to
    // the collection later. Plain captures use the naming rule, which receives env_.askFileName.
    // An empty name ends the capture before any grab.
    const NumberedName baseName = merge || onePdf || multiTif
                                      ? m_settings.MakeTempFileName()
                                      : m_settings.MakeFileName(env_.askFileName);
    if (baseName.IsEmpty()) return;

    const CaptureFrames frames = GrabFrames();
    // Pulled again after the grab, so changes made while the grab waited are used for saving.
    PullFromControls();
    const CaptureResult result = SaveGrab(frames, baseName);
    // With no page saved, no failure is shown and the index does not advance.
    if (result.pages == 0) return;
    // Otherwise a full disk would look like a capture that worked.
    ShowWriteFailures(result.failures);

    const QStringList& written = result.written;
    // A hand-on that fails for lack of a name stops the capture before the index advances.
    if (merge && !written.isEmpty() && !HandToMergeDialog(written, result.barcodeNames)) return;
    if (onePdf && !HandToCollection(written, result.barcodeNames, kCombineToPdf)) return;
    if (multiTif && !HandToCollection(written, result.barcodeNames, kCombineToTiff)) return;
    // Single thumbnails depend on the settings, not the boxes: they are added only when neither
    // merging nor a collection mode is set.
    if (!m_settings.Merge && m_settings.PDFORTIF == int(CollectionMode::None)) {
        for (const QString& file : written) AddThumbnail(file, m_tiles, kThumbnailPicture);
    }

    AdvanceIndex();
}

CaptureResult COrbiskDlg::SaveGrab(const CaptureFrames& frames, const NumberedName& baseName) {
    SaverMessages notifier(env_.messages);
    return RunCaptureRoad(frames, m_settings, baseName, &notifier);
}

void COrbiskDlg::ShowWriteFailures(const QStringList& failures) {
    if (failures.isEmpty() || !env_.messages) return;
    env_.messages(kNotSaved.In(m_settings.Language) + '\n' + ShownPaths(failures),
                  QMessageBox::Critical);
}

void COrbiskDlg::ShowNotConfirmed(const QStringList& files) {
    if (files.isEmpty() || !env_.messages) return;
    env_.messages(kNotConfirmed.In(m_settings.Language) + '\n' + ShownPaths(files),
                  QMessageBox::Warning);
}

QString COrbiskDlg::CollectionName(const std::vector<std::string>& barcodes) {
    const QString ruleName = m_settings.MakeFileName(env_.askFileName).Text();
    // Without barcode recognition, or with an empty rule name, the rule name is used as it is. A
    // barcode name that cannot be made is reported, and the rule name is used instead.
    if (ruleName.isEmpty() || !m_settings.RECOGNIZE) return ruleName;
    if (const std::optional<QString> named = BarcodeCollectionName(ruleName, barcodes)) {
        return *named;
    }
    Message(kMsgBadBarcodeName, QMessageBox::Critical);
    return ruleName;
}

bool COrbiskDlg::HandToMergeDialog(const QStringList& written,
                                   const std::vector<std::string>& barcodes) {
    // The first capture creates the dialog and names it once; later captures only add their
    // images.
    if (!m_pMergeDlg) {
        const QString name = CollectionName(barcodes);
        if (name.isEmpty()) return false;
        m_pMergeDlg = new CShowImageDlg(1, this, m_settings.Language);
        ConnectMergeDialog(m_pMergeDlg);
        m_pMergeDlg->SetSettings(m_settings);
        for (const QString& file : written) m_pMergeDlg->AddImage(file);
        m_pMergeDlg->SetSettings(m_settings);
        m_pMergeDlg->MergeBaseName = name;
        m_pMergeDlg->show();
        // Focus goes back to the main window, so its capture keys keep working.
        activateWindow();
        setFocus();
    } else {
        for (const QString& file : written) m_pMergeDlg->AddImage(file);
    }
    m_pMergeDlg->Redraw();
    return true;
}

bool COrbiskDlg::HandToCollection(const QStringList& written,
                                  const std::vector<std::string>& barcodes, int outputMode) {
    for (const QString& file : written) {
        // The collection is created at the first file that needs it. An empty name returns false
        // before any page is added.
        if (!m_pPageDlg) {
            const QString name = CollectionName(barcodes);
            if (name.isEmpty()) return false;
            const QString target = name + (outputMode == kCombineToPdf ? QStringLiteral(".pdf")
                                                                       : QStringLiteral(".tif"));
            m_pPageDlg = std::make_unique<CMultiPageDlg>(this, outputMode, m_settings.Language);
            m_pPageDlg->Settings = m_settings;
            m_pPageDlg->TargetName = target;
            m_pPageDlg->show();
            // The collection's tile shows its first page and stands for the
            // document it will write.
            AddThumbnail(target, m_tiles, kThumbnailPicture, file);
        }
        m_pPageDlg->AddPage(file, m_settings.COLOR);
    }
    return true;
}

CaptureFrames COrbiskDlg::GrabFrames() {
    // CurrentCamera 0 is the document camera and 1 the portrait camera; any other value means no
    // camera and a no-frame report.
    CameraPort* camera = m_settings.CurrentCamera == 0   ? m_pDocCamera.get()
                         : m_settings.CurrentCamera == 1 ? m_pPorCamera.get()
                                                         : nullptr;
    CaptureFrames frames;
    if (camera) {
        // The size first: the camera may go (unplugged) while the grab waits.
        camera->GetResolution(frames.cameraWidth, frames.cameraHeight);
        frames.cutOuts = camera->GetCroppedImages();
    }
    // No cut-outs, e.g. from a camera unplugged mid-grab, zero the size so that nothing is taken
    // for a frame.
    if (frames.cutOuts.empty()) {
        frames.cameraWidth = frames.cameraHeight = 0;
        ReportNoFrame();
    }
    return frames;
}

void COrbiskDlg::ReportNoFrame() {
    qCWarning(platform::lcCamera, "capture: the %s camera gave no picture; nothing was saved",
              m_settings.CurrentCamera == 1 ? "portrait" : "document");
    Message(kMsgUnplugged, QMessageBox::Critical);
}

std::vector<cv::Mat> COrbiskDlg::GrabAndProcessFrames() {
    // Processed in memory for printing; no files are written here.
    return ProcessCutOuts(GrabFrames(), m_settings);
}

}  // namespace orbisk

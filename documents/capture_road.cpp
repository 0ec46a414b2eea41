/*
 * Turns one capture's cut-outs into written files in two stages. ProcessCutOuts rescales each
 * cut-out and runs it through a CImageSaver set with an adjusted copy of the settings. SaveCapture
 * hands the finished images to a second saver that writes them. ResultNotifier sits between that
 * saver and the caller's notifier, forwarding messages and collecting write failures into the
 * result.
 */
#include "documents/capture_road.h"

#include "documents/capture_rescale.h"
#include "documents/image_saver.h"

namespace orbisk {
namespace {

// The saver's messages go on to the caller; its write failures stay in the
// result.
class ResultNotifier : public ISaverNotifier {
  public:
    // Holds a reference to the result's failure list, so it must not outlive that result; next may
    // be null.
    ResultNotifier(ISaverNotifier* next, QStringList& failures)
        : next_(next), failures_(failures) {}
    void ShowMessage(const QString& text, SaverIcon icon) override {
        if (next_ != nullptr) next_->ShowMessage(text, icon);
    }
    // Failures are not forwarded to next_: the caller sees them only in CaptureResult.
    void ReportWriteFailure(const QString& path) override { failures_.append(path); }

  private:
    ISaverNotifier* next_;
    QStringList& failures_;
};

// The CurrentCamera value of the portrait camera; any other value is processed as the document
// camera.
constexpr int kPortraitCamera = 1;

}  // namespace

std::vector<cv::Mat> ProcessCutOuts(const CaptureFrames& frames, const SysSettings& settings) {
    const bool portrait = settings.CurrentCamera == kPortraitCamera;
    // Only the saver gets the edited copy; sizes and language still come from the original
    // settings.
    SysSettings used = settings;
    // No shadow removal on the portrait camera's picture.
    if (portrait) used.SHADOW = 0;
    // No factors means the cut-outs pass at their own size.
    const auto factors = portrait ? CaptureRescale(settings.PorCamWidth, settings.PorCamHeight,
                                                   frames.cameraWidth, frames.cameraHeight)
                                  : CaptureRescale(settings.DocCamWidth, settings.DocCamHeight,
                                                   frames.cameraWidth, frames.cameraHeight);
    CImageSaver saver(settings.Language);
    saver.SetSettings(used);
    std::vector<cv::Mat> images;
    for (const cv::Mat& cutOut : frames.cutOuts) {
        images.push_back(saver.ProcessImage(factors ? RescaleCutOut(cutOut, *factors) : cutOut));
        // With no cut-outs the loop never runs and the result is empty.
        if (portrait) break;
    }
    return images;
}

CaptureResult SaveCapture(const std::vector<cv::Mat>& images, const NumberedName& baseName,
                          const SysSettings& settings, ISaverNotifier* notifier) {
    CaptureResult result;
    // Counted before any write, so a capture whose writes all fail still reports its pages.
    result.pages = static_cast<int>(images.size());
    if (images.empty()) return result;
    ResultNotifier messages(notifier, result.failures);
    CImageSaver saver(settings.Language, &messages);
    saver.SetSettings(settings);
    saver.SaveImages(images, baseName, result.written);
    // Taken from the saver before it goes out of scope at the end of the call.
    result.barcodeNames = std::move(saver.BarcodeNames);
    return result;
}

CaptureResult RunCaptureRoad(const CaptureFrames& frames, const SysSettings& settings,
                             const NumberedName& baseName, ISaverNotifier* notifier) {
    // An empty image list makes SaveCapture return at once, with pages 0 and no saver built.
    return SaveCapture(ProcessCutOuts(frames, settings), baseName, settings, notifier);
}

}  // namespace orbisk

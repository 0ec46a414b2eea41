/*
 * Ties a video source, its preview window and an optional recorder together behind one controller.
 * Factories create each part, defaulting to a USB or TCP source, MakePreview and the ASF recorder,
 * so tests can swap them. Open builds the source first, then a new preview that reads the source's
 * grab data and receives its frame-ready message. Around calls that may rebuild the grab filter,
 * the preview's frame source is detached and then reattached. preview_ is replaced under an
 * exclusive lock on previewGuard_, while GetFrame and GetCroppedImages hold it shared, so a
 * preview can't be destroyed during their reads.
 */
#include "video/camera_controller.h"

#include "imaging/detection_params.h"
#include "platform/window_messages.h"
#include "video/asf_recorder.h"
#include "video/frame_processing.h"
#include "video/show_video.h"
#include "video/tcp_remote_data.h"
#include "video/usb_camera.h"

#include <mutex>

namespace orbisk {
namespace {

std::unique_ptr<IVideoRecorder> MakeRecorder() { return std::make_unique<CVideoRecorder>(); }

}  // namespace

std::unique_ptr<CVideoBaseClass> CreateVideoSource(int sourceKind) {
    // Kind 0 makes a USB source; any other value makes a TCP source.
    if (sourceKind == 0) {
        return std::make_unique<CUSBCamra>();
    }
    return std::make_unique<CTcpRemoteData>();
}

CCameraController::CCameraController(int threadedDisplay, int sourceKind)
    : CCameraController(threadedDisplay, sourceKind, Factories{}) {}

CCameraController::CCameraController(int threadedDisplay, int sourceKind, Factories factories)
    : threadedDisplay_(threadedDisplay), sourceKind_(sourceKind), factories_(std::move(factories)) {
    // Empty factories get the defaults, so every later call can invoke them without a check.
    if (!factories_.source) {
        factories_.source = CreateVideoSource;
    }
    if (!factories_.preview) {
        factories_.preview = MakePreview;
    }
    if (!factories_.recorder) {
        factories_.recorder = MakeRecorder;
    }
}

// Recording stops first, since the recorder takes frames from the preview. The source is stopped
// and its notify cleared before the preview lets go of the grab data, and the preview is deleted
// last.
CCameraController::~CCameraController() {
    StopRecording();
    if (preview_) {
        preview_->RemoveSubImageBox();
    }
    if (source_) {
        source_->Stop();
        source_->SetNotify(nullptr, 0);
        if (preview_) {
            preview_->SetPrimaryFrameSource(nullptr);
        }
        source_.reset();
    }
    DeletePreview();
}

// Creates the source on first need and hands it a lost callback that was set earlier. A null
// result from the factory leaves source_ null for callers to test.
void CCameraController::EnsureSource() {
    if (!source_) {
        source_ = factories_.source(sourceKind_);
        if (source_ && lostNotify_) source_->SetLostNotify(lostNotify_);
    }
}

// Kept even when there is no source yet, so EnsureSource passes it to one made later.
void CCameraController::SetLostNotify(std::function<void()> lost) {
    lostNotify_ = std::move(lost);
    if (source_) source_->SetLostNotify(lostNotify_);
}

// The outputs are reset first, so with no source the caller sees kEventNone and false.
bool CCameraController::PollGraphEvent(int& kind, int& eventCode) {
    kind = kEventNone;
    eventCode = 0;
    return source_ && source_->PollGraphEvent(kind, eventCode);
}

void CCameraController::DeletePreview() {
    std::unique_ptr<IShowHWnd> old;
    {
        // Moved out under the exclusive lock, so a reader either finished before or finds preview_
        // null.
        std::unique_lock guard(previewGuard_);
        old = std::move(preview_);
    }
    // No reader holds it any more.
    old.reset();
}

// Passes null when there is no source, so the preview holds no stale grab data.
void CCameraController::AttachGrabData() {
    if (preview_) {
        preview_->SetPrimaryFrameSource(source_ ? source_->GetGrabData() : nullptr);
    }
}

int CCameraController::CountDevices(const QString& vid, const QString& pid) {
    // A separate probe source is made, so counting leaves source_ and its stream alone.
    std::unique_ptr<CVideoBaseClass> probe = factories_.source(sourceKind_);
    return probe ? probe->CountDevices(vid, pid) : 0;
}

int CCameraController::Open(QWidget* parent, const QString& vid, const QString& pid,
                            const QString& serial, int left, int top, int right, int bottom,
                            bool stillPin, int deviceIndex) {
    // A recording would read from the preview about to be replaced, so it stops first.
    StopRecording();
    EnsureSource();
    if (!source_) {
        return kEFail;
    }
    // With a preview already up, the old stream is stopped and detached before the source reopens.
    if (preview_) {
        source_->Stop();
        preview_->SetPrimaryFrameSource(nullptr);
    }
    const int result = source_->Open(vid, pid, serial, WindowObject(parent), stillPin, deviceIndex);
    // A failed open drops the source so the next EnsureSource makes a fresh one; an old preview
    // stays, detached.
    if (result < 0) {
        source_.reset();
        return result;
    }
    // Frame-ready messages stop before the old preview is deleted, so none is posted to its
    // window.
    source_->SetNotify(nullptr, 0);
    rect_ = {left, top, right, bottom};
    parent_ = parent;
    DeletePreview();
    // A new preview starts without detection.
    autoDetect_ = false;
    std::unique_ptr<IShowHWnd> preview = factories_.preview(threadedDisplay_ != 0);
    // On this failure the source stays open with no preview, since DeletePreview already cleared
    // preview_.
    if (!preview || !preview->Create(parent, left, top, right, bottom)) {
        return kEFail;
    }
    {
        std::unique_lock guard(previewGuard_);
        preview_ = std::move(preview);
    }
    AttachGrabData();
    // Notify is set only after the preview is stored and attached, so the first frame-ready finds
    // grab data to read.
    source_->SetNotify(WindowObject(preview_->GetHWnd()), platform::WM_FRAME_READY);
    return result;
}

void CCameraController::SetPreviewRect(int left, int top, int right, int bottom) {
    // Only stores the rectangle; MovePreview applies it.
    rect_ = {left, top, right, bottom};
}

void CCameraController::MovePreview() {
    if (preview_) {
        preview_->MoveWindow(rect_.left, rect_.top, rect_.right, rect_.bottom);
    }
}

bool CCameraController::ShowPreview(bool visible) {
    return preview_ ? preview_->Show(visible) : false;
}

bool CCameraController::Run() { return source_ ? source_->Run() : false; }

bool CCameraController::Stop() { return source_ ? source_->Stop() : false; }

int CCameraController::SetResolution(int width, int height) {
    EnsureSource();
    if (!source_) {
        return kEFail;
    }
    // The source may rebuild its grab filter meanwhile.
    if (preview_) {
        preview_->SetPrimaryFrameSource(nullptr);
    }
    const int result = source_->SetResolution(width, height);
    // Attaches whatever grab data the source has after the change, possibly a rebuilt one.
    AttachGrabData();
    return result;
}

void CCameraController::GetResolution(int& width, int& height) {
    EnsureSource();
    if (source_) {
        source_->GetResolution(width, height);
    }
}

bool CCameraController::GetFormats(std::vector<int>& formats) {
    EnsureSource();
    return source_ ? source_->GetFormats(formats) : false;
}

void CCameraController::SetFormatPreference(int format) {
    EnsureSource();
    if (source_) {
        source_->SetFormatPreference(format);
    }
}

int CCameraController::SetCameraControl(int property, int value) {
    return source_ ? source_->SetCameraControl(property, value) : kEPointer;
}

int CCameraController::GetCameraControl(int property, int& value, int& flags) {
    return source_ ? source_->GetCameraControl(property, value, flags) : kEPointer;
}

int CCameraController::GetCameraControlRange(int property, int& minimum, int& maximum, int& step,
                                             int& defaultValue, int& flags) {
    return source_ ? source_->GetCameraControlRange(property, minimum, maximum, step, defaultValue,
                                                    flags)
                   : kEPointer;
}

void CCameraController::ShowFormatPropertyPage(QWidget* owner) {
    if (!source_) {
        return;
    }
    // The dialog may reopen the camera at another format: the preview lets go
    // of the frame source meanwhile and takes the one there is afterwards.
    if (preview_) {
        preview_->SetPrimaryFrameSource(nullptr);
    }
    source_->ShowFormatPropertyPage(owner);
    AttachGrabData();
}

void CCameraController::ShowDevicePropertyPage(QWidget* owner) {
    if (source_) {
        source_->ShowDevicePropertyPage(owner);
    }
}

void CCameraController::SetRotation(int degrees) {
    // A negative result is ignored, leaving the preview's rotation as it was.
    const int turn = NormaliseQuarterTurn(degrees);
    if (turn >= 0 && preview_) {
        preview_->SetRotation(turn);
    }
}

bool CCameraController::SetCropMargins(int left, int top, int right, int bottom) {
    // Any negative margin, or no preview, refuses without changing anything.
    if (left < 0 || top < 0 || right < 0 || bottom < 0 || !preview_) {
        return false;
    }
    preview_->SetMargins(left, top, right, bottom);
    return true;
}

// autoDetect_ follows on even without a preview. Turning detection on also switches the custom
// crop box off, so these calls never leave both active.
void CCameraController::SetAutoDetect(bool on, int several, float threshold) {
    if (preview_) {
        if (on) {
            preview_->SetAutoDetect(true, several != 0, threshold);
            preview_->EnableCustomCropBox(false);
        } else {
            preview_->SetAutoDetect(false, false, threshold);
        }
    }
    autoDetect_ = on;
}

void CCameraController::EnableCustomCropBox(bool on) {
    if (!preview_) {
        return;
    }
    if (on) {
        autoDetect_ = false;
        // Detection is switched off before the box is enabled; the threshold passed is the page
        // detection's minimum area ratio.
        preview_->SetAutoDetect(false, false, kPageDetection.minAreaRatio);
        preview_->EnableCustomCropBox(true);
    } else {
        preview_->EnableCustomCropBox(false);
    }
}

bool CCameraController::GetCustomCropRect(IntRect& rect) {
    // Cleared first, so a false return leaves an empty rectangle.
    rect = {};
    return preview_ ? preview_->GetCustomCropRect(rect) : false;
}

bool CCameraController::SetCustomCropRect(int left, int top, int right, int bottom,
                                          bool keepAspect) {
    return preview_ ? preview_->SetCustomCropRect(left, top, right, bottom, keepAspect) : false;
}

cv::Mat CCameraController::GetFrame() {
    // Shared with other readers, but excludes Open and DeletePreview replacing the preview
    // mid-read.
    std::shared_lock guard(previewGuard_);
    cv::Mat frame;
    if (preview_) {
        preview_->GetFrame(frame);
    }
    return frame;
}

std::vector<cv::Mat> CCameraController::GetCroppedImages() {
    std::shared_lock guard(previewGuard_);
    std::vector<cv::Mat> images;
    if (preview_) {
        preview_->GetCroppedImages(images);
    }
    return images;
}

int CCameraController::StartRecording(const QString& path, int width, int height,
                                      int framesPerSecond, int bitRate) {
    // A preview is required, because the recorder takes its frames from it.
    if (!preview_) {
        return kEPointer;
    }
    // A running recording is stopped and discarded, so only one recorder is ever held.
    if (recorder_) {
        if (recorder_->IsBuilt()) {
            recorder_->Stop();
        }
        recorder_.reset();
    }
    std::unique_ptr<IVideoRecorder> recorder = factories_.recorder();
    if (!recorder) {
        return kEFail;
    }
    // Turned on before Start, since the recorder's thread may ask for a frame as soon as it
    // starts.
    preview_->SetBurnIn(true);
    const int result =
        recorder->Start(preview_.get(), path, width, height, framesPerSecond, bitRate);
    if (result < 0) {
        // Nothing half-built stays behind, and the preview stops compositing.
        preview_->SetBurnIn(false);
        // Stop on the failed recorder, which is then destroyed with the local pointer.
        recorder->Stop();
        return result;
    }
    recorder_ = std::move(recorder);
    return result;
}

int CCameraController::StopRecording() {
    // kEPointer means nothing is recording.
    if (!recorder_) {
        return kEPointer;
    }
    if (preview_) {
        preview_->SetBurnIn(false);
    }
    // The first Stop's result is returned. If the recorder still reports built afterwards, Stop is
    // called once more before it is destroyed.
    const int result = recorder_->Stop();
    if (recorder_->IsBuilt()) {
        recorder_->Stop();
    }
    recorder_.reset();
    return result;
}

int CCameraController::RecordingStatus() const {
    // kEPointer when there is no recorder; otherwise the recorder's own status, readable while it
    // records.
    return recorder_ ? recorder_->Status() : kEPointer;
}

}  // namespace orbisk

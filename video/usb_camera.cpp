/*
 * Drives one USB capture device as a video source. Open finds the device by ids, serial or name,
 * picks a YUYV size and a capture format, negotiates them and builds a grab filter, which receives
 * frames once Run starts the stream. Size and format changes go through Reopen or ApplyFormat,
 * which stop, renegotiate and restart as needed. The query methods bind a device through
 * BindForQuery without building a grab filter, and they refuse another device while one is built.
 * The stream's loss callback records device loss in lost_, and PollGraphEvent reports it once.
 */
#include "video/usb_camera.h"

#include "platform/camera_controls.h"
#include "video/camera_pages.h"
#include "video/device_lookup.h"
#include "video/log_categories.h"

#include <cstdlib>
#include <utility>

namespace orbisk {
namespace {

using platform::CaptureFormat;
using platform::ControlResult;
using platform::DeviceError;
using platform::kFourCcMjpg;
using platform::kFourCcYuyv;

// Only YUYV formats count as sizes: resolution counts, size indices and Open's size choice all
// index this filtered list, kept in the device's order.
std::vector<CaptureFormat> YuyvSizes(const std::vector<CaptureFormat>& formats) {
    std::vector<CaptureFormat> out;
    for (const auto& f : formats) {
        if (f.fourcc == kFourCcYuyv) out.push_back(f);
    }
    return out;
}

// Any control result other than kOk becomes kEFail.
HResult ToHResult(ControlResult r) { return r == ControlResult::kOk ? kSOk : kEFail; }

// Device errors not listed here become kEFail.
HResult ToHResult(DeviceError e) {
    switch (e) {
        case DeviceError::kNone:
            return kSOk;
        case DeviceError::kNotFound:
            return kSNoDevice;
        case DeviceError::kNoAccess:
            return kEAccessDenied;
        case DeviceError::kBusy:
            return kEDeviceBusy;
        default:
            return kEFail;
    }
}

// For example, vid "ab12", pid "cd34" and serial "A1" give ab12:cd34 "A1".
QString IdentityText(const QString& vid, const QString& pid, const QString& serial) {
    QString text = vid + QLatin1Char(':') + pid;
    if (!serial.isEmpty()) text += QStringLiteral(" \"%1\"").arg(serial);
    return text;
}

// Ids are compared ignoring case, so "AB12" and "ab12" name the same device.
bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

CUSBCamra::CUSBCamra(FirstFrameWait::Now now) : now_(std::move(now)) {}

CUSBCamra::~CUSBCamra() { Teardown(); }

void CUSBCamra::Teardown() {
    if (device_) {
        // The stream ends before the grab filter it feeds goes away.
        device_->Stop();
        device_->UnwatchButton();
    }
    device_.reset();
    grab_.reset();
    // The requested and asked sizes, sizeIndex_, chosen_, owner_ and the notify target are left as
    // they are, so an Open after Teardown still honours them.
    deviceIndex_ = 0;
    built_ = false;
    state_ = kStateClosed;
    vid_.clear();
    pid_.clear();
    lost_ = false;
    lostReported_ = false;
}

// Calls the given CameraControls member through a member pointer; the outputs are written only on
// kOk and otherwise keep their values.
HResult CUSBCamra::RangeOf(RangeGetter get, int property, int& minimum, int& maximum, int& step,
                           int& defaultValue, int& flags) {
    if (!device_) return kEPointer;
    platform::PropertyRange r;
    platform::CameraControls controls(*device_);
    const ControlResult result = (controls.*get)(property, r);
    if (result == ControlResult::kOk) {
        minimum = r.minimum;
        maximum = r.maximum;
        step = r.step;
        defaultValue = r.defaultValue;
        flags = r.flags;
    }
    return ToHResult(result);
}

int CUSBCamra::ListDevices(QStringList& names) {
    // Cleared first, so a failed listing leaves `names` empty and returns -1.
    names.clear();
    if (!VideoDeviceNames(names)) return -1;
    return static_cast<int>(names.size());
}

void CUSBCamra::ShowFormatPropertyPage(QWidget* owner) {
    if (!built_ || !device_) return;
    // Stopped, not reopened: the preview keeps the grab filter it holds.
    ICameraPages* pages = InstalledCameraPages();
    if (pages == nullptr) return;
    Stop();
    CaptureFormat chosen;
    if (pages->ChooseFormat(owner, device_->Formats(), chosen_, chosen)) ApplyFormat(chosen);
    // Run is called whether or not a format was applied and whatever the state was before.
    Run();
}

HResult CUSBCamra::ApplyFormat(const CaptureFormat& format) {
    if (!built_ || !device_) return kEFail;
    // The format already in use needs no renegotiation, and a running stream is not interrupted.
    if (format == chosen_) return kSOk;
    // Only a stream that was running is stopped and restarted; a stopped camera stays stopped.
    const bool running = state_ == kStateRunning;
    if (running) Stop();
    const HResult result = Negotiate(format);
    if (result == kSOk) {
        // The asked size is forgotten, so a later SetResolution with it is not mistaken for the
        // size in use.
        askedWidth_ = askedHeight_ = -1;
        const auto sizes = YuyvSizes(device_->Formats());
        // Takes the index of the last YUYV size equal to the new format's size; when none matches
        // (an MJPG-only size, for example), sizeIndex_ keeps its old value.
        for (int i = 0; i < static_cast<int>(sizes.size()); ++i) {
            if (sizes[i].width == chosen_.width && sizes[i].height == chosen_.height) {
                sizeIndex_ = i;
            }
        }
    }
    if (running) Run();
    return result;
}

HResult CUSBCamra::Negotiate(const CaptureFormat& format) {
    CaptureFormat applied;
    const DeviceError error = device_->SetFormat(format, applied);
    if (error != DeviceError::kNone) {
        // The device logged the reason.
        return error == DeviceError::kNotFound ? kEFail : ToHResult(error);
    }
    chosen_ = applied;
    // What the driver set, not what was asked for.
    requestedWidth_ = applied.width;
    requestedHeight_ = applied.height;
    return kSOk;
}

void CUSBCamra::ShowDevicePropertyPage(QWidget* owner) {
    ICameraPages* pages = InstalledCameraPages();
    if (!device_ || pages == nullptr) return;
    pages->EditControls(owner, *device_);
    // Starts the stream if it was not already running, provided a format was chosen.
    Run();
}

HResult CUSBCamra::SetProcAmp(int property, int* value) {
    if (!device_) return kEPointer;
    if (value == nullptr) return kEPointer;
    return ToHResult(platform::CameraControls(*device_).SetProcAmp(property, *value));
}

HResult CUSBCamra::GetProcAmp(int property, int& value, int& flags) {
    if (!device_) return kEPointer;
    return ToHResult(platform::CameraControls(*device_).GetProcAmp(property, value, flags));
}

HResult CUSBCamra::GetProcAmpRange(int property, int& minimum, int& maximum, int& step,
                                   int& defaultValue, int& flags) {
    return RangeOf(&platform::CameraControls::GetProcAmpRange, property, minimum, maximum, step,
                   defaultValue, flags);
}

HResult CUSBCamra::SetCameraControl(int property, int value) {
    if (!device_) return kEPointer;
    return ToHResult(platform::CameraControls(*device_).SetCameraControl(property, value));
}

HResult CUSBCamra::GetCameraControl(int property, int& value, int& flags) {
    if (!device_) return kEPointer;
    return ToHResult(platform::CameraControls(*device_).GetCameraControl(property, value, flags));
}

HResult CUSBCamra::GetCameraControlRange(int property, int& minimum, int& maximum, int& step,
                                         int& defaultValue, int& flags) {
    return RangeOf(&platform::CameraControls::GetCameraControlRange, property, minimum, maximum,
                   step, defaultValue, flags);
}

HResult CUSBCamra::Open(const QString& vid, const QString& pid, const QString& serial,
                        QObject* owner, bool stillPin, int deviceIndex) {
    // A serial alone is enough; without a serial, both ids are needed. The check comes before
    // Teardown, so a rejected call leaves the open camera alone.
    if (serial.isEmpty() && (vid.isEmpty() || pid.isEmpty())) {
        return kEPointer;
    }
    Teardown();
    vid_ = vid;
    pid_ = pid;
    owner_ = owner;
    deviceIndex_ = deviceIndex;

    platform::VideoDeviceInfo info;
    bool found;
    // Without a serial, the first device with these ids is taken (index 0, whatever deviceIndex
    // is); with ids and a serial, the device is found by serial among those ids; with a serial
    // alone, the serial text is looked up as a device name.
    if (serial.isEmpty()) {
        found = FindDeviceByVidPid(vid, pid, info, 0);
    } else if (!vid.isEmpty() && !pid.isEmpty()) {
        found = FindDeviceBySerial(info, vid, pid, serial);
    } else {
        found = FindDeviceByName(serial, info);
    }
    if (!found) {
        qCInfo(lcVideo, "camera %s: no device fits",
               qUtf8Printable(IdentityText(vid, pid, serial)));
        // Teardown again clears the vid_ and pid_ set above, so a failed open leaves the source
        // closed.
        Teardown();
        return kSNoDevice;
    }
    DeviceError error = DeviceError::kNone;
    device_ = platform::OpenCaptureDevice(info, &error);
    if (!device_) {
        // The device layer logged which node and why.
        Teardown();
        return ToHResult(error);
    }

    // The size: the one nearest in area to the requested size among the
    // YUYV sizes, or the kept size index when no size is requested.
    const std::vector<CaptureFormat> formats = device_->Formats();
    const std::vector<CaptureFormat> sizes = YuyvSizes(formats);
    const int count = static_cast<int>(sizes.size());
    // With no size requested, sizeIndex_ is kept, or reset to 0 when out of range; with no YUYV
    // sizes at all, the check below fails and the requested size stays unset.
    if (requestedWidth_ < 0 && requestedHeight_ < 0) {
        if (sizeIndex_ < 0 || sizeIndex_ >= count) sizeIndex_ = 0;
    } else {
        const long long wanted = static_cast<long long>(requestedWidth_) * requestedHeight_;
        // Example: a request of 1280x720 (area 921600) against 640x480 and 1920x1080 gives
        // differences of 614400 and 1152000, so 640x480 wins. A tie keeps the earlier size,
        // because the comparison is strict.
        long long best = 100000000;
        for (int i = 0; i < count; ++i) {
            const long long diff =
                std::llabs(static_cast<long long>(sizes[i].width) * sizes[i].height - wanted);
            if (diff < best) {
                best = diff;
                sizeIndex_ = i;
            }
        }
    }
    // The chosen YUYV size becomes the requested size, so a later SetResolution with that same
    // size returns at once.
    if (sizeIndex_ >= 0 && sizeIndex_ < count) {
        requestedWidth_ = sizes[sizeIndex_].width;
        requestedHeight_ = sizes[sizeIndex_].height;
    }

    // The format: the preferred one at exactly that size, else YUYV at it
    // (what the device streams when no format is set), else the device's
    // first format.
    const uint32_t preferred = formatPreference_ == kFormatMjpg ? kFourCcMjpg : kFourCcYuyv;
    chosen_ = {};
    // The preferred fourcc is tried first, then YUYV; a non-zero chosen_.fourcc marks a match.
    for (uint32_t fourcc : {preferred, kFourCcYuyv}) {
        for (const auto& f : formats) {
            if (f.fourcc == fourcc && f.width == requestedWidth_ && f.height == requestedHeight_) {
                chosen_ = f;
                break;
            }
        }
        if (chosen_.fourcc != 0) break;
    }
    if (chosen_.fourcc == 0 && !formats.empty()) {
        chosen_ = formats.front();
    }
    // The driver may adjust the size, and a camera busy in another program
    // refuses here rather than at Run.
    if (chosen_.fourcc != 0) {
        // Negotiate may replace chosen_ and the requested size with what the driver applied.
        const HResult negotiated = Negotiate(chosen_);
        if (negotiated != kSOk) {
            qCWarning(lcVideo, "camera %s can't be opened: %s",
                      qUtf8Printable(IdentityText(vid, pid, serial)),
                      negotiated == kEDeviceBusy ? "busy in another program"
                                                 : "the device refused its format");
            Teardown();
            return negotiated;
        }
    }

    // Each open gets a new grab filter that is handed the kept notify target, so a SetNotify made
    // before Open still takes effect.
    grab_ = std::make_unique<CGrabDataFilter>(now_);
    grab_->SetNotify(notifyWindow_, notifyMessage_);
    built_ = true;
    // Open leaves the camera stopped; Run starts the stream.
    state_ = kStateStopped;
    stillPin_ = stillPin;
    if (stillPin) {
        still_.SetTarget(owner);
        // A button that can't be read leaves the camera running without it.
        device_->WatchButton([this] { still_.SampleCB(); });
    }
    return kSOk;
}

void CUSBCamra::SetNotify(QObject* window, int message) {
    // The target is also stored, so grab filters built by later opens receive it.
    notifyWindow_ = window;
    notifyMessage_ = message;
    if (grab_) grab_->SetNotify(window, message);
}

bool CUSBCamra::Run() {
    if (!built_ || !device_ || chosen_.fourcc == 0) return false;
    // A stream that ended by itself (the device was lost) is started anew.
    if (state_ == kStateRunning && device_->IsStreaming()) return true;
    // The frame callback holds the raw filter pointer; Teardown stops the stream before it resets
    // grab_.
    CGrabDataFilter* grab = grab_.get();
    lost_ = false;
    lostReported_ = false;
    if (!device_->Start(
            chosen_, [grab](const platform::FrameSample& s) { grab->Receive(s); },
            [this] {
                // Runs on the capture side; lostNotifyLock_ is also taken by SetLostNotify, so the
                // callback can be replaced while a stream runs.
                lost_ = true;
                std::lock_guard lock(lostNotifyLock_);
                if (lostNotify_) lostNotify_();
            })) {
        // On a failed start the filter is told the stream stopped, and state_ is left unchanged.
        grab->StreamStopped();
        return false;
    }
    // A capture waits for the first frame only in the first seconds from
    // here: a camera may take seconds to start streaming, and those count
    // for nothing.
    grab->StreamStarted();
    state_ = kStateRunning;
    return true;
}

bool CUSBCamra::Stop() {
    // False only when no camera is open.
    if (!built_ || !device_) return false;
    device_->Stop();
    if (grab_) grab_->StreamStopped();
    state_ = kStateStopped;
    return true;
}

int CUSBCamra::BindForQuery(const QString& vid, const QString& pid, int deviceIndex) {
    const bool same = deviceIndex == deviceIndex_ && SameText(vid, vid_) && SameText(pid, pid_);
    // While a camera is built, a query for another device must not take it
    // from under the preview.
    if (built_ && !same) return -1;
    // A device bound, but not built, by an earlier query for other ids is closed and the new one
    // is bound. Results: 0 bound, -1 refused, -2 open failed, -3 no such device.
    if (device_ && !same) Teardown();
    // Already bound to the same device: it is reused without reopening.
    if (device_) return 0;
    vid_ = vid;
    pid_ = pid;
    deviceIndex_ = deviceIndex;
    platform::VideoDeviceInfo info;
    if (!FindDeviceByVidPid(vid, pid, info, deviceIndex)) {
        Teardown();
        return -3;
    }
    device_ = platform::OpenCaptureDevice(info);
    if (!device_) {
        Teardown();
        return -2;
    }
    return 0;
}

int CUSBCamra::GetResolutionCount() {
    if (!device_) return -1;
    return GetDeviceResolutionCount(vid_, pid_, deviceIndex_);
}

int CUSBCamra::GetDeviceResolutionCount(const QString& vid, const QString& pid, int deviceIndex) {
    const int bound = BindForQuery(vid, pid, deviceIndex);
    if (bound != 0) return bound;
    // Counts YUYV sizes only.
    return static_cast<int>(YuyvSizes(device_->Formats()).size());
}

bool CUSBCamra::GetFormats(std::vector<int>& formats) {
    if (!device_) {
        formats.clear();
        return false;
    }
    return GetDeviceFormats(vid_, pid_, deviceIndex_, formats);
}

bool CUSBCamra::GetDeviceFormats(const QString& vid, const QString& pid, int deviceIndex,
                                 std::vector<int>& formats) {
    formats.clear();
    if (BindForQuery(vid, pid, deviceIndex) != 0) return false;
    const auto all = device_->Formats();
    const auto has = [&](uint32_t fourcc) {
        for (const auto& f : all) {
            if (f.fourcc == fourcc) return true;
        }
        return false;
    };
    // YUYV is listed before MJPG when the device has both.
    if (has(kFourCcYuyv)) formats.push_back(kFormatYuy2);
    if (has(kFourCcMjpg)) formats.push_back(kFormatMjpg);
    return true;
}

int CUSBCamra::GetResolutionAt(int index, int& width, int& height) {
    if (!device_) return -1;
    return GetDeviceResolutionAt(vid_, pid_, deviceIndex_, index, width, height);
}

int CUSBCamra::GetDeviceResolutionAt(const QString& vid, const QString& pid, int deviceIndex,
                                     int index, int& width, int& height) {
    const int bound = BindForQuery(vid, pid, deviceIndex);
    if (bound != 0) return bound;
    const auto all = device_->Formats();
    // -4 means the device has no formats, -5 an index past all formats, -6 a negative index or one
    // past the YUYV sizes. With 5 formats, 2 of them YUYV, index 3 gives -6 and index 5 gives -5.
    if (all.empty()) return -4;
    if (index >= static_cast<int>(all.size())) return -5;
    const auto sizes = YuyvSizes(all);
    if (index < 0 || index >= static_cast<int>(sizes.size())) return -6;
    width = sizes[index].width;
    height = sizes[index].height;
    return 0;
}

int CUSBCamra::CountDevicesBySerial(const QString& vid, const QString& pid, const QString& serial) {
    return CountVideoDevicesBySerial(vid, pid, serial);
}

int CUSBCamra::CountDevices(const QString& vid, const QString& pid) {
    return CountVideoDevices(vid, pid);
}

int CUSBCamra::CountDevicesByName(const QString& name) { return CountVideoDevicesByName(name); }

QString CUSBCamra::GetDeviceName(const QString& vid, const QString& pid, int index) {
    return VideoDeviceName(vid, pid, index);
}

HResult CUSBCamra::Reopen() {
    // Reopens only a camera that has a device, a grab filter and both ids; otherwise it returns
    // kSOk, and the new size waits for the next Open. The reopen passes no serial, so it looks the
    // device up by ids at index 0.
    if (device_ && grab_ && !vid_.isEmpty() && !pid_.isEmpty()) {
        // Copies are needed: Open takes references and clears vid_ and pid_ through Teardown
        // before it uses them.
        const QString vid = vid_, pid = pid_;
        return Open(vid, pid, QString(), owner_, stillPin_, deviceIndex_);
    }
    return kSOk;
}

HResult CUSBCamra::SetResolution(int width, int height) {
    // The size in use, or the one asked for that the driver set otherwise:
    // a reopen would only replace the grab filter for the same stream.
    if ((width == requestedWidth_ && height == requestedHeight_) ||
        (built_ && width == askedWidth_ && height == askedHeight_)) {
        return kSOk;
    }
    askedWidth_ = width;
    askedHeight_ = height;
    requestedWidth_ = width;
    requestedHeight_ = height;
    // Before any Open, Reopen does nothing, and the next Open picks the YUYV size nearest in area.
    return Reopen();
}

void CUSBCamra::GetResolution(int& width, int& height) {
    width = requestedWidth_;
    height = requestedHeight_;
}

HResult CUSBCamra::SetResolutionIndex(int index) {
    if (index == sizeIndex_) return kSOk;
    sizeIndex_ = index;
    askedWidth_ = askedHeight_ = -1;
    // With no requested size, the next Open uses sizeIndex_ instead of searching by area.
    requestedWidth_ = -1;
    requestedHeight_ = -1;
    return Reopen();
}

void CUSBCamra::SetLostNotify(std::function<void()> lost) {
    std::lock_guard lock(lostNotifyLock_);
    lostNotify_ = std::move(lost);
}

bool CUSBCamra::PollGraphEvent(int& kind, int& eventCode) {
    if (!device_) return false;
    // A stream that ended by itself lost its device, also in the moment
    // before the capture thread's report arrives.
    const bool lost = lost_.exchange(false) || (state_ == kStateRunning && !device_->IsStreaming());
    // Reported only once per Run, because Run clears lostReported_; the result is true whenever a
    // device exists, also with kEventNone.
    if (lost && !lostReported_) {
        lostReported_ = true;
        kind = kEventDeviceLost;
        eventCode = kEventCodeDeviceLost;
    } else {
        kind = kEventNone;
        eventCode = 0;
    }
    return true;
}

}  // namespace orbisk

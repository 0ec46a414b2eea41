/*
 * Simulates two USB cameras, a document camera and a portrait camera, inside the process. One
 * process-wide hub, guarded by one mutex, holds each simulated device's state: whether it is
 * plugged in, its formats, its control values, its queued frames, its count of delivered frames
 * and its button pipe. The registry lists the plugged devices, and OpenDevice returns a capture
 * device that shares the hub's record for that device. Start runs a worker that wakes once per
 * frame period, or when an unplug signals the device's eventfd, and builds a picture from a queued
 * frame, an image-folder page or a drawn desk scene. The worker encodes that picture as MJPG or
 * YUYV and passes it through the FrameConverter to the sink. The static SimulatedCamera functions
 * change the hub from outside: unplug, plug, queue frames, press the button or compare the hub
 * with a freshly built one.
 */
#include "platform/simulated_camera.h"

#include "platform/device_change_monitor.h"
#include "platform/frame_converter.h"
#include "platform/log_categories.h"
#include "platform/simulated_camera_id.h"
#include "platform/snapshot_button.h"
#include "platform/worker_thread.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>

namespace orbisk::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Each page of ORBISK_CAMERA_IMAGES stays this long under the camera.
constexpr auto kPageTime = std::chrono::seconds(3);

// State of one simulated camera, shared by the hub and by every capture device opened on it; all
// fields except the eventfd are read and written under the hub's lock.
struct SimDevice {
    SimDevice() : gone(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~SimDevice() {
        if (gone >= 0) ::close(gone);
    }
    SimDevice(const SimDevice&) = delete;
    SimDevice& operator=(const SimDevice&) = delete;

    // Under the hub's lock.
    void SetPlugged(bool on) {
        // Unplugging writes 1 to the eventfd, which makes it readable and wakes the stream's wait.
        // Plugging in reads the counter back to zero, so the fd is quiet again. Because the fd is
        // non-blocking, a read on an already-zero counter fails at once instead of hanging.
        plugged = on;
        uint64_t count = 1;
        if (on) {
            [[maybe_unused]] const auto n = ::read(gone, &count, sizeof(count));
        } else {
            [[maybe_unused]] const auto n = ::write(gone, &count, sizeof(count));
        }
    }

    VideoDeviceInfo info;
    bool plugged = true;
    int gone;  // readable while unplugged: wakes the stream's wait
    std::vector<CaptureFormat> formats;
    std::map<uint32_t, ControlInfo> controls;
    // The current value of each control, keyed by control id and seeded with the control's
    // default.
    std::map<uint32_t, int32_t> values;
    // Frames handed in by QueueFrames; each frame period takes one of them, if any, before the
    // folder pages or the desk scene.
    std::deque<cv::Mat> queued;
    // Frames that reached a sink; counted by the stream and read by FramesDelivered.
    long delivered = 0;
    int buttonWrite = -1;  // the write end of the watching button's pipe
};

// Builds the descriptor of a plain integer control; Boolean and the exposure menu start from it
// and change the type.
ControlInfo Integer(uint32_t id, const char* name, int64_t min, int64_t max, int64_t step,
                    int64_t def) {
    ControlInfo c;
    c.id = id;
    c.type = V4L2_CTRL_TYPE_INTEGER;
    c.name = name;
    c.minimum = min;
    c.maximum = max;
    c.step = step;
    c.defaultValue = def;
    return c;
}

// A boolean is an integer control of range 0 to 1, step 1, with its default given as 1 or 0.
ControlInfo Boolean(uint32_t id, const char* name, bool def) {
    ControlInfo c = Integer(id, name, 0, 1, 1, def ? 1 : 0);
    c.type = V4L2_CTRL_TYPE_BOOLEAN;
    return c;
}

// The exposure menu keeps the range 0 to 3, but SetControl also checks the menu, so only its two
// entries are accepted. Its default is Aperture Priority, so by default the absolute exposure
// refuses changes until the menu is set to Manual.
std::vector<ControlInfo> DefaultControls() {
    ControlInfo exposureAuto =
        Integer(V4L2_CID_EXPOSURE_AUTO, "Auto Exposure", 0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY);
    exposureAuto.type = V4L2_CTRL_TYPE_MENU;
    exposureAuto.menu = {{V4L2_EXPOSURE_MANUAL, "Manual Mode"},
                         {V4L2_EXPOSURE_APERTURE_PRIORITY, "Aperture Priority Mode"}};
    return {
        Integer(V4L2_CID_BRIGHTNESS, "Brightness", -64, 64, 1, 0),
        Integer(V4L2_CID_CONTRAST, "Contrast", 0, 64, 1, 32),
        Integer(V4L2_CID_SATURATION, "Saturation", 0, 128, 1, 64),
        Integer(V4L2_CID_HUE, "Hue", -40, 40, 1, 0),
        Integer(V4L2_CID_GAMMA, "Gamma", 72, 500, 1, 100),
        Integer(V4L2_CID_GAIN, "Gain", 0, 100, 1, 0),
        Boolean(V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Automatic", true),
        Integer(V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance Temperature", 2800, 6500, 10,
                4600),
        Integer(V4L2_CID_SHARPNESS, "Sharpness", 0, 6, 1, 3),
        Integer(V4L2_CID_BACKLIGHT_COMPENSATION, "Backlight Compensation", 0, 2, 1, 1),
        exposureAuto,
        Integer(V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute", 1, 10000, 1, 156),
        Integer(V4L2_CID_FOCUS_ABSOLUTE, "Focus, Absolute", 0, 250, 5, 0),
        Boolean(V4L2_CID_FOCUS_AUTO, "Focus, Automatic Continuous", true),
    };
}

// A manual value is refused while its automatic is on, as UVC drivers do.
std::pair<uint32_t, int32_t> AutoGuard(uint32_t id) {
    // Returns the automatic control that governs a manual one and the value it must hold before
    // the manual control may be changed; {0, 0} means the control is not guarded. For example, the
    // absolute focus can be set only while the automatic focus is at 0.
    switch (id) {
        case V4L2_CID_EXPOSURE_ABSOLUTE:
            return {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL};
        case V4L2_CID_FOCUS_ABSOLUTE:
            return {V4L2_CID_FOCUS_AUTO, 0};
        case V4L2_CID_WHITE_BALANCE_TEMPERATURE:
            return {V4L2_CID_AUTO_WHITE_BALANCE, 0};
        default:
            return {0, 0};
    }
}

// Eight formats: YUYV at four sizes, then MJPG at the same four sizes.
std::vector<CaptureFormat> PortraitFormats() {
    std::vector<CaptureFormat> out;
    for (uint32_t fourcc : {kFourCcYuyv, kFourCcMjpg}) {
        for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1280, 720}, {1600, 1200}}) {
            out.push_back({fourcc, w, h});
        }
    }
    return out;
}

// The shared world of simulated devices; TheHub holds the live one, and ChangesFromDefaults builds
// a temporary one to compare with it.
struct Hub {
    std::mutex lock;
    std::vector<std::shared_ptr<SimDevice>> devices;
    double fps = 15;
    SimulatedCamera::PageClock pageClock;  // empty: the steady clock

    // A hub under construction is seen by no other thread, so it may call ResetLocked without
    // taking the lock.
    Hub() { ResetLocked(); }

    // The caller holds the lock. The old devices are unplugged before they are dropped, because
    // open capture devices keep them alive. Their streams therefore end as lost, and they stay
    // unplugged for good: Plug and Unplug find only the new devices built here.
    void ResetLocked() {
        for (auto& d : devices) {
            d->SetPlugged(false);  // streams of the old devices end
        }
        devices.clear();
        pageClock = nullptr;
        const char* envFps = std::getenv("ORBISK_CAMERA_FPS");
        // ORBISK_CAMERA_FPS is read on every reset. A value that is not positive or not a number,
        // for which atof gives 0, falls back to 15: "30" gives 30, while "abc" or "-5" gives 15.
        fps = envFps && std::atof(envFps) > 0 ? std::atof(envFps) : 15;
        const struct {
            const char* product;
            const char* serial;
            const char* name;
            int node;
        } defs[] = {
            {kSimulatedDocumentProductId, "ORBSIM0001", "Orbisk Simulated Document Camera", 0},
            {kSimulatedPortraitProductId, "ORBSIM0002", "Orbisk Simulated Portrait Camera", 1}};
        for (const auto& def : defs) {
            auto d = std::make_shared<SimDevice>();
            d->info.nodeNumber = def.node;
            d->info.vendorId = kSimulatedVendorId;
            d->info.productId = def.product;
            d->info.serial = def.serial;
            // Node 0 gets the port "0-1" and node 1 gets "0-2".
            d->info.usbPort = "0-" + std::to_string(def.node + 1);
            d->info.friendlyName = def.name;
            d->info.simulated = true;
            d->formats =
                def.node == 0 ? SimulatedCamera::DefaultDocumentFormats() : PortraitFormats();
            for (const auto& c : DefaultControls()) {
                d->controls[c.id] = c;
                d->values[c.id] = static_cast<int32_t>(c.defaultValue);
            }
            devices.push_back(std::move(d));
        }
    }

    // Returns the first device of that product id, whether plugged in or not; null when there is
    // none.
    std::shared_ptr<SimDevice> Find(const std::string& productId) {
        for (auto& d : devices) {
            if (d->info.productId == productId) return d;
        }
        return nullptr;
    }
};

// A function-local static, built on first use, so the environment is read when a simulated camera
// is first needed.
Hub& TheHub() {
    static Hub hub;
    return hub;
}

class SimulatedRegistry : public VideoRegistry {
  public:
    // Lists only the plugged devices, as copies of their info; the result is never empty-handed,
    // so an empty list means every device is unplugged.
    std::optional<std::vector<VideoDeviceInfo>> CaptureDevices() override {
        Hub& hub = TheHub();
        std::lock_guard l(hub.lock);
        std::vector<VideoDeviceInfo> out;
        for (const auto& d : hub.devices) {
            if (d->plugged) out.push_back(d->info);
        }
        return out;
    }
};

// A page with lines of "text", a little turned, on a darker desk.
cv::Mat DeskScene(int width, int height) {
    // The page has the 0.707 ratio of A-series paper and 80% of the frame's height; at 640x480 it
    // is about 272x384, turned 4 degrees. The text lines are rotated by -4 degrees about the page
    // centre, so they follow the turned page. Every fifth line is shorter, 0.45 of the page width
    // instead of 0.75. Line thickness grows with height: 1200 rows give 4 pixels.
    cv::Mat scene(height, width, CV_8UC3, cv::Scalar(70, 95, 120));
    const float pageH = height * 0.8f;
    const float pageW = pageH * 0.707f;
    const cv::RotatedRect page({width / 2.0f, height / 2.0f}, {pageW, pageH}, 4.0f);
    cv::Point2f c[4];
    page.points(c);
    std::vector<cv::Point> poly(c, c + 4);
    cv::fillConvexPoly(scene, poly, cv::Scalar(235, 238, 240), cv::LINE_AA);
    const cv::Mat turn = cv::getRotationMatrix2D(page.center, -4.0, 1.0);
    const int lines = 24;
    for (int i = 0; i < lines; ++i) {
        const float y = page.center.y - pageH * 0.4f + i * pageH * 0.8f / lines;
        const float len = pageW * (i % 5 == 4 ? 0.45f : 0.75f);
        std::vector<cv::Point2f> ends{{page.center.x - pageW * 0.375f, y},
                                      {page.center.x - pageW * 0.375f + len, y}};
        cv::transform(ends, ends, turn);
        cv::line(scene, ends[0], ends[1], cv::Scalar(40, 40, 40), std::max(1, height / 300),
                 cv::LINE_AA);
    }
    return scene;
}

// The picture fitted into the frame, centred on the desk colour.
cv::Mat FitOnDesk(const cv::Mat& picture, int width, int height) {
    cv::Mat out(height, width, CV_8UC3, cv::Scalar(70, 95, 120));
    // The smaller of the two scale factors keeps the whole picture inside the frame. For example,
    // 1000x2000 into 640x480 gives s = 0.24 and a 240x480 picture placed at x = 200. The resize
    // writes straight into the region of out, because that region already has the target size and
    // the three-channel 8-bit type that imread gives.
    const double s = std::min(static_cast<double>(width) / picture.cols,
                              static_cast<double>(height) / picture.rows);
    const int w = std::max(1, static_cast<int>(picture.cols * s));
    const int h = std::max(1, static_cast<int>(picture.rows * s));
    cv::resize(picture, out(cv::Rect((width - w) / 2, (height - h) / 2, w, h)), {w, h}, 0, 0,
               cv::INTER_AREA);
    return out;
}

// Lists the image files of the folder named by ORBISK_CAMERA_IMAGES, sorted by name; the list is
// empty when the variable is unset or the folder has no such files.
QStringList ImageFolderPages() {
    const QByteArray folder = qgetenv("ORBISK_CAMERA_IMAGES");
    if (folder.isEmpty()) return {};
    QDir dir(QString::fromLocal8Bit(folder));
    QStringList pages;
    for (const QFileInfo& f : dir.entryInfoList(
             {"*.jpg", "*.jpeg", "*.png", "*.bmp", "*.tif", "*.tiff", "*.JPG", "*.PNG"},
             QDir::Files, QDir::Name)) {
        pages << f.absoluteFilePath();
    }
    return pages;
}

// Holds the device record by shared pointer, so it stays valid after the device is unplugged or
// the hub is reset; it then reports nothing and refuses everything.
class SimulatedCaptureDevice : public CaptureDevice {
  public:
    explicit SimulatedCaptureDevice(std::shared_ptr<SimDevice> dev) : dev_(std::move(dev)) {}
    // The stream is stopped before the members its worker uses are destroyed, and the button is
    // unwatched so the hub no longer holds this device's pipe end.
    ~SimulatedCaptureDevice() override {
        Stop();
        UnwatchButton();
    }

    const VideoDeviceInfo& Info() const override { return dev_->info; }

    std::vector<CaptureFormat> Formats() override {
        std::lock_guard l(TheHub().lock);
        return dev_->plugged ? dev_->formats : std::vector<CaptureFormat>{};
    }

    std::vector<ControlInfo> Controls() override {
        std::lock_guard l(TheHub().lock);
        std::vector<ControlInfo> out;
        if (!dev_->plugged) return out;
        for (const auto& [id, c] : dev_->controls) out.push_back(c);
        return out;
    }

    std::optional<ControlInfo> QueryControl(uint32_t id) override {
        std::lock_guard l(TheHub().lock);
        const auto it = dev_->controls.find(id);
        if (!dev_->plugged || it == dev_->controls.end()) return std::nullopt;
        return it->second;
    }

    bool GetControl(uint32_t id, int32_t& value) override {
        std::lock_guard l(TheHub().lock);
        const auto it = dev_->values.find(id);
        if (!dev_->plugged || it == dev_->values.end()) return false;
        value = it->second;
        return true;
    }

    // A value must lie within the control's range, must be a listed entry when the control is a
    // menu, and must pass the automatic guard. For example, setting the absolute exposure to 200
    // fails until the Auto Exposure control is set to Manual.
    bool SetControl(uint32_t id, int32_t value) override {
        std::lock_guard l(TheHub().lock);
        const auto it = dev_->controls.find(id);
        if (!dev_->plugged || it == dev_->controls.end()) return false;
        const ControlInfo& c = it->second;
        if (value < c.minimum || value > c.maximum) return false;
        if (c.type == V4L2_CTRL_TYPE_MENU &&
            std::none_of(c.menu.begin(), c.menu.end(),
                         [&](const auto& e) { return e.first == value; })) {
            return false;
        }
        const auto [guard, manualValue] = AutoGuard(id);
        if (guard != 0 && dev_->values[guard] != manualValue) return false;
        dev_->values[id] = value;
        return true;
    }

    // As a UVC driver does: the size of that format nearest in area.
    DeviceError SetFormat(const CaptureFormat& format, CaptureFormat& applied) override {
        std::lock_guard l(TheHub().lock);
        if (!dev_->plugged) return Refused(format, DeviceError::kNotFound);
        const CaptureFormat* best = nullptr;
        long long bestDiff = 0;
        const long long wanted = static_cast<long long>(format.width) * format.height;
        for (const auto& f : dev_->formats) {
            const long long diff = std::llabs(static_cast<long long>(f.width) * f.height - wanted);
            if (f.fourcc == format.fourcc && (!best || diff < bestDiff)) {
                best = &f;
                bestDiff = diff;
            }
        }
        if (!best) return Refused(format, DeviceError::kRefused);
        applied = *best;
        return DeviceError::kNone;
    }

    bool Start(const CaptureFormat& format, FrameSink sink, LostHandler lost) override {
        // Any running stream is stopped first, so its worker no longer uses format_ and the sink
        // when they are replaced.
        Stop();
        {
            std::lock_guard l(TheHub().lock);
            // Unlike SetFormat, Start needs an exact match of fourcc, width and height with a
            // listed format.
            if (!dev_->plugged || std::find(dev_->formats.begin(), dev_->formats.end(), format) ==
                                      dev_->formats.end()) {
                qCWarning(lcCamera, "camera %s can't stream %dx%d: %s",
                          DeviceLogName(dev_->info).c_str(), format.width, format.height,
                          DeviceErrorText(dev_->plugged ? DeviceError::kRefused
                                                        : DeviceError::kNotFound));
                return false;
            }
        }
        format_ = format;
        sink_ = std::move(sink);
        lost_ = std::move(lost);
        ended_ = false;
        worker_.Start([this](WorkerThread::Context& context) { Loop(context); });
        return true;
    }

    // The worker is told to stop before the sink and the lost handler are dropped.
    void Stop() override {
        worker_.Stop();
        sink_ = nullptr;
        lost_ = nullptr;
    }

    // After an unplug, the loop sets ended_, so the stream reads as ended even though the worker
    // object has not been stopped yet.
    bool IsStreaming() const override { return worker_.Running() && !ended_; }

    // The write end of a new pipe goes into the hub, where SendButtonEvent writes input_event
    // records; the read end goes to the button reader. A second capture device on the same camera
    // takes the button over: the hub closes the old write end, so the earlier reader sees its pipe
    // end.
    bool WatchButton(ButtonHandler pressed) override {
        UnwatchButton();
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        {
            std::lock_guard l(TheHub().lock);
            if (dev_->buttonWrite >= 0) ::close(dev_->buttonWrite);
            dev_->buttonWrite = fds[1];
            buttonWrite_ = fds[1];
        }
        button_ = std::make_unique<EvdevButtonReader>(fds[0], std::move(pressed));
        return true;
    }

    // The hub's write end is closed only while it is still this device's own; if another device
    // has taken the button over, that device already closed it.
    void UnwatchButton() override {
        if (!button_) return;
        {
            std::lock_guard l(TheHub().lock);
            if (dev_->buttonWrite == buttonWrite_) {
                ::close(dev_->buttonWrite);
                dev_->buttonWrite = -1;
            }
        }
        button_.reset();
        buttonWrite_ = -1;
    }

  private:
    // Logs the refusal and returns its reason, so callers can return it in one statement.
    DeviceError Refused(const CaptureFormat& format, DeviceError why) const {
        qCWarning(lcCamera, "camera %s refused %dx%d: %s", DeviceLogName(dev_->info).c_str(),
                  format.width, format.height, DeviceErrorText(why));
        return why;
    }

    // The time that turns the pages of the image folder.
    Clock::time_point PageNow() const {
        SimulatedCamera::PageClock clock;
        {
            std::lock_guard l(TheHub().lock);
            clock = TheHub().pageClock;
        }
        return clock ? clock() : Clock::now();
    }

    // The frame to send now: a queued one, a page of the image folder, or
    // the desk scene.
    cv::Mat NextPicture(cv::Mat queued) {
        // A queued frame is stretched to the stream's size without keeping its aspect ratio,
        // unlike a folder page, which is fitted onto the desk.
        const int w = format_.width, h = format_.height;
        if (!queued.empty()) {
            if (queued.cols == w && queued.rows == h && queued.type() == CV_8UC3) return queued;
            cv::Mat fitted;
            cv::resize(queued, fitted, {w, h}, 0, 0, cv::INTER_AREA);
            return fitted;
        }
        if (!pages_.isEmpty()) {
            const auto elapsed = PageNow() - started_;
            // The page index comes from the elapsed time divided by 3 seconds, modulo the page
            // count: after 7.5 seconds with two pages, it is 2 % 2 = 0. A page is decoded only
            // when the index changes. A page that cannot be read caches an empty picture, so the
            // desk scene is shown until the next page comes.
            const int page = static_cast<int>((elapsed / kPageTime) % pages_.size());
            if (page != pageShown_) {
                const cv::Mat picture = cv::imread(QFile::encodeName(pages_[page]).toStdString());
                pageShown_ = page;
                pagePicture_ = picture.empty() ? cv::Mat() : FitOnDesk(picture, w, h);
            }
            if (!pagePicture_.empty()) return pagePicture_;
        }
        // The device may stream at another size after a restart.
        if (scene_.cols != w || scene_.rows != h) scene_ = DeskScene(w, h);
        return scene_;
    }

    void Loop(WorkerThread::Context& context) {
        using Wake = WorkerThread::Context::Wake;
        Hub& hub = TheHub();
        // The page list is read once per Start, and started_ restarts the paging at the first
        // page.
        pages_ = ImageFolderPages();
        pageShown_ = -1;
        started_ = PageNow();
        const std::string logName = DeviceLogName(dev_->info);
        // The deadline of the next frame; it starts at now, so the first frame is sent without
        // waiting.
        auto next = Clock::now();
        bool lost = false;
        for (;;) {
            // One frame period, or until the device is unplugged or stopped.
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
            const Wake wake =
                context.WaitFd(dev_->gone, static_cast<int>(std::max<long>(0, wait.count())));
            if (wake == Wake::kStopped) break;
            cv::Mat queued;
            {
                std::lock_guard l(hub.lock);
                // An unplug or a failed wait ends the stream as lost; a stop request ended it
                // before this point, without calling the lost handler.
                if (!dev_->plugged || wake == Wake::kError) {
                    lost = true;
                    break;
                }
                // The deadline is left unchanged, so the next wait still aims at the same frame
                // time.
                if (wake != Wake::kTimeout) continue;  // plugged in again meanwhile
                if (!dev_->queued.empty()) {
                    queued = dev_->queued.front();
                    dev_->queued.pop_front();
                }
                // The frame rate is read for every frame, so SetFrameRate takes effect at once: 15
                // fps gives a period of 66666 microseconds.
                next += std::chrono::microseconds(static_cast<long>(1e6 / hub.fps));
                // A stream that has fallen behind sends its next frame at once and does not send a
                // burst to catch up.
                if (next < Clock::now()) next = Clock::now();
            }
            bool delivered = false;
            DeliverFrameSafely(logName, [&] {
                const cv::Mat picture = NextPicture(queued);
                FrameSample sample;
                bool ok;
                // The picture is encoded into the byte format the stream's fourcc names and given
                // to the converter as if it came from a device. JPEG data has no stride (0). YUYV
                // has 2 bytes per pixel, so 640 columns give a stride of 1280.
                if (format_.fourcc == kFourCcMjpg) {
                    cv::imencode(".jpg", picture, raw_, {cv::IMWRITE_JPEG_QUALITY, 90});
                    ok = converter_.Convert(kFourCcMjpg, format_.width, format_.height, raw_.data(),
                                            raw_.size(), 0, sample);
                } else {
                    BgrToYuyv(picture, raw_);
                    ok = converter_.Convert(kFourCcYuyv, format_.width, format_.height, raw_.data(),
                                            raw_.size(), format_.width * 2, sample);
                }
                if (ok) {
                    sink_(sample);
                    delivered = true;
                }
            });
            // Only a frame that converted and reached the sink is counted; the count is updated
            // under the lock because FramesDelivered reads it from other threads.
            if (delivered) {
                std::lock_guard l(hub.lock);
                ++dev_->delivered;
            }
        }
        ended_ = true;  // before the handler runs: it may ask
        // The lost handler is called only for an unplug or an fd error, never for Stop.
        if (lost) {
            qCInfo(lcCamera, "camera %s unplugged", logName.c_str());
            if (lost_) lost_();
        }
    }

    std::shared_ptr<SimDevice> dev_;
    CaptureFormat format_;
    FrameSink sink_;
    LostHandler lost_;
    FrameConverter converter_;
    std::vector<uint8_t> raw_;
    cv::Mat scene_;
    QStringList pages_;
    // -1 matches no page, so the first frame after Start always decodes its page.
    int pageShown_ = -1;
    cv::Mat pagePicture_;
    Clock::time_point started_;
    std::unique_ptr<EvdevButtonReader> button_;
    // Atomic because IsStreaming reads it from other threads while the worker writes it.
    std::atomic<bool> ended_{false};
    WorkerThread worker_;
    // This device's pipe write end, kept to tell whether the hub still holds it or another device
    // has taken the button.
    int buttonWrite_ = -1;
};

}  // namespace

VideoRegistry& SimulatedCamera::Registry() {
    static SimulatedRegistry registry;
    return registry;
}

// Matches on vendor and product id among the plugged devices only; the serial and node are not
// compared. Returns null when nothing matches.
std::unique_ptr<CaptureDevice> SimulatedCamera::OpenDevice(const VideoDeviceInfo& info) {
    Hub& hub = TheHub();
    std::lock_guard l(hub.lock);
    for (const auto& d : hub.devices) {
        if (d->plugged && d->info.productId == info.productId &&
            d->info.vendorId == info.vendorId) {
            return std::make_unique<SimulatedCaptureDevice>(d);
        }
    }
    return nullptr;
}

void SimulatedCamera::Reset() {
    Hub& hub = TheHub();
    std::lock_guard l(hub.lock);
    hub.ResetLocked();
}

// A rate that is not positive is ignored, and the previous rate stays.
void SimulatedCamera::SetFrameRate(double framesPerSecond) {
    Hub& hub = TheHub();
    std::lock_guard l(hub.lock);
    if (framesPerSecond > 0) hub.fps = framesPerSecond;
}

bool SimulatedCamera::ButtonWatched(const std::string& productId) {
    Hub& hub = TheHub();
    std::lock_guard l(hub.lock);
    auto d = hub.Find(productId);
    return d && d->buttonWrite >= 0;
}

// An empty clock restores the steady clock for page turning.
void SimulatedCamera::SetPageClock(PageClock clock) {
    Hub& hub = TheHub();
    std::lock_guard l(hub.lock);
    hub.pageClock = std::move(clock);
}

// Frames are queued even on an unplugged device, and they wait for its next stream; an unknown
// product id drops them.
void SimulatedCamera::QueueFrames(const std::string& productId, std::vector<cv::Mat> frames) {
    Hub& hub = TheHub();
    std::lock_guard l(hub.lock);
    if (auto d = hub.Find(productId)) {
        for (auto& f : frames) d->queued.push_back(std::move(f));
    }
}

// The write happens under the lock, so the write end cannot be closed between the check and the
// write. Events for an unplugged or unwatched device are dropped.
void SimulatedCamera::SendButtonEvent(const std::string& productId, const input_event& event) {
    Hub& hub = TheHub();
    std::lock_guard l(hub.lock);
    if (auto d = hub.Find(productId); d && d->plugged && d->buttonWrite >= 0) {
        [[maybe_unused]] const auto n = ::write(d->buttonWrite, &event, sizeof(event));
    }
}

// A press of the camera key followed by its release, both sent through the device's button pipe.
void SimulatedCamera::PressButton(const std::string& productId) {
    input_event ev{};
    ev.type = EV_KEY;
    ev.code = KEY_CAMERA;
    ev.value = 1;
    SendButtonEvent(productId, ev);
    ev.value = 0;
    SendButtonEvent(productId, ev);
}

// The change is raised after the lock is released, so anything it triggers may take the hub lock.
// It is raised even when no device has that product id.
void SimulatedCamera::Unplug(const std::string& productId) {
    Hub& hub = TheHub();
    {
        std::lock_guard l(hub.lock);
        if (auto d = hub.Find(productId)) d->SetPlugged(false);
    }
    // As udev tells of a real camera.
    RaiseDeviceChange();
}

void SimulatedCamera::Plug(const std::string& productId) {
    Hub& hub = TheHub();
    {
        std::lock_guard l(hub.lock);
        if (auto d = hub.Find(productId)) d->SetPlugged(true);
    }
    RaiseDeviceChange();
}

// Streams already running keep their format; the new list applies from the next SetFormat or
// Start.
void SimulatedCamera::SetFormats(const std::string& productId, std::vector<CaptureFormat> formats) {
    Hub& hub = TheHub();
    std::lock_guard l(hub.lock);
    if (auto d = hub.Find(productId)) d->formats = std::move(formats);
}

// An unknown product id gives 0.
long SimulatedCamera::FramesDelivered(const std::string& productId) {
    Hub& hub = TheHub();
    std::lock_guard l(hub.lock);
    auto d = hub.Find(productId);
    return d ? d->delivered : 0;
}

// Compares the live hub, device by device and in order, with a hub built afresh, which reads
// ORBISK_CAMERA_FPS again. Each difference is added to the text, separated by "; ", and the text
// is empty when nothing differs. Delivered counts, queued frames beyond their number and button
// watchers are not compared, except where listed.
std::string SimulatedCamera::ChangesFromDefaults() {
    const Hub defaults;
    Hub& hub = TheHub();
    std::lock_guard l(hub.lock);
    std::string changes;
    const auto add = [&](const std::string& change) {
        changes += (changes.empty() ? "" : "; ") + change;
    };
    if (hub.fps != defaults.fps) add("frame rate " + std::to_string(hub.fps));
    if (hub.pageClock) add("a page clock set");
    if (hub.devices.size() != defaults.devices.size()) add("other devices");
    for (std::size_t i = 0; i < std::min(hub.devices.size(), defaults.devices.size()); ++i) {
        const SimDevice& now = *hub.devices[i];
        const SimDevice& before = *defaults.devices[i];
        const std::string name = "device " + now.info.productId;
        if (now.info.productId != before.info.productId) add(name + " in place of another");
        if (now.plugged != before.plugged) add(name + (now.plugged ? " plugged" : " unplugged"));
        if (now.formats != before.formats) add(name + " offers other formats");
        for (const auto& [id, value] : now.values) {
            const auto it = before.values.find(id);
            if (it == before.values.end() || it->second != value) {
                add(name + " control " + std::to_string(id) + " at " + std::to_string(value));
            }
        }
        if (!now.queued.empty()) {
            add(name + " " + std::to_string(now.queued.size()) + " frames queued");
        }
    }
    return changes;
}

// Twenty formats: ten sizes in YUYV, then the same ten in MJPG.
std::vector<CaptureFormat> SimulatedCamera::DefaultDocumentFormats() {
    static const std::pair<int, int> sizes[] = {
        {640, 480},   {800, 600},   {1024, 768},  {1280, 720},  {1280, 960},
        {1600, 1200}, {1920, 1080}, {2048, 1536}, {2592, 1944}, {3264, 2448}};
    std::vector<CaptureFormat> out;
    for (uint32_t fourcc : {kFourCcYuyv, kFourCcMjpg}) {
        for (auto [w, h] : sizes) out.push_back({fourcc, w, h});
    }
    return out;
}

}  // namespace orbisk::platform

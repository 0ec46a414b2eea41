/*
 * Simulates a V4L2 capture camera in memory for tests, with a node that forwards to it, and prints
 * a CaptureFormat for test failures. The camera's Ioctl handles each request under one mutex and
 * records it in order. S_FMT fixes current_, which REQBUFS uses to size up to four buffers. Map
 * hands those buffers out by offset, QBUF lines up buffer indices, and DQBUF copies the oldest
 * pushed frame into the oldest queued buffer. A pipe links PushFrame to polling: each push writes
 * one byte and each successful dequeue reads one back. Several FakeV4l2Node objects may share one
 * camera through a shared_ptr.
 */
#pragma once

#include "platform/capture_device.h"
#include "platform/v4l2_io.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace orbisk::platform {

// "YUYV 640x480" in test failures.
inline void PrintTo(const CaptureFormat& f, std::ostream* os) {
    // The fourcc is packed low byte first, so shifts 0, 8, 16 and 24 print its four characters in
    // spelling order.
    for (int shift = 0; shift < 32; shift += 8)
        *os << static_cast<char>((f.fourcc >> shift) & 0xff);
    *os << ' ' << f.width << 'x' << f.height;
}

}  // namespace orbisk::platform

namespace orbisk::test {

// A UVC camera as its V4L2 node behaves, without hardware: it lists
// formats, lets S_FMT pick the size nearest in area (or a size of its own,
// as a driver that aligns does), streams through memory buffers the frames a
// test pushes, and fails on demand: busy, no frames, unplugged (the queue
// answers EIO once, and every call ENODEV after). The descriptor it hands
// out for polling is a pipe: a byte per pending frame, hung up at unplug.
class FakeV4l2Camera {
  public:
    FakeV4l2Camera() {
        int fds[2];
        // The pipe is non-blocking, so the read in Dequeue never waits. If pipe2 fails, both
        // descriptors stay -1 and the destructor closes nothing.
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            readFd_ = fds[0];
            writeFd_ = fds[1];
        }
    }
    ~FakeV4l2Camera() {
        if (readFd_ >= 0) ::close(readFd_);
        if (writeFd_ >= 0) ::close(writeFd_);
    }
    FakeV4l2Camera(const FakeV4l2Camera&) = delete;
    FakeV4l2Camera& operator=(const FakeV4l2Camera&) = delete;

    // What the test sets before the device uses it.
    std::vector<platform::CaptureFormat> formats;
    // A pixel format whose sizes are a stepwise range rather than a list.
    struct SizeRange {
        uint32_t fourcc;
        int minWidth, minHeight, maxWidth, maxHeight;
    };
    std::vector<SizeRange> ranges;
    // This overrides the nearest-area choice, and the buffers REQBUFS allocates follow it.
    std::optional<std::pair<int, int>> driverSize;  // what S_FMT sets, whatever is asked
    uint32_t deviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    // For this field and the two error fields below, zero means the call succeeds; any other value
    // fails the call and becomes its errno.
    int queryCapError = 0;
    int setFormatError = 0;  // EBUSY: another program streams
    int requestBuffersError = 0;
    // Called as the stream is switched on: a camera slow to start.
    std::function<void()> onStreamOn;

    // A frame of the current format's bytes, dequeued by the next DQBUF.
    void PushFrame(std::vector<uint8_t> bytes) {
        std::lock_guard l(lock_);
        // After Unplug the write end is closed, so frames are dropped instead of written to it.
        if (unplugged_) return;
        frames_.push_back(std::move(bytes));
        const char one = 1;
        // One byte per frame keeps the poll descriptor readable while any frame waits.
        [[maybe_unused]] const auto n = ::write(writeFd_, &one, 1);
    }
    void Unplug() {
        std::lock_guard l(lock_);
        unplugged_ = true;
        ::close(writeFd_);  // the poll sees a hang-up
        // Set to -1 so the destructor does not close this end a second time.
        writeFd_ = -1;
    }
    platform::CaptureFormat Current() const {
        std::lock_guard l(lock_);
        return current_;
    }
    int PollFd() const { return readFd_; }
    // Every ioctl request the device was sent, in order.
    std::vector<unsigned long> Requests() const {
        std::lock_guard l(lock_);
        return requests_;
    }

    int Ioctl(unsigned long request, void* arg) {
        std::lock_guard l(lock_);
        // The request is recorded before any failure check, so failed requests and requests after
        // an unplug show up in Requests() too.
        requests_.push_back(request);
        if (unplugged_) {
            // The first dequeue after the unplug fails with EIO, then the
            // node is gone.
            if (request == VIDIOC_DQBUF && !eioGiven_) {
                eioGiven_ = true;
                // eioGiven_ limits this to one EIO. Every later call, DQBUF included, gets ENODEV.
                return Fail(EIO);
            }
            return Fail(ENODEV);
        }
        switch (request) {
            case VIDIOC_QUERYCAP: {
                if (queryCapError) return Fail(queryCapError);
                auto* cap = static_cast<v4l2_capability*>(arg);
                *cap = {};
                // V4L2_CAP_DEVICE_CAPS tells the caller that device_caps is filled in.
                cap->capabilities = deviceCaps | V4L2_CAP_DEVICE_CAPS;
                cap->device_caps = deviceCaps;
                return 0;
            }
            case VIDIOC_ENUM_FMT: {
                auto* desc = static_cast<v4l2_fmtdesc*>(arg);
                const auto codes = FourCcs();
                if (desc->index >= codes.size()) return Fail(EINVAL);
                desc->pixelformat = codes[desc->index];
                return 0;
            }
            case VIDIOC_ENUM_FRAMESIZES: {
                auto* size = static_cast<v4l2_frmsizeenum*>(arg);
                // Ranges are checked before the discrete formats. A fourcc that appears in both is
                // enumerated only as stepwise, with index 0 as its single entry.
                for (const auto& r : ranges) {
                    if (r.fourcc != size->pixel_format) continue;
                    if (size->index != 0) return Fail(EINVAL);
                    size->type = V4L2_FRMSIZE_TYPE_STEPWISE;
                    // The initialiser follows the v4l2_frmsize_stepwise field order: min, max and
                    // step for width, then the same for height, with a step of 8.
                    size->stepwise = {
                        static_cast<uint32_t>(r.minWidth),  static_cast<uint32_t>(r.maxWidth),  8,
                        static_cast<uint32_t>(r.minHeight), static_cast<uint32_t>(r.maxHeight), 8};
                    return 0;
                }
                uint32_t i = 0;
                for (const auto& f : formats) {
                    if (f.fourcc != size->pixel_format) continue;
                    // The index counts only entries with this fourcc. With YUYV 640x480, MJPG
                    // 1280x720 and YUYV 320x240, YUYV index 1 gives 320x240.
                    if (i++ == size->index) {
                        size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
                        size->discrete.width = static_cast<uint32_t>(f.width);
                        size->discrete.height = static_cast<uint32_t>(f.height);
                        return 0;
                    }
                }
                return Fail(EINVAL);
            }
            case VIDIOC_S_FMT:
                return SetFormat(*static_cast<v4l2_format*>(arg));
            case VIDIOC_REQBUFS:
                return RequestBuffers(*static_cast<v4l2_requestbuffers*>(arg));
            case VIDIOC_QUERYBUF: {
                auto* buf = static_cast<v4l2_buffer*>(arg);
                if (buf->index >= buffers_.size()) return Fail(EINVAL);
                buf->length = static_cast<uint32_t>(buffers_[buf->index].size());
                // Offsets are spaced 1<<28 apart so that Map recovers the index by division: index
                // 2 gives offset 0x20000000.
                buf->m.offset = buf->index * kOffsetStep;
                return 0;
            }
            case VIDIOC_QBUF: {
                auto* buf = static_cast<v4l2_buffer*>(arg);
                if (buf->index >= buffers_.size()) return Fail(EINVAL);
                // Buffers come back from DQBUF in the order they were queued here.
                queued_.push_back(buf->index);
                return 0;
            }
            case VIDIOC_DQBUF:
                return Dequeue(*static_cast<v4l2_buffer*>(arg));
            case VIDIOC_STREAMON:
                // The callback runs while lock_ is held, so it must not call into this camera;
                // std::mutex is not recursive.
                if (onStreamOn) onStreamOn();
                streaming_ = true;
                return 0;
            case VIDIOC_STREAMOFF:
                streaming_ = false;
                // Queued buffers are dropped, but frames already pushed stay pending for the next
                // stream.
                queued_.clear();
                return 0;
            default:
                return Fail(EINVAL);  // no controls
        }
    }

    void* Map(size_t length, uint32_t offset) {
        std::lock_guard l(lock_);
        const size_t index = offset / kOffsetStep;
        // A length shorter than the buffer is accepted; only a longer one fails.
        if (unplugged_ || index >= buffers_.size() || length > buffers_[index].size()) {
            errno = EINVAL;
            return nullptr;
        }
        return buffers_[index].data();
    }

  private:
    static constexpr uint32_t kOffsetStep = 1u << 28;

    static int Fail(int error) {
        errno = error;
        return -1;
    }

    // Codes are listed in order of first appearance, with discrete formats before ranges. This
    // order is both the ENUM_FMT index and the fallback in S_FMT.
    std::vector<uint32_t> FourCcs() const {
        std::vector<uint32_t> out;
        for (const auto& f : formats) {
            if (std::find(out.begin(), out.end(), f.fourcc) == out.end()) out.push_back(f.fourcc);
        }
        for (const auto& r : ranges) {
            if (std::find(out.begin(), out.end(), r.fourcc) == out.end()) out.push_back(r.fourcc);
        }
        return out;
    }

    int SetFormat(v4l2_format& fmt) {
        if (setFormatError) return Fail(setFormatError);
        // The format cannot change while buffers are allocated. REQBUFS with a count of 0 frees
        // them.
        if (!buffers_.empty()) return Fail(EBUSY);
        auto& pix = fmt.fmt.pix;
        const auto codes = FourCcs();
        if (codes.empty()) return Fail(EINVAL);
        if (std::find(codes.begin(), codes.end(), pix.pixelformat) == codes.end()) {
            // An unlisted pixel format is replaced with the first enumerated code, and the caller
            // sees that replacement in pix.
            pix.pixelformat = codes.front();  // as uvcvideo does
        }
        // Areas are computed in long long so that products of two 32-bit sizes cannot overflow.
        const long long wanted = static_cast<long long>(pix.width) * pix.height;
        const platform::CaptureFormat* best = nullptr;
        for (const auto& f : formats) {
            const long long d = std::llabs(static_cast<long long>(f.width) * f.height - wanted);
            // The comparison is strict, so a tie keeps the earlier format. Asking for 800x600
            // (area 480000) from 640x480 (distance 172800) and 1280x720 (distance 441600) gives
            // 640x480.
            if (f.fourcc == pix.pixelformat &&
                (!best ||
                 d < std::llabs(static_cast<long long>(best->width) * best->height - wanted))) {
                best = &f;
            }
        }
        current_ = *best;
        if (driverSize) {
            current_.width = driverSize->first;
            current_.height = driverSize->second;
        }
        pix.width = static_cast<uint32_t>(current_.width);
        pix.height = static_cast<uint32_t>(current_.height);
        // YUYV uses two bytes per pixel. Other formats report 0 for bytesperline, yet sizeimage
        // still counts two bytes per pixel.
        pix.bytesperline = pix.pixelformat == platform::kFourCcYuyv ? pix.width * 2 : 0;
        pix.sizeimage = pix.width * pix.height * 2;
        return 0;
    }

    int RequestBuffers(v4l2_requestbuffers& req) {
        // A count of 0 frees the buffers even when requestBuffersError is set, because that error
        // is checked afterwards.
        if (req.count == 0) {
            buffers_.clear();
            queued_.clear();
            return 0;
        }
        if (requestBuffersError) return Fail(requestBuffersError);
        // The count is capped at 4 and written back, so the caller learns how many buffers it was
        // granted.
        req.count = std::min<uint32_t>(req.count, 4);
        // Each buffer is zero-filled and sized width*height*2 from the current format.
        buffers_.assign(req.count, std::vector<uint8_t>(static_cast<size_t>(current_.width) *
                                                        current_.height * 2));
        return 0;
    }

    int Dequeue(v4l2_buffer& buf) {
        if (!streaming_) return Fail(EINVAL);
        // With no frame or no queued buffer, nothing is consumed: the frame and its pipe byte stay
        // for a later call.
        if (frames_.empty() || queued_.empty()) return Fail(EAGAIN);
        char byte;
        // Reading one byte keeps the pipe's byte count equal to the number of pending frames.
        [[maybe_unused]] const auto n = ::read(readFd_, &byte, 1);
        const uint32_t index = queued_.front();
        queued_.pop_front();
        std::vector<uint8_t> frame = std::move(frames_.front());
        frames_.pop_front();
        auto& memory = buffers_[index];
        // A longer frame is cut to the buffer size. A shorter one leaves the buffer's old tail in
        // place, and bytesused reports how much is new.
        const size_t used = std::min(frame.size(), memory.size());
        std::memcpy(memory.data(), frame.data(), used);
        buf.index = index;
        buf.bytesused = static_cast<uint32_t>(used);
        buf.flags = 0;
        return 0;
    }

    // The mutex is mutable so that the const accessors can lock it.
    mutable std::mutex lock_;
    int readFd_ = -1, writeFd_ = -1;
    bool unplugged_ = false;
    bool eioGiven_ = false;
    bool streaming_ = false;
    std::vector<unsigned long> requests_;
    platform::CaptureFormat current_;
    std::vector<std::vector<uint8_t>> buffers_;
    std::deque<uint32_t> queued_;
    std::deque<std::vector<uint8_t>> frames_;
};

// The node a V4L2 device sees; several may share one camera.
class FakeV4l2Node : public platform::V4l2Node {
  public:
    // Shared ownership keeps the camera alive as long as any node or the test holds it.
    explicit FakeV4l2Node(std::shared_ptr<FakeV4l2Camera> camera) : camera_(std::move(camera)) {}
    int Ioctl(unsigned long request, void* arg) override { return camera_->Ioctl(request, arg); }
    void* Map(size_t length, uint32_t offset) override { return camera_->Map(length, offset); }
    // Mapped memory belongs to the camera's buffers, so there is nothing to unmap here. Pointers
    // from Map become invalid once REQBUFS reallocates or frees the buffers.
    void Unmap(void*, size_t) override {}
    int PollFd() const override { return camera_->PollFd(); }

  private:
    std::shared_ptr<FakeV4l2Camera> camera_;
};

}  // namespace orbisk::test

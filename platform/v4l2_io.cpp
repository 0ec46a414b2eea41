/*
 * Opens V4L2 device nodes either on the real file system or through an opener a test installs, and
 * hands them out behind the V4l2Node interface. SystemNode owns one file descriptor, closes it
 * when destroyed, and passes ioctl, mmap and munmap straight to it. A mutex guards the test
 * opener, which OpenV4l2Node checks before it falls back to open(2).
 */
#include "platform/v4l2_io.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

namespace orbisk::platform {
namespace {

class SystemNode : public V4l2Node {
  public:
    explicit SystemNode(int fd) : fd_(fd) {}
    ~SystemNode() override { ::close(fd_); }
    SystemNode(const SystemNode&) = delete;
    SystemNode& operator=(const SystemNode&) = delete;

    // A signal arriving during a blocking request would otherwise fail it with EINTR. Only that
    // error is retried; any other failure returns -1 with errno left as ioctl set it.
    int Ioctl(unsigned long request, void* arg) override {
        int r;
        do {
            r = ::ioctl(fd_, request, arg);
        } while (r < 0 && errno == EINTR);
        return r;
    }
    void* Map(size_t length, uint32_t offset) override {
        void* start = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                             static_cast<off_t>(offset));
        // The interface reports failure as nullptr, not MAP_FAILED; errno is still the one mmap
        // set.
        return start == MAP_FAILED ? nullptr : start;
    }
    void Unmap(void* start, size_t length) override { ::munmap(start, length); }
    int PollFd() const override { return fd_; }

  private:
    int fd_;
};

std::mutex g_openerLock;
V4l2NodeOpener g_testOpener;

}  // namespace

std::unique_ptr<V4l2Node> OpenV4l2Node(const std::string& path, int& error) {
    {
        std::lock_guard lock(g_openerLock);
        // The opener is called while the lock is held, so replacing it waits for an open already
        // in progress. `error` is zeroed first, so an opener that never sets it reports success.
        if (g_testOpener) {
            error = 0;
            return g_testOpener(path, error);
        }
    }
    // Non-blocking, so a dequeue with no buffer ready returns at once and the capture loop waits
    // by polling PollFd instead.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    error = 0;
    return std::make_unique<SystemNode>(fd);
}

V4l2NodeOpener SetV4l2NodeOpenerForTesting(V4l2NodeOpener opener) {
    std::lock_guard lock(g_openerLock);
    // The previous opener is returned so that a test can put it back when it ends.
    return std::exchange(g_testOpener, std::move(opener));
}

}  // namespace orbisk::platform

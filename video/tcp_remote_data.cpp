/*
 * Connects to the picture server over TCP, keeps the newest decoded frame and answers resolution
 * queries and commands. Open parses the address and mode, checks that the server can be reached
 * with a throwaway connection, and applies a resolution that was requested before the open. Run
 * connects the frame socket and starts the receive thread. That thread repeats frame requests,
 * decodes each JPEG into a scratch matrix and swaps it into newest_ under frameLock_; it posts one
 * notice, which GetFrame clears. Commands use their own short connection on a command thread, one
 * at a time under commandLock_, while the caller waits for the result.
 */
#include "video/tcp_remote_data.h"

#include "video/log_categories.h"

#include "platform/mjpeg_decoder.h"
#include "platform/window_messages.h"
#include "video/tcp_protocol.h"

#include <opencv2/core.hpp>

#include <future>
#include <utility>

namespace orbisk {
namespace {

using platform::NetResult;
using platform::TcpConnection;
using platform::WorkerThread;
using Clock = TcpConnection::Clock;

// The socket waits of a worker thread: its stop request ends them.
platform::SocketWait WaitOf(WorkerThread::Context& context) {
    // Maps the thread's wake results to socket results; a stop request ends the wait as kStopped,
    // which makes the socket loops return.
    return [&context](int fd, short events, int timeoutMs) {
        switch (context.WaitFd(fd, timeoutMs, events)) {
            case WorkerThread::Context::Wake::kReady:
                return NetResult::kOk;
            case WorkerThread::Context::Wake::kTimeout:
                return NetResult::kTimedOut;
            case WorkerThread::Context::Wake::kStopped:
                return NetResult::kStopped;
            case WorkerThread::Context::Wake::kError:
                break;
        }
        return NetResult::kFailed;
    };
}

// The four data bytes of an item that carries no data.
std::string Blank() { return std::string(tcp::kBlankData, 4); }

// What a throttled warning adds about the ones held back before it.
std::string HeldBack(long held) {
    // A count of 3 adds " (3 more since the last report)"; a count of 0 adds nothing.
    return held > 0 ? " (" + std::to_string(held) + " more since the last report)" : std::string();
}

}  // namespace

CTcpRemoteData::CTcpRemoteData(TcpTimeouts timeouts, LogThrottle::Now now)
    : timeouts_(timeouts), firstFrame_(now), warnings_(kWarningInterval, std::move(now)) {}

// The receive thread uses the members, so it is stopped before they go.
CTcpRemoteData::~CTcpRemoteData() { Stop(); }

QString CTcpRemoteData::OpenAddress() const {
    return QStringLiteral("%1:%2").arg(QString::fromStdString(host_)).arg(port_);
}

HResult CTcpRemoteData::Open(const QString& address, const QString& mode, const QString& /*serial*/,
                             QObject* /*owner*/, bool /*stillPin*/, int /*deviceIndex*/) {
    // A running stream on the old address ends before host_ and port_ change.
    Stop();
    host_ = tcp::HostOf(address);
    // The previous port is the default for an address that has none.
    const std::optional<tcp::Address> parsed = tcp::ParseAddress(address, port_);
    if (!parsed) {
        qCWarning(lcVideo, "picture server: no port in \"%s\"", qPrintable(address));
        return kEFail;
    }
    port_ = parsed->port;
    const std::optional<int> code = tcp::ModeCode(mode);
    if (!code) {
        qCWarning(lcVideo, "picture server: no mode \"%s\"", qPrintable(mode));
        return kEFail;
    }
    mode_ = *code;
    stop_ = false;
    // The connection only shows that the server can be reached.
    TcpConnection probe;
    // The probe uses the connect time limit, so an unreachable server fails Open within it.
    const NetResult r = probe.Connect(host_, port_, timeouts_.connect);
    if (r != NetResult::kOk) {
        qCWarning(lcVideo, "picture server %s:%d: connect %s", host_.c_str(), port_,
                  platform::NetResultText(r));
        return kEFail;
    }
    probe.ShutdownSend();
    probe.Close();
    // Open but not streaming; Run accepts only this state.
    state_ = kStateStopped;
    if (pending_.set) {
        // std::exchange clears the request before it is applied. A width and height pair wins over
        // an index; host_ is now set, so the call sends the command instead of storing the request
        // again.
        const Pending pending = std::exchange(pending_, Pending{});
        if (pending.width >= 1 && pending.height >= 1) {
            SetResolution(pending.width, pending.height);
        } else if (pending.index > 0) {
            SetResolutionIndex(pending.index);
        }
    }
    return kSOk;
}

void CTcpRemoteData::SetNotify(QObject* window, int message) {
    // The window and message change together under the lock the receive thread reads them with;
    // clearing the flag lets the next frame post again.
    std::lock_guard lock(frameLock_);
    notifyWindow_ = window;
    notifyMessage_ = message;
    noticePending_ = false;
}

bool CTcpRemoteData::Run() {
    // Already streaming: true only while the state is running.
    if (receiveThread_.Running()) {
        return state_ == kStateRunning;
    }
    if (state_ != kStateStopped) {
        return false;
    }
    // The first connect runs on the caller's thread, so a failure returns false and no thread is
    // started.
    const NetResult r = frameSocket_.Connect(host_, port_, timeouts_.connect);
    if (r != NetResult::kOk) {
        qCWarning(lcVideo, "picture server %s:%d: connect %s", host_.c_str(), port_,
                  platform::NetResultText(r));
        return false;
    }
    stop_ = false;
    {
        std::lock_guard lock(frameLock_);
        // Under frameLock_, the lock WaitForFirstFrame waits with.
        firstFrame_.Started();
    }
    receiveThread_.Start([this](WorkerThread::Context& context) { ReceiveThreadProc(context); });
    state_ = kStateRunning;
    return true;
}

bool CTcpRemoteData::Stop() {
    // Only a started stream is taken down; otherwise nothing is torn down.
    if (receiveThread_.Joinable() && state_ == kStateRunning) {
        stop_ = true;
        // Wakes a receive that waits for a stalled server at once.
        frameSocket_.Shutdown();
        receiveThread_.Stop();
        frameSocket_.ShutdownSend();
        frameSocket_.Close();
        // Waiters for a first frame read this state under the same lock.
        std::lock_guard lock(frameLock_);
        firstFrame_.Stopped();
        state_ = kStateStopped;
    } else {
        // A command of another thread runs to its end (its time limits bound it).
        std::lock_guard wait(commandLock_);
    }
    return true;
}

bool CTcpRemoteData::Stopping(const WorkerThread::Context& context) const {
    // stop_ is set by Stop; the stop request comes from the thread's own owner.
    return stop_ || context.StopRequested();
}

void CTcpRemoteData::ReceiveThreadProc(WorkerThread::Context& context) {
    const platform::SocketWait wait = WaitOf(context);
    // Allocated once and reused for every frame.
    std::vector<uint8_t> buffer(tcp::kMaxFrameReply);
    platform::MjpegDecoder decoder;
    bool connected = true;  // Run connected the first time
    while (!Stopping(context)) {
        if (!connected) {
            // The reconnect waits through the thread's context, so Stop interrupts it.
            const NetResult r = frameSocket_.Connect(host_, port_, timeouts_.connect, wait);
            connected = r == NetResult::kOk;
            if (!connected) {
                // A pause between failed attempts keeps a down server from being hammered.
                context.WaitFor(timeouts_.reconnectWait);
                continue;
            }
        }
        // Returns on any socket failure or bad reply; on a stop it leaves the loop, otherwise the
        // loop reconnects.
        RunFrameExchanges(wait, buffer, decoder);
        if (Stopping(context)) {
            break;
        }
        // Broken: a new connection.
        frameSocket_.Close();
        connected = false;
    }
}

void CTcpRemoteData::RunFrameExchanges(const platform::SocketWait& wait,
                                       std::vector<uint8_t>& buffer,
                                       platform::MjpegDecoder& decoder) {
    // Built once per connection, because every frame request has the same bytes.
    const std::vector<uint8_t> request = tcp::BuildRequest(tcp::kItemFrame, Blank(), mode_);
    // `silence` bounds each wait for data to move; no overall deadline is set, since a large frame
    // may take long.
    const auto silence = timeouts_.silence;
    cv::Mat scratch;
    for (;;) {
        NetResult r = frameSocket_.SendAll(request.data(), request.size(), silence, wait);
        uint8_t field[tcp::kReplyLengthField];
        if (r == NetResult::kOk) {
            r = frameSocket_.ReceiveExact(field, sizeof(field), silence, Clock::time_point::max(),
                                          wait);
        }
        if (r != NetResult::kOk) {
            qCDebug(lcVideo, "picture server: frame exchange %s", platform::NetResultText(r));
            return;
        }
        const std::optional<int64_t> length = tcp::ParseReplyLength(field);
        // A reply longer than the buffer is refused before its body is read, so the receive never
        // writes past the buffer.
        if (!length || *length > static_cast<int64_t>(buffer.size())) {
            // The connection is made again at once: a server that keeps
            // answering so would fill the log.
            long held = 0;
            // Pass decides whether this warning is logged now and counts the ones held back.
            if (warnings_.Pass(held)) {
                qCWarning(lcVideo,
                          "picture server: frame reply of a bad length, connection dropped%s",
                          HeldBack(held).c_str());
            }
            // Returning drops the connection: the caller closes the socket and connects again.
            return;
        }
        const auto n = static_cast<size_t>(*length);
        r = frameSocket_.ReceiveExact(buffer.data(), n, silence, Clock::time_point::max(), wait);
        if (r != NetResult::kOk) {
            qCDebug(lcVideo, "picture server: frame body %s", platform::NetResultText(r));
            return;
        }
        // Size texts belong to command answers; on this connection they are
        // not taken (the size list is the UI thread's).
        const tcp::ReplyItems items = tcp::ParseReplyItems(buffer.data(), n);
        for (const auto& [offset, size] : items.frames) {
            // Each frame replaces the previous one, so of several frames in one reply only the
            // last stays as newest_.
            TakeFrame(decoder, buffer.data() + offset, size, scratch);
        }
    }
}

void CTcpRemoteData::TakeFrame(platform::MjpegDecoder& decoder, const uint8_t* data, size_t length,
                               cv::Mat& scratch) {
    // A failed decode empties scratch, and the swap below stores that empty matrix, so GetFrame
    // fails until a frame decodes.
    if (!tcp::DecodeFrame(decoder, data, length, scratch)) {
        qCDebug(lcVideo, "picture server: frame not decoded: %s", decoder.Problem());
    }
    QObject* window = nullptr;
    int message = 0;
    {
        std::lock_guard lock(frameLock_);
        // A swap, not a copy: the old frame's memory returns in scratch for the next decode.
        std::swap(newest_, scratch);
        if (!newest_.empty()) firstFrame_.Stored();
        // One notice until GetFrame or SetNotify clears the flag; frames that arrive meanwhile
        // only replace newest_.
        if (notifyWindow_ != nullptr && !noticePending_) {
            noticePending_ = true;
            window = notifyWindow_;
            message = notifyMessage_;
        }
    }
    // Posted after the lock is released.
    platform::PostWindowMessage(window, message);
}

bool CTcpRemoteData::SendCommand(int32_t type, const std::string& text, const std::string& host,
                                 int mode, int port) {
    // A second command at the same time returns false at once; Stop's other branch waits on this
    // lock.
    std::unique_lock busy(commandLock_, std::try_to_lock);
    if (!busy.owns_lock()) {
        return false;  // one command at a time
    }
    TcpConnection connection;
    bool completed = false;
    const NetResult r = connection.Connect(host, port, timeouts_.connect);
    if (r == NetResult::kOk) {
        std::promise<bool> done;
        std::future<bool> result = done.get_future();
        // The command runs on a worker thread, so its socket waits can be ended by that thread's
        // stop request; the caller blocks on the future.
        if (commandThread_.Start([&](WorkerThread::Context& context) {
                done.set_value(RunCommand(WaitOf(context), connection, type, text, mode));
            })) {
            completed = result.get();
        }
        commandThread_.Stop();  // it has ended: only joined
    } else {
        qCWarning(lcVideo, "picture server %s:%d: command connect %s", host.c_str(), port,
                  platform::NetResultText(r));
    }
    connection.ShutdownSend();
    connection.Close();
    return completed;
}

bool CTcpRemoteData::RunCommand(const platform::SocketWait& wait, TcpConnection& connection,
                                int32_t type, const std::string& text, int mode) {
    // Only the size command carries its text; the others send blank data.
    const std::vector<uint8_t> request =
        tcp::BuildRequest(type, type == tcp::kItemSetSize ? text : Blank(), mode);
    // Empty when the body does not fit the four-byte length field.
    if (request.empty()) {
        return false;
    }
    // The deadline bounds the whole answer, and `idle` bounds each single wait.
    const Clock::time_point deadline = Clock::now() + timeouts_.reply;
    const auto idle = timeouts_.reply;
    NetResult r = connection.SendAll(request.data(), request.size(), idle, wait);
    uint8_t field[tcp::kReplyLengthField];
    if (r == NetResult::kOk) {
        r = connection.ReceiveExact(field, sizeof(field), idle, deadline, wait);
    }
    if (r != NetResult::kOk) {
        qCWarning(lcVideo, "picture server: command %d %s", type, platform::NetResultText(r));
        return false;
    }
    const std::optional<int64_t> length = tcp::ParseReplyLength(field);
    // The limit matches the stack buffer below, so the receive cannot write past it.
    if (!length || *length > static_cast<int64_t>(tcp::kMaxCommandReply)) {
        qCWarning(lcVideo, "picture server: command %d answered with a bad length", type);
        return false;
    }
    uint8_t body[tcp::kMaxCommandReply];
    const auto n = static_cast<size_t>(*length);
    r = connection.ReceiveExact(body, n, idle, deadline, wait);
    if (r != NetResult::kOk) {
        qCWarning(lcVideo, "picture server: command %d answer %s", type,
                  platform::NetResultText(r));
        return false;
    }
    const tcp::ReplyItems items = tcp::ParseReplyItems(body, n);
    // A malformed answer adds none of its sizes, even ones that parsed.
    if (!items.wellFormed) {
        qCWarning(lcVideo, "picture server: command %d answer malformed", type);
        return false;
    }
    // The caller waits meanwhile and reads the list only afterwards.
    sizes_.insert(sizes_.end(), items.sizes.begin(), items.sizes.end());
    // Frames in a command answer reach newest_ and the notice the same way as streamed ones, with
    // a decoder of their own.
    if (!items.frames.empty()) {
        platform::MjpegDecoder decoder;
        cv::Mat scratch;
        for (const auto& [offset, size] : items.frames) {
            TakeFrame(decoder, body + offset, size, scratch);
        }
    }
    return true;
}

bool CTcpRemoteData::QueryResolutions(const QString& address, const QString& modeText) {
    // One character c stands for "1c", as in ModeCode.
    const QString mode = modeText.size() == 1 ? QStringLiteral("1") + modeText : modeText;
    if (mode.isEmpty()) {
        return false;
    }
    // A cached list is reused without a command when the host matches and the mode's last digit
    // matches the cached mode's.
    if (!sizes_.empty() && tcp::HostOf(address) == cacheHost_ &&
        mode.back() == QString::number(cacheMode_).back()) {
        return true;
    }
    const std::optional<tcp::Address> parsed = tcp::ParseAddress(address, port_);
    if (!parsed) {
        return false;
    }
    cacheHost_ = parsed->host;
    // A mode that is no code falls back to 10.
    cacheMode_ = tcp::ModeCode(mode).value_or(10);
    // Cleared before the command because RunCommand appends to the list.
    sizes_.clear();
    const bool answered =
        SendCommand(tcp::kItemSizeList, Blank(), parsed->host, cacheMode_, parsed->port);
    if (!answered) {
        sizes_.clear();  // a partial list must not answer later queries
    }
    return answered;
}

int CTcpRemoteData::GetResolutionCount() {
    // Before any Open there is nothing to ask, and no network call is made.
    if (state_ == kStateClosed) {
        return -1;
    }
    return QueryResolutions(OpenAddress(), QString::number(mode_)) ? static_cast<int>(sizes_.size())
                                                                   : -1;
}

int CTcpRemoteData::GetDeviceResolutionCount(const QString& address, const QString& mode,
                                             int /*deviceIndex*/) {
    return QueryResolutions(address, mode) ? static_cast<int>(sizes_.size()) : -1;
}

int CTcpRemoteData::GetResolutionAt(int index, int& width, int& height) {
    // The count call fetches the list or reuses the cached one before the index is checked.
    if (GetResolutionCount() < 0 || index < 0 || index >= static_cast<int>(sizes_.size())) {
        return -1;
    }
    width = sizes_[index].width;
    height = sizes_[index].height;
    return 0;
}

int CTcpRemoteData::GetDeviceResolutionAt(const QString& address, const QString& mode,
                                          int deviceIndex, int index, int& width, int& height) {
    if (GetDeviceResolutionCount(address, mode, deviceIndex) < 0 || index < 0 ||
        index >= static_cast<int>(sizes_.size())) {
        return -1;
    }
    width = sizes_[index].width;
    height = sizes_[index].height;
    return 0;
}

int CTcpRemoteData::CountDevices(const QString& address, const QString& mode) {
    return QueryResolutions(address, mode) ? 1 : 0;
}

HResult CTcpRemoteData::SetResolution(int width, int height) {
    if (width <= 0 || height <= 0) {
        return kEFail;
    }
    if (host_.empty()) {
        // Before Open there is no host: the request is kept for Open, and 1 tells the caller so.
        pending_ = {-1, width, height, true};
        return 1;
    }
    return SendCommand(tcp::kItemSetSize, tcp::SizeText(width, height), host_, mode_, port_)
               ? kSOk
               : kEFail;
}

HResult CTcpRemoteData::SetResolutionIndex(int index) {
    if (index < 0) {
        return kEFail;
    }
    if (host_.empty()) {
        pending_ = {index, -1, -1, true};
        return 1;
    }
    int width = 0, height = 0;
    // The index is resolved through the size list, which may query the server.
    if (GetResolutionAt(index, width, height) != 0) {
        return kEFail;
    }
    return SetResolution(width, height);
}

void CTcpRemoteData::GetResolution(int& width, int& height) {
    std::lock_guard lock(frameLock_);
    // Before the first frame, width and height stay as the caller set them.
    if (!newest_.empty()) {
        width = newest_.cols;
        height = newest_.rows;
    }
}

bool CTcpRemoteData::GetFrame(CBasePR* target) {
    if (target == nullptr) {
        return false;
    }
    std::lock_guard lock(frameLock_);
    // Taking a frame allows the next frame to post a notice.
    noticePending_ = false;
    // Converted under the lock, because the receive thread swaps newest_; the two buffers keep
    // their memory between calls.
    return tcp::StoreFrame(newest_, *target, greyAsBgr_, flipped_);
}

bool CTcpRemoteData::WaitForFirstFrame(std::chrono::milliseconds timeout) {
    std::unique_lock lock(frameLock_);
    // The predicate is checked under frameLock_, the lock TakeFrame stores frames under.
    return firstFrame_.Wait(lock, timeout, [this] { return !newest_.empty(); });
}

cv::Mat& CTcpRemoteData::GetFrameMat(cv::Mat& image) {
    std::lock_guard lock(frameLock_);
    if (newest_.empty()) {
        image.release();
    } else {
        // A deep copy, so the caller's image outlives later swaps of newest_.
        newest_.copyTo(image);
    }
    return image;
}

}  // namespace orbisk

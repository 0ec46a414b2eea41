/*
 * Records the preview into an ASF file on a worker thread. Start checks the arguments and
 * configures the writer with sound when an audio input opens, falling back to picture only if the
 * writer refuses the sound; it then launches Record. Record paces frames on the recording clock,
 * takes each picture through WriteFrame, then lets TakeAudio copy the input's samples and pad with
 * silence so the sound keeps up with elapsed time. Stop joins the thread and turns the writer's
 * outcome into a result. status_, the frame counters and hasAudio_ are atomics that other threads
 * may read.
 */
#include "video/asf_recorder.h"
#include "platform/atomic_file.h"

#include "video/log_categories.h"
#include "video/recording_frame.h"
#include "video/show_video.h"

#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace orbisk {
namespace {

// kAudioChunk, in sample frames, bounds each read and each silence write; the buffers hold
// kAudioChunk times the channel count int16 values.
constexpr int kAudioBitRate = 64000;
constexpr int kAudioChunk = 4096;  // sample frames per read
constexpr int64_t kNanosPerSecond = 1'000'000'000;

// No space, file too big and quota exceeded map to kEDiskFull; any other errno maps to
// kEWriteFault.
HResult WriteFailure(int error) {
    switch (error) {
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
            return kEDiskFull;
        default:
            return kEWriteFault;
    }
}

}  // namespace

HResult ConfigureAsfProfile(AsfProfile& profile, const AsfWriterConfig& config, int width,
                            int height, int bitRate) {
    profile.video.width = width;
    profile.video.height = height;
    profile.video.bitRate = bitRate;
    // The audio stream is passed as it stands, so a profile whose audio was reset makes a
    // picture-only file.
    if (config.writer.Open(config.path, profile.video, profile.audio)) {
        return kSOk;
    }
    // NameTaken separates an existing name from other refusals, so Start can skip the picture-only
    // retry for it.
    return config.writer.NameTaken() ? kEFileExists : kEFail;
}

HResult ConfigureAsfProfileVideoOnly(AsfProfile& profile, const AsfWriterConfig& config, int width,
                                     int height, int bitRate) {
    profile.audio.reset();
    return ConfigureAsfProfile(profile, config, width, height, bitRate);
}

CVideoRecorder::CVideoRecorder() : CVideoRecorder(Seams{}) {}

CVideoRecorder::CVideoRecorder(Seams seams) : seams_(std::move(seams)) {
    // A null clock is replaced with the steady clock, so Record can dereference seams_.clock
    // without checking it.
    if (!seams_.clock) {
        seams_.clock = std::make_shared<SteadyRecordingClock>();
    }
}

// Stop joins the thread before the writer, input and images it uses are destroyed.
CVideoRecorder::~CVideoRecorder() { Stop(); }

HResult CVideoRecorder::Start(IShowHWnd* preview, const QString& path, int width, int height,
                              int framesPerSecond, int bitRate) {
    if (built_) {
        Stop();
    }
    // The counters and status are reset before the argument check, so even a refused Start reports
    // fresh ones.
    status_ = kSOk;
    framesWritten_ = 0;
    framesSkipped_ = 0;
    hasAudio_ = false;
    // yuv420p needs even sizes.
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0 || framesPerSecond <= 0 ||
        framesPerSecond > 120 || bitRate <= 0) {
        return kEInvalidArg;
    }
    // The frame rate is the recording's own; the size and bit rate are set
    // by the profile step.
    AsfProfile profile{.video = {.framesPerSecond = framesPerSecond}, .audio = std::nullopt};
    // A null audio seam, or a null input from it, gives a picture-only profile.
    audio_ = seams_.audio ? seams_.audio() : nullptr;
    if (audio_) {
        profile.audio =
            platform::AsfAudioFormat{audio_->SampleRate(), audio_->Channels(), kAudioBitRate};
    }
    const AsfWriterConfig config{writer_, path};
    HResult result = profile.audio
                         ? ConfigureAsfProfile(profile, config, width, height, bitRate)
                         : ConfigureAsfProfileVideoOnly(profile, config, width, height, bitRate);
    // Only kEFail with sound is retried without it; kEFileExists is returned as is. The refusal
    // text is read first so the log names the sound attempt's reason.
    if (result == kEFail && profile.audio) {
        // Sound the encoder refuses still leaves the picture; a taken name
        // is no matter of sound.
        const QString refusal = writer_.ErrorText();
        result = ConfigureAsfProfileVideoOnly(profile, config, width, height, bitRate);
        if (result == kSOk) {
            qCInfo(lcVideo) << "recording without sound:" << refusal;
        }
    }
    // On failure no thread starts and built_ stays false, so a later Stop returns kSFalse.
    if (result != kSOk) {
        audio_.reset();
        return result;
    }
    if (!profile.audio) {
        audio_.reset();
    }
    // Taken from the writer, not the profile, so TakeAudio writes sound only when the file really
    // has an audio stream.
    hasAudio_ = writer_.HasAudio();
    // A black frame of the requested size is written until the preview has a picture. picture_ is
    // emptied so a previous recording's last picture isn't reused.
    sample_ = cv::Mat::zeros(height, width, CV_8UC3);
    picture_.release();
    provider_ = preview;
    framesPerSecond_ = framesPerSecond;
    outcome_ = platform::AsfWriter::Outcome::kComplete;
    notConfirmed_ = false;
    thread_.Start([this](platform::WorkerThread::Context& context) { Record(context); });
    built_ = true;
    return kSOk;
}

HResult CVideoRecorder::Stop() {
    if (!built_) {
        return kSFalse;
    }
    // The thread finishes the file before it ends.
    thread_.Stop();
    built_ = false;
    provider_ = nullptr;
    const HResult status = status_;
    // kRemoved means nothing was kept: a negative recorded status is returned, otherwise kEFail.
    switch (outcome_) {
        case platform::AsfWriter::Outcome::kComplete:
            return notConfirmed_ ? kSNotConfirmed : kSOk;
        case platform::AsfWriter::Outcome::kTruncated:
            return notConfirmed_ ? kSTruncatedNotConfirmed : kSTruncated;
        case platform::AsfWriter::Outcome::kRemoved:
            break;
    }
    return status < 0 ? status : kEFail;
}

void CVideoRecorder::Record(platform::WorkerThread::Context& context) {
    IRecordingClock& clock = *seams_.clock;
    const IRecordingClock::Duration start = clock.Now();
    // What the input caught before the first frame belongs to no frame.
    if (audio_) {
        // Full chunks are read until a short read shows the backlog is drained; the last partial
        // chunk is thrown away too.
        std::vector<int16_t> discard(static_cast<size_t>(kAudioChunk * audio_->Channels()));
        while (audio_->Read(discard.data(), kAudioChunk) == kAudioChunk) {
        }
    }
    const auto frameTime = [this](int64_t index) {
        // The start of period index: at 30 fps, frame 3 is due at 100,000,000 ns.
        return IRecordingClock::Duration(index * kNanosPerSecond / framesPerSecond_);
    };
    // Half a second of lag at most.
    const int64_t maxLag = std::max(1, framesPerSecond_ / 2);
    int64_t next = 0;
    bool ok = true;
    // The loop ends when WaitUntil returns false (the thread is told to stop) or when a frame or
    // sound write fails.
    while (ok && clock.WaitUntil(start + frameTime(next), context)) {
        const IRecordingClock::Duration elapsed = clock.Now() - start;
        // A frame a little late keeps its period and the next ones catch up;
        // one further behind than the sound may drift skips to the period
        // it is made in.
        const int64_t due = elapsed.count() * framesPerSecond_ / kNanosPerSecond;
        // At 30 fps with next 10, an elapsed 0.4 s gives due 12, within maxLag, so index stays 10.
        // An elapsed 1.0 s gives due 30, which is 20 behind, so index jumps to 30 and 20 periods
        // count as skipped.
        const int64_t index = due - next > maxLag ? due : next;
        framesSkipped_ += static_cast<long>(index - next);
        ok = WriteFrame(index) && TakeAudio(elapsed, false);
        next = index + 1;
    }
    // Only after a clean loop is the remaining sound taken with final set, padding silence right
    // up to the end time.
    if (ok) {
        TakeAudio(clock.Now() - start, true);
    }
    {
        // The file is finished and synced on this thread.
        const platform::DurabilityDoubts doubts;
        outcome_ = writer_.Finish();
        notConfirmed_ = !doubts.Files().isEmpty();
    }
    audio_.reset();
    // A write error takes precedence over the outcome. An incomplete file without a write error
    // gets kEFail.
    if (writer_.WriteFailed()) {
        status_ = WriteFailure(writer_.WriteErrno());
    } else if (outcome_ != platform::AsfWriter::Outcome::kComplete) {
        status_ = kEFail;
    }
    if (status_ < 0) {
        qCWarning(lcVideo).noquote() << "recording ended:" << writer_.ErrorText();
    }
}

bool CVideoRecorder::WriteFrame(int64_t index) {
    // With no preview, or no new picture, sample_ is written unchanged and the last frame repeats.
    if (provider_) {
        // Leaves the picture as it was when the preview has none.
        provider_->RenderFrame(picture_);
        if (!picture_.empty()) {
            ScaleIntoSample(picture_, sample_);
        }
    }
    // The period index, not a running count, is passed, so skipped periods leave a gap in the
    // timestamps.
    if (!writer_.WriteVideo(sample_.data, static_cast<int>(sample_.step), index)) {
        return false;
    }
    ++framesWritten_;
    return true;
}

bool CVideoRecorder::TakeAudio(IRecordingClock::Duration elapsed, bool final) {
    if (!hasAudio_) {
        return true;
    }
    // Reads until a short read. A negative count drops the input, and the code below fills
    // everything after it with silence.
    if (audio_) {
        std::vector<int16_t> buffer(static_cast<size_t>(kAudioChunk * audio_->Channels()));
        for (;;) {
            const int n = audio_->Read(buffer.data(), kAudioChunk);
            if (n < 0) {
                qCInfo(lcVideo) << "the audio input is gone; silence follows";
                audio_.reset();
                break;
            }
            if (n > 0 && !writer_.WriteAudio(buffer.data(), n)) {
                return false;
            }
            if (n < kAudioChunk) {
                break;
            }
        }
    }
    // The sound follows the elapsed time: what the input lost (an overrun,
    // an input gone) becomes silence. A live input lags by what it buffers.
    const platform::AsfAudioFormat format = writer_.AudioFormat();
    const int64_t rate = format.sampleRate;
    const int64_t due = elapsed.count() * rate / kNanosPerSecond;
    const int64_t behind = due - writer_.AudioFramesWritten();
    // While the input is live, a lag up to 0.3 s counts as buffering; beyond that, silence fills
    // the gap down to 0.1 s behind. At 48000 Hz, being 20000 frames behind writes 15200 frames of
    // silence. When final, or with the input gone, the whole gap is filled.
    const bool live = audio_ && !final;
    const int64_t slack = live ? rate * 3 / 10 : 0;
    if (behind <= slack) {
        return true;
    }
    int64_t silence = live ? behind - rate / 10 : behind;
    // The zero buffer is sized by the writer's channel count, since the input may already be gone.
    const std::vector<int16_t> zeros(static_cast<size_t>(kAudioChunk * format.channels), 0);
    while (silence > 0) {
        const int n = static_cast<int>(std::min<int64_t>(silence, kAudioChunk));
        if (!writer_.WriteAudio(zeros.data(), n)) {
            return false;
        }
        silence -= n;
    }
    return true;
}

}  // namespace orbisk

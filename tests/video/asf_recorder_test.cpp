/*
 * Drives CVideoRecorder with a FastRecordingClock, a scripted preview and, for sound, a sine
 * input, then checks the ASF files it leaves by reading them back with libavformat, ffprobe and
 * ffmpeg. The Seams given to the recorder carry the clock and an audio factory; a null factory
 * records picture only. Tests wait on the clock's Reached or on the recorder's state, call Stop,
 * and compare frame counts and times with what the clock's schedule implies. Further suites call
 * ConfigureAsfProfile with a platform::AsfWriter directly, and cover starts that must fail, a name
 * already taken, a disk that fills and a file system whose trim, sync or close fails.
 */
#include "video/asf_recorder.h"

#include "tests/support/fast_recording_clock.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/file_system_stand_in.h"
#include "tests/support/log_capture.h"
#include "tests/support/null_preview.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"
#include "tests/video/asf_probe.h"
#include "tests/video/preview_frames.h"
#include "video/show_video.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <opencv2/core.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orbisk {
namespace {

using namespace std::chrono_literals;
using Duration = IRecordingClock::Duration;

// A sine tone at full pace with the clock: by any moment exactly the
// samples up to it have arrived.
class SineInput : public platform::IAudioInput {
  public:
    SineInput(IRecordingClock& clock, int rate) : clock_(clock), rate_(rate) {}
    int SampleRate() const override { return rate_; }
    int Channels() const override { return 1; }
    int Read(int16_t* samples, int maxFrames) override {
        // Treats Now's count as nanoseconds, as the divisor does: at 0.5 s and 44100 Hz, 22050
        // samples are due in all; int64 keeps even 60 s times 44100 far from overflow.
        const int64_t due = clock_.Now().count() * rate_ / 1'000'000'000;
        // Only the part not yet handed out is returned, capped at the caller's room; a clock
        // behind produced_ gives a negative n, which is returned as 0.
        const int n = static_cast<int>(std::min<int64_t>(due - produced_, maxFrames));
        for (int i = 0; i < n; ++i, ++produced_) {
            // 16384 is half of int16 full scale, which the sound level expected in the sound test
            // relies on.
            samples[i] =
                static_cast<int16_t>(16384 * std::sin(2 * std::numbers::pi * 440.0 *
                                                      static_cast<double>(produced_) / rate_));
        }
        return std::max(n, 0);
    }

  private:
    IRecordingClock& clock_;
    int rate_;
    // Samples handed out so far, which is also the sine's phase, so successive reads join without
    // a jump.
    int64_t produced_ = 0;
};

// The preview as the recorder sees it: RenderFrame hands out what the test
// scripts for each call (an empty picture: none yet), maybe slowly.
class ScriptedPreview : public test::NullPreview {
  public:
    // Set before Start; the default gives no picture at any call.
    std::function<cv::Mat(int call)> script = [](int) { return cv::Mat(); };
    std::chrono::milliseconds delay{0};
    // Atomic because RenderFrame runs on the recorder's thread while the test thread reads these.
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};

    void RenderFrame(cv::Mat& image) override {
        // Raised before the delay so a test can tell that a render is under way and stop the
        // recorder in the middle of one.
        inside = true;
        if (delay.count() > 0) std::this_thread::sleep_for(delay);  // a slow preview
        // calls is read before it is incremented, so the script sees 0 on the first render.
        image = script(calls++);
        inside = false;
    }
};

// All three channels alike, a neutral grey, 1600 by 1200 unless sizes are given.
cv::Mat Grey(int value, int width = 1600, int height = 1200) {
    return cv::Mat(height, width, CV_8UC3, cv::Scalar::all(value));
}

class AsfRecording : public testing::Test {
  protected:
    // The clock pointer is copied here, so a test that replaces clock must do it before calling
    // this.
    CVideoRecorder::Seams VideoOnly() {
        CVideoRecorder::Seams seams;
        seams.clock = clock;
        seams.audio = nullptr;
        return seams;
    }
    // Every file a test keeps must read cleanly in FFmpeg's own programs.
    void ExpectPlaysCleanly(const QString& path) {
        EXPECT_EQ(test::FfmpegErrors(path), "") << path.toStdString();
    }

    test::TempDir dir;
    // Declared after dir, so dir already exists when its File builds the path.
    QString path = dir.File("clip.asf");
    std::shared_ptr<test::FastRecordingClock> clock =
        std::make_shared<test::FastRecordingClock>(2s);
    ScriptedPreview preview;
};

TEST_F(AsfRecording, TwoSecondsOfVideoBlackUntilThePreviewHasAPicture) {
    // No picture for the first three frames, one for the next three, then
    // none again: black first, then the last good picture repeated.
    preview.script = [](int call) { return call >= 3 && call < 6 ? Grey(200) : cv::Mat(); };
    CVideoRecorder recorder(VideoOnly());
    // 1280 by 960 at 10 frames per second and 462500 bits per second.
    ASSERT_EQ(recorder.Start(&preview, path, 1280, 960, 10, 462500), kSOk);
    EXPECT_FALSE(recorder.HasAudio());
    ASSERT_TRUE(test::WaitUntil([&] { return clock->Reached(); }));
    EXPECT_EQ(recorder.Stop(), kSOk);
    // A second Stop finds nothing running and says kSFalse.
    EXPECT_EQ(recorder.Stop(), kSFalse);
    // Two seconds at 10 per second is 20 frames, and none fell far enough behind to be skipped.
    EXPECT_EQ(recorder.FramesWritten(), 20);
    EXPECT_EQ(recorder.FramesSkipped(), 0);

    const test::ReadBack back = test::ReadBackFile(path);
    ASSERT_TRUE(back.opened);
    EXPECT_EQ(back.format, "asf");
    ASSERT_EQ(back.streams.size(), 1u);
    const test::ReadBackStream& video = back.streams[0];
    EXPECT_EQ(video.type, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(video.codec, AV_CODEC_ID_WMV2);
    EXPECT_EQ(video.width, 1280);
    EXPECT_EQ(video.height, 960);
    EXPECT_NEAR(static_cast<double>(video.times.size()), 20, 2);
    for (size_t i = 1; i < video.times.size(); ++i) {
        // Frame i sits at i times 0.1 s, so neighbours are 0.1 s apart within 2 ms.
        EXPECT_NEAR(video.times[i] - video.times[i - 1], 0.1, 0.002) << i;
    }
    // ASF keeps no frame durations: the last frame starts at 1.9 s.
    EXPECT_NEAR(video.times.back(), 1.9, 0.01);
    ASSERT_EQ(back.pictureLuma.size(), video.times.size());
    EXPECT_EQ(back.decodeErrors, 0);
    EXPECT_LT(back.pictureLuma.front(), 20);  // black is luma 16
    EXPECT_GT(back.pictureLuma[4], 150);      // grey 200 is luma 188
    // Calls from 6 on give no picture and repeat the grey one, so the last frame matches frame 4.
    EXPECT_NEAR(back.pictureLuma.back(), back.pictureLuma[4], 3);

    const test::Probed probed = test::Ffprobe(path);
    ASSERT_TRUE(probed.ran);
    EXPECT_EQ(probed.format, "asf");
    ASSERT_EQ(probed.streams.size(), 1u);
    EXPECT_EQ(probed.streams[0].type, "video");
    EXPECT_EQ(probed.streams[0].codec, "wmv2");
    EXPECT_EQ(probed.streams[0].width, 1280);
    EXPECT_EQ(probed.streams[0].height, 960);
    EXPECT_NEAR(static_cast<double>(probed.streams[0].frames), 20, 2);
    // Expected near the clock's 2 s span, though the last packet starts at 1.9 s.
    EXPECT_NEAR(probed.duration, 2.0, 0.15);
    ExpectPlaysCleanly(path);
}

TEST_F(AsfRecording, SoundFromTheInputRunsAsLongAsThePicture) {
    preview.script = [](int) { return Grey(120, 640, 480); };
    CVideoRecorder::Seams seams = VideoOnly();
    // A 44100 Hz mono sine that runs on the test's clock, so sound and picture share one time
    // line.
    seams.audio = [this] { return std::make_unique<SineInput>(*clock, 44100); };
    CVideoRecorder recorder(std::move(seams));
    ASSERT_EQ(recorder.Start(&preview, path, 640, 480, 10, 462500), kSOk);
    EXPECT_TRUE(recorder.HasAudio());
    ASSERT_TRUE(test::WaitUntil([&] { return clock->Reached(); }));
    EXPECT_EQ(recorder.Stop(), kSOk);

    const test::ReadBack back = test::ReadBackFile(path);
    ASSERT_TRUE(back.opened);
    const test::ReadBackStream* audio = back.Stream(AVMEDIA_TYPE_AUDIO);
    const test::ReadBackStream* video = back.Stream(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(audio->codec, AV_CODEC_ID_WMAV2);
    // The last frame of sound is filled up with silence: at most one more.
    EXPECT_NEAR(audio->end, 2.0, 0.1);
    EXPECT_NEAR(video->times.back(), 1.9, 0.01);
    // A sine of amplitude one half.
    EXPECT_NEAR(back.soundRms, 0.5 / std::sqrt(2.0), 0.05);

    const test::Probed probed = test::Ffprobe(path);
    ASSERT_TRUE(probed.ran);
    const test::ProbedStream* sound = probed.Stream("audio");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->codec, "wmav2");
    EXPECT_NEAR(probed.duration, 2.0, 0.15);
    ASSERT_NE(probed.Stream("video"), nullptr);
    EXPECT_EQ(probed.Stream("video")->width, 640);
    ExpectPlaysCleanly(path);
}

TEST_F(AsfRecording, FramesKeepTheRequestedRateAndSkipOnlyWhenFarBehind) {
    // Three seconds at 20 frames per second gives 60 slots of 0.05 s each.
    clock = std::make_shared<test::FastRecordingClock>(3s);
    // Held up 300 ms at 1 s: the frames catch up in their own periods.
    // Held up 800 ms at 2 s, more than the half second allowed: the
    // recording goes on at 2.8 s.
    clock->wakesLate = {{1s, 1300ms}, {2s, 2800ms}};
    preview.script = [](int) { return Grey(60, 320, 240); };
    CVideoRecorder recorder(VideoOnly());
    ASSERT_EQ(recorder.Start(&preview, path, 320, 240, 20, 200000), kSOk);
    ASSERT_TRUE(test::WaitUntil([&] { return clock->Reached(); }));
    EXPECT_EQ(recorder.Stop(), kSOk);
    // The 40 slots before 2 s and the 4 from 2.8 s to 2.95 s are written; the 16 from 2.0 s to
    // 2.75 s, missed in the 800 ms hold, are skipped, and 44 plus 16 is 60.
    EXPECT_EQ(recorder.FramesWritten(), 44);
    EXPECT_EQ(recorder.FramesSkipped(), 16);

    std::vector<double> expected;
    // Frames 0 to 39 keep their own slot times, even those due between 1.0 s and 1.3 s that were
    // written late after the 300 ms hold.
    for (int i = 0; i < 40; ++i) expected.push_back(i * 0.05);
    // Slot 56 is 2.8 s, where the recording goes on after the skip.
    for (int i = 56; i < 60; ++i) expected.push_back(i * 0.05);
    const test::ReadBack back = test::ReadBackFile(path);
    ASSERT_EQ(back.streams.size(), 1u);
    ASSERT_EQ(back.streams[0].times.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(back.streams[0].times[i], expected[i], 0.002) << i;
    }
    const test::Probed probed = test::Ffprobe(path);
    ASSERT_TRUE(probed.ran);
    ASSERT_EQ(probed.streams.size(), 1u);
    EXPECT_EQ(probed.streams[0].frames, 44);
    // The file still spans the full three seconds despite the gap.
    EXPECT_NEAR(probed.duration, 3.0, 0.1);
    ExpectPlaysCleanly(path);
}

TEST_F(AsfRecording, StopDuringASlowRenderFrameReturnsSoonWithACompleteFile) {
    // Sixty seconds of frames at 200 ms each would take two minutes: a stop
    // that waited for them is far beyond the bound, which a loaded machine
    // keeps for a stop that waits for one frame.
    clock = std::make_shared<test::FastRecordingClock>(60s);
    preview.script = [](int) { return Grey(90, 640, 480); };
    // Each render takes 200 ms, twice the 100 ms frame period at 10 frames per second.
    preview.delay = 200ms;
    CVideoRecorder recorder(VideoOnly());
    ASSERT_EQ(recorder.Start(&preview, path, 640, 480, 10, 462500), kSOk);
    // Stop is only called once a render is in progress, so it always meets a slow call under way.
    ASSERT_TRUE(test::WaitUntil([&] { return preview.inside.load(); }));
    // calls counts renders begun; it is read just before Stop to bound how many more start after
    // it.
    const int before = preview.calls;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(recorder.Stop(), kSOk);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    // The render under way has finished by the time Stop returns.
    EXPECT_FALSE(preview.inside);
    // The frame under way, and at most one begun before the stop was seen.
    EXPECT_LE(preview.calls, before + 2);

    const test::Probed probed = test::Ffprobe(path);
    ASSERT_TRUE(probed.ran);
    ASSERT_EQ(probed.streams.size(), 1u);
    // At least one frame reached the file.
    EXPECT_GE(probed.streams[0].frames, 1);
    ExpectPlaysCleanly(path);
}

// Six flat patches, three by two: blue, green, red; white, mid grey, orange.
const std::vector<cv::Scalar> kPatchColours = {{255, 0, 0},     {0, 255, 0},     {0, 0, 255},
                                               {255, 255, 255}, {128, 128, 128}, {30, 140, 230}};

cv::Mat Patches(int width, int height) {
    cv::Mat m(height, width, CV_8UC3);
    for (int i = 0; i < 6; ++i) {
        // With width 1280, the columns start at 0, 426 and 853, each 426 wide; the rows start at 0
        // and at half the height.
        const int col = i % 3, row = i / 3;
        m(cv::Rect(col * width / 3, row * height / 2, width / 3, height / 2))
            .setTo(kPatchColours[static_cast<size_t>(i)]);
    }
    return m;
}

TEST_F(AsfRecording, ColoursComeBackAsTheyWereRecorded) {
    preview.script = [](int) { return Patches(1280, 960); };
    CVideoRecorder recorder(VideoOnly());
    ASSERT_EQ(recorder.Start(&preview, path, 1280, 960, 10, 462500), kSOk);
    ASSERT_TRUE(test::WaitUntil([&] { return clock->Reached(); }));
    EXPECT_EQ(recorder.Stop(), kSOk);

    // Another program's decoder: a swap of red and blue or of the two
    // chroma planes, or a range mistake, is far outside the tolerance.
    const cv::Mat decoded = test::FfmpegFirstPicture(path, 1280, 960);
    ASSERT_FALSE(decoded.empty());
    for (int i = 0; i < 6; ++i) {
        const int col = i % 3, row = i / 3;
        // Patch centres lie at x 213, 639 and 1066 and y 240 and 720, away from the borders
        // between patches.
        const cv::Point centre(col * 1280 / 3 + 1280 / 6, row * 960 / 2 + 960 / 4);
        // Both sides are in BGR order: ffmpeg is asked for bgr24, and kPatchColours are OpenCV
        // scalars.
        const cv::Vec3b got = decoded.at<cv::Vec3b>(centre);
        const cv::Scalar& want = kPatchColours[static_cast<size_t>(i)];
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(got[c], want[c], 6) << "patch " << i << " channel " << c;
        }
    }
}

struct ProfileCase {
    std::string name;
    bool sound;
};

// gtest prints a parameter through PrintTo, so failure messages show the case name rather than raw
// bytes.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class AsfProfiles : public AsfRecording, public testing::WithParamInterface<ProfileCase> {};

TEST_P(AsfProfiles, SetTheVideoStreamAndKeepOrDropTheSound) {
    const bool sound = GetParam().sound;
    // Only the frame rate and the audio format are set here; the width, height and bit rate
    // checked below come from the configure call.
    AsfProfile profile{.video = {.framesPerSecond = 10},
                       .audio = platform::AsfAudioFormat{44100, 1, 64000}};
    platform::AsfWriter writer;
    const AsfWriterConfig config{writer, path};
    // The video-only call must empty profile.audio, as checked below, even though it was set.
    const HResult result = sound ? ConfigureAsfProfile(profile, config, 640, 480, 300000)
                                 : ConfigureAsfProfileVideoOnly(profile, config, 640, 480, 300000);
    ASSERT_EQ(result, kSOk);
    EXPECT_EQ(profile.video.width, 640);
    EXPECT_EQ(profile.video.height, 480);
    EXPECT_EQ(profile.video.bitRate, 300000);
    EXPECT_EQ(profile.video.framesPerSecond, 10);
    EXPECT_EQ(profile.audio.has_value(), sound);
    EXPECT_EQ(writer.HasAudio(), sound);

    const cv::Mat picture = Grey(120, 640, 480);
    for (int i = 0; i < 10; ++i) {
        // The third argument is the frame's index; 0 to 9 make ten frames, one second at 10 per
        // second.
        ASSERT_TRUE(writer.WriteVideo(picture.data, static_cast<int>(picture.step), i));
    }
    if (sound) {
        // One second of mono silence at 44100 Hz, to match the ten frames.
        const std::vector<int16_t> silence(44100, 0);
        ASSERT_TRUE(writer.WriteAudio(silence.data(), 44100));
    }
    // Finish must report a complete file before ffprobe reads it.
    ASSERT_EQ(writer.Finish(), platform::AsfWriter::Outcome::kComplete);

    const test::Probed probed = test::Ffprobe(path);
    ASSERT_TRUE(probed.ran);
    ASSERT_EQ(probed.streams.size(), sound ? 2u : 1u);
    const test::ProbedStream* video = probed.Stream("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codec, "wmv2");
    EXPECT_EQ(video->width, 640);
    EXPECT_EQ(video->height, 480);
    EXPECT_EQ(video->frames, 10);
    const test::ProbedStream* audio = probed.Stream("audio");
    ASSERT_EQ(audio != nullptr, sound);
    if (sound) {
        EXPECT_EQ(audio->codec, "wmav2");
    }
    ExpectPlaysCleanly(path);
}

INSTANTIATE_TEST_SUITE_P(Profiles, AsfProfiles,
                         testing::Values(ProfileCase{"WithSound", true},
                                         ProfileCase{"VideoOnly", false}),
                         [](const auto& info) { return info.param.name; });

// 300 frames at 10 fps last 30 s, as in the file ffmpeg makes of the same
// frames (and sound): each frame lasts its period, the last one too.
TEST_P(AsfProfiles, LastAsLongAsFfmpegsOwnFileOfTheSameFrames) {
    const bool sound = GetParam().sound;
    constexpr int kWidth = 64, kHeight = 48, kFrames = 300, kRate = 44100;
    AsfProfile profile{.video = {.framesPerSecond = 10},
                       .audio = platform::AsfAudioFormat{kRate, 1, 64000}};
    platform::AsfWriter writer;
    const AsfWriterConfig config{writer, path};
    ASSERT_EQ(sound ? ConfigureAsfProfile(profile, config, kWidth, kHeight, 100000)
                    : ConfigureAsfProfileVideoOnly(profile, config, kWidth, kHeight, 100000),
              kSOk);
    QByteArray frames;
    for (int i = 0; i < kFrames; ++i) {
        const cv::Mat picture = Grey(i % 256, kWidth, kHeight);
        ASSERT_TRUE(writer.WriteVideo(picture.data, static_cast<int>(picture.step), i));
        // The same bytes, 64 * 48 * 3 = 9216 per frame, go into the raw file that ffmpeg encodes
        // for comparison.
        frames.append(reinterpret_cast<const char*>(picture.data),
                      static_cast<qsizetype>(picture.total() * picture.elemSize()));
    }
    // kRate * kFrames / 10 is 44100 * 30 = 1,323,000 samples, the 30 s the pictures last.
    const std::vector<int16_t> silence(kRate * kFrames / 10, 0);
    if (sound) {
        ASSERT_TRUE(writer.WriteAudio(silence.data(), static_cast<int>(silence.size())));
    }
    ASSERT_EQ(writer.Finish(), platform::AsfWriter::Outcome::kComplete);

    const QString picturesIn = dir.File("frames.bgr");
    const QString soundIn = dir.File("sound.s16");
    const QString theirs = dir.File("ffmpeg.asf");
    ASSERT_TRUE(test::WriteBytes(picturesIn, frames));
    ASSERT_TRUE(test::WriteBytes(
        soundIn, QByteArray(reinterpret_cast<const char*>(silence.data()),
                            static_cast<qsizetype>(silence.size() * sizeof(int16_t)))));
    // The raw input is described to ffmpeg as it was built: bgr24 at 64x48 and 10 frames per
    // second, later encoded as wmv2 at 100k to match the 100000 bit rate given above.
    QStringList arguments = {"-nostdin", "-v",    "error",   "-f",    "rawvideo",
                             "-pix_fmt", "bgr24", "-s",      "64x48", "-framerate",
                             "10",       "-i",    picturesIn};
    // The sound is read as raw 16-bit little-endian mono at 44100 Hz and encoded as wmav2 at 64k,
    // as the profile's audio format sets.
    if (sound)
        arguments << "-f"
                  << "s16le"
                  << "-ar"
                  << "44100"
                  << "-ac"
                  << "1"
                  << "-i" << soundIn;
    arguments << "-c:v"
              << "wmv2"
              << "-b:v"
              << "100k";
    if (sound)
        arguments << "-c:a"
                  << "wmav2"
                  << "-b:a"
                  << "64k";
    arguments << theirs;
    const test::ToolRun ffmpeg = test::RunOutsideTool("ffmpeg", arguments);
    ASSERT_TRUE(ffmpeg.started && ffmpeg.exitCode == 0) << ffmpeg.errors.toStdString();

    const test::Probed ours = test::Ffprobe(path);
    const test::Probed reference = test::Ffprobe(theirs);
    ASSERT_TRUE(ours.ran && reference.ran);
    ASSERT_NE(ours.Stream("video"), nullptr);
    EXPECT_EQ(ours.Stream("video")->frames, kFrames);
    EXPECT_EQ(ours.streams.size(), reference.streams.size());
    // With sound both files also hold the encoder's lead-in.
    EXPECT_NEAR(ours.duration, reference.duration, 1e-3);
    if (!sound) {
        // Without sound, 300 frames of 0.1 s each last exactly 30 s.
        EXPECT_NEAR(ours.duration, 30.0, 1e-3);
    }
    ExpectPlaysCleanly(path);
}

TEST_F(AsfRecording, AProfileTheWriterRefusesLeavesNoFile) {
    AsfProfile profile{.video = {.framesPerSecond = 10}, .audio = std::nullopt};
    platform::AsfWriter writer;
    // 641 is an odd width, which the writer refuses; the call must then leave neither an open
    // writer nor a file.
    EXPECT_EQ(ConfigureAsfProfileVideoOnly(profile, {writer, path}, 641, 480, 300000), kEFail);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(writer.ErrorText().isEmpty());
}

struct StartCase {
    std::string name;
    std::function<QString(const test::TempDir&)> path;
    int width, height, fps, bitRate;
    rlim_t sizeLimit;  // 0: none
    HResult expected;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class FailedStart : public AsfRecording, public testing::WithParamInterface<StartCase> {};

TEST_P(FailedStart, LeavesNoThreadAndNoFile) {
    const StartCase& c = GetParam();
    const QString target = c.path(dir);
    CVideoRecorder recorder(VideoOnly());
    HResult result;
    {
        // The size limit lives only inside this block, so it covers Start and nothing after it.
        std::optional<test::FileSizeLimit> limit;
        if (c.sizeLimit) limit.emplace(c.sizeLimit);
        result = recorder.Start(&preview, target, c.width, c.height, c.fps, c.bitRate);
    }
    EXPECT_EQ(result, c.expected);
    // IsBuilt false shows no recording thread was left behind.
    EXPECT_FALSE(recorder.IsBuilt());
    EXPECT_FALSE(QFileInfo::exists(target));
    // A failed start never asks the preview for a picture.
    EXPECT_EQ(preview.calls, 0);
    EXPECT_EQ(recorder.Stop(), kSFalse);
}

QString InMissingFolder(const test::TempDir& d) { return d.File("missing/clip.asf"); }
QString UnderAFile(const test::TempDir& d) {
    // A plain file named "file" makes "file/clip.asf" a path through something that is not a
    // folder; WriteBytes' result is not checked.
    test::WriteBytes(d.File("file"), "x");
    return d.File("file/clip.asf");
}
QString Plain(const test::TempDir& d) { return d.File("clip.asf"); }

// Folder and disk troubles give kEFail, and bad arguments give kEInvalidArg: an odd width of 1279,
// a frame rate of 0 or a bit rate of 0. The 200-byte size limit makes writing the file fail during
// Start.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedStart,
    testing::Values(StartCase{"MissingFolder", InMissingFolder, 1280, 960, 10, 462500, 0, kEFail},
                    StartCase{"FileWhereAFolderShouldBe", UnderAFile, 1280, 960, 10, 462500, 0,
                              kEFail},
                    StartCase{"DiskFullForTheHeader", Plain, 1280, 960, 10, 462500, 200, kEFail},
                    StartCase{"OddWidth", Plain, 1279, 960, 10, 462500, 0, kEInvalidArg},
                    StartCase{"NoFrameRate", Plain, 1280, 960, 0, 462500, 0, kEInvalidArg},
                    StartCase{"NoBitRate", Plain, 1280, 960, 10, 0, 0, kEInvalidArg}),
    [](const auto& info) { return info.param.name; });

// A file that took the recording's name since it was chosen stays byte for
// byte, and Start tells it apart from other failures, with sound or without:
// a taken name is tried once, not again without the sound.
class TakenName : public AsfRecording, public testing::WithParamInterface<bool> {};

TEST_P(TakenName, StaysAndStartSaysSo) {
    const bool withSound = GetParam();
    const QByteArray theirs = "another station's recording";
    // The name is taken before Start, so Start must leave this file as it is.
    ASSERT_TRUE(test::WriteBytes(path, theirs));
    CVideoRecorder::Seams seams = VideoOnly();
    if (withSound) seams.audio = [this] { return std::make_unique<SineInput>(*clock, 44100); };
    CVideoRecorder recorder(std::move(seams));
    {
        // Exactly one line under orbisk.platform: the taken name is reported once, whether or not
        // sound was asked for.
        const test::LogCapture log("orbisk.platform");
        EXPECT_EQ(recorder.Start(&preview, path, 640, 480, 10, 462500), kEFileExists);
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    EXPECT_FALSE(recorder.IsBuilt());
    EXPECT_EQ(preview.calls, 0);
    // The other file keeps every byte.
    EXPECT_EQ(test::ReadBytes(path), theirs);

    // Another name records, as asked.
    const QString next = dir.File("clip_2.asf");
    // The same recorder starts again after the refusal, and with sound set the sound comes too.
    ASSERT_EQ(recorder.Start(&preview, next, 640, 480, 10, 462500), kSOk);
    EXPECT_EQ(recorder.HasAudio(), withSound);
    ASSERT_TRUE(test::WaitUntil([&] { return clock->Reached(); }));
    EXPECT_EQ(recorder.Stop(), kSOk);
    EXPECT_EQ(test::ReadBytes(path), theirs);
    ExpectPlaysCleanly(next);
}

INSTANTIATE_TEST_SUITE_P(Sound, TakenName, testing::Bool(),
                         [](const auto& info) { return info.param ? "WithSound" : "VideoOnly"; });

TEST_F(AsfRecording, DiskThatFillsEndsTheRecordingAndKeepsWhatWasWritten) {
    clock = std::make_shared<test::FastRecordingClock>(60s);
    preview.script = [](int call) { return test::CoordinateFrame(640, 480, call * 8); };
    CVideoRecorder recorder(VideoOnly());
    // A 120,000-byte cap on file size, far below the roughly 3.5 MB that 60 s at 462,500 bits per
    // second would need.
    constexpr rlim_t kLimit = 120'000;
    {
        test::FileSizeLimit limit(kLimit);
        ASSERT_EQ(recorder.Start(&preview, path, 640, 480, 10, 462500), kSOk);
        // The recording ends by itself, its thread too.
        ASSERT_TRUE(test::WaitUntil([&] { return recorder.Status() != kSOk; }));
        ASSERT_TRUE(test::WaitUntil([&] { return !recorder.IsRunning(); }));
    }
    EXPECT_EQ(recorder.Status(), kEDiskFull);
    // The clock never reached its 60 s, so the recording ended on the disk error, not on time.
    EXPECT_FALSE(clock->Reached());
    // Stop reports the cut once; a second call finds nothing left to stop.
    EXPECT_EQ(recorder.Stop(), kSTruncated);
    EXPECT_EQ(recorder.Stop(), kSFalse);

    const qint64 size = QFileInfo(path).size();
    EXPECT_GT(size, 0);
    // The file stays within the cap.
    EXPECT_LE(size, static_cast<qint64>(kLimit));
    const test::Probed probed = test::Ffprobe(path);
    ASSERT_TRUE(probed.ran);
    ASSERT_EQ(probed.streams.size(), 1u);
    EXPECT_EQ(probed.streams[0].codec, "wmv2");
    EXPECT_GE(probed.streams[0].frames, 1);
    EXPECT_LE(probed.streams[0].frames, recorder.FramesWritten());
    // The header tells how long the part kept lasts.
    EXPECT_NEAR(probed.duration, static_cast<double>(probed.streams[0].frames) / 10, 0.25);
    ExpectPlaysCleanly(path);
}

// The recording is finished on its own thread: a sync or a close that fails
// there still keeps the whole file, and Stop says that the disk did not
// confirm it.
struct UnconfirmedCase {
    const char* name;
    std::function<platform::FileSystemCalls()> calls;
};

void PrintTo(const UnconfirmedCase& c, std::ostream* os) { *os << c.name; }

class UnconfirmedRecording : public AsfRecording,
                             public testing::WithParamInterface<UnconfirmedCase> {};

TEST_P(UnconfirmedRecording, IsKeptAndToldNotConfirmed) {
    // Each call a slightly different grey: 40, then 41, and so on.
    preview.script = [](int call) { return Grey(40 + call); };
    const test::FileSystemStandIn standIn(GetParam().calls());
    CVideoRecorder recorder(VideoOnly());
    ASSERT_EQ(recorder.Start(&preview, path, 640, 480, 10, 462500), kSOk);
    ASSERT_TRUE(test::WaitUntil([&] { return clock->Reached(); }));
    // The disk did not confirm the file, yet Status stays kSOk because the recording itself ran to
    // its end.
    EXPECT_EQ(recorder.Stop(), kSNotConfirmed);
    EXPECT_EQ(recorder.Status(), kSOk);
    // Two seconds at 10 frames per second.
    EXPECT_EQ(recorder.FramesWritten(), 20);
    ExpectPlaysCleanly(path);
}

INSTANTIATE_TEST_SUITE_P(
    Troubles, UnconfirmedRecording,
    testing::Values(UnconfirmedCase{"SyncFails", [] { return test::FileSyncsFailWith(EIO); }},
                    UnconfirmedCase{"CloseFails", [] { return test::ClosesFailWith(EIO); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A recording a full disk cut short, whose torn last packet the file then
// refuses to trim, or whose sync or close fails: what was recorded is kept
// and plays, and Stop says both that it was cut and that the disk did not
// confirm it.
class CutRecordingInDoubt : public AsfRecording,
                            public testing::WithParamInterface<UnconfirmedCase> {};

TEST_P(CutRecordingInDoubt, IsKeptAndToldBoth) {
    clock = std::make_shared<test::FastRecordingClock>(60s);
    preview.script = [](int call) { return test::CoordinateFrame(640, 480, call * 8); };
    const test::FileSystemStandIn standIn(GetParam().calls());
    CVideoRecorder recorder(VideoOnly());
    {
        test::FileSizeLimit limit(120'000);
        ASSERT_EQ(recorder.Start(&preview, path, 640, 480, 10, 462500), kSOk);
        // The recording stops by itself once the 120,000-byte cap is hit.
        ASSERT_TRUE(test::WaitUntil([&] { return !recorder.IsRunning(); }));
    }
    EXPECT_EQ(recorder.Status(), kEDiskFull);
    // The cut and the failed trim, sync or close both show in this one result.
    EXPECT_EQ(recorder.Stop(), kSTruncatedNotConfirmed);

    const test::Probed probed = test::Ffprobe(path);
    ASSERT_TRUE(probed.ran);
    ASSERT_EQ(probed.streams.size(), 1u);
    EXPECT_EQ(probed.streams[0].codec, "wmv2");
    EXPECT_GE(probed.streams[0].frames, 1);
    ExpectPlaysCleanly(path);
}

INSTANTIATE_TEST_SUITE_P(
    Troubles, CutRecordingInDoubt,
    testing::Values(UnconfirmedCase{"TrimFails", [] { return test::TruncatesFailWith(EIO); }},
                    UnconfirmedCase{"SyncFails", [] { return test::FileSyncsFailWith(EIO); }},
                    UnconfirmedCase{"CloseFails", [] { return test::ClosesFailWith(EIO); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbisk

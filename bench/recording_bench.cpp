// Recording to ASF on one core: the cost of one 1280x960 frame (fitting the
// preview's picture into the frame, converting it to yuv420p, WMV2 encoding
// and writing), and a whole recording from the simulated camera through the
// camera controller, counting the frames the recording skipped and how much
// of its frame rate the preview kept meanwhile.
//
// Beside them, the CPU time one recorded second of 1280x960 at 10 fps costs,
// next to what the ffmpeg program spends on the same frames with the same
// encoder, bit rate and size (fed raw BGR through a pipe, counted with
// getrusage of the child).
//
// Targets: <= 20 ms a frame (10 frames a second then take under a quarter of
// a core); at most 1.1x ffmpeg's CPU time per recorded second; a 60 s
// recording at 10 fps skips no frame while the preview keeps >= 90 % of its
// frame rate. ORBISK_RECORD_SECONDS shortens the recording.
#include "bench/desk_scene.h"
#include "bench/quick_run.h"
#include "platform/asf_writer.h"
#include "platform/simulated_camera.h"
#include "platform/simulated_camera_id.h"
#include "platform/video_registry.h"
#include "tests/support/fast_recording_clock.h"
#include "tests/support/null_preview.h"
#include "video/asf_recorder.h"
#include "video/camera_controller.h"
#include "video/recording_frame.h"
#include "video/show_video_pro.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace orbisk;

// Pictures that change from frame to frame as a page moved by hand does,
// so that the encoder has motion to code.
std::vector<cv::Mat> MovingDesk(int width, int height, int count) {
    const cv::Mat desk = test::Desk(width + count * 4, height);
    std::vector<cv::Mat> frames;
    for (int i = 0; i < count; ++i) {
        frames.push_back(desk(cv::Rect(i * 4, 0, width, height)).clone());
    }
    return frames;
}

// args: picture width, height (the preview's frame)
void BM_EncodeFrame(benchmark::State& state) {
    cv::setNumThreads(1);
    const auto pictures =
        MovingDesk(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 50);
    QTemporaryDir dir(QDir::tempPath() + "/orbisk-bench-XXXXXX");
    platform::AsfWriter writer;
    if (!writer.Open(dir.filePath("bench.asf"), {1280, 960, 10, 462500}, std::nullopt)) {
        state.SkipWithError("no file");
        return;
    }
    cv::Mat sample = cv::Mat::zeros(960, 1280, CV_8UC3);
    int64_t index = 0;
    for (auto _ : state) {
        ScaleIntoSample(pictures[index % pictures.size()], sample);
        if (!writer.WriteVideo(sample.data, static_cast<int>(sample.step), index++)) {
            state.SkipWithError("write failed");
            break;
        }
    }
    writer.Finish();
    state.counters["fps_on_one_core"] =
        benchmark::Counter(static_cast<double>(index), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeFrame)
    ->ArgNames({"w", "h"})
    ->Args({1280, 960})
    ->Args({1920, 1080})
    ->Args({3264, 2448})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(orbisk::bench::MinTime(3.0));

constexpr int kCompareWidth = 1280;
constexpr int kCompareHeight = 960;
constexpr int kCompareFps = 10;
constexpr int kCompareBitRate = 462500;

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double ChildrenCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

struct EncodeCost {
    double cpuSeconds = -1;
    long long bytes = 0;
};

long long FileSize(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_size : 0;
}

// The preview as the recording meets it: each RenderFrame copies out the
// next picture.
class PicturePreview : public test::NullPreview {
  public:
    explicit PicturePreview(const std::vector<cv::Mat>& pictures) : pictures_(pictures) {}
    void RenderFrame(cv::Mat& image) override {
        pictures_[next_++ % pictures_.size()].copyTo(image);
    }

  private:
    const std::vector<cv::Mat>& pictures_;
    size_t next_ = 0;
};

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

// The recorder at work on `frames` frames, as the program records, without
// waiting for the frame times: the whole process's CPU time (the waiting
// thread takes none).
EncodeCost OurRecording(const std::vector<cv::Mat>& frames, const QString& path) {
    PicturePreview preview(frames);
    CVideoRecorder::Seams seams;
    auto clock = std::make_shared<test::FastRecordingClock>(std::chrono::nanoseconds(
        static_cast<int64_t>(frames.size()) * 1'000'000'000 / kCompareFps));
    seams.clock = clock;
    seams.audio = nullptr;
    CVideoRecorder recorder(std::move(seams));
    const double before = ProcessCpuSeconds();
    if (recorder.Start(&preview, path, kCompareWidth, kCompareHeight, kCompareFps,
                       kCompareBitRate) != 0) {
        return {};
    }
    clock->WaitForTheLimit();
    if (recorder.Stop() != 0 || recorder.FramesWritten() != static_cast<long>(frames.size())) {
        return {};
    }
    return {ProcessCpuSeconds() - before, FileSize(path)};
}

// The same frames through the ffmpeg program; nothing when it can't run.
EncodeCost FfmpegRecording(const std::vector<cv::Mat>& frames, const QString& path) {
    const std::string size = std::to_string(kCompareWidth) + "x" + std::to_string(kCompareHeight);
    const std::string rate = std::to_string(kCompareFps);
    const std::string bitRate = std::to_string(kCompareBitRate);
    const std::string output = QFile::encodeName(path).toStdString();
    std::vector<std::string> args = {"ffmpeg",   "-nostats", "-loglevel", "error", "-y",   "-f",
                                     "rawvideo", "-pix_fmt", "bgr24",     "-s",    size,   "-r",
                                     rate,       "-i",       "-",         "-c:v",  "wmv2", "-b:v",
                                     bitRate,    "-threads", "1",         "-f",    "asf",  output};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
    const double before = ChildrenCpuSeconds();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[0]);
    if (spawned != 0) {
        ::close(pipeFds[1]);
        return {};
    }
    // ffmpeg gone early must not kill the bench.
    ::signal(SIGPIPE, SIG_IGN);
    bool fed = true;
    for (const cv::Mat& frame : frames) {
        for (int y = 0; y < frame.rows && fed; ++y) {
            const auto* row = frame.ptr<uint8_t>(y);
            size_t left = static_cast<size_t>(frame.cols) * 3;
            while (left > 0) {
                const ssize_t n = ::write(pipeFds[1], row, left);
                if (n <= 0) {
                    fed = false;
                    break;
                }
                row += n;
                left -= static_cast<size_t>(n);
            }
        }
    }
    ::close(pipeFds[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!fed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {};
    }
    return {ChildrenCpuSeconds() - before, FileSize(path)};
}

// CPU seconds per recorded second, ours and ffmpeg's, on the same frames:
// the least of a few rounds of each, taken in turns, so that a busy moment
// of the machine counts against neither.
void BM_RecordingBesideFfmpeg(benchmark::State& state) {
    cv::setNumThreads(1);
    const int count = static_cast<int>(state.range(0));
    const auto pictures = MovingDesk(kCompareWidth, kCompareHeight, 50);
    std::vector<cv::Mat> frames;
    for (int i = 0; i < count; ++i) {
        frames.push_back(pictures[static_cast<size_t>(i) % pictures.size()]);
    }
    QTemporaryDir dir(QDir::tempPath() + "/orbisk-bench-XXXXXX");
    const double recorded = static_cast<double>(count) / kCompareFps;
    for (auto _ : state) {
        EncodeCost ours{1e9, 0}, theirs{1e9, 0};
        for (int round = 0; round < orbisk::bench::Count(5); ++round) {
            // A recording never replaces a file: each round records a file of
            // its own.
            const QString suffix = QStringLiteral("_%1.asf").arg(round);
            const EncodeCost o = OurRecording(frames, dir.filePath("ours" + suffix));
            const EncodeCost f = FfmpegRecording(frames, dir.filePath("ffmpeg" + suffix));
            if (o.cpuSeconds < 0) {
                state.SkipWithError("our recording failed");
                return;
            }
            if (f.cpuSeconds < 0) {
                state.SkipWithError("ffmpeg did not run");
                return;
            }
            if (o.cpuSeconds < ours.cpuSeconds) ours = o;
            if (f.cpuSeconds < theirs.cpuSeconds) theirs = f;
        }
        state.counters["cpu_s_per_s"] = ours.cpuSeconds / recorded;
        state.counters["ffmpeg_cpu_s_per_s"] = theirs.cpuSeconds / recorded;
        state.counters["ratio"] = ours.cpuSeconds / theirs.cpuSeconds;
        state.counters["kB"] = static_cast<double>(ours.bytes) / 1024;
        state.counters["ffmpeg_kB"] = static_cast<double>(theirs.bytes) / 1024;
    }
}
// 30 recorded seconds.
BENCHMARK(BM_RecordingBesideFfmpeg)
    ->ArgNames({"frames"})
    ->Arg(orbisk::bench::FullOrQuick(300, 20))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The preview's shown frames per second over `ms` of running the UI.
double ShownRate(CShowVideoPro& preview, int ms) {
    const long before = preview.FramesShown();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return static_cast<double>(preview.FramesShown() - before) * 1000.0 /
           static_cast<double>(timer.elapsed());
}

void BM_RecordSimulatedCamera(benchmark::State& state) {
    cv::setNumThreads(1);
    const int seconds = qEnvironmentVariableIsSet("ORBISK_RECORD_SECONDS")
                            ? qEnvironmentVariableIntValue("ORBISK_RECORD_SECONDS")
                            : orbisk::bench::FullOrQuick(60, 1);
    const int warmUpMs = orbisk::bench::FullOrQuick(1000, 100);
    const int aloneMs = orbisk::bench::FullOrQuick(5000, 500);
    platform::SimulatedCamera::Reset();
    platform::SimulatedCamera::SetFrameRate(15);
    platform::SetVideoRegistryForTesting(std::shared_ptr<platform::VideoRegistry>(
        &platform::SimulatedCamera::Registry(), [](platform::VideoRegistry*) {}));
    QWidget parent;
    parent.resize(1280, 800);
    parent.show();
    CVideoRecorder* recorder = nullptr;
    CCameraController::Factories factories;
    factories.recorder = [&recorder] {
        auto made = std::make_unique<CVideoRecorder>();
        recorder = made.get();
        return made;
    };
    CCameraController controller(1, 0, std::move(factories));
    controller.SetResolution(1920, 1080);
    if (controller.Open(&parent, platform::kSimulatedVendorId,
                        platform::kSimulatedDocumentProductId, "", 0, 0, 1280, 800, false,
                        0) != 0 ||
        !controller.Run()) {
        state.SkipWithError("no camera");
        return;
    }
    auto* preview = dynamic_cast<CShowVideoPro*>(controller.Preview());
    QTemporaryDir dir(QDir::tempPath() + "/orbisk-bench-XXXXXX");
    for (auto _ : state) {
        ShownRate(*preview, warmUpMs);  // the first frames fit the canvas
        const double alone = ShownRate(*preview, aloneMs);
        if (controller.StartRecording(dir.filePath("camera.asf"), 1280, 960, 10, 462500) != 0) {
            state.SkipWithError("no recording");
            break;
        }
        const double recording = ShownRate(*preview, seconds * 1000);
        const long written = recorder->FramesWritten();
        const long skipped = recorder->FramesSkipped();
        const bool sound = recorder->HasAudio();
        controller.StopRecording();
        state.counters["preview_fps_alone"] = alone;
        state.counters["preview_fps_recording"] = recording;
        state.counters["preview_kept_pct"] = alone > 0 ? 100.0 * recording / alone : 0;
        state.counters["frames_written"] = static_cast<double>(written);
        state.counters["frames_skipped"] = static_cast<double>(skipped);
        state.counters["sound"] = sound ? 1 : 0;
    }
    controller.Stop();
    platform::SetVideoRegistryForTesting(nullptr);
}
BENCHMARK(BM_RecordSimulatedCamera)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

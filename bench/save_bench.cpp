// Shutter to file: one 3264 x 2448 frame through CImageSaver, cropped
// automatically (crop mode 1) and written as a JPEG of quality 80, in colour,
// in black and white, with barcode naming, and with a watermark text of the
// largest kinds the watermark page accepts; the processing of a cut-out
// alone; and the write of one camera-size JPEG file as captures write it. Files go to the
// temporary folder ($TMPDIR), which should be on the disk the program saves to.
//
//   save_bench --benchmark_min_time=2
//   /usr/bin/time -v save_bench --benchmark_filter=WatermarkSize256Text100000

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <opencv2/imgproc.hpp>

#include <vector>

#include "documents/image_files.h"
#include "documents/image_saver.h"
#include "documents/new_file_group.h"
#include "tests/support/barcode_symbols.h"
#include "tests/support/scene_generator.h"

namespace orbisk {
namespace {

constexpr int kEnglish = 2;

// A 3264 x 2448 frame with one slightly turned page; `withCode` adds a QR
// code of "ABC" on the page, so barcode naming finds a name.
cv::Mat MakeFrame(bool withCode) {
    test::Scene scene =
        test::MakeScene({.size = {3264, 2448},
                         .pages = {{.centre = {1632, 1224}, .size = {2300, 1700}, .angle = 4}}});
    if (withCode) {
        cv::Mat code;
        cv::cvtColor(test::ZintSymbol(BARCODE_QRCODE, "ABC", 4), code, cv::COLOR_GRAY2BGR);
        // A white quiet zone of 40 pixels around the code.
        scene.image(cv::Rect(1200, 700, code.cols + 80, code.rows + 80))
            .setTo(cv::Scalar::all(255));
        code.copyTo(scene.image(cv::Rect(1240, 740, code.cols, code.rows)));
    }
    return scene.image;
}

class NoMessages : public ISaverNotifier {
  public:
    void ShowMessage(const QString&, SaverIcon) override {}
    void ReportWriteFailure(const QString&) override {}
};

// A custom watermark text of `length` characters at `size` pixels in the
// middle of the page, half transparent; no watermark for length 0.
struct Watermark {
    int length = 0;
    int size = 0;
};

void ShutterToFile(benchmark::State& state, int colour, bool barcodes, Watermark watermark = {}) {
    // The targets are for one core.
    cv::setNumThreads(1);
    QTemporaryDir dir(QDir::tempPath() + "/orbisk-bench-XXXXXX");
    SysSettings settings;
    settings.SaveFolder = dir.path();
    settings.CUTPAGETYPE = 1;
    settings.COLOR = colour;
    settings.IMG_FORMAT = 2;  // JPEG even in black and white
    settings.JPGQuality = 80;
    settings.RECOGNIZE = barcodes ? 1 : 0;
    if (watermark.length > 0) {
        settings.Custom = 1;
        settings.Name = QString("Archive 2026-12-12 ").repeated(watermark.length / 19 + 1);
        settings.Name.truncate(watermark.length);
        settings.Size = watermark.size;
        settings.Position = 4;
        settings.Transparency = 50;
        settings.Color = 0x0000ff;
    }
    NoMessages notifier;
    const cv::Mat frame = MakeFrame(barcodes);
    int n = 0;
    for (auto _ : state) {
        CImageSaver saver(kEnglish, &notifier);
        saver.SetSettings(settings);
        std::vector<cv::Mat> pages;
        saver.ProcessCapture(frame, pages);
        QStringList written;
        saver.SaveImages(pages, dir.filePath(QString("IMG%1").arg(n++, 5, 10, QChar('0'))),
                         written);
        if (written.size() != 1) {
            state.SkipWithError("nothing written");
            break;
        }
        if (barcodes && !written[0].endsWith("/ABC.jpg")) {
            state.SkipWithError("the code did not name the file");
            break;
        }
        state.PauseTiming();
        QFile::remove(written[0]);
        state.ResumeTiming();
    }
}

// The capture's processing of one cut-out (the whole 3264 x 2448 frame), as
// the capture command runs it before saving.
void ProcessCutOut(benchmark::State& state, int colour) {
    cv::setNumThreads(1);
    SysSettings settings;
    settings.COLOR = colour;
    NoMessages notifier;
    const cv::Mat frame = MakeFrame(false);
    for (auto _ : state) {
        CImageSaver saver(kEnglish, &notifier);
        saver.SetSettings(settings);
        cv::Mat page = saver.ProcessImage(frame);
        benchmark::DoNotOptimize(page.data);
    }
}

// One camera-size page written as a JPEG file of quality 80, as the capture
// writes it: into a temporary file, synced, then given its free name.
void WriteCameraJpeg(benchmark::State& state) {
    cv::setNumThreads(1);
    QTemporaryDir dir(QDir::tempPath() + "/orbisk-bench-XXXXXX");
    const cv::Mat page = MakeFrame(false);
    int n = 0;
    for (auto _ : state) {
        const QString base = dir.filePath(QString("IMG%1").arg(n++, 5, 10, QChar('0')));
        const QString written = WriteNewFile(
            base, QStringLiteral(".jpg"),
            [&](const QString& file) { return WriteJpegData(file, page, 96, 96, 80); });
        if (written.isEmpty()) {
            state.SkipWithError("nothing written");
            break;
        }
        state.PauseTiming();
        QFile::remove(written);
        state.ResumeTiming();
    }
}

BENCHMARK(WriteCameraJpeg)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(ProcessCutOut, Colour, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProcessCutOut, BlackAndWhite, 2)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(ShutterToFile, Colour, 0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ShutterToFile, BlackAndWhite, 2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ShutterToFile, ColourWithBarcodeNaming, 0, true)->Unit(benchmark::kMillisecond);

// The largest values the watermark page accepts, against no watermark.
BENCHMARK_CAPTURE(ShutterToFile, NoWatermark, 0, false, Watermark{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ShutterToFile, WatermarkSize2000Text300, 0, false, Watermark{300, 2000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ShutterToFile, WatermarkSize256Text100000, 0, false, Watermark{100000, 256})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbisk

// The watermark is drawn with the application's fonts.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

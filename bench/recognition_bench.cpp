// Speed of the character recogniser and of page-orientation detection.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include <opencv2/core/utility.hpp>

#include "bench/quick_run.h"
#include "recognition/doc_ocr.h"
#include "recognition/factories.h"
#include "recognition/ocr_mqdf.h"
#include "tests/recognition/template_writer.h"
#include "tests/recognition/test_glyphs.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace orbisk;

// 1,000 classes over a 96-value projection of the gradient feature, 8 axes per class.
bool WriteMqdfTemplate(const std::string& path) {
    // The projection has kDim rows and kFeature columns, so it maps a 512-value feature to 96
    // values per glyph.
    constexpr int kClasses = 1000, kDim = 96, kAxes = 8, kFeature = 512;
    // A fixed seed gives the same template on every run, so runs can be compared.
    std::mt19937 random(7);
    std::normal_distribution<double> normal(0.0, 1.0);
    auto values = [&](size_t n) {
        std::vector<double> v(n);
        for (double& x : v) x = normal(random);
        return v;
    };
    test::TemplateWriter w(path);
    // Fixed header words come ahead of the matrices, in the order they are written here.
    w.Text("NEW:RLDA_PLUS_MQDF").Text("-N").Text("LN").Text("-F").Text("GRA").Text("-S").Text("L2");
    // The projection matrix holds 96 x 512 normal random values.
    w.Text("-TRS").Doubles(kDim, kFeature, values(kDim * kFeature));
    for (int c = 0; c < kClasses; ++c) {
        // A two-character label in base 90 from '!': class 95 gives '"' then '&', and class 999
        // gives ',' then '*', so all 1,000 labels differ.
        const std::string label{static_cast<char>('!' + c / 90), static_cast<char>('!' + c % 90)};
        // For each class, a 96 x 1 vector and an 8 x 96 matrix follow the label.
        w.Text("+" + label)
            .Doubles(kDim, 1, values(kDim))
            .Doubles(kAxes, kDim, values(kAxes * kDim));
        // Then 8 values, and the single values 1.0 and 0.0, close the class.
        w.Doubles(1, kAxes, values(kAxes)).Doubles(1, 1, {1.0}).Doubles(1, 1, {0.0});
    }
    return w.Close();
}

void BM_MqdfRecognize(benchmark::State& state) {
    // One thread, so the figure is the cost on a single core.
    cv::setNumThreads(1);
    // A folder of the benchmark's own for its template, removed with it.
    const test::TempDir dir;
    const std::string path = test::Encoded(dir.File("mqdf.tpl"));
    COCRMQDF mqdf;
    if (!WriteMqdfTemplate(path) || !mqdf.Load(path.c_str())) {
        state.SkipWithError("template");
        return;
    }
    const cv::Mat glyph = test::GlyphImage(test::TestGlyphs()[5]);
    char labels[3];
    double distance = 0;
    for (auto _ : state) {
        // The glyph is the same one each pass, and only the best candidate is asked for.
        const bool ok = mqdf.Recognize(glyph.data, glyph.cols, glyph.rows, labels, 1, &distance);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_MqdfRecognize)->Unit(benchmark::kMicrosecond);

void BM_DetectPage(benchmark::State& state) {
    cv::setNumThreads(1);
    // A folder of the benchmark's own for its template, removed with it.
    const test::TempDir dir;
    const std::string path = test::Encoded(dir.File("glyphs.tpl"));
    CDocOCR ocr;
    if (!test::WriteGlyphTemplate(path, 25) || !ocr.Initialize(path.c_str())) {
        state.SkipWithError("template");
        return;
    }
    // The page is turned by 270, so detection must report 90; any other angle ends the run with an
    // error.
    const cv::Mat page = RotateMat270(test::GlyphPage(2592, 1944, 25));
    for (auto _ : state) {
        int angle = -1;
        const bool ok = ocr.Detect(page, &angle, false);
        benchmark::DoNotOptimize(ok);
        if (!ok || angle != 90) state.SkipWithError("wrong angle");
    }
}
// Five repetitions; only their aggregates are reported.
BENCHMARK(BM_DetectPage)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(orbisk::bench::Count(5))
    ->ReportAggregatesOnly();

// One extraction of each feature key on a normalised glyph (64 x 64).
void BM_ExtractFeature(benchmark::State& state, const char* key) {
    cv::setNumThreads(1);
    const cv::Mat glyph = test::GlyphImage(test::TestGlyphs()[5]);
    OcrMatrixPtr image(CreateOcrMatrix(kOcrUInt8, glyph.rows, glyph.cols));
    // The glyph's bytes are copied straight into the matrix, as glyph.total() bytes.
    std::copy(glyph.data, glyph.data + glyph.total(), static_cast<uint8_t*>(image->data));
    // Normalised once, outside the loop, so only the extraction is timed.
    const OcrMatrixPtr normalised = CreateImageNormalizer("LN")->Normalize(image.get());
    const auto extractor = CreateFeatureExtractor(key);
    for (auto _ : state) {
        // A fresh feature each pass; the pointer releases it at the end of the pass.
        OcrMatrixPtr feature = extractor->Extract(normalised.get(), 0);
        benchmark::DoNotOptimize(feature.get());
    }
}
BENCHMARK_CAPTURE(BM_ExtractFeature, GRA, "GRA")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExtractFeature, CrossLine, "CrossLine")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExtractFeature, StrokePos, "StrokePos")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExtractFeature, PPF, "PPF")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExtractFeature, CCF, "CCF")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExtractFeature, HVH, "HVH")->Unit(benchmark::kMicrosecond);

}  // namespace

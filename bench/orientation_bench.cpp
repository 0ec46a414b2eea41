// Page orientation: how often the orientation thread's detector is right and wrong on pages
// it renders itself as a document camera photographs them, against Tesseract's orientation
// detection on the same pages, and how fast both are.
//
//   orientation_bench [--pages N] [--threads N] [--rows TEXT] [--no-tesseract]
//                     [--speed-only] [--preview-seconds N] [--save-pages DIR] [--verbose]
//                     [--held-out] [--seed N] [--trace] [--benchmark_...]
//
// Every row has N pages (a quarter in each turn), each examined twice: the page cut out of
// the frame as the orientation thread cuts it, and the whole frame. A decision of ours is
// any angle Detect returns; one of Tesseract's is an orientation with a confidence of at
// least 2. The OCR_RLDA_LN_Gra.tpl beside the program is used.
//
// --held-out measures pages the template never saw instead: layouts, texts, fonts and a
// camera of their own (orientation_heldout_pages.h). --seed draws another set of pages;
// --trace prints the blobs of every page ours turns wrong.
//
// The tables go to the standard error. The three parts (BM_Accuracy, BM_Speed,
// BM_PreviewRate) run as Google Benchmark's benchmarks, whose report on the standard
// output carries each part's gist.

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/osdetect.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/main_dlg/camera_port.h"
#include "app/main_dlg/orientation_thread.h"
#include "bench/orientation_heldout_pages.h"
#include "bench/orientation_pages.h"
#include "bench/quick_run.h"
#include "platform/program_folders.h"
#include "platform/simulated_camera.h"
#include "platform/simulated_camera_id.h"
#include "platform/video_registry.h"
#include "platform/worker_thread.h"
#include "recognition/doc_ocr.h"
#include "tools/ocr_train/trainer.h"
#include "video/camera_controller.h"
#include "video/dialogs/recording_camera.h"
#include "video/show_video.h"
#include "video/show_video_pro.h"

namespace {

using namespace orbisk;
using namespace orbisk::bench;
using ocrtrain::FontSpec;
using ocrtrain::GlyphFont;
using Clock = std::chrono::steady_clock;

// Reads a file from the bench's text folder whole and decodes it from UTF-8. A file that can't be
// opened gives no bytes to decode rather than an error, so callers check the result themselves, as
// main does for the page texts.
std::u32string ReadText(const std::string& name) {
    std::ifstream in(std::string(ORBISK_BENCH_TEXT) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return ocrtrain::DecodeUtf8(s.str());
}

// Folders the font files are looked up in; the Arphic fonts and the held-out fonts are built from
// these prefixes.
const std::string kArphic = "/usr/share/fonts/truetype/arphic/";
const std::string kTrueType = "/usr/share/fonts/truetype/";
const std::string kNoto = "/usr/share/fonts/opentype/noto/";

// One line of the accuracy table: which kind of page is rendered, the fonts it cycles through,
// which texts it takes, and the target its cropped pages must meet.
struct Row {
    std::string name;
    PageKind kind;
    std::vector<FontSpec> fonts;
    // Picks the traditional Chinese texts (tc) in place of the simplified ones (sc) when Accuracy
    // builds the page request.
    bool traditional = false;
    bool chinese = true;  // ours must match Tesseract's right and wrong counts
    // Targets on the cropped page: at least this share right, at most this share wrong;
    // for pages without text, at least this share without a decision.
    double minRight = 0, maxWrong = 0.02, minUndecided = 0;
    bool heldOut = false;  // drawn by PhotographHeldOutPage in `heldOutKind`
    HeldOutKind heldOutKind = HeldOutKind::kNotice;
};

// Aggregate initialisation fills the fields in declaration order, so the trailing values are
// traditional, chinese, minRight, maxWrong and minUndecided, and those left out keep their
// defaults. The sparse rows, for instance, need only at most 2% wrong and at least Tesseract's
// counts.
std::vector<Row> Rows() {
    const auto training = ocrtrain::TrainingFonts();
    const std::vector<FontSpec> uming = {{kArphic + "uming.ttc", "AR PL UMing CN", ""}};
    const std::vector<FontSpec> ukai = {{kArphic + "ukai.ttc", "AR PL UKai CN", ""}};
    // Every training font followed by UMing and UKai, for the table and the mixed rows.
    std::vector<FontSpec> all = training;
    all.insert(all.end(), uming.begin(), uming.end());
    all.insert(all.end(), ukai.begin(), ukai.end());
    const std::vector<FontSpec> tcTraining = {
        {kNoto + "NotoSansCJK-Regular.ttc", "Noto Sans CJK TC", ""},
        {kNoto + "NotoSerifCJK-Regular.ttc", "Noto Serif CJK TC", ""}};
    const std::vector<FontSpec> tcUnseen = {{kArphic + "uming.ttc", "AR PL UMing TW", ""},
                                            {kArphic + "ukai.ttc", "AR PL UKai TW", ""}};
    const std::vector<FontSpec> latin = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans", ""},
        {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", "Liberation Serif",
         ""},
        {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "Liberation Sans",
         ""}};
    std::vector<Row> rows;
    rows.push_back(
        {"dense SC, training fonts", PageKind::kDense, training, false, true, 0.98, 0.01});
    rows.push_back({"dense SC, AR PL UMing", PageKind::kDense, uming, false, true, 0.98, 0.01});
    rows.push_back({"dense SC, AR PL UKai", PageKind::kDense, ukai, false, true, 0.98, 0.01});
    rows.push_back({"sparse SC, training fonts", PageKind::kSparse, training});
    rows.push_back({"sparse SC, UMing + UKai", PageKind::kSparse, {uming[0], ukai[0]}});
    rows.push_back({"traditional, Noto CJK TC", PageKind::kDense, tcTraining, true});
    rows.push_back({"traditional, UMing + UKai TW", PageKind::kDense, tcUnseen, true});
    rows.push_back({"tables SC, all fonts", PageKind::kTable, all});
    rows.push_back({"mixed SC/EN, all fonts", PageKind::kMixed, all});
    // Not Chinese, so this row is held only to the 2% wrong limit and not to Tesseract's counts.
    rows.push_back({"Latin text", PageKind::kLatin, latin, false, false});
    // Pages without text: any number of wrong turns is allowed (maxWrong 1), but at least 95% must
    // end with no decision.
    rows.push_back({"blank pages", PageKind::kBlank, training, false, false, 0, 1, 0.95});
    rows.push_back({"photographs", PageKind::kPhoto, training, false, false, 0, 1, 0.95});
    return rows;
}

// Fonts neither the trainer nor the other rows use, in four designs: Song, Kai, a sans and
// a handwritten Kai in three weights.
std::vector<FontSpec> HeldOutFonts() {
    // The three weights share one family name and differ only in file, which is why Worker::Font
    // keys its fonts by file and family together.
    const std::string wenkai = kTrueType + "lxgw-wenkai/LXGWWenKai-";
    return {{kTrueType + "arphic-gbsn00lp/gbsn00lp.ttf", "AR PL SungtiL GB", ""},
            {kTrueType + "arphic-gkai00mp/gkai00mp.ttf", "AR PL KaitiM GB", ""},
            {kTrueType + "wqy/wqy-microhei.ttc", "WenQuanYi Micro Hei", ""},
            {wenkai + "Regular.ttf", "LXGW WenKai", ""},
            {wenkai + "Light.ttf", "LXGW WenKai", ""},
            {wenkai + "Bold.ttf", "LXGW WenKai", ""}};
}

// Every held-out row uses all six fonts, is not compared with Tesseract, and allows at most 1%
// wrong. Its pages come from PhotographHeldOutPage by heldOutKind, so the PageKind given here is
// not what renders them.
std::vector<Row> HeldOutRows() {
    const auto fonts = HeldOutFonts();
    auto row = [&](const char* name, HeldOutKind kind) {
        Row r{name, PageKind::kSparse, fonts, false, false, 0, 0.01};
        r.heldOut = true;
        r.heldOutKind = kind;
        return r;
    };
    return {row("held-out notices", HeldOutKind::kNotice),
            row("held-out forms", HeldOutKind::kForm),
            row("held-out receipts", HeldOutKind::kReceipt),
            row("held-out envelopes", HeldOutKind::kEnvelope),
            row("held-out columns", HeldOutKind::kColumns),
            row("held-out mixed sizes", HeldOutKind::kMixed)};
}

// One detector's outcomes over a set of pages, plus each page's time in milliseconds for the
// medians. Each Add counts its page in exactly one of the three counts, and `correct` matters only
// when the page was decided.
struct Tally {
    long right = 0, wrong = 0, none = 0;
    std::vector<double> ms;
    void Add(bool decided, bool correct, double elapsed) {
        if (!decided) {
            ++none;
        } else if (correct) {
            ++right;
        } else {
            ++wrong;
        }
        ms.push_back(elapsed);
    }
    long Pages() const { return right + wrong + none; }
    // The counts of another tally, as for all rows together.
    Tally& operator+=(const Tally& other) {
        // Only the counts are summed. The times stay with their own row, so a summed tally serves
        // for percentages but not for medians.
        right += other.right, wrong += other.wrong, none += other.none;
        return *this;
    }
};

// Takes the vector by value, so sorting leaves the caller's times in their order. For an even
// count it returns the upper middle value (of 4 values, the third smallest), and for none it
// returns 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Tesseract's orientation detection, counted as a decision at a confidence of 2 or more.
class TesseractOsd {
  public:
    // Loads the "osd" data from Tesseract's default data path (nullptr) and selects
    // orientation-only segmentation. The comma expression brings SetPageSegMode, which returns
    // nothing, into the condition, so the result is true only when Init returned 0.
    bool Init() {
        return api_.Init(nullptr, "osd") == 0 &&
               (api_.SetPageSegMode(tesseract::PSM_OSD_ONLY), true);
    }
    // Converts the image to an 8-bit grey Leptonica picture, runs orientation and script
    // detection, and writes the angle back. The angle is written even without a decision; the
    // return is true only when detection succeeded with a confidence of at least 2.
    bool Detect(const cv::Mat& image, int* angle) {
        // Tesseract on this thread alone, as ours: its OpenMP runtime read the
        // environment before main, so the limit is set where it runs.
        omp_set_max_active_levels(0);
        cv::Mat grey;
        // Three-channel images are taken in OpenCV's BGR order; anything else is copied and read
        // as one 8-bit channel.
        if (image.channels() == 3) {
            cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
        } else {
            grey = image.clone();
        }
        // An A4 page across the frame's height: about 160 dots per inch. Given to the
        // picture itself, since the orientation search reads it from there.
        Pix* pix = pixCreate(grey.cols, grey.rows, 8);
        // Copies row by row through SET_DATA_BYTE because Leptonica packs pixels into 32-bit
        // words, wpl words per line, with its own byte order inside a word. A plain copy of
        // OpenCV's rows would misplace the bytes.
        for (int y = 0; y < grey.rows; ++y) {
            const uchar* src = grey.ptr<uchar>(y);
            l_uint32* line = pixGetData(pix) + static_cast<size_t>(y) * pixGetWpl(pix);
            for (int x = 0; x < grey.cols; ++x) SET_DATA_BYTE(line, x, src[x]);
        }
        pixSetResolution(pix, 160, 160);
        api_.SetImage(pix);
        int degrees = 0;
        float confidence = 0, scriptConfidence = 0;
        const char* script = nullptr;
        const bool ok =
            api_.DetectOrientationScript(&degrees, &confidence, &script, &scriptConfidence);
        // Clear releases the image and results from the API before the picture is destroyed, so no
        // page's picture is still set when the next one comes.
        api_.Clear();
        pixDestroy(&pix);
        // Tesseract reports how far the image is turned clockwise: turned back
        // counter-clockwise by as much, it reads upright.
        *angle = degrees;
        return ok && confidence >= 2.0f;
    }

  private:
    // One API per TesseractOsd, and so per Worker; each thread in Accuracy has its own Worker, so
    // no API is used by two threads.
    tesseract::TessBaseAPI api_;
};

// Defaults for the command line. FullOrQuick gives the first value normally and the second in the
// quick mode the usage names (ORBISK_BENCH_QUICK=1): 40 pages per row, or 1.
struct Options {
    int pages = bench::FullOrQuick(40, 1);
    int threads = 3;
    std::string rows;
    bool tesseract = true;
    bool speedOnly = false;
    int previewSeconds = bench::FullOrQuick(8, 1);
    // No option sets this; only the quick mode changes it.
    int speedPages = bench::FullOrQuick(24, 2);
    std::string savePages;  // a folder for the first page of each row, as examined
    bool verbose = false;   // a line per page
    bool heldOut = false;
    uint64_t seed = 0;   // another set of pages
    bool trace = false;  // the blobs of the pages ours turns wrong
};

// What one thread needs to examine pages: its own detector, its own Tesseract and the fonts it has
// opened, each kept for the thread's later pages.
struct Worker {
    std::map<std::string, std::unique_ptr<GlyphFont>> fonts;
    CDocOCR ocr;
    TesseractOsd osd;
    bool osdReady = false;
    const GlyphFont* Font(const FontSpec& spec) {
        // operator[] inserts an empty pointer the first time a font is asked for, and Open then
        // fills it. A font that fails to open stays null, so it is tried again on the next
        // request, and Accuracy exits when it sees the null.
        auto& f = fonts[spec.file + "|" + spec.family];
        if (!f) f = GlyphFont::Open(spec);
        return f.get();
    }
};

std::string TemplatePath() {
    return platform::ResourcePath(QString::fromLatin1(kOrientationTemplateName)).toStdString();
}

// Wall time of one call on the steady clock, in milliseconds as a double.
template <typename F>
double TimeMs(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Right, wrong and undecided as percentages of the tally's pages; with no pages the divisor of 1
// gives zeros. For example, 38 right, 1 wrong and 1 undecided of 40 print as " 95.0 /  2.5 /
// 2.5".
std::string Cell(const Tally& t) {
    char s[64];
    const double n = std::max<long>(1, t.Pages());
    std::snprintf(s, sizeof s, "%5.1f / %4.1f / %5.1f", 100.0 * t.right / n, 100.0 * t.wrong / n,
                  100.0 * t.none / n);
    return s;
}

// Renders every row's pages on a pool of threads and runs both detectors on the cropped page and
// on the whole frame. The results are tallied per row, printed as three tables, and summed into
// the report's counters. Threads take jobs from one atomic index and write their results under one
// mutex.
void Accuracy(benchmark::State& state, const Options& options, const PageTexts& sc,
              const PageTexts& tc, const std::u32string& heldOutText) {
    std::vector<Row> rows;
    // --rows keeps the rows whose name contains its text anywhere, so "--rows SC" keeps every
    // simplified row; an empty text keeps them all.
    for (const Row& r : options.heldOut ? HeldOutRows() : Rows()) {
        if (options.rows.empty() || r.name.find(options.rows) != std::string::npos)
            rows.push_back(r);
    }
    // Ours and Tesseract's, on the cropped page and on the whole frame.
    struct RowTally {
        Tally ours, theirs, oursWhole, theirsWhole;
        std::map<int, Tally> oursBySize, theirsBySize;  // cropped, by body text size band
    };
    std::vector<RowTally> tallies(rows.size());
    std::mutex mutex;
    // All workers are initialised before any thread starts. If the template fails to load on any
    // of them, the part is skipped and no page is examined.
    std::vector<Worker> workers(options.threads);
    for (Worker& w : workers) {
        if (!w.ocr.Initialize(TemplatePath().c_str())) {
            state.SkipWithError(("no template at " + TemplatePath()).c_str());
            return;
        }
        // A Tesseract that fails to initialise only turns Tesseract off for that worker: its pages
        // then add nothing to Tesseract's tallies.
        w.osdReady = options.tesseract && w.osd.Init();
    }
    // A job is a row index and a page number in that row; all jobs are listed up front, row by
    // row.
    struct Job {
        size_t row;
        int page;
    };
    std::vector<Job> jobs;
    for (size_t r = 0; r < rows.size(); ++r)
        for (int p = 0; p < options.pages; ++p) jobs.push_back({r, p});
    std::atomic<size_t> next{0};
    auto work = [&](int t) {
        // OpenCV is limited to one thread here, so each page's work stays on the thread that times
        // it.
        cv::setNumThreads(1);
        Worker& w = workers[t];
        // next++ on the atomic hands each job index to exactly one thread, and a thread stops once
        // the index it draws is past the end.
        for (size_t j = next++; j < jobs.size(); j = next++) {
            const Row& row = rows[jobs[j].row];
            PageRequest request;
            request.kind = row.kind;
            request.texts = row.traditional ? &tc : &sc;
            // Fonts cycle with the page number: in a row of three fonts, page 5 uses the font at
            // index 2.
            request.font = w.Font(row.fonts[jobs[j].page % row.fonts.size()]);
            if (request.font == nullptr) {
                std::fprintf(stderr, "no font %s (scripts/setup installs it)\n",
                             row.fonts[jobs[j].page % row.fonts.size()].file.c_str());
                std::exit(1);
            }
            // The turns cycle 0, 90, 180 and 270 with the page, so any multiple of 4 pages has a
            // quarter in each turn; main keeps --pages at 4 or more.
            request.turn = 90 * (jobs[j].page % 4);
            // Row 2, page 7 with --seed 0 gives 1000 + 200000 + 7 = 201007, and with --seed 1 it
            // gives 10201007. Seeds differ between pages as long as a row has fewer than 100000
            // pages.
            request.seed = 1000 + jobs[j].row * 100000 + jobs[j].page + options.seed * 10000000;
            CameraPage camera;
            // Held-out pages take the same font, turn and seed, but the held-out text in place of
            // the row's page texts and kind.
            if (row.heldOut) {
                HeldOutRequest h;
                h.kind = row.heldOutKind;
                h.font = request.font;
                h.text = &heldOutText;
                h.turn = request.turn;
                h.seed = request.seed;
                camera = PhotographHeldOutPage(h);
            } else {
                camera = PhotographPage(request);
            }
            cv::Mat page;
            // The crop is made as the orientation thread makes it, and its time is timed so it can
            // be added to ours on the cropped page.
            const double cropMs = TimeMs([&] { page = OrientationPage(camera.frame); });
            // Only pages 0 to 3 of each row, one in each turn, are saved, each frame and cropped
            // page at half size.
            if (!options.savePages.empty() && jobs[j].page < 4) {
                const std::string base = options.savePages + "/row" + std::to_string(jobs[j].row) +
                                         "-" + std::to_string(jobs[j].page);
                // At half size, to look at.
                cv::Mat half;
                cv::resize(camera.frame, half, {}, 0.5, 0.5, cv::INTER_AREA);
                cv::imwrite(base + "-frame.png", half);
                cv::resize(page, half, {}, 0.5, 0.5, cv::INTER_AREA);
                cv::imwrite(base + "-page.png", half);
            }
            // Add looks at the correctness flag only for decided pages, so an angle left at -1 by
            // an undecided detector is never counted as right or wrong.
            int angle = -1;
            bool decided = false;
            std::vector<CDocOCR::BlobReading> readings;
            // Blob readings are collected only on the cropped page, for --trace; the whole frame
            // is examined without them.
            double ms = TimeMs([&] { decided = w.ocr.Detect(page, &angle, false, &readings); });
            // Right means the angle returned equals the turn the page was rendered at; a page
            // rendered at 270 must come back as 270.
            const bool right = decided && angle == request.turn;
            int wholeAngle = -1;
            bool wholeDecided = false;
            const double wholeMs =
                TimeMs([&] { wholeDecided = w.ocr.Detect(camera.frame, &wholeAngle, false); });
            int tAngle = -1, tWholeAngle = -1;
            bool tDecided = false, tWholeDecided = false;
            double tMs = 0, tWholeMs = 0;
            // Tesseract runs only where its worker initialised it; otherwise its times stay 0 and
            // nothing is tallied for it.
            if (w.osdReady) {
                tMs = TimeMs([&] { tDecided = w.osd.Detect(page, &tAngle); });
                tWholeMs =
                    TimeMs([&] { tWholeDecided = w.osd.Detect(camera.frame, &tWholeAngle); });
            }
            // Printing and tallying both happen under the one mutex, so lines from different
            // threads don't interleave and the row tallies that many threads share are not written
            // at once.
            std::lock_guard lock(mutex);
            if (options.verbose) {
                std::fprintf(stderr,
                             "%s page %d turn %d em %d: frame %dx%d page %dx%d: ours %s %d, "
                             "whole %s %d; Tesseract %s %d, whole %s %d\n",
                             row.name.c_str(), jobs[j].page, request.turn, camera.charPixels,
                             camera.frame.cols, camera.frame.rows, page.cols, page.rows,
                             decided ? "decided" : "none", angle, wholeDecided ? "decided" : "none",
                             wholeAngle, tDecided ? "decided" : "none", tAngle,
                             tWholeDecided ? "decided" : "none", tWholeAngle);
            }
            // Only pages ours decided and turned wrong are traced, with the font family they were
            // drawn in.
            if (options.trace && decided && angle != request.turn) {
                std::fprintf(stderr, "%s page %d (%s) turn %d em %d: ours %d from these blobs\n",
                             row.name.c_str(), jobs[j].page,
                             row.fonts[jobs[j].page % row.fonts.size()].family.c_str(),
                             request.turn, camera.charPixels, angle);
                for (const auto& r : readings) {
                    // Indexed by the reading's step cast to int, so these names follow that
                    // value's order from 0.
                    static const char* const kSteps[] = {"skipped", "voted", "clear", "decided",
                                                         "enough"};
                    std::fprintf(stderr, "  %4dx%-4d at %4d,%4d: %.3f %.3f %.3f %.3f %s\n",
                                 r.box.width, r.box.height, r.box.x, r.box.y, r.distances[0],
                                 r.distances[1], r.distances[2], r.distances[3],
                                 kSteps[static_cast<int>(r.step)]);
                }
            }
            RowTally& tally = tallies[jobs[j].row];
            // Ours on the cropped page is charged crop plus detect, the thread's whole cycle; on
            // the whole frame it is charged detect alone.
            tally.ours.Add(decided, right, cropMs + ms);
            tally.oursWhole.Add(wholeDecided, wholeAngle == request.turn, wholeMs);
            if (w.osdReady) {
                tally.theirs.Add(tDecided, tAngle == request.turn, tMs);
                tally.theirsWhole.Add(tWholeDecided, tWholeAngle == request.turn, tWholeMs);
            }
            // A page reporting no text size (0 or less) enters no band. The band edges work out as
            // 21 px to band 0, 25 px to band 1 and 30 px to band 2. Band tallies take the
            // detection time only.
            if (camera.charPixels > 0) {
                const int band = camera.charPixels < 22 ? 0 : camera.charPixels < 30 ? 1 : 2;
                tally.oursBySize[band].Add(decided, right, ms);
                if (w.osdReady) tally.theirsBySize[band].Add(tDecided, tAngle == request.turn, tMs);
            }
        }
    };
    std::vector<std::thread> pool;
    // Threads 1 to N-1 go into the pool and the calling thread works as thread 0, so --threads 1
    // runs every job here. The joins make sure all jobs are done before the tables are printed.
    for (int t = 1; t < options.threads; ++t) pool.emplace_back(work, t);
    work(0);
    for (auto& t : pool) t.join();

    std::fprintf(
        stderr,
        "\nRight / wrong / no decision, %% of %d pages per row (a quarter in each turn)\n\n",
        options.pages);
    std::fprintf(stderr,
                 "| row | ours, cropped page | Tesseract OSD, cropped page | ours, whole frame | "
                 "Tesseract OSD, whole frame | target (cropped) |\n|---|---|---|---|---|---|\n");
    int rowsMet = 0;
    Tally ours, theirs;
    for (size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        const RowTally& t = tallies[r];
        // The targets scale with the row's page count. With 40 pages, a wrong share of 0.01 allows
        // 0.4 pages, so a single wrong page misses, and a right share of 0.98 needs 39.2, so all
        // 40 must be right.
        const double n = std::max<long>(1, t.ours.Pages());
        bool met = t.ours.wrong <= row.maxWrong * n && t.ours.right >= row.minRight * n &&
                   t.ours.none >= row.minUndecided * n;
        // For Chinese rows with Tesseract on, ours must also have at least Tesseract's right count
        // and at most its wrong count on the same cropped pages. If Tesseract initialised on no
        // worker, its counts are zero, and this then asks ours for no wrong page.
        if (row.chinese && options.tesseract) {
            met = met && t.ours.right >= t.theirs.right && t.ours.wrong <= t.theirs.wrong;
        }
        std::string target;
        char buf[96];
        // The target column spells out the same checks: the no-decision target first, then right
        // and wrong, and otherwise the wrong limit alone.
        if (row.minUndecided > 0) {
            std::snprintf(buf, sizeof buf, "none >= %.0f%%", 100 * row.minUndecided);
        } else if (row.minRight > 0) {
            std::snprintf(buf, sizeof buf, "right >= %.0f%%, wrong <= %.0f%%", 100 * row.minRight,
                          100 * row.maxWrong);
        } else {
            std::snprintf(buf, sizeof buf, "wrong <= %.0f%%", 100 * row.maxWrong);
        }
        target = buf;
        if (row.chinese && options.tesseract) target += ", >= Tesseract";
        rowsMet += met ? 1 : 0;
        // The counts of all rows summed, for the report's overall percentages.
        ours += t.ours;
        theirs += t.theirs;
        // With --no-tesseract, Tesseract's two columns show "-".
        std::fprintf(stderr, "| %s | %s | %s | %s | %s | %s: %s |\n", row.name.c_str(),
                     Cell(t.ours).c_str(), options.tesseract ? Cell(t.theirs).c_str() : "-",
                     Cell(t.oursWhole).c_str(),
                     options.tesseract ? Cell(t.theirsWhole).c_str() : "-", target.c_str(),
                     met ? "met" : "MISSED");
    }
    std::fprintf(stderr,
                 "\nThe cropped page by body text size in the frame (pixels per em): ours, "
                 "then Tesseract's; pages in brackets\n\n");
    std::fprintf(stderr, "| row | < 22 px | 22-29 px | >= 30 px |\n|---|---|---|---|\n");
    for (size_t r = 0; r < rows.size(); ++r) {
        // One line for ours and one for Tesseract per row, each only where that row has banded
        // pages; a band without pages shows "-".
        for (const auto* bands : {&tallies[r].oursBySize, &tallies[r].theirsBySize}) {
            if (bands->empty()) continue;
            std::fprintf(stderr, "| %s, %s |", rows[r].name.c_str(),
                         bands == &tallies[r].oursBySize ? "ours" : "Tesseract");
            for (int band = 0; band < 3; ++band) {
                auto it = bands->find(band);
                if (it == bands->end()) {
                    std::fprintf(stderr, " - |");
                } else {
                    std::fprintf(stderr, " %s (%ld) |", Cell(it->second).c_str(),
                                 it->second.Pages());
                }
            }
            std::fprintf(stderr, "\n");
        }
    }
    std::fprintf(
        stderr,
        "\nMedian milliseconds per page, %d threads side by side (see the speed part "
        "for one core alone)\n\n| row | ours: crop + detect | Tesseract, cropped | ours, whole | "
        "Tesseract, whole |\n|---|---|---|---|---|\n",
        options.threads);
    // Medians of times taken while the threads ran side by side, so under load; an empty list, as
    // with Tesseract off, prints 0.0.
    for (size_t r = 0; r < rows.size(); ++r) {
        const RowTally& t = tallies[r];
        std::fprintf(stderr, "| %s | %.1f | %.1f | %.1f | %.1f |\n", rows[r].name.c_str(),
                     Median(t.ours.ms), Median(t.theirs.ms), Median(t.oursWhole.ms),
                     Median(t.theirsWhole.ms));
    }
    // The tables' gist, for the benchmark's report: rows that met their
    // target, and the cropped pages of all rows.
    const auto percent = [](long count, const Tally& t) {
        // The divisor is at least 1, so a part with no pages reports 0%.
        return 100.0 * static_cast<double>(count) /
               static_cast<double>(std::max<long>(1, t.Pages()));
    };
    state.counters["rows"] = static_cast<double>(rows.size());
    state.counters["rows_met"] = rowsMet;
    state.counters["right_pct"] = percent(ours.right, ours);
    state.counters["wrong_pct"] = percent(ours.wrong, ours);
    if (options.tesseract) {
        state.counters["tesseract_right_pct"] = percent(theirs.right, theirs);
        state.counters["tesseract_wrong_pct"] = percent(theirs.wrong, theirs);
    }
}

// One core: the detector on 5 MP frames, a whole thread cycle, and Tesseract.
void Speed(benchmark::State& state, const Options& options, const PageTexts& sc) {
    // OpenCV on one thread and a single Worker on the calling thread. The pages are dense ones in
    // the training fonts in turn, drawn from seeds 77 + p of their own.
    cv::setNumThreads(1);
    Worker w;
    if (!w.ocr.Initialize(TemplatePath().c_str())) {
        state.SkipWithError(("no template at " + TemplatePath()).c_str());
        return;
    }
    w.osdReady = options.tesseract && w.osd.Init();
    const auto training = ocrtrain::TrainingFonts();
    std::vector<double> detect, cycle, tess, detectBlank, cycleBlank;
    for (int p = 0; p < options.speedPages; ++p) {
        PageRequest request;
        request.kind = PageKind::kDense;
        request.texts = &sc;
        request.font = w.Font(training[p % training.size()]);
        request.turn = 90 * (p % 4);
        request.seed = 77 + p;
        const CameraPage camera = PhotographPage(request);
        int angle = 0;
        // Ours is timed on the whole frame, then as a full cycle with the crop inside the timer.
        // Tesseract is timed on a crop made outside its timer.
        detect.push_back(TimeMs([&] { w.ocr.Detect(camera.frame, &angle, false); }));
        cycle.push_back(
            TimeMs([&] { w.ocr.Detect(OrientationPage(camera.frame), &angle, false); }));
        // Tesseract on the cropped page: on the whole frame it hardly ever decides.
        const cv::Mat page = OrientationPage(camera.frame);
        if (w.osdReady) tess.push_back(TimeMs([&] { w.osd.Detect(page, &angle); }));
        // The same request, with only the kind switched: odd pages are blank and even pages are
        // photographs.
        request.kind = p % 2 ? PageKind::kBlank : PageKind::kPhoto;
        const CameraPage empty = PhotographPage(request);
        detectBlank.push_back(TimeMs([&] { w.ocr.Detect(empty.frame, &angle, false); }));
        cycleBlank.push_back(
            TimeMs([&] { w.ocr.Detect(OrientationPage(empty.frame), &angle, false); }));
    }
    std::fprintf(stderr, "\nOne core, 2592 x 1944 frames, median of %d (max in brackets)\n\n",
                 options.speedPages);
    // Lists left empty are skipped, so the Tesseract line disappears without it.
    auto line = [](const char* what, const std::vector<double>& v, const char* target) {
        if (v.empty()) return;
        std::fprintf(stderr, "| %s | %.1f ms (%.1f) | %s |\n", what, Median(v),
                     *std::max_element(v.begin(), v.end()), target);
    };
    std::fprintf(stderr, "| what | median (max) | target |\n|---|---|---|\n");
    line("Detect, dense text page, whole 5 MP frame", detect, "<= 50 ms");
    line("thread cycle (crop + Detect), dense text page", cycle, "<= 150 ms");
    line("Detect, blank page or photograph, whole frame", detectBlank, "");
    line("thread cycle, blank page or photograph", cycleBlank, "<= 150 ms");
    line("Tesseract OSD, dense text page, cropped page", tess, "");
    state.counters["detect_ms"] = Median(detect);
    state.counters["cycle_ms"] = Median(cycle);
    state.counters["blank_cycle_ms"] = Median(cycleBlank);
    if (!tess.empty()) {
        // Tesseract at 600 ms against a 120 ms cycle gives 5.0x. The floor of 1e-6 keeps a zero
        // median from dividing by zero.
        const double ratio = Median(tess) / std::max(1e-6, Median(cycle));
        std::fprintf(stderr,
                     "\nTesseract on the cropped page / our whole thread cycle: %.1fx (target >= "
                     "4x)\n",
                     ratio);
        state.counters["tesseract_vs_cycle"] = ratio;
    }
}

// Frames the preview paints per second on the simulated camera at 5 MP, without and with
// the orientation thread watching it.
void PreviewRate(benchmark::State& state, const Options& options, const PageTexts& sc) {
    // Points the camera layer at the simulated camera at 15 frames per second and installs its
    // registry. The deleter does nothing, because the shared pointer does not own the registry;
    // SetVideoRegistryForTesting(nullptr) at the end takes it out again.
    qputenv("ORBISK_CAMERA", "simulated");
    platform::SimulatedCamera::Reset();
    platform::SimulatedCamera::SetFrameRate(15);
    platform::SetVideoRegistryForTesting(std::shared_ptr<platform::VideoRegistry>(
        &platform::SimulatedCamera::Registry(), [](platform::VideoRegistry*) {}));
    // A dense page turned a quarter, again and again.
    auto font = GlyphFont::Open(ocrtrain::TrainingFonts()[0]);
    PageRequest request;
    request.texts = &sc;
    request.font = font.get();
    request.turn = 90;
    const cv::Mat frame = PhotographPage(request).frame;
    // A shown parent window for the preview; it is painted offscreen unless QT_QPA_PLATFORM names
    // another platform.
    QWidget parent;
    parent.resize(1280, 800);
    parent.show();
    CCameraController controller(1, 0);
    controller.SetResolution(2592, 1944);
    // Any result other than 0 from Open counts as no camera, and the part is skipped.
    if (controller.Open(&parent, platform::kSimulatedVendorId,
                        platform::kSimulatedDocumentProductId, "", 0, 0, 1280, 800, false,
                        0) != 0) {
        state.SkipWithError("no simulated camera");
        return;
    }
    controller.Run();
    // Frames the preview took in and handed to its canvas.
    auto* preview = dynamic_cast<CShowVideoPro*>(controller.Preview());
    if (!preview) {
        state.SkipWithError("no preview");
        return;
    }
    // Queues enough copies of the frame for the run plus 30 spare (8 seconds gives 150), warms up,
    // then counts the frames shown over the span. Qt events are pumped the whole time, since the
    // preview takes its frames through the event loop.
    auto measure = [&](double seconds) {
        platform::SimulatedCamera::QueueFrames(
            platform::kSimulatedDocumentProductId,
            std::vector<cv::Mat>(static_cast<size_t>(seconds * 15 + 30), frame));
        // Warm up, then count frames the preview took in.
        const auto until = [&](double s) {
            const auto end = Clock::now() + std::chrono::duration<double>(s);
            while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        };
        until(bench::FullOrQuick(1.0, 0.2));
        const long before = preview->FramesShown();
        until(seconds);
        // For example, 114 frames in 8 seconds give 14.25 frames per second. main registers this
        // part only for a positive time, so the division has a nonzero divisor.
        return (preview->FramesShown() - before) / seconds;
    };
    const double without = measure(options.previewSeconds);
    auto camera = std::make_shared<OrientationCamera>(nullptr);
    // The thread reads the controller through the main window's camera port.
    struct Port : CameraPort {
        CCameraController* c;
        explicit Port(CCameraController* c) : c(c) {}
        int CountDevices(const QString&, const QString&) override { return 1; }
        QSize LargestFrameSize(const QString&, const QString&) override { return {}; }
        int SetResolution(int, int) override { return 0; }
        void SetFormatPreference(int) override {}
        int Open(QWidget*, const QString&, const QString&, const IntRect&, bool, int) override {
            return 0;
        }
        bool GetFormats(std::vector<int>&) override { return true; }
        bool Run() override { return true; }
        bool Stop() override { return true; }
        bool ShowPreview(bool) override { return true; }
        bool SetCropMargins(int, int, int, int) override { return true; }
        int GetCameraControlRange(int, platform::PropertyRange&) override { return 0; }
        int GetCameraControl(int, int&, int&) override { return -1; }
        void ShowDevicePropertyPage(QWidget*) override {}
        void ShowFormatPropertyPage(QWidget*) override {}
        bool IsAutoDetectOn() const override { return false; }
        void SetLostHandler(std::function<void()>) override {}
        int SetCameraControl(int, int) override { return 0; }
        void SetRotation(int) override {}
        void SetAutoDetect(bool, int, float) override {}
        void EnableCustomCropBox(bool) override {}
        bool GetCustomCropRect(IntRect&) override { return false; }
        bool SetCustomCropRect(const IntRect&, bool) override { return true; }
        void SetPreviewRect(const IntRect&) override {}
        void MovePreview() override {}
        void GetResolution(int&, int&) override {}
        cv::Mat GetFrame() override { return c->GetFrame(); }
        std::vector<cv::Mat> GetCroppedImages() override { return {}; }
        std::unique_ptr<IRecordingCamera> Recorder() override { return nullptr; }
    } port(&controller);
    camera = std::make_shared<OrientationCamera>(&port);
    QObject sink;
    platform::WorkerThread thread;
    // The lambda holds its own copy of the shared camera, so the camera lives as long as the
    // thread needs it. The thread is stopped before the controller, and the port and sink, locals
    // here, outlive both.
    thread.Start([camera, &sink](platform::WorkerThread::Context& c) {
        OrientationThreadProc(c, *camera, MakeDocOcrDetector, TemplatePath(), &sink);
    });
    const double with = measure(options.previewSeconds);
    thread.Stop();
    controller.Stop();
    std::fprintf(
        stderr,
        "\nPreview at 2592 x 1944, 15 frames/s offered: %.1f frames/s alone, %.1f with the "
        "orientation thread (%.0f%%; target >= 90%%)\n",
        without, with, 100.0 * with / std::max(1e-6, without));
    state.counters["fps_alone"] = without;
    state.counters["fps_with_thread"] = with;
    // For example, 14.8 frames per second alone and 13.9 with the thread keep 94%, which meets the
    // 90% target.
    state.counters["kept_pct"] = 100.0 * with / std::max(1e-6, without);
    platform::SetVideoRegistryForTesting(nullptr);
}

// The three parts run as Google Benchmark's benchmarks, once each, and take its options
// as every bench does ("--benchmark_format=json", "--benchmark_filter=...", ...): its
// report, on the standard output, carries each part's gist as counters, while the tables
// go to the standard error. A minimum time changes nothing in them.
constexpr char kBenchmarkOption[] = "--benchmark_";

// Also handed to benchmark::Initialize as the usage it prints.
void PrintUsage() {
    std::printf(
        "usage: orientation_bench [options]\n"
        "  --pages N            pages per row, a quarter in each turn (40, at least 4)\n"
        "  --threads N          pages examined at once (3)\n"
        "  --rows TEXT          only the rows whose name contains TEXT\n"
        "  --no-tesseract       leave out Tesseract's orientation detection\n"
        "  --speed-only         the speed and the preview's rate, no accuracy table\n"
        "  --preview-seconds N  how long the preview's rate is measured (8)\n"
        "  --save-pages DIR     the first page of each row, as examined, into DIR\n"
        "  --held-out           the rows of pages drawn apart from the trainer's and\n"
        "                       the other rows' (other layouts, fonts and camera)\n"
        "  --seed N             the held-out pages' seed (0)\n"
        "  --trace              the blobs behind each wrong turn\n"
        "  --verbose            a line per page\n"
        "  --benchmark_...      Google Benchmark's options\n"
        "The tables go to the standard error, Google Benchmark's report to the standard\n"
        "output. ORBISK_BENCH_QUICK=1: one page per row, a short speed and preview part.\n");
}

// Hands Google Benchmark's options to its parser: a value it can't read, or an option
// of its own family it does not know, ends the program as another bench would.
bool TakeBenchmarkOptions(char* program, std::vector<char*> options) {
    // Builds an argv of the program name followed by the --benchmark_ options only. Initialize
    // takes out the ones it knows and lowers the count, so ReportUnrecognizedArguments sees only
    // what is left, reports it, and returns true.
    options.insert(options.begin(), program);
    int count = static_cast<int>(options.size());
    benchmark::Initialize(&count, options.data(), PrintUsage);
    return !benchmark::ReportUnrecognizedArguments(count, options.data());
}

}  // namespace

int main(int argc, char** argv) {
    // Runs offscreen unless the environment names a platform, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options options;
    std::vector<char*> benchmarkOptions;
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argument, or gives an empty text when there is none; atoi then reads
        // 0, which the floors below raise to 4 pages or 1 thread.
        auto value = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--pages") {
            options.pages = std::max(4, std::atoi(value().c_str()));
        } else if (a == "--threads") {
            options.threads = std::max(1, std::atoi(value().c_str()));
        } else if (a == "--rows") {
            options.rows = value();
        } else if (a == "--no-tesseract") {
            options.tesseract = false;
        } else if (a == "--speed-only") {
            options.speedOnly = true;
        } else if (a == "--verbose") {
            options.verbose = true;
        } else if (a == "--save-pages") {
            options.savePages = value();
        } else if (a == "--held-out") {
            options.heldOut = true;
        } else if (a == "--seed") {
            options.seed = std::strtoull(value().c_str(), nullptr, 10);
        } else if (a == "--trace") {
            options.trace = true;
        } else if (a == "--preview-seconds") {
            // A value of 0 or less leaves out the preview part.
            options.previewSeconds = std::atoi(value().c_str());
        } else if (a.rfind(kBenchmarkOption, 0) == 0) {
            benchmarkOptions.push_back(argv[i]);
        } else if (a == "--help" || a == "-h") {
            help = true;
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    // Google Benchmark's options are checked before --help, so a bad one ends the program with 2
    // even when help was asked for.
    if (!TakeBenchmarkOptions(argv[0], benchmarkOptions)) return 2;
    if (help) {
        PrintUsage();
        return 0;
    }
    // The Chinese text first, then the English one; both sets share the English text.
    PageTexts sc{ReadText("sc.txt"), ReadText("en.txt")};
    PageTexts tc{ReadText("tc.txt"), ReadText("en.txt")};
    if (sc.chinese.empty() || tc.chinese.empty() || sc.english.empty()) {
        std::fprintf(stderr, "no page texts in %s\n", ORBISK_BENCH_TEXT);
        return 1;
    }
    std::fprintf(stderr, "template: %s\n", TemplatePath().c_str());
    // Not checked for emptiness here; only the held-out rows read it.
    const std::u32string heldOutText = ReadText("heldout_sc.txt");
    // Each part once: its own loops measure.
    const auto once = [](const char* name, auto part) {
        benchmark::RegisterBenchmark(name,
                                     [part](benchmark::State& state) {
                                         for (auto _ : state) {
                                             part(state);
                                         }
                                     })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    };
    if (!options.speedOnly) {
        once("BM_Accuracy",
             [&](benchmark::State& state) { Accuracy(state, options, sc, tc, heldOutText); });
    }
    once("BM_Speed", [&](benchmark::State& state) { Speed(state, options, sc); });
    if (options.previewSeconds > 0) {
        once("BM_PreviewRate", [&](benchmark::State& state) { PreviewRate(state, options, sc); });
    }
    // Runs the registered parts that --benchmark_filter lets through, each once.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

/*
 * Trains a recognition template from rendered characters and calibrates its distances. Train opens
 * fonts for each worker thread and renders every character clean to learn which blobs ("roles")
 * the detector cuts it into. It then renders camera-like samples for calibration and training,
 * keeps the roles with enough samples, fits a regularised LDA projection, optionally adds
 * background classes clustered from synthetic scenes, and builds per-class MQDF models written
 * through TemplateWriter. The written template is reloaded to measure the four turned readings of
 * calibration blobs, and a shift and factor are chosen from them before background offsets are
 * lifted and the final file is written. Random draws come from SampleRandom keyed by seed and
 * indices, results are stored by index and sums run in fixed order; FormatReport turns the
 * resulting TrainReport into text.
 */
#include "tools/ocr_train/trainer.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <thread>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "recognition/doc_ocr.h"
#include "recognition/factories.h"
#include "recognition/ocr_engine.h"
#include "recognition/ocr_front_end.h"
#include "recognition/template_writer.h"
#include "tools/ocr_train/background_scene.h"
#include "tools/ocr_train/camera_look.h"

namespace orbisk::ocrtrain {
namespace {

// The front end, named as the template names it.
constexpr char kKind[] = "NEW:RLDA_PLUS_MQDF";
// These names are written into the template header by WriteModel and also build each worker's
// normaliser and extractor, so the template names the same pipeline that produced its features.
constexpr char kNormaliser[] = "LN";
constexpr char kExtractor[] = "GRA";
constexpr char kMeasure[] = "L2";
// Feature rejects any feature of another length; ClassData and the LDA treat every sample as
// exactly this many floats.
constexpr int kFeatureLength = 512;

// The clean render the blobs of a character are named from.
constexpr int kReferencePixels = 64;
// A cut blob is the class's blob when its box, relative to the character's, overlaps the
// class's this much.
constexpr double kRoleOverlap = 0.6;
// Streams of the sample generator.
constexpr uint64_t kTrainingStream = 1;
// Each stream is passed as the second key of SampleRandom; role naming uses key 0, and
// SimulatePages and DecidedBackgroundPages use 7 and 8.
constexpr uint64_t kCalibrationStream = 2;
constexpr uint64_t kBackgroundStream = 3;
constexpr uint64_t kBackgroundCalibrationStream = 4;
constexpr uint64_t kClusterStream = 5;
// The label of the background classes: the full-width space, no character.
constexpr char kBackgroundLabel[] = "\xA1\xA1";
// A kind of background with fewer blobs than this makes no classes.
constexpr int kMinBackgroundKind = 20;

// Runs fn(i, worker) for i in [0, n) on `threads` threads; results go by index, so the
// outcome does not depend on the thread count.
void ParallelFor(int n, int threads, const std::function<void(int, int)>& fn) {
    // Workers claim indices by incrementing this shared counter, so each index runs once, in no
    // fixed order across threads.
    std::atomic<int> next{0};
    auto work = [&](int worker) {
        // next++ returns the old value; a worker stops once the value it claims reaches n.
        for (int i = next++; i < n; i = next++) fn(i, worker);
    };
    // No more threads than items: with n = 3 and threads = 8, count is 3; with n = 0 count is
    // still 1 and work(0) returns at once.
    const int count = std::max(1, std::min(threads, n));
    std::vector<std::thread> pool;
    // Thread t runs as worker t while the calling thread is worker 0, so fn may index a per-worker
    // array with threads entries.
    for (int t = 1; t < count; ++t) pool.emplace_back(work, t);
    work(0);
    for (auto& t : pool) t.join();
}

// What one worker thread renders and measures with.
struct Worker {
    // One font per options.fonts entry in the same order, so a font index f means the same face in
    // every worker.
    std::vector<std::unique_ptr<GlyphFont>> fonts;
    // Used here only to cut rendered pictures into blob boxes with FindBlobs.
    CDocOCR cutter;
    std::unique_ptr<CImageNormalizer> normaliser = CreateImageNormalizer(kNormaliser);
    std::unique_ptr<CFeatureExtractor> extractor = CreateFeatureExtractor(kExtractor);
    // measureCrops re-initialises it from each template file before any crops are read.
    CDocOCR recogniser;  // the template under calibration
};

// A blob's box relative to its character's box.
struct RelBox {
    // Fractions of the character's box: x and y from its top-left corner, w and h of its width and
    // height; a blob filling the character exactly is {0, 0, 1, 1}.
    double x, y, w, h;
};

// Intersection over union of the two boxes: {0, 0, 1, 1} and {0.5, 0, 1, 1} intersect in 0.5 and
// unite in 1.5, giving 1/3.
double Overlap(const RelBox& a, const RelBox& b) {
    const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const double x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Disjoint or merely touching boxes give 0, which also keeps two empty boxes from dividing by
    // zero.
    if (x1 <= x0 || y1 <= y0) return 0.0;
    const double inter = (x1 - x0) * (y1 - y0);
    return inter / (a.w * a.h + b.w * b.h - inter);
}

// Index of the role the box overlaps most, or -1 when none reaches kRoleOverlap; because of >=, an
// equal overlap later in the list replaces an earlier one.
int BestRole(const std::vector<RelBox>& roles, const RelBox& box) {
    int best = -1;
    // Starting at the threshold accepts an overlap of exactly 0.6 and rejects anything lower.
    double bestOverlap = kRoleOverlap;
    for (size_t i = 0; i < roles.size(); ++i) {
        const double o = Overlap(roles[i], box);
        if (o >= bestOverlap) {
            best = static_cast<int>(i);
            bestOverlap = o;
        }
    }
    return best;
}

struct Cut {
    // Relative to the character's box as the camera placed it, so it can be compared with roles
    // taken from clean renders.
    RelBox box;
    cv::Mat crop;  // 255 - grey, as the detector recognises it
};

// One render of `code` as the camera shows it, cut into blobs as the detector cuts them.
// `clean`: the reference render, without neighbours or camera effects.
std::vector<Cut> RenderAndCut(Worker& worker, const TrainOptions& options, int font, char32_t code,
                              SampleRandom& random, bool clean) {
    std::vector<Cut> cuts;
    const GlyphFont& face = *worker.fonts[font];
    // Clean renders use the fixed reference size and no boldening, so the role boxes draw nothing
    // from the random stream here.
    int pixels = kReferencePixels;
    double embolden = 0;
    if (!clean) {
        // Size drawn log-uniformly between minPixelSize and maxPixelSize; the + 0.5 lets rounding
        // reach the maximum. With 16 and 64 the median draw is about 32.
        pixels = static_cast<int>(std::lround(std::exp(
            random.Uniform(std::log(options.minPixelSize), std::log(options.maxPixelSize + 0.5)))));
        // From thinning by 3% to thickening by 6% of the size; at 40 pixels that is -1.2 to 2.4.
        embolden = random.Uniform(-0.03, 0.06) * pixels;
    }
    const GlyphFont::Glyph glyph = face.Render(code, pixels, embolden);
    // An empty render yields no cuts at all.
    if (glyph.coverage.empty()) return cuts;
    const int ascender = face.Ascender(pixels);
    // At least 24 pixels of margin, or one full size when larger, leaving room around the
    // character for neighbours and camera effects.
    const int margin = std::max(24, pixels);
    // Narrow glyphs still advance by half the size, which also sets where the right neighbour
    // goes.
    const int advance = std::max(glyph.advance, pixels / 2);
    const int lineHeight = ascender + face.Descender(pixels);
    cv::Mat canvas = cv::Mat::zeros(lineHeight + 2 * margin, advance + 2 * margin, CV_8UC1);
    const int penX = margin, baseline = margin + ascender;
    StampGlyph(canvas, glyph, penX, baseline);
    // The ink's box on the canvas: glyph.left and glyph.top place the bitmap relative to the pen
    // position and the baseline.
    const cv::Rect inkBox(penX + glyph.left, baseline - glyph.top, glyph.coverage.cols,
                          glyph.coverage.rows);

    // The clean render sets only paper and ink, yet still goes through Photograph and
    // LookTransform like the others.
    CameraLook look;
    look.paper = 255;
    look.ink = 0;
    if (!clean) {
        // A random character of the set, possibly the character itself, at the same size and
        // weight.
        auto neighbour = [&]() {
            const char32_t other =
                options.characters[random.Int(0, static_cast<int>(options.characters.size()) - 1)];
            return face.Render(other, pixels, embolden);
        };
        // Extra spacing of up to a fifth of the size between the character and its neighbours.
        const int tracking = static_cast<int>(random.Uniform(0.0, 0.2) * pixels);
        // Half the renders get a neighbour on each side on the same line, so the cutter meets
        // adjacent ink as in running text.
        if (random.Chance(0.5)) {
            const GlyphFont::Glyph left = neighbour(), right = neighbour();
            StampGlyph(canvas, left, penX - std::max(left.advance, pixels / 2) - tracking,
                       baseline);
            StampGlyph(canvas, right, penX + advance + tracking, baseline);
        }
        // Three in ten get three characters on the line above and three below, 1.25 to 1.8 sizes
        // away.
        if (random.Chance(0.3)) {
            const int gap = static_cast<int>(random.Uniform(1.25, 1.8) * pixels);
            for (const int line : {baseline - gap, baseline + gap}) {
                for (int k = -1; k <= 1; ++k) {
                    StampGlyph(canvas, neighbour(), penX + k * (advance + tracking), line);
                }
            }
        }
        // The look is drawn after the neighbours, so for a given stream the draws always come in
        // the same order.
        look = RandomLook(random);
    }
    const cv::Mat grey = Photograph(canvas, look, random);

    // The character's box where the camera put it.
    const cv::Mat map = LookTransform(look, canvas.size());
    // The ink box's four corners are mapped through the look's transform and bounded again, since
    // after the mapping they may no longer form an upright box.
    std::vector<cv::Point2f> corners = {
        {static_cast<float>(inkBox.x), static_cast<float>(inkBox.y)},
        {static_cast<float>(inkBox.br().x), static_cast<float>(inkBox.y)},
        {static_cast<float>(inkBox.x), static_cast<float>(inkBox.br().y)},
        {static_cast<float>(inkBox.br().x), static_cast<float>(inkBox.br().y)}};
    cv::transform(corners, corners, map);
    const cv::Rect2f where = cv::boundingRect(corners);

    // Each blob's box is expressed relative to where: a blob at x = 110 with where.x = 100 and
    // where.width = 50 gets box.x = 0.2.
    for (const cv::Rect& b : worker.cutter.FindBlobs(grey, false)) {
        Cut cut;
        cut.box = {(b.x - where.x) / where.width, (b.y - where.y) / where.height,
                   b.width / where.width, b.height / where.height};
        // Only blobs of the character itself.
        if (cut.box.x < -0.2 || cut.box.y < -0.2 || cut.box.x + cut.box.w > 1.2 ||
            cut.box.y + cut.box.h > 1.2) {
            // Blobs reaching more than a fifth outside the character's box come from neighbours or
            // noise and are dropped.
            continue;
        }
        // grey(b) is a view into grey; the subtraction produces a new matrix, so the crop outlives
        // the picture.
        cut.crop = 255 - grey(b);
        cuts.push_back(std::move(cut));
    }
    return cuts;
}

// The blobs of one background scene as the detector cuts them, at most `most`, chosen at
// random.
std::vector<cv::Mat> BackgroundBlobs(Worker& worker, int most, SampleRandom& random) {
    // Scene width 400 to 900 at a 4:3 aspect: 600 gives 600 x 450.
    const int width = random.Int(400, 900);
    const cv::Mat grey = BackgroundScene({width, width * 3 / 4}, random);
    std::vector<cv::Rect> boxes = worker.cutter.FindBlobs(grey, false);
    // A partial Fisher-Yates shuffle on our own stream.
    const int n = static_cast<int>(boxes.size());
    const int take = std::min(n, most);
    // After step i the first i + 1 boxes are a random choice without repeats; take = min(n, most),
    // so a zero most yields none.
    for (int i = 0; i < take; ++i) std::swap(boxes[i], boxes[random.Int(i, n - 1)]);
    std::vector<cv::Mat> crops;
    for (int i = 0; i < take; ++i) crops.push_back(255 - grey(boxes[i]));
    return crops;
}

// k-means on the rows of `z` (CV_64F), seeded the k-means++ way from our own stream; the
// sums run in row order, so the result is the same everywhere.
std::vector<int> KMeans(const cv::Mat& z, int k, SampleRandom& random, int iterations) {
    const int n = z.rows;
    std::vector<int> assign(n, 0);
    // Empty input or no clusters gives all-zero assignments.
    if (n == 0 || k < 1) return assign;
    // Asking for more clusters than rows is cut to one cluster per row.
    k = std::min(k, n);
    auto distance = [&](int row, const cv::Mat& centres, int c) {
        const double* a = z.ptr<double>(row);
        const double* b = centres.ptr<double>(c);
        double sum = 0;
        for (int j = 0; j < z.cols; ++j) sum += (a[j] - b[j]) * (a[j] - b[j]);
        return sum;
    };
    cv::Mat centres(k, z.cols, CV_64F);
    // The first centre is a row drawn uniformly.
    z.row(random.Int(0, n - 1)).copyTo(centres.row(0));
    std::vector<double> nearest(n, std::numeric_limits<double>::max());
    // k-means++ seeding: nearest holds each row's squared distance to its closest centre so far,
    // updated only against the newest centre c - 1.
    for (int c = 1; c < k; ++c) {
        double total = 0;
        for (int i = 0; i < n; ++i) {
            nearest[i] = std::min(nearest[i], distance(i, centres, c - 1));
            total += nearest[i];
        }
        // A row is chosen with probability proportional to nearest: distances 1, 3, 0 with pick
        // 2.5 leave 1.5 after row 0 and -1.5 after row 1, so row 1 is chosen.
        double pick = random.Uniform(0, total);
        // When pick never goes negative, as with a zero total, the last row is taken.
        int chosen = n - 1;
        for (int i = 0; i < n; ++i) {
            pick -= nearest[i];
            if (pick < 0) {
                chosen = i;
                break;
            }
        }
        z.row(chosen).copyTo(centres.row(c));
    }
    // A fixed number of Lloyd passes with no early stop; ties go to the lower centre because only
    // a strictly smaller distance replaces best.
    for (int it = 0; it < iterations; ++it) {
        for (int i = 0; i < n; ++i) {
            double best = std::numeric_limits<double>::max();
            for (int c = 0; c < k; ++c) {
                const double d = distance(i, centres, c);
                if (d < best) {
                    best = d;
                    assign[i] = c;
                }
            }
        }
        cv::Mat sums = cv::Mat::zeros(k, z.cols, CV_64F);
        std::vector<int> counts(k, 0);
        for (int i = 0; i < n; ++i) {
            sums.row(assign[i]) += z.row(i);
            ++counts[assign[i]];
        }
        // A centre with no rows keeps its previous position.
        for (int c = 0; c < k; ++c) {
            if (counts[c] > 0) centres.row(c) = sums.row(c) / counts[c];
        }
    }
    return assign;
}

// Features a crop with the worker's normaliser and extractor into out; false when BuildFeature
// gives nothing or a result of another length.
bool Feature(Worker& worker, const cv::Mat& crop, std::vector<float>* out) {
    // BuildFeature receives a bare pointer with cols and rows but no stride, so a crop that is a
    // view into a larger picture is copied first.
    const cv::Mat c = crop.isContinuous() ? crop : crop.clone();
    OcrMatrixPtr f = BuildFeature(c.data, c.cols, c.rows, worker.normaliser.get(),
                                  worker.extractor.get(), nullptr, false);
    if (!f || OcrElementCount(f.get()) != kFeatureLength) return false;
    // The feature is read as doubles and narrowed to float by assign.
    const auto* v = static_cast<const double*>(f->data);
    out->assign(v, v + kFeatureLength);
    return true;
}

// The samples of one class: features row by row.
struct ClassData {
    // Set only for character classes; background classes keep 0.
    char32_t code = 0;
    // For characters the index into that character's roles; for background classes the turn, 0 to
    // 3.
    int role = 0;
    std::vector<float> features;  // n x 512
    // features always grows by whole samples of kFeatureLength floats, so the division is exact.
    int Count() const { return static_cast<int>(features.size() / kFeatureLength); }
};

// Linear interpolation between sorted values: for {1, 2, 3, 4} and q = 0.5, at = 1.5 and the
// result is 2 * 0.5 + 3 * 0.5 = 2.5; empty input gives 0. values is taken by value, so the
// caller's order is untouched.
double Quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const double at = q * (values.size() - 1);
    const size_t i = static_cast<size_t>(at);
    const double f = at - i;
    return i + 1 < values.size() ? values[i] * (1 - f) + values[i + 1] * f : values[i];
}

// Symmetric eigen decomposition, eigenvalues descending, eigenvectors as rows.
void Eigen(const cv::Mat& symmetric, cv::Mat& values, cv::Mat& vectors) {
    // Averaging with the transpose makes the matrix exactly symmetric despite rounding in the
    // products that built it, as cv::eigen expects.
    cv::Mat s = (symmetric + symmetric.t()) * 0.5;
    cv::eigen(s, values, vectors);
}

// One MQDF template: a shared projection and, per class, a label, projected mean, leading
// eigenvectors, weights, and the scale and offset of its distance.
struct Model {
    cv::Mat projection;  // d x 512
    std::vector<std::string> labels;
    std::vector<cv::Mat> means;         // d x 1
    std::vector<cv::Mat> eigenvectors;  // k x d
    std::vector<cv::Mat> weights;       // 1 x k
    std::vector<double> scales;
    std::vector<double> offsets;
};

// Writes the classes [first, last) (all by default).
bool WriteModel(const Model& m, const std::string& path, double shift, double factor,
                size_t first = 0, size_t last = SIZE_MAX) {
    TemplateWriter w(path);
    // Flattened row by row: d rows of 512 values each.
    std::vector<double> projection(m.projection.begin<double>(), m.projection.end<double>());
    w.MqdfHeader(kKind, kNormaliser, kExtractor, kMeasure, m.projection.rows, projection);
    // last beyond the class count is clipped, so the SIZE_MAX default writes every class.
    for (size_t c = first; c < std::min(last, m.labels.size()); ++c) {
        std::vector<double> mean(m.means[c].begin<double>(), m.means[c].end<double>());
        std::vector<double> vectors(m.eigenvectors[c].begin<double>(),
                                    m.eigenvectors[c].end<double>());
        std::vector<double> weights(m.weights[c].begin<double>(), m.weights[c].end<double>());
        // calibrated = (raw - shift) / factor, folded into scale and offset.
        w.MqdfClass(m.labels[c], mean, m.eigenvectors[c].rows, vectors, weights,
                    m.scales[c] * factor, (m.offsets[c] - shift) / factor);
    }
    return w.Close();
}

// Pages made of calibration blobs in random order, decided by the detector's own rule.
struct PageOutcome {
    // pages counts every simulated page; right plus wrong counts only the pages where the vote
    // gave a result.
    long pages = 0, right = 0, wrong = 0;
};

// Shows how a calibration decides whole pages: each page draws raw rows with replacement, turns
// them and feeds calibrated distances to OrientationVote until it decides or has enough.
PageOutcome SimulatePages(const std::vector<std::array<double, 4>>& raw, double shift,
                          double factor, uint64_t seed) {
    PageOutcome o;
    if (raw.empty()) return o;
    // A fixed page count with per-page streams, so the outcome depends only on raw, shift, factor
    // and seed.
    constexpr int kPages = 3000;
    for (int p = 0; p < kPages; ++p) {
        SampleRandom random(seed, 7, p);
        // From a few short lines to a dense page.
        const int blobs = random.Int(3, 60);
        // The page's turn: the genuine reading sits at this index.
        const int turn = random.Int(0, 3);
        OrientationVote vote;
        for (int b = 0; b < blobs; ++b) {
            const auto& r =
                raw[static_cast<size_t>(random.Int(0, static_cast<int>(raw.size()) - 1))];
            std::array<double, 4> d;
            // Rotating the four readings by turn moves the upright one to index turn: with turn 2,
            // r[0] goes to d[2] and r[3] to d[1].
            for (int i = 0; i < 4; ++i) d[(i + turn) % 4] = (r[i] - shift) / factor;
            const OrientationVote::Step step = vote.Add(d);
            if (step == OrientationVote::Step::kDecided || step == OrientationVote::Step::kEnough) {
                break;
            }
        }
        ++o.pages;
        int angle = -1;
        // Right means the decided angle equals turn * 90, e.g. 180 for turn 2; an undecided page
        // counts as neither right nor wrong.
        if (vote.Result(&angle)) ++(angle == turn * 90 ? o.right : o.wrong);
    }
    return o;
}

// What the detector makes of pictures: pages of many background blobs in random order.
long DecidedBackgroundPages(const std::vector<std::array<double, 4>>& calibrated, int pages,
                            uint64_t seed) {
    // Counts pages the vote decides at all, whatever the angle; the distances passed in are
    // already calibrated, and no turn is applied.
    long decided = 0;
    if (calibrated.empty()) return decided;
    for (int p = 0; p < pages; ++p) {
        SampleRandom random(seed, 8, p);
        const int blobs = random.Int(50, 400);
        OrientationVote vote;
        for (int b = 0; b < blobs; ++b) {
            const OrientationVote::Step step = vote.Add(calibrated[static_cast<size_t>(
                random.Int(0, static_cast<int>(calibrated.size()) - 1))]);
            if (step == OrientationVote::Step::kDecided || step == OrientationVote::Step::kEnough) {
                break;
            }
        }
        int angle = -1;
        if (vote.Result(&angle)) ++decided;
    }
    return decided;
}

}  // namespace

// Fixed font files from the system font folders, each with a family name and an empty third field.
std::vector<FontSpec> TrainingFonts() {
    const std::string noto = "/usr/share/fonts/opentype/noto/";
    return {
        {noto + "NotoSansCJK-Regular.ttc", "Noto Sans CJK SC", ""},
        {noto + "NotoSansCJK-Bold.ttc", "Noto Sans CJK SC", ""},
        {noto + "NotoSerifCJK-Regular.ttc", "Noto Serif CJK SC", ""},
        {noto + "NotoSerifCJK-Bold.ttc", "Noto Serif CJK SC", ""},
        {"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", "WenQuanYi Zen Hei", ""},
    };
}

// Bins of width starting at lo: with lo = 0 and width 0.25, 0.6 gives at = 2.4 and lands in bin 2,
// negatives go to below, and values past the last bin go to above.
void Histogram::Add(double v) {
    const double at = (v - lo) / width;
    if (at < 0) {
        ++below;
    } else if (at >= counts.size()) {
        ++above;
    } else {
        ++counts[static_cast<size_t>(at)];
    }
}

// Every value Add has seen, inside the bins or outside them.
long Histogram::Total() const {
    long n = below + above;
    for (long c : counts) n += c;
    return n;
}

// Decodes the text into distinct characters in first-seen order, skipping space, line breaks, tab
// and U+3000.
std::u32string ReadCharacterSet(const std::string& utf8) {
    std::u32string set;
    for (const char32_t c : DecodeUtf8(utf8)) {
        if (c == U' ' || c == U'\n' || c == U'\r' || c == U'\t' || c == 0x3000) continue;
        if (set.find(c) == std::u32string::npos) set.push_back(c);
    }
    return set;
}

// The character's GB2312 code as exactly two bytes, or an empty string when iconv cannot open the
// conversion or the result is not two bytes.
std::string CharacterLabel(char32_t code) {
    // Digits and Latin letters as their full-width forms, so that every label is two bytes.
    if (code > 0x20 && code < 0x7f) code += 0xfee0;
    std::string utf8 = EncodeUtf8(code);
    iconv_t cd = iconv_open("GB2312", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    // Eight bytes hold any two-byte result; a failed conversion, unread input or another length
    // all return empty.
    char out[8] = {};
    char* in = utf8.data();
    size_t inLeft = utf8.size(), outLeft = sizeof(out);
    char* o = out;
    const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) || inLeft != 0 || sizeof(out) - outLeft != 2) return {};
    return std::string(out, 2);
}

// Trains and calibrates a template at path; returns false with *error set on bad options, a font
// that will not open, a character without a label, fewer than two classes, or a template that
// cannot be written or reloaded. With measureTemplate set it only measures and dumps.
bool Train(const TrainOptions& options, const std::string& path, TrainReport* report,
           std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (options.fonts.empty() || options.characters.empty()) return fail("no fonts or characters");
    // dimension must be 1 to 512 and axes below it, since each class keeps axes of the d projected
    // eigenvalues and the rest form the minor variance.
    if (options.dimension < 1 || options.dimension > kFeatureLength || options.axes < 0 ||
        options.axes >= options.dimension) {
        return fail("dimension or axes out of range");
    }
    // OpenCV runs on the calling thread while training; the caller's number
    // of threads comes back at the end.
    struct OpenCvThreads {
        // The destructor restores the saved count on every return, the failing ones included.
        int saved = cv::getNumThreads();
        OpenCvThreads() { cv::setNumThreads(1); }
        ~OpenCvThreads() { cv::setNumThreads(saved); }
    } openCvThreads;
    const auto started = std::chrono::steady_clock::now();
    // Prints seconds elapsed since the start, and only in verbose mode.
    auto stage = [&](const char* name) {
        if (!options.verbose) return;
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::cerr << "[" << s << " s] " << name << "\n";
    };
    const int threads = std::max(1, options.threads);
    // One Worker per thread with its own fonts, cutter and recogniser; ParallelFor hands thread t
    // only workers[t].
    std::vector<Worker> workers(threads);
    for (Worker& w : workers) {
        for (const FontSpec& spec : options.fonts) {
            w.fonts.push_back(GlyphFont::Open(spec));
            // Stops at the first font that cannot be opened; fonts opened so far are released with
            // workers.
            if (!w.fonts.back()) return fail("cannot open font " + spec.file + " " + spec.family);
        }
    }
    const int chars = static_cast<int>(options.characters.size());
    const int fonts = static_cast<int>(options.fonts.size());
    std::vector<std::string> labels(chars);
    for (int c = 0; c < chars; ++c) {
        labels[c] = CharacterLabel(options.characters[c]);
        if (labels[c].size() != 2) {
            return fail("no two-byte label for " + EncodeUtf8(options.characters[c]));
        }
    }

    // The blobs each character is cut into, named from clean renders in every font.
    std::vector<std::vector<RelBox>> roles(chars);
    // A clean blob that matches no known role becomes a new role, so a character's roles are the
    // union over fonts in font order; roles[c] is written only by the thread handling c.
    ParallelFor(chars, threads, [&](int c, int t) {
        for (int f = 0; f < fonts; ++f) {
            SampleRandom random(options.seed, 0, c, f);
            for (const Cut& cut :
                 RenderAndCut(workers[t], options, f, options.characters[c], random, true)) {
                if (BestRole(roles[c], cut.box) < 0) roles[c].push_back(cut.box);
            }
        }
    });

    stage("roles");
    // Calibration blobs from a stream of their own.
    std::vector<std::vector<cv::Mat>> calibration(chars);
    // Fonts lacking the character are skipped, and only blobs matching a role are kept as
    // calibration crops.
    ParallelFor(chars, threads, [&](int c, int t) {
        for (int f = 0; f < fonts; ++f) {
            if (!workers[t].fonts[f]->Has(options.characters[c])) continue;
            for (int s = 0; s < options.calibrationPerFont; ++s) {
                // f * 100000 + s keeps per-font keys apart while calibrationPerFont stays below
                // 100000.
                SampleRandom random(options.seed, kCalibrationStream, c, f * 100000 + s);
                for (Cut& cut :
                     RenderAndCut(workers[t], options, f, options.characters[c], random, false)) {
                    if (BestRole(roles[c], cut.box) >= 0) calibration[c].push_back(cut.crop);
                }
            }
        }
    });
    // Flattened in character order, so a blob's index is the same for any thread count.
    std::vector<cv::Mat> blobs;
    for (auto& list : calibration)
        for (cv::Mat& m : list) blobs.push_back(std::move(m));
    const int B = static_cast<int>(blobs.size());

    // Distances of the four readings of every crop under a template.
    auto measureCrops =
        [&](const std::string& file,
            const std::vector<cv::Mat>& crops) -> std::vector<std::array<double, 4>> {
        // Loads file into every worker's recogniser, then reads all four turns of each crop; an
        // empty result means a load failed, which callers tell apart from an empty crop list
        // through B.
        const int n = static_cast<int>(crops.size());
        std::vector<std::array<double, 4>> out(n);
        for (Worker& w : workers) {
            if (!w.recogniser.Initialize(file.c_str())) return {};
        }
        ParallelFor(n, threads,
                    [&](int b, int t) { out[b] = workers[t].recogniser.ReadTurns(crops[b]); });
        return out;
    };
    auto measure = [&](const std::string& file) { return measureCrops(file, blobs); };
    stage("calibration blobs");
    // One line of four raw distances per calibration blob, with 17 significant digits so each
    // double reads back exactly; nothing happens without dumpPath.
    auto dump = [&](const std::vector<std::array<double, 4>>& d) {
        if (options.dumpPath.empty()) return;
        std::ofstream out(options.dumpPath);
        out.precision(17);
        for (const auto& r : d) out << r[0] << ' ' << r[1] << ' ' << r[2] << ' ' << r[3] << '\n';
    };
    if (!options.measureTemplate.empty()) {
        // Only the distances of the calibration blobs under a template made before.
        const auto measured = measure(options.measureTemplate);
        // An empty result with calibration blobs present can only mean the template failed to
        // load.
        if (measured.empty() && B > 0) return fail("cannot load " + options.measureTemplate);
        dump(measured);
        return true;
    }

    // Training samples, by character and blob.
    std::vector<std::vector<ClassData>> perChar(chars);
    ParallelFor(chars, threads, [&](int c, int t) {
        Worker& w = workers[t];
        std::vector<ClassData>& data = perChar[c];
        // One ClassData per role; blobs matching no role or giving no feature are dropped.
        data.resize(roles[c].size());
        // renders counts every attempted render, including those that produced no blobs.
        int renders = 0;
        for (int f = 0; f < fonts; ++f) {
            if (!w.fonts[f]->Has(options.characters[c])) continue;
            for (int s = 0; s < options.samplesPerFont; ++s) {
                // Same indices as the calibration renders, but under kTrainingStream instead of
                // kCalibrationStream.
                SampleRandom random(options.seed, kTrainingStream, c, f * 100000 + s);
                ++renders;
                for (const Cut& cut :
                     RenderAndCut(w, options, f, options.characters[c], random, false)) {
                    const int role = BestRole(roles[c], cut.box);
                    std::vector<float> feature;
                    if (role < 0 || !Feature(w, cut.crop, &feature)) continue;
                    data[role].features.insert(data[role].features.end(), feature.begin(),
                                               feature.end());
                }
            }
        }
        // A role needs at least 3 samples and minBlobShare of the renders: 200 renders at 0.25
        // need 50.
        const int needed = std::max(3, static_cast<int>(std::ceil(options.minBlobShare * renders)));
        std::vector<ClassData> kept;
        for (size_t r = 0; r < data.size(); ++r) {
            // Kept classes carry their original role index, so roles dropped here leave gaps in
            // the numbering.
            if (data[r].Count() < needed) continue;
            data[r].code = options.characters[c];
            data[r].role = static_cast<int>(r);
            kept.push_back(std::move(data[r]));
        }
        data = std::move(kept);
    });
    // classes points into perChar, which is not resized afterwards; classChar gives each class's
    // character index and gets -1 for background classes below.
    std::vector<ClassData*> classes;
    std::vector<int> classChar;
    for (int c = 0; c < chars; ++c) {
        for (ClassData& d : perChar[c]) {
            classes.push_back(&d);
            classChar.push_back(c);
        }
    }
    int C = static_cast<int>(classes.size());
    if (C < 2) return fail("fewer than two classes");
    // total counts character samples only; background samples added later never join it.
    long total = 0;
    for (const ClassData* d : classes) total += d->Count();

    stage("samples");
    // Regularised LDA. Class means, then the within-class scatter summed in blocks of
    // classes in a fixed order.
    const int D = kFeatureLength;
    // Wraps the floats without copying (x is only read, despite the const_cast) and averages the
    // rows in double.
    auto classMean = [&](const ClassData& d) {
        cv::Mat x(d.Count(), D, CV_32F, const_cast<float*>(d.features.data()));
        cv::Mat xd, mean;
        x.convertTo(xd, CV_64F);
        cv::reduce(xd, mean, 0, cv::REDUCE_AVG, CV_64F);  // 1 x D
        return mean;
    };
    std::vector<cv::Mat> means(C);
    ParallelFor(C, threads, [&](int c, int) { means[c] = classMean(*classes[c]); });
    // Scatter is summed per block of 32 classes and then block by block in order, so the sum does
    // not depend on which thread handled a block.
    constexpr int kBlock = 32;
    const int blocks = (C + kBlock - 1) / kBlock;
    std::vector<cv::Mat> partial(blocks);
    ParallelFor(blocks, threads, [&](int b, int) {
        cv::Mat sum = cv::Mat::zeros(D, D, CV_64F);
        for (int c = b * kBlock; c < std::min(C, (b + 1) * kBlock); ++c) {
            const ClassData& d = *classes[c];
            cv::Mat x(d.Count(), D, CV_32F, const_cast<float*>(d.features.data()));
            cv::Mat xd;
            x.convertTo(xd, CV_64F);
            xd -= cv::repeat(means[c], xd.rows, 1);
            cv::Mat s;
            // With the true flag this is xd transposed times xd, the D x D scatter of the centred
            // samples.
            cv::mulTransposed(xd, s, true);
            sum += s;
        }
        partial[b] = sum;
    });
    cv::Mat within = cv::Mat::zeros(D, D, CV_64F);
    for (const cv::Mat& p : partial) within += p;
    // Dividing by all character samples gives the pooled within-class covariance; between, below,
    // weights every class mean equally.
    within /= static_cast<double>(total);
    cv::Mat grand = cv::Mat::zeros(1, D, CV_64F);
    for (const cv::Mat& m : means) grand += m;
    grand /= static_cast<double>(C);
    cv::Mat between = cv::Mat::zeros(D, D, CV_64F);
    for (const cv::Mat& m : means) {
        const cv::Mat dm = m - grand;
        between += dm.t() * dm;
    }
    between /= static_cast<double>(C);
    // The ridge scales with the average within variance: a trace of 1024 over 512 dimensions is 2,
    // so regularisation 0.1 adds 0.2 to each diagonal entry.
    const double meanVariance = cv::trace(within)[0] / D;
    cv::Mat regularised =
        within + cv::Mat::eye(D, D, CV_64F) * (options.ldaRegularisation * meanVariance);
    cv::Mat wValues, wVectors;
    Eigen(regularised, wValues, wVectors);
    cv::Mat whiten(D, D, CV_64F);  // columns: eigenvectors / sqrt(eigenvalue)
    for (int i = 0; i < D; ++i) {
        // Eigenvalues are floored at 1e-12 before the root, so a singular direction cannot divide
        // by zero.
        const double s = 1.0 / std::sqrt(std::max(wValues.at<double>(i), 1e-12));
        for (int j = 0; j < D; ++j) whiten.at<double>(j, i) = wVectors.at<double>(i, j) * s;
    }
    stage("within scatter and its eigen");
    cv::Mat bValues, bVectors;
    // The between scatter in whitened coordinates; its leading eigenvectors are the directions
    // separating class means most.
    Eigen(whiten.t() * between * whiten, bValues, bVectors);
    const int d = options.dimension;
    Model model;
    // The d leading eigenvectors mapped back to feature space, so a feature row x projects as
    // projection times x transposed.
    model.projection = bVectors.rowRange(0, d) * whiten.t();  // d x D

    stage("lda");
    // Background classes, in the projection the characters made: kinds of background blob
    // found upright, each kind a class in every turn of the same blobs.
    const int charClasses = C;
    std::vector<ClassData> background;
    if (options.backgroundScenes > 0) {
        std::vector<std::vector<float>> perScene(options.backgroundScenes);  // 4 x D a blob
        ParallelFor(options.backgroundScenes, threads, [&](int s, int t) {
            // One stream per scene index, so a scene's blobs do not depend on which thread renders
            // it.
            SampleRandom random(options.seed, kBackgroundStream, s);
            for (const cv::Mat& crop :
                 BackgroundBlobs(workers[t], options.backgroundBlobsPerScene, random)) {
                // Each blob is featured in all four turns; if any turn fails the blob is dropped
                // whole, so every kept blob adds exactly 4 x D floats.
                const cv::Mat turns[4] = {crop, RotateMat90(crop), RotateMat180(crop),
                                          RotateMat270(crop)};
                std::vector<float> all, one;
                for (const cv::Mat& turn : turns) {
                    if (!Feature(workers[t], turn, &one)) break;
                    all.insert(all.end(), one.begin(), one.end());
                }
                if (all.size() == 4 * static_cast<size_t>(D)) {
                    perScene[s].insert(perScene[s].end(), all.begin(), all.end());
                }
            }
        });
        std::vector<float> pool;
        for (const auto& f : perScene) pool.insert(pool.end(), f.begin(), f.end());
        const int n = static_cast<int>(pool.size() / (4 * D));
        cv::Mat upright(n, D, CV_64F);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < D; ++j)
                upright.at<double>(i, j) = pool[(static_cast<size_t>(i) * 4) * D + j];
        // Clustering runs in the projected space, the space the classes are modelled in.
        const cv::Mat z = upright * model.projection.t();
        SampleRandom random(options.seed, kClusterStream);
        const std::vector<int> kind = KMeans(z, options.backgroundClusters, random, 20);
        for (int k = 0; k < options.backgroundClusters; ++k) {
            // Clusters below kMinBackgroundKind blobs are dropped; each kept cluster yields four
            // classes, one per turn, with role holding the turn.
            if (std::count(kind.begin(), kind.end(), k) < kMinBackgroundKind) continue;
            for (int r = 0; r < 4; ++r) {
                ClassData d;
                d.role = r;
                for (int i = 0; i < n; ++i) {
                    if (kind[i] != k) continue;
                    const float* f = &pool[(static_cast<size_t>(i) * 4 + r) * D];
                    d.features.insert(d.features.end(), f, f + D);
                }
                background.push_back(std::move(d));
            }
        }
        // background is complete before its addresses are taken, so these pointers stay valid.
        for (ClassData& d : background) {
            classes.push_back(&d);
            classChar.push_back(-1);
            // The mean is taken in feature space like the character means, and model.means
            // projects it later.
            means.push_back(classMean(d));
        }
        C = static_cast<int>(classes.size());
    }
    stage("background");
    // Per class in the projected space: mean, covariance pulled towards the pooled one.
    std::vector<cv::Mat> covariances(C);
    // Each class's samples projected to d dimensions; the covariance divides by the sample count,
    // not the count minus one.
    ParallelFor(C, threads, [&](int c, int) {
        const ClassData& dc = *classes[c];
        cv::Mat x(dc.Count(), D, CV_32F, const_cast<float*>(dc.features.data()));
        cv::Mat xd;
        x.convertTo(xd, CV_64F);
        cv::Mat z = xd * model.projection.t();  // n x d
        cv::Mat mean;
        cv::reduce(z, mean, 0, cv::REDUCE_AVG, CV_64F);
        z -= cv::repeat(mean, z.rows, 1);
        cv::Mat cov;
        cv::mulTransposed(z, cov, true);
        covariances[c] = cov / static_cast<double>(z.rows);
    });
    cv::Mat pooled = cv::Mat::zeros(d, d, CV_64F);
    // The pooled covariance and the minor variance are the characters' alone.
    for (int c = 0; c < charClasses; ++c) pooled += covariances[c] * classes[c]->Count();
    // Weighted by each class's sample count and divided by total, pooled is the average character
    // covariance in the projected space.
    pooled /= static_cast<double>(total);
    const int k = options.axes;
    std::vector<cv::Mat> values(C), vectors(C);
    ParallelFor(C, threads, [&](int c, int) {
        // Blends each class covariance with pooled: shrink 0.2 keeps 80% of its own and takes 20%
        // pooled; background classes are pulled towards the characters' pooled covariance too.
        const cv::Mat shrunk =
            covariances[c] * (1.0 - options.covarianceShrink) + pooled * options.covarianceShrink;
        Eigen(shrunk, values[c], vectors[c]);
    });
    // minor sums, over character classes, the mean of the eigenvalues beyond the k kept axes;
    // delta is its average times minorVariance, at least 1e-9.
    double minor = 0;
    for (int c = 0; c < charClasses; ++c) {
        double sum = 0;
        for (int i = k; i < d; ++i) sum += values[c].at<double>(i);
        minor += d > k ? sum / (d - k) : 0.0;
    }
    const double delta = std::max(1e-9, options.minorVariance * minor / charClasses);
    model.labels.resize(C);
    model.means.resize(C);
    model.eigenvectors.resize(C);
    model.weights.resize(C);
    model.scales.assign(C, delta);
    model.offsets.resize(C);
    for (int c = 0; c < C; ++c) {
        // Every background class gets the same label, kBackgroundLabel.
        model.labels[c] = classChar[c] < 0 ? kBackgroundLabel : labels[classChar[c]];
        // Projected class mean, d x 1.
        model.means[c] = model.projection * means[c].t();
        model.eigenvectors[c] = vectors[c].rowRange(0, k).clone();
        model.weights[c] = cv::Mat(1, k, CV_64F);
        // offsets hold the log-determinant of the modelled covariance: (d - k) log delta for the
        // minor axes plus log lambda for each kept axis.
        double logs = (d - k) * std::log(delta);
        for (int i = 0; i < k; ++i) {
            // Kept eigenvalues below delta are raised to it, so each weight delta / lambda - 1
            // lies in (-1, 0]: lambda 4 with delta 1 gives -0.75.
            const double lambda = std::max(values[c].at<double>(i), delta);
            model.weights[c].at<double>(i) = delta / lambda - 1.0;
            logs += std::log(lambda);
        }
        model.offsets[c] = logs;
    }

    stage("mqdf");
    // The characters are calibrated on their own.
    if (!WriteModel(model, path, 0.0, 1.0, 0, charClasses)) return fail("cannot write " + path);
    const auto raw = measure(path);
    if (raw.empty() && B > 0) return fail("cannot load the template just written");
    dump(raw);
    stage("raw distances");
    // upright is the reading at turn 0; turned is the nearest of the other three.
    std::vector<double> upright, turned;
    for (const auto& r : raw) {
        upright.push_back(r[0]);
        turned.push_back(std::min({r[1], r[2], r[3]}));
    }
    // The calibration, calibrated = (raw - shift) / factor: the best upright readings land
    // at the floor and most of the nearest turned readings above the target.
    const double zero = Quantile(upright, options.uprightZeroQuantile);
    double factor = (Quantile(turned, options.turnedQuantile) - zero) /
                    (options.turnedTarget - options.uprightFloor);
    // A factor that is NaN, infinite or not positive is replaced so that the median upright
    // reading lands about 0.1 above the floor.
    if (!(factor > 0) || !std::isfinite(factor)) {
        // No separation at all: the spread of the upright readings.
        factor = std::max(1e-9, Quantile(upright, 0.5) - zero) / 0.1;
    }
    const double shift = zero - options.uprightFloor * factor;
    // Used only for the report; it does not change shift or factor.
    const PageOutcome chosen = SimulatePages(raw, shift, factor, options.seed);
    stage("calibration chosen");
    // The background classes read a picture's blob at about `backgroundDistance` in every
    // turn: low enough to hide what characters it half resembles, and so far above zero
    // that the small differences between the turns leave the turns alike.
    std::vector<cv::Mat> backgroundCrops;
    // Only with background classes: they are written alone and read on fresh scenes from a quarter
    // as many seeds, at least one.
    if (C > charClasses) {
        const int scenes = std::max(1, options.backgroundScenes / 4);
        std::vector<std::vector<cv::Mat>> perScene(scenes);
        ParallelFor(scenes, threads, [&](int s, int t) {
            SampleRandom random(options.seed, kBackgroundCalibrationStream, s);
            perScene[s] = BackgroundBlobs(workers[t], options.backgroundBlobsPerScene, random);
        });
        for (auto& list : perScene)
            for (cv::Mat& m : list) backgroundCrops.push_back(std::move(m));
        // The file now holds only background classes, already calibrated, so these readings come
        // from them alone.
        if (!WriteModel(model, path, shift, factor, charClasses, C)) {
            return fail("cannot write " + path);
        }
        std::vector<double> best;
        for (const auto& r : measureCrops(path, backgroundCrops)) {
            // best keeps the nearest of the four turns for each crop.
            best.push_back(*std::min_element(r.begin(), r.end()));
        }
        // lift moves the median best reading to backgroundDistance, e.g. median 0.4 and target 1.0
        // give 0.6; WriteModel divides offsets by factor, so adding lift * factor raises
        // calibrated offsets by lift.
        const double lift = options.backgroundDistance - Quantile(best, 0.5);
        for (int c = charClasses; c < C; ++c) model.offsets[c] += lift * factor;
        stage("background lifted");
    }
    // The final file holds all classes, characters first, with the chosen calibration, and
    // replaces the partial files written above.
    if (!WriteModel(model, path, shift, factor)) return fail("cannot write " + path);

    stage("calibrated");
    if (report != nullptr) {
        *report = TrainReport();
        report->classes = C;
        report->backgroundClasses = C - charClasses;
        report->samples = total;
        report->calibrationBlobs = B;
        report->scaleFactor = factor;
        report->shift = shift;
        report->pages = chosen.pages;
        report->pagesRight = chosen.right;
        report->pagesWrong = chosen.wrong;
        report->rawUpright = {Quantile(upright, 0.05), Quantile(upright, 0.5),
                              Quantile(upright, 0.95)};
        report->rawTurned = {Quantile(turned, 0.05), Quantile(turned, 0.5), Quantile(turned, 0.95)};
        // Calibration blobs measured again under the final file, background classes included, for
        // the histograms and the single-blob counts.
        const auto calibrated = measure(path);
        for (const auto& r : calibrated) {
            report->upright.Add(r[0]);
            for (int i = 1; i < 4; ++i) report->turned.Add(r[i]);
            report->nearestTurned.Add(std::min({r[1], r[2], r[3]}));
            OrientationVote vote;
            // Each blob votes alone; upright is the genuine reading here, so a best turn of 0
            // counts as right.
            const OrientationVote::Step step = vote.Add(r);
            const int angle = OrientationVote::BestTurn(r);
            if (step == OrientationVote::Step::kSkipped) {
                ++report->skipped;
            } else if (step == OrientationVote::Step::kClear) {
                ++(angle == 0 ? report->clearRight : report->clearWrong);
            } else {
                ++(angle == 0 ? report->votedRight : report->votedWrong);
            }
        }
        // Non-empty only when background classes were built.
        if (!backgroundCrops.empty()) {
            const auto distances = measureCrops(path, backgroundCrops);
            report->backgroundBlobs = static_cast<long>(distances.size());
            for (const auto& r : distances) {
                OrientationVote vote;
                switch (vote.Add(r)) {
                    case OrientationVote::Step::kSkipped:
                        ++report->backgroundSkipped;
                        break;
                    case OrientationVote::Step::kClear:
                        ++report->backgroundClear;
                        break;
                    default:
                        ++report->backgroundVoted;
                        break;
                }
            }
            // The same page count passed to DecidedBackgroundPages, kept for the report line.
            report->backgroundPages = 2000;
            report->backgroundPagesDecided = DecidedBackgroundPages(distances, 2000, options.seed);
        }
    }
    return true;
}

// Formats the report as summary lines and then a table of upright, turned and nearest-turned
// shares per bin; rows are labelled by the upright histogram's bounds and the other two are read
// at the same index.
std::string FormatReport(const TrainReport& r) {
    std::ostringstream out;
    out << "classes " << r.classes << ", training blobs " << r.samples << ", calibration blobs "
        << r.calibrationBlobs << "\n";
    // The inverse of the calibration: raw = calibrated * factor + shift.
    out << "calibration: raw = calibrated * " << r.scaleFactor << " + " << r.shift << "\n";
    out << "raw upright 5/50/95%: " << r.rawUpright[0] << " " << r.rawUpright[1] << " "
        << r.rawUpright[2] << "; raw nearest turned: " << r.rawTurned[0] << " " << r.rawTurned[1]
        << " " << r.rawTurned[2] << "\n";
    out << "simulated pages: " << r.pages << ", right " << r.pagesRight << ", wrong "
        << r.pagesWrong << "\n";
    out << "one blob alone: clear right " << r.clearRight << ", clear wrong " << r.clearWrong
        << ", votes right " << r.votedRight << ", votes wrong " << r.votedWrong << ", skipped "
        << r.skipped << "\n";
    // The background line appears only when background classes or blobs exist.
    if (r.backgroundBlobs > 0 || r.backgroundClasses > 0) {
        out << "background: " << r.backgroundClasses << " classes; blobs " << r.backgroundBlobs
            << ": clear " << r.backgroundClear << ", voted " << r.backgroundVoted << ", skipped "
            << r.backgroundSkipped << "; pictures of 50-400 blobs decided "
            << r.backgroundPagesDecided << " of " << r.backgroundPages << "\n";
    }
    out << "distance   upright  turned  nearest-turned\n";
    // Percentage of the histogram's total; an empty histogram gives 0 instead of dividing by zero.
    auto share = [](const Histogram& h, long n) {
        const long t = h.Total();
        return t ? 100.0 * n / t : 0.0;
    };
    // snprintf truncates a row to the buffer rather than writing past it.
    char line[128];
    // The first row holds values below lo.
    std::snprintf(line, sizeof line, "   < %5.2f %7.2f%% %6.2f%% %6.2f%%\n", r.upright.lo,
                  share(r.upright, r.upright.below), share(r.turned, r.turned.below),
                  share(r.nearestTurned, r.nearestTurned.below));
    out << line;
    for (size_t i = 0; i < r.upright.counts.size(); ++i) {
        std::snprintf(line, sizeof line, "   %5.2f %7.2f%% %6.2f%% %6.2f%%\n",
                      r.upright.lo + i * r.upright.width, share(r.upright, r.upright.counts[i]),
                      share(r.turned, r.turned.counts[i]),
                      share(r.nearestTurned, r.nearestTurned.counts[i]));
        out << line;
    }
    // The last row's bound is where the bins end: lo 0, width 0.25 and 8 bins give 2.00.
    std::snprintf(line, sizeof line, "  >= %5.2f %7.2f%% %6.2f%% %6.2f%%\n",
                  r.upright.lo + r.upright.counts.size() * r.upright.width,
                  share(r.upright, r.upright.above), share(r.turned, r.turned.above),
                  share(r.nearestTurned, r.nearestTurned.above));
    out << line;
    return out.str();
}

}  // namespace orbisk::ocrtrain

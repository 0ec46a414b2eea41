/*
 * Finds the quarter turn in which a page reads upright. FindBlobs marks character-sized blobs in
 * the grey page, and ReadTurns has the engine recognise each blob's inverted crop unturned and in
 * three turns. OrientationVote takes these distances blob by blob until two clear blobs agree on a
 * turn or five blobs have voted, then Result judges the summed distances. Detect ties these
 * together and skips any blob that overlaps one already counted, so a shape cannot vote twice.
 */
#include "recognition/doc_ocr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include <opencv2/imgproc.hpp>

namespace orbisk {
namespace {

// Pixels cut from the left and the top, and only from a side longer than kTrimOnlyAbove pixels.
constexpr int kTrim = 30;
constexpr int kTrimOnlyAbove = 60;
// The neighbourhood size for adaptiveThreshold, which OpenCV requires to be odd.
constexpr int kThresholdBlock = 31;
// A recognition that fails leaves its turn at "no match", so the blob cannot look decisive.
constexpr double kNoMatch = 1.0;
// A blob whose box shares more than this share of the smaller box with a blob that already
// counted is the same shape seen again (a ring's outer border and its hole, a box and the
// digit that fills it): it must not vote twice.
constexpr double kSameShapeOverlap = 0.5;

// Two 10x10 boxes overlapping in a 6x10 strip share 60 pixels, which is more than 0.5 × 100, so
// they are the same shape.
bool SameShape(const cv::Rect& a, const cv::Rect& b) {
    const double overlap = (a & b).area();
    return overlap > kSameShapeOverlap * std::min(a.area(), b.area());
}

}  // namespace

cv::Mat RotateMat90(const cv::Mat& src) {
    if (src.empty()) return cv::Mat();
    cv::Mat dst;
    cv::rotate(src, dst, cv::ROTATE_90_COUNTERCLOCKWISE);
    return dst;
}

cv::Mat RotateMat180(const cv::Mat& src) {
    if (src.empty()) return cv::Mat();
    cv::Mat dst;
    cv::rotate(src, dst, cv::ROTATE_180);
    return dst;
}

cv::Mat RotateMat270(const cv::Mat& src) {
    if (src.empty()) return cv::Mat();
    cv::Mat dst;
    cv::rotate(src, dst, cv::ROTATE_90_CLOCKWISE);
    return dst;
}

// The strict < keeps the earlier index on ties; index i stands for a turn of i × 90 degrees.
int OrientationVote::BestTurn(const std::array<double, 4>& values) {
    int best = 0;
    for (int i = 1; i < 4; ++i) {
        if (values[i] < values[best]) best = i;
    }
    return best * 90;
}

OrientationVote::Step OrientationVote::Add(const std::array<double, 4>& d) {
    if (decided_ || votes_ >= kVotes) return Step::kEnough;
    const int angle = BestTurn(d);
    const double best = d[angle / 90];
    // The nearest distance above the best, with 1.0 as "no match".
    double second = 1.0;
    for (const double v : d) {
        if (v > best && std::fabs(second - best) > std::fabs(v - best)) second = v;
    }
    // Skipped blobs change neither the sums nor the vote count.
    if (best > kMaxBest) return Step::kSkipped;
    if (best / second > kMaxRatio) return Step::kSkipped;
    const bool clear = best < kDecisiveBest && best / second < kDecisiveRatio;
    // A clear blob that does not decide still adds to the sums below. The blob that decides
    // returns first, so its distances never enter the sums.
    if (clear && ++clear_[angle / 90] >= kDecisiveBlobs) {
        decided_ = true;
        decidedAngle_ = angle;
        return Step::kDecided;
    }
    for (int i = 0; i < 4; ++i) sums_[i] += d[i];
    ++votes_;
    if (votes_ >= kVotes) return Step::kEnough;
    return clear ? Step::kClear : Step::kVoted;
}

bool OrientationVote::Result(int* angle) const {
    if (decided_) {
        *angle = decidedAngle_;
        return true;
    }
    // With only a single vote, even a clear blob gives no angle.
    if (votes_ < kMinVotes) return false;
    const int best = BestTurn(sums_);
    double next = 0;
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        // Finds the smallest sum among the other three turns.
        if (i != best / 90 && (!any || sums_[i] < next)) {
            next = sums_[i];
            any = true;
        }
    }
    // Sums {0.5, 1.2, 0.9, 1.5} give 0 degrees, since 0.5 ≤ 0.7 × 0.9 = 0.63. Sums {0.7, 0.9, 1.0,
    // 1.1} give nothing, since 0.7 > 0.63.
    if (sums_[best / 90] > kMaxSumRatio * next) return false;
    *angle = best;
    return true;
}

CDocOCR::~CDocOCR() {
    // The engine is released before the unique_ptr deletes it.
    if (engine_) engine_->Release();
}

bool CDocOCR::Initialize(const char* templatePath) {
    // The old engine is released before loading, so a failed load leaves none and Detect returns
    // false.
    if (engine_) {
        engine_->Release();
        engine_.reset();
    }
    auto engine = std::make_unique<COCREngine>();
    if (engine->Load(templatePath)) {
        engine_ = std::move(engine);
        return true;
    }
    std::fputs("[CDocOCR::Initialize] 初始化字符模板失败\n", stdout);
    std::fflush(stdout);
    return false;
}

bool CDocOCR::Initialize(std::unique_ptr<COCREngine> engine) {
    if (engine_) {
        engine_->Release();
        engine_.reset();
    }
    engine_ = std::move(engine);
    return engine_ != nullptr;
}

bool CDocOCR::RecognizeBlob(cv::Mat blob, int n, std::string* labels,
                            std::vector<double>* distances) const {
    if (!engine_ || n < 1 || blob.empty() || blob.type() != CV_8UC1) return false;
    // The engine receives a bare pointer with columns and rows, so a matrix with row padding, such
    // as a sub-region, is cloned into one contiguous block.
    const cv::Mat contiguous = blob.isContinuous() ? blob : blob.clone();
    std::vector<char> labelBuffer(2 * static_cast<size_t>(n) + 1, '\0');
    std::vector<double> distanceBuffer(static_cast<size_t>(n), 0.0);
    if (!engine_->Recognize(contiguous.data, contiguous.cols, contiguous.rows, labelBuffer.data(),
                            n, distanceBuffer.data())) {
        return false;
    }
    if (labels != nullptr) *labels = labelBuffer.data();
    if (distances != nullptr) {
        // Distances are appended, so a caller collecting over several calls keeps the earlier
        // ones.
        distances->insert(distances->end(), distanceBuffer.begin(), distanceBuffer.end());
    }
    return true;
}

std::vector<cv::Rect> CDocOCR::FindBlobs(const cv::Mat& grey, bool blobsFromGrey) const {
    std::vector<cv::Rect> boxes;
    if (grey.empty() || grey.type() != CV_8UC1) return boxes;
    cv::Mat mask;
    if (blobsFromGrey) {
        // Every pixel that is not pure white becomes non-zero, and findContours treats it as ink.
        mask = 255 - grey;
    } else {
        cv::Mat binary;
        cv::adaptiveThreshold(grey, binary, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY,
                              kThresholdBlock, adaptiveC_);
        // THRESH_BINARY makes the paper 255 and the ink 0; inverting it makes the ink the
        // foreground.
        mask = 255 - binary;
    }
    std::vector<std::vector<cv::Point>> contours;
    // RETR_LIST returns every contour, holes and nested ones too, which is why Detect drops
    // repeated shapes.
    cv::findContours(mask, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    for (const auto& contour : contours) {
        const cv::Rect box = cv::boundingRect(contour);
        const int w = box.width, h = box.height;
        // 484 is a 22x22 box. Both side ratios must reach 0.85: a 22x30 box (0.73) is dropped.
        if (w * h < minBlobArea_) continue;
        if (static_cast<float>(w) / h < minAspect_ || static_cast<float>(h) / w < minAspect_) {
            continue;
        }
        boxes.push_back(box);
    }
    return boxes;
}

std::array<double, 4> CDocOCR::ReadTurns(const cv::Mat& crop) const {
    // Index i is the crop turned i × 90 degrees counter-clockwise, the order BestTurn maps to
    // angles.
    const cv::Mat turns[4] = {crop, RotateMat90(crop), RotateMat180(crop), RotateMat270(crop)};
    std::array<double, 4> dist = {kNoMatch, kNoMatch, kNoMatch, kNoMatch};
    for (int i = 0; i < 4; ++i) {
        std::vector<double> found;
        if (RecognizeBlob(turns[i], 1, nullptr, &found) && !found.empty()) dist[i] = found[0];
    }
    return dist;
}

bool CDocOCR::Detect(cv::Mat page, int* angle, bool blobsFromGrey) const {
    return Detect(std::move(page), angle, blobsFromGrey, nullptr);
}

bool CDocOCR::Detect(cv::Mat page, int* angle, bool blobsFromGrey,
                     std::vector<BlobReading>* readings) const {
    if (angle == nullptr) return false;
    *angle = 0;
    if (page.empty() || !engine_) return false;
    // Anything else would raise an OpenCV exception on the worker thread.
    if (page.depth() != CV_8U ||
        (page.channels() != 1 && page.channels() != 3 && page.channels() != 4)) {
        return false;
    }

    // The camera's border is cut at the left and top only.
    cv::Rect region(0, 0, page.cols, page.rows);
    // A 640x480 page becomes 610x450 from (30, 30); a 50-pixel side is kept whole.
    if (page.cols > kTrimOnlyAbove) {
        region.x = kTrim;
        region.width = page.cols - kTrim;
    }
    if (page.rows > kTrimOnlyAbove) {
        region.y = kTrim;
        region.height = page.rows - kTrim;
    }
    const cv::Mat work = page(region);
    cv::Mat grey;
    if (work.channels() == 3) {
        cv::cvtColor(work, grey, cv::COLOR_BGR2GRAY);
    } else if (work.channels() == 4) {
        cv::cvtColor(work, grey, cv::COLOR_BGRA2GRAY);
    } else {
        grey = work;
    }
    OrientationVote vote;
    std::vector<cv::Rect> counted;
    for (const cv::Rect& box : FindBlobs(grey, blobsFromGrey)) {
        if (std::any_of(counted.begin(), counted.end(),
                        [&](const cv::Rect& c) { return SameShape(box, c); })) {
            continue;
        }
        // Recognised on 255 - grey, inverted crop by crop.
        const std::array<double, 4> distances = ReadTurns(255 - grey(box));
        const OrientationVote::Step step = vote.Add(distances);
        if (readings != nullptr) readings->push_back({box, distances, step});
        // A skipped blob stays out of counted, so a later blob overlapping it can still vote.
        if (step != OrientationVote::Step::kSkipped) counted.push_back(box);
        if (step == OrientationVote::Step::kDecided || step == OrientationVote::Step::kEnough) {
            break;
        }
    }
    // Reached both after an early stop and after the blobs run out; Result alone decides whether
    // an angle was found.
    return vote.Result(angle);
}

}  // namespace orbisk

/*
 * Builds photographed test pages for the orientation check from a request's kind, font, text, turn
 * and seed. PhotographHeldOutPage seeds one SampleRandom, splits the text into non-empty lines and
 * lets LayOutHeldOut draw a coverage mask (0 paper, 255 ink) in one of six layouts through Pen,
 * which also reports the body character size. The mask is then mixed into paper and ink colours,
 * turned, warped onto a textured desk frame, lit, blurred, noised, sharpened and passed through
 * JPEG. Every random value comes from that one stream in a fixed order of draws, so one request
 * always reproduces one page, and reordering any draw changes everything drawn after it.
 */
#include "bench/orientation_heldout_pages.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "recognition/doc_ocr.h"
#include "tools/ocr_train/camera_look.h"

namespace orbisk::bench {
namespace {

using ocrtrain::GlyphFont;
using ocrtrain::SampleRandom;

// A stream of its own, apart from the trainer's and the other pages' streams.
constexpr uint64_t kHeldOutStream = 0x68656c64;

// The text's lines, without empty ones.
std::vector<std::u32string> Lines(const std::u32string& text) {
    // Starting with one empty line keeps back() valid; a newline opens a new line only when the
    // current one has text, so blank lines collapse: U"ab\n\ncd\n" gives "ab" and "cd".
    std::vector<std::u32string> lines(1);
    for (const char32_t c : text) {
        if (c == U'\n') {
            if (!lines.back().empty()) lines.emplace_back();
        } else {
            lines.back().push_back(c);
        }
    }
    // Drops the empty line left by a trailing newline; an empty text yields an empty vector.
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

bool IsPunctuation(char32_t c) {
    // The characters Snippet leaves out: four full-width marks and the space.
    return c == U'，' || c == U'。' || c == U'、' || c == U'：' || c == U' ';
}

// `n` characters of running text from a random place, without punctuation and spaces.
std::u32string Snippet(const std::vector<std::u32string>& lines, SampleRandom& random, int n) {
    // A random line and start offset; reading wraps round with at % line.size(), so a snippet may
    // run from the line's end back to its start.
    const std::u32string& line = lines[random.Int(0, static_cast<int>(lines.size()) - 1)];
    std::u32string out;
    size_t at = static_cast<size_t>(random.Int(0, static_cast<int>(line.size()) - 1));
    // The 4 * line.size() bound ends the loop on lines mostly made of skipped characters, so the
    // result can be shorter than n. Example: line "你好，世界", start 3, n = 6 reads 世 界 你 好 (，
    // skipped) 世 界.
    for (size_t k = 0; static_cast<int>(out.size()) < n && k < 4 * line.size(); ++k) {
        const char32_t c = line[at++ % line.size()];
        if (!IsPunctuation(c)) out.push_back(c);
    }
    return out;
}

// One word of a line of words split by spaces (the form labels, the goods).
std::u32string Word(const std::vector<std::u32string>& lines, SampleRandom& random) {
    // Up to 20 tries to find a line of at least four space-separated fields and pick a non-empty
    // word of at most six characters; double spaces make empty words, which are rejected.
    for (int tries = 0; tries < 20; ++tries) {
        const std::u32string& line = lines[random.Int(0, static_cast<int>(lines.size()) - 1)];
        std::vector<std::u32string> words(1);
        for (const char32_t c : line) {
            if (c == U' ') {
                words.emplace_back();
            } else {
                words.back().push_back(c);
            }
        }
        if (words.size() < 4) continue;
        const std::u32string& w = words[random.Int(0, static_cast<int>(words.size()) - 1)];
        if (!w.empty() && w.size() <= 6) return w;
    }
    // Fallback when no try succeeds: three characters of running text.
    return Snippet(lines, random, 3);
}

std::u32string Digits(SampleRandom& random, int n) {
    std::u32string s;
    // n digit characters, each from random.Int(0, 9).
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char32_t>(U'0' + random.Int(0, 9)));
    return s;
}

// Draws glyphs into the coverage mask it holds by reference; bold is passed to every Render call.
struct Pen {
    cv::Mat& page;  // 8-bit coverage, 255 ink
    const GlyphFont& font;
    double bold;
    int Advance(char32_t c, int em) const {
        const GlyphFont::Glyph g = font.Render(c, em, bold);
        // Minimum advance: code points below 0x2e80 get at least em / 3, the rest a full em. With
        // em = 30, a glyph advancing 12 keeps 12 and a CJK glyph advancing 28 gets 30.
        return std::max(g.advance, c < 0x2e80 ? em / 3 : em);
    }
    int Width(const std::u32string& s, int em) const {
        int w = 0;
        for (const char32_t c : s) w += Advance(c, em);
        return w;
    }
    // Draws from (x, baseline), `gap` pixels between characters; returns the end.
    int Draw(const std::u32string& s, int x, int baseline, int em, int gap = 0) const {
        for (const char32_t c : s) {
            const GlyphFont::Glyph g = font.Render(c, em, bold);
            StampGlyph(page, g, x, baseline);
            // The same advance rule as Advance, so Width matches Draw when gap is 0.
            x += std::max(g.advance, c < 0x2e80 ? em / 3 : em) + gap;
        }
        return x;
    }
    void Centred(const std::u32string& s, int cx, int baseline, int em, int gap = 0) const {
        // The gap is counted once per character, as Draw adds it after each one. Example: width
        // 300, four characters, gap 10 starts at cx - 170.
        Draw(s, cx - (Width(s, em) + gap * static_cast<int>(s.size())) / 2, baseline, em, gap);
    }
    // Running text wrapped anywhere inside `box`; returns the baseline after the last line.
    int Paragraph(const std::u32string& s, const cv::Rect& box, int em, double spacing,
                  bool indent) const {
        // The first baseline sits one em below the box top; only the first line is indented by 2
        // em.
        int baseline = box.y + em;
        int x = box.x + (indent ? 2 * em : 0);
        for (const char32_t c : s) {
            const int a = Advance(c, em);
            // Wraps at any character, not at word boundaries.
            if (x + a > box.br().x) {
                baseline += static_cast<int>(em * spacing);
                x = box.x;
            }
            // Stops drawing once a baseline passes the box bottom, leaving the rest of the text
            // undrawn.
            if (baseline > box.br().y) break;
            const GlyphFont::Glyph g = font.Render(c, em, bold);
            StampGlyph(page, g, x, baseline);
            x += a;
        }
        // The next line's baseline, beyond the last drawn one; callers use it as the next box's
        // top, which also leaves a gap of one em.
        return baseline + static_cast<int>(em * spacing);
    }
};

// Returns the 8-bit coverage mask and writes the body character size, in page pixels, to *em.
cv::Mat LayOutHeldOut(const HeldOutRequest& r, const std::vector<std::u32string>& lines,
                      SampleRandom& random, int* em) {
    // Drawn before the layout's own values, so it is the first draw of the stream.
    const double bold = random.Uniform(-0.4, 0.8);
    cv::Mat page;
    switch (r.kind) {
        case HeldOutKind::kNotice: {
            page = cv::Mat::zeros(1754, 1240, CV_8UC1);
            const Pen pen{page, *r.font, bold};
            const int head = random.Int(40, 90);
            int y = random.Int(120, 600);
            // Heading of 2 to 9 characters, spaced by a quarter of its size half the time.
            pen.Centred(Snippet(lines, random, random.Int(2, 9)), page.cols / 2, y + head, head,
                        random.Chance(0.5) ? head / 4 : 0);
            y += 2 * head;
            *em = random.Int(22, 38);
            const int body = random.Int(0, 3);
            for (int l = 0; l < body; ++l) {
                const int x = random.Int(100, 300);
                pen.Draw(Snippet(lines, random, random.Int(4, 14)), x, y + *em, *em);
                y += static_cast<int>(*em * random.Uniform(1.6, 2.6));
            }
            if (random.Chance(0.7)) {
                // The sender and the date at the right.
                const std::u32string date = Digits(random, 4) + U"年" + Digits(random, 1) + U"月" +
                                            Digits(random, 2) + U"日";
                // Right-aligned 120 px from the edge by the date's width; the sender line starts
                // at the same x.
                const int x = page.cols - 120 - pen.Width(date, *em);
                pen.Draw(Snippet(lines, random, random.Int(4, 8)), x, y + 2 * *em, *em);
                pen.Draw(date, x, y + 4 * *em, *em);
            }
            // With no body lines the reported size is the heading's.
            if (body == 0) *em = head;
            break;
        }
        case HeldOutKind::kForm: {
            page = cv::Mat::zeros(1754, 1240, CV_8UC1);
            const Pen pen{page, *r.font, bold};
            const int title = random.Int(36, 64);
            // Title of a word plus two characters, letter-spaced by a third of its size.
            pen.Centred(Word(lines, random) + Snippet(lines, random, 2), page.cols / 2, 150 + title,
                        title, title / 3);
            *em = random.Int(22, 34);
            const int rows = random.Int(4, 10), cols = random.Chance(0.5) ? 2 : 4;
            const int cellH = random.Int(2 * *em, 4 * *em);
            const int left = 100, width = page.cols - 200, top = 300;
            const int line = random.Int(1, 3);
            // rows + 1 horizontal rules and cols + 1 vertical ones close every cell.
            for (int i = 0; i <= rows; ++i) {
                cv::line(page, {left, top + i * cellH}, {left + width, top + i * cellH}, 255, line);
            }
            for (int j = 0; j <= cols; ++j) {
                const int x = left + j * width / cols;
                cv::line(page, {x, top}, {x, top + rows * cellH}, 255, line);
            }
            for (int i = 0; i < rows; ++i) {
                // Labels only in even columns; the column to the right of each takes the optional
                // value.
                for (int j = 0; j < cols; j += 2) {
                    const int x = left + j * width / cols + *em / 2;
                    // Centres an em-high glyph in the cell and raises it by em / 8. Example: cellH
                    // 60, em 30 gives top + 42.
                    const int base = top + i * cellH + (cellH + *em) / 2 - *em / 8;
                    pen.Draw(Word(lines, random), x, base, *em);
                    if (random.Chance(0.25)) {
                        // A filled value or tick boxes in the next cell.
                        const int vx = left + (j + 1) * width / cols + *em / 2;
                        if (random.Chance(0.5)) {
                            pen.Draw(Snippet(lines, random, random.Int(2, 4)), vx, base, *em);
                        } else {
                            for (int b = 0; b < 2; ++b) {
                                const int bx = vx + b * 4 * *em;
                                // An em-square tick box standing on the baseline, with one
                                // character after it.
                                cv::rectangle(page, {bx, base - *em}, {bx + *em, base}, 255, 2);
                                pen.Draw(Word(lines, random).substr(0, 1), bx + *em + *em / 3, base,
                                         *em);
                            }
                        }
                    }
                }
            }
            break;
        }
        case HeldOutKind::kReceipt: {
            page = cv::Mat::zeros(random.Int(1300, 1900), random.Int(520, 640), CV_8UC1);
            const Pen pen{page, *r.font, bold};
            const int head = random.Int(34, 50);
            int y = 80 + head;
            pen.Centred(Snippet(lines, random, random.Int(3, 7)), page.cols / 2, y, head);
            *em = random.Int(20, 30);
            y += 2 * *em;
            const int items = random.Int(3, 12);
            // Dashes 9 px long every 18 px, 30 px in from each side.
            auto dashes = [&](int at) {
                for (int x = 30; x < page.cols - 30; x += 18)
                    cv::line(page, {x, at}, {x + 9, at}, 255, 2);
            };
            dashes(y);
            y += 2 * *em;
            // Items stop within 4 em of the bottom edge, leaving room for the rule and the closing
            // word.
            for (int i = 0; i < items && y < page.rows - 4 * *em; ++i) {
                pen.Draw(Word(lines, random), 40, y, *em);
                const std::u32string price =
                    Digits(random, random.Int(1, 3)) + U"." + Digits(random, 2);
                // Price right-aligned 40 px from the edge.
                pen.Draw(price, page.cols - 40 - pen.Width(price, *em), y, *em);
                y += static_cast<int>(*em * random.Uniform(1.4, 1.9));
            }
            dashes(y - *em / 2);
            y += *em;
            pen.Draw(Word(lines, random), 40, y, *em);
            break;
        }
        case HeldOutKind::kEnvelope: {
            page = cv::Mat::zeros(random.Int(820, 1000), random.Int(1700, 1900), CV_8UC1);
            const Pen pen{page, *r.font, bold};
            const int box = random.Int(44, 60);
            // Six postcode boxes a quarter box apart, each holding a digit at 3/4 box size with
            // chance 0.7.
            for (int b = 0; b < 6; ++b) {
                const int x = 80 + b * (box + box / 4);
                cv::rectangle(page, {x, 70}, {x + box, 70 + box}, 255, 2);
                if (random.Chance(0.7))
                    pen.Draw(Digits(random, 1), x + box / 4, 70 + box * 4 / 5, box * 3 / 4);
            }
            // A 180 by 200 px stamp box at the top right.
            cv::rectangle(page, {page.cols - 260, 60}, {page.cols - 80, 260}, 255, 2);
            *em = random.Int(30, 50);
            int y = 260 + *em;
            // The bound is drawn again at each test, so the loop runs once or twice depending on
            // those draws.
            for (int l = 0; l < random.Int(1, 2); ++l) {
                pen.Draw(Snippet(lines, random, random.Int(8, 16)), 180, y, *em);
                y += 2 * *em;
            }
            const int name = random.Int(56, 84);
            pen.Centred(Snippet(lines, random, random.Int(2, 3)) + U"  " + Word(lines, random),
                        page.cols / 2, y + name, name);
            const int small = random.Int(22, 28);
            // A small line from the page centre to the right, 80 px above the bottom.
            pen.Draw(Snippet(lines, random, random.Int(8, 14)), page.cols / 2, page.rows - 80,
                     small);
            break;
        }
        case HeldOutKind::kColumns: {
            page = cv::Mat::zeros(random.Chance(0.5) ? 1754 : 1470,
                                  random.Chance(0.5) ? 1240 : 1040, CV_8UC1);
            const Pen pen{page, *r.font, bold};
            const int head = random.Int(36, 60);
            pen.Centred(Snippet(lines, random, random.Int(4, 10)), page.cols / 2, 100 + head, head);
            *em = random.Int(18, 30);
            const int cols = random.Int(2, 3), gutter = 2 * *em;
            // Column width after 90 px side margins and the gutters. Example: page 1240, three
            // columns, em 20 (gutter 40): (1240 - 180 - 80) / 3 = 326.
            const int left = 90, width = (page.cols - 180 - (cols - 1) * gutter) / cols;
            for (int c = 0; c < cols; ++c) {
                // Each column begins below the heading and ends 120 px above the page bottom.
                const cv::Rect box(left + c * (width + gutter), 140 + 2 * head, width,
                                   page.rows - 260 - 2 * head);
                int y = box.y;
                // Fills the column with indented paragraphs until less than 2 em remains.
                while (y < box.br().y - 2 * *em) {
                    const cv::Rect rest(box.x, y, box.width, box.br().y - y);
                    y = pen.Paragraph(Snippet(lines, random, random.Int(30, 120)), rest, *em, 1.5,
                                      true);
                }
            }
            break;
        }
        case HeldOutKind::kMixed: {
            page = cv::Mat::zeros(1754, 1240, CV_8UC1);
            const Pen pen{page, *r.font, bold};
            int y = 100;
            *em = random.Int(20, 28);
            // Heading and paragraph pairs until y passes 200 px above the bottom.
            while (y < page.rows - 200) {
                const int head = random.Int(30, 70);
                pen.Draw(Snippet(lines, random, random.Int(3, 9)), 100, y + head, head);
                y += 2 * head;
                const int e = random.Int(20, 34);
                // Height for 2 to 8 lines at spacing 1.5. Example: e = 24 and 4 lines give 144 px.
                const int h = random.Int(2, 8) * e * 3 / 2;
                // The paragraph's size e is drawn on its own; the reported *em does not follow it.
                y = pen.Paragraph(
                    Snippet(lines, random, random.Int(20, 200)),
                    cv::Rect(100, y, page.cols - 200, std::min(h, page.rows - 100 - y)), e, 1.5,
                    true);
            }
            break;
        }
    }
    return page;
}

}  // namespace

bool IsSparse(HeldOutKind kind) {
    // True for four kinds; kColumns and kMixed are not sparse.
    return kind == HeldOutKind::kNotice || kind == HeldOutKind::kForm ||
           kind == HeldOutKind::kReceipt || kind == HeldOutKind::kEnvelope;
}

CameraPage PhotographHeldOutPage(const HeldOutRequest& r) {
    // The stream is keyed by seed, kind and turn, so every kind and turn gets its own sequence.
    SampleRandom random(r.seed, kHeldOutStream, static_cast<uint64_t>(r.kind),
                        static_cast<uint64_t>(r.turn));
    const std::vector<std::u32string> lines = Lines(*r.text);
    int em = 0;
    const cv::Mat coverage = LayOutHeldOut(r, lines, random, &em);

    // Paper: white, cream or a till slip's grey; the ink of a printer, a pen or a thermal head.
    const double paper = random.Uniform(170, 250);
    // Receipts get lighter ink, 60 to 130 against 10 to 80.
    const double ink =
        r.kind == HeldOutKind::kReceipt ? random.Uniform(60, 130) : random.Uniform(10, 80);
    // Channel weights in OpenCV's blue, green, red order: red stays full and blue is cut most,
    // warming the paper.
    const cv::Vec3d tint(random.Uniform(0.85, 1.0), random.Uniform(0.95, 1.0), 1.0);
    cv::Mat cover;
    coverage.convertTo(cover, CV_32F, 1.0 / 255.0);
    cv::Mat channels[3];
    // Linear blend: cover 0 gives paper, 1 gives ink. Example: paper 220, ink 40, cover 0.5 gives
    // 130 before the tint.
    for (int c = 0; c < 3; ++c) channels[c] = (paper + (ink - paper) * cover) * tint[c];
    cv::Mat page;
    cv::merge(channels, 3, page);
    // Each turn value picks its own rotation helper; other values leave the page as laid out.
    if (r.turn == 90) page = RotateMat270(page);
    if (r.turn == 180) page = RotateMat180(page);
    if (r.turn == 270) page = RotateMat90(page);

    // The first size is listed twice, so it comes up in two of the four draws.
    static const cv::Size kFrames[] = {{2592, 1944}, {2592, 1944}, {3264, 2448}, {2048, 1536}};
    const cv::Size size = kFrames[random.Int(0, 3)];
    cv::Mat frame(size, CV_32FC3);
    {
        // A desk: a smooth colour with a texture of its own.
        cv::Mat small(3, 4, CV_32FC3);
        const cv::Vec3f base(random.Uniform(30, 170), random.Uniform(30, 170),
                             random.Uniform(30, 170));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                small.at<cv::Vec3f>(y, x) = base * static_cast<float>(random.Uniform(0.8, 1.2));
        cv::resize(small, frame, size, 0, 0, cv::INTER_CUBIC);
        cv::Mat grain(size, CV_32FC3);
        cv::RNG rng(random.Next());
        rng.fill(grain, cv::RNG::NORMAL, 0, random.Uniform(2, 12));
        frame += grain;
    }
    // The camera looks down a little off the vertical: a keystone, and the page need not fill
    // the frame.
    const double fit = std::min(static_cast<double>(size.width) / page.cols,
                                static_cast<double>(size.height) / page.rows);
    // fit makes the limiting side fill the frame. Example: page 1240 by 1754 in 2592 by 1944 gives
    // fit ≈ 1.108, so scale runs from about 0.66 to 1.07.
    const double scale = fit * random.Uniform(0.6, 0.97);
    const double skew = random.Uniform(-6.0, 6.0) * CV_PI / 180.0;
    const double keystone = random.Uniform(-0.08, 0.08);
    const cv::Point2d centre(size.width / 2.0 + random.Uniform(-0.1, 0.1) * size.width,
                             size.height / 2.0 + random.Uniform(-0.08, 0.08) * size.height);
    const cv::Point2f src[4] = {{0, 0},
                                {static_cast<float>(page.cols), 0},
                                {static_cast<float>(page.cols), static_cast<float>(page.rows)},
                                {0, static_cast<float>(page.rows)}};
    cv::Point2f dst[4];
    for (int i = 0; i < 4; ++i) {
        // Top corners narrow by keystone and bottom corners widen by it, making a trapezoid;
        // keystone 0.05 gives 0.95 and 1.05 of the width. The corners are then rotated by skew
        // about the centre.
        const double top = i < 2 ? 1.0 - keystone : 1.0 + keystone;
        const double x = (src[i].x - page.cols / 2.0) * scale * top;
        const double y = (src[i].y - page.rows / 2.0) * scale;
        dst[i] = {static_cast<float>(centre.x + x * std::cos(skew) - y * std::sin(skew)),
                  static_cast<float>(centre.y + x * std::sin(skew) + y * std::cos(skew))};
    }
    // BORDER_TRANSPARENT leaves desk pixels outside the page unchanged.
    cv::warpPerspective(page, frame, cv::getPerspectiveTransform(src, dst), size, cv::INTER_LINEAR,
                        cv::BORDER_TRANSPARENT);

    // Vignetting, a soft gradient and perhaps the hard edge of a shadow.
    cv::Mat light(size, CV_32F);
    const double vignette = random.Uniform(0.0, 0.35);
    const double gx = random.Uniform(-0.25, 0.25);
    const bool shadow = random.Chance(0.4);
    const double sa = random.Uniform(0, CV_PI), sd = random.Uniform(-0.3, 0.3);
    const double depth = random.Uniform(0.2, 0.5);
    // Half the diagonal, so d reaches 1 at the corners.
    const double diagonal = std::hypot(size.width, size.height) / 2;
    for (int y = 0; y < size.height; ++y) {
        float* row = light.ptr<float>(y);
        for (int x = 0; x < size.width; ++x) {
            const double dx = x - size.width / 2.0, dy = y - size.height / 2.0;
            const double d = std::hypot(dx, dy) / diagonal;
            // Brightness falls quadratically to 1 - vignette at the corners, and tilts by up to
            // ±gx/2 from left to right.
            double v = (1.0 - vignette * d * d) * (1.0 + gx * dx / size.width);
            if (shadow) {
                const double side = (dx * std::cos(sa) + dy * std::sin(sa)) / diagonal - sd;
                // A logistic step across a line at angle sa, offset sd; the factor 60 makes the
                // edge sharp, darkening one side by depth.
                v *= 1.0 - depth / (1.0 + std::exp(-side * 60));
            }
            row[x] = static_cast<float>(v);
        }
    }
    cv::Mat light3;
    cv::merge(std::vector<cv::Mat>{light, light, light}, light3);
    frame = frame.mul(light3);
    // Out of focus (a disc) or a slight shake, then the sensor and the camera's sharpening.
    const double defocus = random.Uniform(0.0, 2.2);
    if (defocus > 0.6) {
        // Disc kernel: defocus 1.7 gives k = 5 and radius 2; normalising to sum 1 keeps
        // brightness.
        const int k = 2 * static_cast<int>(std::ceil(defocus)) + 1;
        cv::Mat disc = cv::Mat::zeros(k, k, CV_32F);
        cv::circle(disc, {k / 2, k / 2}, static_cast<int>(std::round(defocus)), 1.0f, cv::FILLED,
                   cv::LINE_AA);
        disc /= cv::sum(disc)[0];
        cv::filter2D(frame, frame, -1, disc);
    } else if (random.Chance(0.3)) {
        // Otherwise, with chance 0.3, a 3 to 5 px line kernel blurs like a shake.
        const int k = random.Int(3, 5);
        cv::Mat shake = cv::Mat::zeros(k, k, CV_32F);
        cv::line(shake, {0, random.Int(0, k - 1)}, {k - 1, random.Int(0, k - 1)}, 1.0f);
        shake /= cv::sum(shake)[0];
        cv::filter2D(frame, frame, -1, shake);
    }
    cv::Mat noise(size, CV_32FC3);
    cv::RNG rng(random.Next());
    rng.fill(noise, cv::RNG::NORMAL, 0, random.Uniform(1.0, 6.0));
    frame += noise;
    const double sharpen = random.Uniform(0.0, 0.8);
    if (sharpen > 0.1) {
        cv::Mat soft;
        cv::GaussianBlur(frame, soft, {0, 0}, 1.5);
        // Unsharp mask: frame plus sharpen times (frame - blur).
        frame = frame * (1 + sharpen) - soft * sharpen;
    }
    cv::Mat out;
    // Conversion saturates values to 0 to 255.
    frame.convertTo(out, CV_8UC3);
    std::vector<uint8_t> jpeg;
    cv::imencode(".jpg", out, jpeg, {cv::IMWRITE_JPEG_QUALITY, random.Int(55, 92)});
    CameraPage camera;
    // Encoding and decoding with quality 55 to 92 puts JPEG artefacts into the frame.
    camera.frame = cv::imdecode(jpeg, cv::IMREAD_COLOR);
    // Character size in frame pixels, ignoring keystone and skew. Example: em 30 at scale 0.8
    // gives 24.
    camera.charPixels = static_cast<int>(std::lround(em * scale));
    return camera;
}

}  // namespace orbisk::bench

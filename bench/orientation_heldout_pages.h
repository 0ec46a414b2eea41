#pragma once

// Pages for checking page orientation on what the template never saw: layouts of their own
// (notices, forms, receipts, envelopes, columns, mixed sizes), texts of their own, fonts
// the trainer does not use, and a camera of its own (keystone, defocus, vignetting, hard
// shadows, sharpening, other frame sizes). Nothing here shares drawing code with the
// trainer or with the bench's other pages, and the random streams are separate.

#include <cstdint>
#include <string>

#include <opencv2/core/mat.hpp>

#include "bench/orientation_pages.h"
#include "tools/ocr_train/glyph_font.h"

namespace orbisk::bench {

enum class HeldOutKind {
    kNotice,    // a heading and a few lines
    kForm,      // a title, labelled cells and tick boxes, mostly empty
    kReceipt,   // a narrow till slip: a name, items and figures
    kEnvelope,  // postcode boxes, a stamp box, an address and a name
    kColumns,   // two or three columns of running text under a heading
    kMixed,     // headings and paragraphs of several sizes
};

bool IsSparse(HeldOutKind kind);

struct HeldOutRequest {
    HeldOutKind kind = HeldOutKind::kNotice;
    const ocrtrain::GlyphFont* font = nullptr;
    const std::u32string* text = nullptr;  // lines of Chinese text
    int turn = 0;  // the counter-clockwise quarter turn after which the page reads upright
    uint64_t seed = 1;
};

CameraPage PhotographHeldOutPage(const HeldOutRequest& request);

}  // namespace orbisk::bench

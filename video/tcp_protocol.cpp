/*
 * Encodes and decodes the picture server's messages and turns replies into frames a frame store
 * can take. A request is a body of little-endian items behind an ASCII decimal length field. A
 * reply is read back in two steps: its length field is parsed, then its body is walked into size
 * texts and frame offsets that point into the caller's buffer. Decoding and storing reuse matrices
 * the caller owns, so a receive loop can call them for every frame.
 */
#include "video/tcp_protocol.h"

#include "platform/mjpeg_decoder.h"
#include "video/frame_store.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace orbisk::tcp {
namespace {

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// A run of decimal digits of at most `maxDigits`, as a number; nothing for
// an empty run, another character or too many digits.
std::optional<int64_t> Digits(const uint8_t* data, size_t length, size_t maxDigits) {
    // The digit limit bounds the value: twelve digits stay below 10^12, far inside int64_t, so the
    // loop cannot overflow.
    if (length == 0 || length > maxDigits) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!IsDigit(data[i])) {
            return std::nullopt;
        }
        // "123" builds 1, then 12, then 123.
        value = value * 10 + (data[i] - '0');
    }
    return value;
}

}  // namespace

bool IsModeCode(int code) { return code == 10 || code == 11 || code == 20 || code == 21; }

std::optional<int> ModeCode(const QString& text) {
    // One character c becomes "1c": "0" gives "10" and "1" gives "11", while "2" gives "12", which
    // the code check refuses.
    const QString code = text.size() == 1 ? QStringLiteral("1") + text : text;
    if (code.size() != 2 || !code[0].isDigit() || !code[1].isDigit()) {
        return std::nullopt;
    }
    // "21" gives 2 * 10 + 1 = 21.
    const int value = (code[0].unicode() - '0') * 10 + (code[1].unicode() - '0');
    return IsModeCode(value) ? std::optional<int>(value) : std::nullopt;
}

std::string HostOf(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // Without a colon the whole text is the host; "cam:8000" gives "cam", and ":8000" gives an
    // empty host.
    return (colon < 0 ? text : text.left(colon)).toStdString();
}

std::optional<Address> ParseAddress(const QString& text, int defaultPort) {
    Address address{HostOf(text), defaultPort};
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        // Everything after the first colon must be digits, so "cam:80:1" fails on the second colon
        // and "cam:" fails as an empty run.
        const std::string port = text.mid(colon + 1).toStdString();
        const std::optional<int64_t> value =
            Digits(reinterpret_cast<const uint8_t*>(port.data()), port.size(), 5);
        if (!value) {
            return std::nullopt;
        }
        address.port = static_cast<int>(*value);
    }
    // Five digits allow up to 99999, so this still refuses 0 and 65536 to 99999; a default port
    // outside the range also fails here when the text has no colon.
    if (address.port < 1 || address.port > 65535) {
        return std::nullopt;
    }
    return address;
}

void PutInt32(std::vector<uint8_t>& out, int32_t value) {
    // The unsigned copy keeps the two's-complement bits, so the shifts are defined for negative
    // values; -1 gives FF FF FF FF.
    const auto bits = static_cast<uint32_t>(value);
    // Least significant byte first: 0x01020304 is written as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>((bits >> shift) & 0xFF));
    }
}

int32_t GetInt32(const uint8_t* data) {
    // The inverse of PutInt32; it reads exactly four bytes, which the caller must have.
    const uint32_t bits = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                          (static_cast<uint32_t>(data[2]) << 16) |
                          (static_cast<uint32_t>(data[3]) << 24);
    return static_cast<int32_t>(bits);
}

std::string SizeText(int width, int height) {
    return std::to_string(width) + "*" + std::to_string(height);
}

std::vector<uint8_t> BuildRequest(int32_t type, const std::string& data, int32_t mode) {
    std::vector<uint8_t> body;
    body.reserve(data.size() + 20);
    PutInt32(body, type);
    PutInt32(body, static_cast<int32_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    // The mode item follows the command item: type, a data length of 4 and four blank bytes, so
    // the body is data.size() + 20 bytes (24 with blank data).
    PutInt32(body, mode);
    PutInt32(body, 4);
    body.insert(body.end(), kBlankData, kBlankData + 4);
    const std::string length = std::to_string(body.size());
    // The four-byte field holds at most "9999", so a longer body gives an empty message, which
    // callers must treat as a failure.
    if (length.size() > kRequestLengthField) {
        return {};
    }
    // The digits go first and zero bytes pad the rest: a 24-byte body gives '2', '4', 0, 0.
    std::vector<uint8_t> message(kRequestLengthField, 0);
    std::copy(length.begin(), length.end(), message.begin());
    message.insert(message.end(), body.begin(), body.end());
    return message;
}

std::optional<int64_t> ParseReplyLength(const uint8_t* field, size_t length) {
    if (field == nullptr) {
        return std::nullopt;
    }
    // The number ends at the first byte that is no digit, whatever follows
    // it: servers pad with zero bytes, blanks or a CR LF.
    size_t digits = 0;
    // For "1234" followed by zero bytes, the run stops at 4; a field that starts with no digit
    // gives an empty run, which Digits refuses.
    while (digits < length && IsDigit(field[digits])) {
        ++digits;
    }
    // Twelve digits at most: the number fits in 64 bits.
    return Digits(field, digits, kReplyLengthField);
}

std::optional<cv::Size> ParseSizeText(const uint8_t* data, size_t length) {
    // Over-long texts are refused before anything else is read.
    if (data == nullptr || length > kMaxSizeText) {
        return std::nullopt;
    }
    // A terminator sent with the text ends it.
    while (length > 0 && data[length - 1] == 0) {
        --length;
    }
    size_t star = 0;
    while (star < length && data[star] != '*') {
        ++star;
    }
    if (star == length) {
        return std::nullopt;
    }
    // Digits refuses an empty side, so "*1080" and "1920*" fail, and so does "1*2*3", whose height
    // part holds a star.
    const std::optional<int64_t> width = Digits(data, star, kMaxSizeText);
    const std::optional<int64_t> height = Digits(data + star + 1, length - star - 1, kMaxSizeText);
    if (!width || !height || *width < 1 || *height < 1) {
        return std::nullopt;
    }
    // At most ten digits between them: both fit an int only below 2^31.
    if (*width > INT32_MAX || *height > INT32_MAX) {
        return std::nullopt;
    }
    return cv::Size(static_cast<int>(*width), static_cast<int>(*height));
}

ReplyItems ParseReplyItems(const uint8_t* body, size_t length) {
    ReplyItems items;
    // A null body is well formed only when it has no length, and then it has no items.
    if (body == nullptr) {
        items.wellFormed = length == 0;
        return items;
    }
    size_t offset = 0;
    while (offset < length) {
        const size_t left = length - offset;
        // Fewer than eight bytes cannot hold an item's type and length, so trailing bytes mark the
        // body as malformed.
        if (left < 8) {
            items.wellFormed = false;
            break;
        }
        const int32_t type = GetInt32(body + offset);
        const int32_t n = GetInt32(body + offset + 4);
        // Comparing with left - 8 keeps offset + 8 + n from overflowing. For example, with 20
        // bytes left, n = 13 exceeds 12 and the walk stops.
        if (n < 0 || static_cast<size_t>(n) > left - 8) {
            items.wellFormed = false;
            break;
        }
        const size_t data = offset + 8;
        // The server's size item shares type 0 with the client's size-list request.
        if (type == kItemSize) {
            if (const std::optional<cv::Size> size = ParseSizeText(body + data, n)) {
                items.sizes.push_back(*size);
            } else {
                // The walk goes on past a bad size text; only the flag records it.
                items.wellFormed = false;
            }
        } else if (type == kItemFrame) {
            // An offset into the body, not a copy: it is valid only while the caller's buffer is.
            items.frames.emplace_back(data, static_cast<size_t>(n));
        }
        // Items of other types are skipped by length; a well-formed body ends exactly at `length`.
        offset = data + static_cast<size_t>(n);
    }
    return items;
}

bool DecodeFrame(platform::MjpegDecoder& decoder, const uint8_t* data, size_t length, cv::Mat& out,
                 int64_t maxPixels) {
    if (!decoder.DecodeAnySize(data, length, maxPixels, out)) {
        out.release();
        return false;
    }
    return true;
}

bool StoreFrame(const cv::Mat& frame, CBasePR& target, cv::Mat& greyAsBgr, cv::Mat& flipped) {
    // Only 8-bit grey or three-channel frames are taken.
    if (frame.empty() || frame.depth() != CV_8U ||
        (frame.channels() != 1 && frame.channels() != 3)) {
        return false;
    }
    const cv::Mat* bgr = &frame;
    if (frame.channels() == 1) {
        cv::cvtColor(frame, greyAsBgr, cv::COLOR_GRAY2BGR);
        bgr = &greyAsBgr;
    }
    // Flip code 0 mirrors around the x-axis, so the top row is stored last, giving the store its
    // bottom-up rows.
    cv::flip(*bgr, flipped, 0);
    return target.SetData(flipped.data, flipped.cols, flipped.rows, 0);
}

}  // namespace orbisk::tcp

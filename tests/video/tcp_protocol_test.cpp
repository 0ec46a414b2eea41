/*
 * Checks the TCP camera protocol helpers from both ends: how a request is framed into bytes, how
 * mode and address texts are read, how a server reply's length field and item list are parsed, and
 * how a JPEG frame is decoded under a pixel cap. A request is a four-byte ASCII decimal body
 * length, padded with zero bytes, followed by items. Each item is a little-endian int32 type, an
 * int32 data length and the data. Reply bodies are parsed into sizes and frame spans, and any
 * malformed part clears a wellFormed flag. Parameterised suites name each case, so a failing input
 * can be read straight from the test name.
 */
#include "video/tcp_protocol.h"

#include "platform/mjpeg_decoder.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_picture_server.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace orbisk {
namespace {

using test::ReplyBody;
using test::ReplyItem;

// Narrows each int to one byte; the tests only pass 0 to 255, so each byte sequence is spelled out
// exactly as it is written.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    return std::vector<uint8_t>(values.begin(), values.end());
}

// Copies the characters without a terminator, so Text("    ") adds exactly four bytes.
std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// Concatenates the parts in order, so expected wire bytes can be built from a length field,
// headers and data.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// ---- What the client sends --------------------------------------------------

TEST(TcpProtocol, FrameRequestIsTwentyFourBytesAfterItsLengthField) {
    // Body: an 8-byte item header (type 1, length 4), then 4 blanks, then an 8-byte mode header
    // (type 10, length 4), then 4 blanks, which is 24 bytes; the length field is "24" padded with
    // two zero bytes to four.
    const std::vector<uint8_t> expected =
        Join({Text("24"), Bytes({0, 0}), Bytes({1, 0, 0, 0, 4, 0, 0, 0}), Text("    "),
              Bytes({10, 0, 0, 0, 4, 0, 0, 0}), Text("    ")});
    // The third argument is the mode code that goes into the trailing mode item.
    EXPECT_EQ(tcp::BuildRequest(tcp::kItemFrame, "    ", 10), expected);
}

TEST(TcpProtocol, SizeCommandCarriesItsTextAndTheMode) {
    EXPECT_EQ(tcp::SizeText(1280, 720), "1280*720");
    // Same layout with an 8-byte text gives 8 + 8 + 8 + 4 = 28; type 2 marks the size command and
    // 21 the mode.
    const std::vector<uint8_t> expected =
        Join({Text("28"), Bytes({0, 0}), Bytes({2, 0, 0, 0, 8, 0, 0, 0}), Text("1280*720"),
              Bytes({21, 0, 0, 0, 4, 0, 0, 0}), Text("    ")});
    EXPECT_EQ(tcp::BuildRequest(tcp::kItemSetSize, "1280*720", 21), expected);
}

TEST(TcpProtocol, LongestSizeTextFitsItsGrowableMessage) {
    // 21 bytes of text, which once overflowed a fixed 40-byte body.
    const std::string text = tcp::SizeText(INT_MAX, INT_MAX);
    // INT_MAX has ten digits, so the text is 10 + 1 + 10 = 21 characters.
    ASSERT_EQ(text.size(), 21u);
    const std::vector<uint8_t> message = tcp::BuildRequest(tcp::kItemSetSize, text, 10);
    // Body: 8 + 21 + 8 + 4 = 41 bytes, after the four-byte length field.
    ASSERT_EQ(message.size(), 4u + 41u);
    EXPECT_EQ(test::Bytes({message.begin(), message.begin() + 4}), std::string("41\0\0", 4));
    // The size text starts after the length field and the first item header, at 4 + 8 = 12, and
    // ends at 12 + 21 = 33.
    EXPECT_EQ(test::Bytes({message.begin() + 12, message.begin() + 33}), text);
    // A body too long for four digits is not built at all.
    EXPECT_TRUE(tcp::BuildRequest(tcp::kItemSetSize, std::string(10000, 'x'), 10).empty());
}

TEST(TcpProtocol, IntegersAreLittleEndian) {
    std::vector<uint8_t> out;
    // In two's complement, -2 is 0xFFFFFFFE, and it is written low byte first.
    tcp::PutInt32(out, -2);
    tcp::PutInt32(out, 0x01020304);
    EXPECT_EQ(out, Bytes({0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1}));
    // Reading both values back shows GetInt32 undoes PutInt32 at any four-byte offset.
    EXPECT_EQ(tcp::GetInt32(out.data()), -2);
    EXPECT_EQ(tcp::GetInt32(out.data() + 4), 0x01020304);
}

// ---- Mode and address texts ---------------------------------------------------

struct ModeCase {
    const char* text;
    // None when the text is refused.
    std::optional<int> code;
};

class ModeTexts : public testing::TestWithParam<ModeCase> {};

TEST_P(ModeTexts, GiveTheirCode) {
    EXPECT_EQ(tcp::ModeCode(QString::fromLatin1(GetParam().text)), GetParam().code);
}

// Only 0, 1, 10, 11, 20 and 21 are accepted, and the one-digit texts map to 10 and 11; any other
// digit, a letter, an empty text or three digits gives no code.
INSTANTIATE_TEST_SUITE_P(TcpProtocol, ModeTexts,
                         testing::Values(ModeCase{"0", 10}, ModeCase{"1", 11}, ModeCase{"10", 10},
                                         ModeCase{"11", 11}, ModeCase{"20", 20}, ModeCase{"21", 21},
                                         ModeCase{"d", std::nullopt}, ModeCase{"12", std::nullopt},
                                         ModeCase{"", std::nullopt}, ModeCase{"210", std::nullopt}),
                         [](const auto& info) {
                             // An empty text cannot name a test case, so that case is named
                             // "empty" instead.
                             return test::CaseName("text",
                                                   info.param.text[0] ? info.param.text : "empty");
                         });

struct AddressCase {
    const char* name;
    const char* text;
    std::optional<int> port;  // none: refused
    // The host HostOf should give, which is expected even when the port is refused.
    const char* host;
};

class AddressTexts : public testing::TestWithParam<AddressCase> {};

TEST_P(AddressTexts, GiveHostAndPort) {
    const AddressCase& c = GetParam();
    // 6000 is the port used when the text has none, as the WithoutPort case expects.
    const std::optional<tcp::Address> a = tcp::ParseAddress(QString::fromLatin1(c.text), 6000);
    ASSERT_EQ(a.has_value(), c.port.has_value());
    if (a) {
        EXPECT_EQ(a->port, *c.port);
        EXPECT_EQ(a->host, c.host);
    }
    // HostOf is checked on every case, refused ones included, so the host is split off whether or
    // not the port parses.
    EXPECT_EQ(tcp::HostOf(QString::fromLatin1(c.text)), c.host);
}

// A port must be all digits and between 1 and 65535; an empty host before the colon is kept as an
// empty host.
INSTANTIATE_TEST_SUITE_P(
    TcpProtocol, AddressTexts,
    testing::Values(AddressCase{"WithPort", "127.0.0.1:7000", 7000, "127.0.0.1"},
                    AddressCase{"WithoutPort", "127.0.0.1", 6000, "127.0.0.1"},
                    AddressCase{"OnlyPort", ":7000", 7000, ""},
                    AddressCase{"HighestPort", "10.0.0.1:65535", 65535, "10.0.0.1"},
                    AddressCase{"PortZero", "10.0.0.1:0", std::nullopt, "10.0.0.1"},
                    AddressCase{"PortTooHigh", "10.0.0.1:65536", std::nullopt, "10.0.0.1"},
                    AddressCase{"PortWithLetters", "10.0.0.1:70x", std::nullopt, "10.0.0.1"},
                    AddressCase{"NegativePort", "10.0.0.1:-1", std::nullopt, "10.0.0.1"},
                    AddressCase{"EmptyPort", "10.0.0.1:", std::nullopt, "10.0.0.1"},
                    AddressCase{"HugePort", "10.0.0.1:99999999999999999999", std::nullopt,
                                "10.0.0.1"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- What the server sends ------------------------------------------------

struct LengthCase {
    const char* name;
    std::string field;
    std::optional<int64_t> length;
};

// Lets gtest print a failing case by its name instead of by its bytes.
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class ReplyLengths : public testing::TestWithParam<LengthCase> {};

TEST_P(ReplyLengths, AreTheDecimalNumberAtTheStartOfTheField) {
    std::string field = GetParam().field;
    // The server's length field is twelve bytes, so the rest is filled with zero bytes and
    // ParseReplyLength always reads a full field.
    field.resize(12, '\0');
    EXPECT_EQ(tcp::ParseReplyLength(reinterpret_cast<const uint8_t*>(field.data())),
              GetParam().length);
}

// Decimal digits are read from the start up to the first non-digit, whether that is a blank, CR,
// letter or zero byte. A field that does not begin with a digit gives no length. Twelve digits
// need a 64-bit result.
INSTANTIATE_TEST_SUITE_P(TcpProtocol, ReplyLengths,
                         testing::Values(LengthCase{"Plain", "24", 24}, LengthCase{"Zero", "0", 0},
                                         LengthCase{"BlankPadded", "24          ", 24},
                                         LengthCase{"EndedWithCrLf", "24\r\n", 24},
                                         LengthCase{"CrLfThenBlanks", "1024\r\n      ", 1024},
                                         LengthCase{"TrailingLetters", "12abc", 12},
                                         LengthCase{"TwelveDigits", "999999999999", 999999999999},
                                         LengthCase{"Empty", "", std::nullopt},
                                         LengthCase{"Negative", "-5", std::nullopt},
                                         LengthCase{"LeadingBlank", " 5", std::nullopt},
                                         LengthCase{"Plus", "+5", std::nullopt},
                                         LengthCase{"CrLfFirst", "\r\n24", std::nullopt},
                                         LengthCase{"DigitsAfterAZero",
                                                    std::string("1\0"
                                                                "2",
                                                                3),
                                                    1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The expected outcome of one reply body: the sizes read, how many frame spans are found, and
// whether the whole body parsed without fault.
struct ReplyCase {
    const char* name;
    std::vector<uint8_t> body;
    std::vector<cv::Size> sizes;
    size_t frames;
    bool wellFormed;
};

// Drops the last cut bytes, so the final item claims more data than remains; cut must not exceed
// the body size.
std::vector<uint8_t> Truncated(std::vector<uint8_t> body, size_t cut) {
    body.resize(body.size() - cut);
    return body;
}

// Writes an item header whose length need not match the data after it, to build bodies that
// misstate their lengths.
std::vector<uint8_t> WithLength(int32_t type, int32_t length, const std::string& data) {
    std::vector<uint8_t> body;
    tcp::PutInt32(body, type);
    tcp::PutInt32(body, length);
    body.insert(body.end(), data.begin(), data.end());
    return body;
}

const std::vector<uint8_t> kTwoSizes =
    ReplyBody({ReplyItem{0, "1920*1080"}, ReplyItem{0, "640*480"}});

class ReplyBodies : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyBodies, GiveTheirItemsOrStopCleanly) {
    const ReplyCase& c = GetParam();
    const tcp::ReplyItems items = tcp::ParseReplyItems(c.body.data(), c.body.size());
    EXPECT_EQ(items.sizes, c.sizes);
    EXPECT_EQ(items.frames.size(), c.frames);
    EXPECT_EQ(items.wellFormed, c.wellFormed);
    // Every frame span the parser reports must lie inside the body, even when the input is
    // malformed.
    for (const auto& [offset, length] : items.frames) {
        EXPECT_LE(offset + length, c.body.size());
    }
}

// Unknown types are skipped. A bad size text is dropped but parsing goes on: LongSizeText still
// keeps 1*1. A broken item length stops parsing: NegativeItemLength loses the sizes after it, and
// ItemLongerThanTheBody loses its truncated last item. Any such fault clears wellFormed.
INSTANTIATE_TEST_SUITE_P(
    TcpProtocol, ReplyBodies,
    testing::Values(
        ReplyCase{"TwoSizes", kTwoSizes, {{1920, 1080}, {640, 480}}, 0, true},
        ReplyCase{"Empty", {}, {}, 0, true},
        ReplyCase{"UnknownTypeSkipped",
                  ReplyBody({ReplyItem{7, "whatever"}, ReplyItem{0, "800*600"}, ReplyItem{-3, ""}}),
                  {{800, 600}},
                  0,
                  true},
        ReplyCase{"SizeWithTerminator",
                  ReplyBody({ReplyItem{0, std::string("800*600\0", 8)}}),
                  {{800, 600}},
                  0,
                  true},
        ReplyCase{"FrameAndSize",
                  ReplyBody({ReplyItem{1, "jpegdata"}, ReplyItem{0, "320*240"}}),
                  {{320, 240}},
                  1,
                  true},
        ReplyCase{"TruncatedItemHeader",
                  Join({kTwoSizes, Bytes({1, 0, 0})}),
                  {{1920, 1080}, {640, 480}},
                  0,
                  false},
        ReplyCase{"ItemLongerThanTheBody", Truncated(kTwoSizes, 1), {{1920, 1080}}, 0, false},
        ReplyCase{"HugeItemLength", WithLength(1, INT32_MAX, "abc"), {}, 0, false},
        ReplyCase{"NegativeItemLength", Join({WithLength(0, -8, ""), kTwoSizes}), {}, 0, false},
        ReplyCase{"LongSizeText",
                  ReplyBody({ReplyItem{0, "123456*123456"}, ReplyItem{0, "1*1"}}),
                  {{1, 1}},
                  0,
                  false},
        ReplyCase{"SizeWithoutStar", ReplyBody({ReplyItem{0, "640x480"}}), {}, 0, false},
        ReplyCase{"ZeroSize", ReplyBody({ReplyItem{0, "0*480"}}), {}, 0, false},
        ReplyCase{"SignedSize", ReplyBody({ReplyItem{0, "-640*480"}}), {}, 0, false},
        ReplyCase{"SizeBeyondInt", ReplyBody({ReplyItem{0, "9999999999*1"}}), {}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Frames ---------------------------------------------------------------

TEST(TcpProtocol, FramesDecodeToBgrOrGreyWithinThePixelCap) {
    // The colour and grey pictures should come back as three-channel BGR and one-channel images
    // respectively.
    cv::Mat colour(48, 64, CV_8UC3, cv::Scalar(10, 120, 240));
    cv::Mat grey(48, 64, CV_8UC1, cv::Scalar(77));
    std::vector<uint8_t> colourJpeg, greyJpeg;
    ASSERT_TRUE(cv::imencode(".jpg", colour, colourJpeg));
    ASSERT_TRUE(cv::imencode(".jpg", grey, greyJpeg));
    platform::MjpegDecoder decoder;
    cv::Mat out;
    ASSERT_TRUE(tcp::DecodeFrame(decoder, colourJpeg.data(), colourJpeg.size(), out));
    EXPECT_EQ(out.type(), CV_8UC3);
    EXPECT_EQ(out.size(), cv::Size(64, 48));
    // JPEG is lossy, so a sample pixel is compared within a small tolerance.
    EXPECT_LE(cv::norm(out.at<cv::Vec3b>(20, 30), cv::Vec3b(10, 120, 240), cv::NORM_INF), 3);
    ASSERT_TRUE(tcp::DecodeFrame(decoder, greyJpeg.data(), greyJpeg.size(), out));
    EXPECT_EQ(out.type(), CV_8UC1);
    EXPECT_NEAR(out.at<uchar>(20, 30), 77, 2);
    // One pixel over the cap: refused before anything is allocated.
    EXPECT_FALSE(tcp::DecodeFrame(decoder, colourJpeg.data(), colourJpeg.size(), out, 64 * 48 - 1));
    // The cap passed just above is 64 * 48 - 1 = 3071, one below the picture's 3072 pixels, and
    // the refusal leaves the output empty.
    EXPECT_TRUE(out.empty());
    // Half a JPEG, and a null buffer of zero length, must both fail.
    const std::vector<uint8_t> cut(colourJpeg.begin(), colourJpeg.begin() + colourJpeg.size() / 2);
    EXPECT_FALSE(tcp::DecodeFrame(decoder, cut.data(), cut.size(), out));
    EXPECT_FALSE(tcp::DecodeFrame(decoder, nullptr, 0, out));
}

TEST(TcpProtocol, FrameClaimingAHugePictureIsRefusedBeforeAnyAllocation) {
    std::vector<uint8_t> jpeg;
    // Encodes a small valid JPEG, so only its frame header needs editing.
    ASSERT_TRUE(cv::imencode(".jpg", cv::Mat(8, 8, CV_8UC3, cv::Scalar::all(90)), jpeg));
    // The frame header (SOF0, FF C0) gives height and width after its length
    // and precision: make them 60000 x 60000, 3.6 gigapixels.
    size_t sof = 0;
    while (sof + 1 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
    // The scan stops at the first FF C0 pair or at the last byte. This assert fails if no marker
    // was found, and it makes sure bytes sof + 5 to sof + 8 exist.
    ASSERT_LT(sof + 9, jpeg.size());
    // Height then width, each two bytes big-endian as JPEG stores them: the high byte is 60000 >>
    // 8 and the low byte is 60000 & 0xFF.
    for (size_t at : {sof + 5, sof + 7}) {
        jpeg[at] = 60000 >> 8;
        jpeg[at + 1] = 60000 & 0xFF;
    }
    platform::MjpegDecoder decoder;
    cv::Mat out;
    // The claimed size exists only in the header; the pixel data is still that of the 8 x 8
    // picture, so the refusal must come from the header alone.
    EXPECT_FALSE(tcp::DecodeFrame(decoder, jpeg.data(), jpeg.size(), out));
    EXPECT_TRUE(out.empty());
    // The decoder's problem text must say the frame was refused, and it is printed when it does
    // not.
    EXPECT_NE(std::string(decoder.Problem()).find("refused"), std::string::npos)
        << decoder.Problem();
}

}  // namespace
}  // namespace orbisk

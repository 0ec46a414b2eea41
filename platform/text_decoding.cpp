#include "platform/text_decoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace orbisk::platform {
namespace {

std::optional<QString> DecodeUtf8(QByteArrayView bytes,
                                  QStringDecoder::Flags flags = QStringDecoder::Flag::Stateless) {
    QStringDecoder utf8(QStringDecoder::Utf8, flags);
    QString text = utf8(bytes);
    if (utf8.hasError()) return std::nullopt;
    return text;
}

}  // namespace

QString DecodeUtf8OrGb18030(QByteArrayView bytes) {
    if (std::optional<QString> text = DecodeUtf8(bytes)) {
        return *text;
    }
    QStringDecoder gb("GB18030");
    return gb.isValid() ? QString(gb(bytes)) : QString::fromLatin1(bytes);
}

std::optional<QString> DecodeUtf8OrGb18030Exactly(QByteArrayView bytes) {
    // Every character, a leading U+FEFF too: a piece of a file (one line of
    // it) may begin with one that belongs to its text.
    constexpr QStringDecoder::Flags kEvery =
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;
    if (std::optional<QString> text = DecodeUtf8(bytes, kEvery)) {
        return text;
    }
    QStringDecoder gb("GB18030", kEvery);
    if (!gb.isValid()) return std::nullopt;
    QString text = gb(bytes);
    // What is not GB18030 decodes to replacement characters, which do not
    // encode back to the same bytes.
    QStringEncoder back("GB18030");
    const QByteArray encoded = back(text);
    if (gb.hasError() || QByteArrayView(encoded) != bytes) return std::nullopt;
    return text;
}

}  // namespace orbisk::platform

#include "platform/text_decoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace orbisk::platform {
namespace {

std::optional<QString> DecodeUtf8(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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
    if (std::optional<QString> text = DecodeUtf8(bytes)) {
        return text;
    }
    QStringDecoder gb("GB18030");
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

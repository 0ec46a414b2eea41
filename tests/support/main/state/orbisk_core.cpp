// What core/ keeps for the whole process, which tests may set.
#include "tests/support/main/process_state_watch.h"
#include "tests/support/main/state/state_text.h"

#include "core/bitmap_resources.h"
#include "core/branding_data.h"
#include "core/link_opener.h"
#include "core/log_categories.h"
#include "core/temp_folder.h"

#include <QCryptographicHash>

namespace orbisk::test {
namespace {

// Size and the first twelve hex digits of the MD5 of the pixel bytes. A 64 by 32 image reads
// "64x32 " followed by those digits, and a null image reads "none".
std::string Picture(const QImage& image) {
    if (image.isNull()) return "none";
    // sizeInBytes counts whole scan lines, so any padding at the row ends is hashed too.
    const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    return std::to_string(image.width()) + "x" + std::to_string(image.height()) + " " +
           QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().left(12).toStdString();
}

StateReading Core() {
    const CBrandingData& branding = TheBrandingData();
    StateReading state = {
        {"temporary folder", StateText(TempFolder())},
        {"URL opener", StateFunction<UrlOpener>(SetUrlOpener)},
        {"branding link", StateText(branding.link)},
        {"branding logo", Picture(branding.logo)},
        {"branding splash", Picture(branding.splash)},
        {"branding camera ids", StateText(branding.CameraIds.join(' '))},
        {"branding device entries", StateText(branding.DeviceEntries.join(' '))},
        {"branding label flag", branding.labelFlag ? "on" : "off"},
        {"branding caption", StateText(branding.caption)},
        {"branding label text", StateText(branding.labelText)},
        {"log orbisk.core", StateLevels(lcCore())},
    };
    // One line for them all: the window registers a hundred.
    const QList<int> ids = RegisteredBitmapResources();
    // Each line "id size digest" is fed into one running MD5, so a change to any bitmap, or to the
    // order of the ids, changes the digest.
    QCryptographicHash digest(QCryptographicHash::Md5);
    std::string listed;
    for (const int id : ids) {
        const std::string picture = std::to_string(id) + " " + Picture(LoadBitmapResource(id));
        digest.addData(QByteArray::fromStdString(picture + "\n"));
        listed += " " + std::to_string(id);
    }
    // Ids 1, 2 and 5 give "3 (1 2 5), digest …". More than ten ids give only the count and the
    // digest, and no ids give "none".
    state["registered bitmaps"] =
        ids.isEmpty()
            ? "none"
            : std::to_string(ids.size()) + (ids.size() <= 10 ? " (" + listed.substr(1) + ")" : "") +
                  ", digest " + digest.result().toHex().left(12).toStdString();
    return state;
}

// Registered at static initialisation, so each test program that links this file watches core's
// state.
const bool kWatched = WatchProcessState("core", Core);

}  // namespace
}  // namespace orbisk::test

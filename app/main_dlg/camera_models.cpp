#include "app/main_dlg/camera_models.h"

#include <cmath>

namespace orbisk {
namespace {

const CameraModelRow* RowOf(const QString& vid, const QString& pid) {
    for (const CameraModelRow& row : CameraModelTable()) {
        if (row.id.vid == vid && row.id.pid == pid) return &row;
    }
    return nullptr;
}

}  // namespace

DefaultResolution DefaultResolutionOf(const QString& vid, const QString& pid, QSize largestFrame) {
    if (const CameraModelRow* row = RowOf(vid, pid)) return {row->resolution, row->dpi};
    return {largestFrame, static_cast<int>(std::lround(largestFrame.width() / 12.1))};
}

DefaultResolution DeliveredResolution(QSize delivered) {
    const bool told = delivered.width() > 0 && delivered.height() > 0;
    return DefaultResolutionOf(QString(), QString(), told ? delivered : kFallbackResolution);
}

QStringList CameraIdsOf(const DevicePair& pair) {
    return {pair.portrait.pid, pair.portrait.vid, pair.document.pid, pair.document.vid};
}

}  // namespace orbisk

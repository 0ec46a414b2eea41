/*
 * Maps USB vendor and product identities to camera models, their default resolution and dpi
 * through one ordered table. CameraModelOf takes the first row matching an identity, ModelDefaults
 * the first row of a model, and EnlargedSizesOf adds larger capture sizes by model, so row order
 * decides which defaults apply.
 */
#include "core/camera_models.h"

namespace orbisk {
namespace {

const QSize k5M(2592, 1944), k8M(3264, 2448), k10M(3742, 2806), k12M(4000, 3000),
    k10MWide(3840, 2748);

bool IsHex(const QString& text) {
    for (QChar c : text) {
        // Either letter case passes here, but the table lookups compare exactly, so "1D6B" finds
        // no model.
        if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c)) return false;
    }
    return true;
}

}  // namespace

std::optional<DevicePair> ParseDeviceEntry(const QString& entry) {
    if (entry.size() != 16 || !IsHex(entry)) return std::nullopt;
    // Example: "1d6b0d011d6b0d11" gives the pairs {"1d6b","0d01"} and {"1d6b","0d11"}.
    return DevicePair{{entry.mid(0, 4), entry.mid(4, 4)}, {entry.mid(8, 4), entry.mid(12, 4)}};
}

std::span<const CameraModelRow> CameraModelTable() {
    // Lookup order: models 0, 1, 3, 4, 5, 2, 6, then the identity the model
    // table does not know.
    static const CameraModelRow kTable[] = {
        {0, {"1d6b", "0d01"}, k5M, 215},      {0, {"1d6b", "0d02"}, k5M, 215},
        {0, {"1d6b", "0d03"}, k5M, 215},      {0, {"1d6c", "0d01"}, k5M, 215},
        {1, {"1d6b", "0d11"}, k5M, 215},      {3, {"1d6b", "0d31"}, k10M, 310},
        {3, {"1d6b", "0d32"}, k10M, 310},     {4, {"1d6b", "0d41"}, k12M, 330},
        {5, {"1d6d", "0d51"}, k10MWide, 310}, {2, {"1d6b", "0d21"}, k8M, 270},
        {6, {"1d6e", "0d61"}, k10M, 310},     {-1, {"1d6b", "0d04"}, k5M, 215},
    };
    return kTable;
}

// The last table row's identity also gives -1, the same as an unknown one.
int CameraModelOf(const QString& vid, const QString& pid) {
    for (const CameraModelRow& row : CameraModelTable()) {
        if (row.id.vid == vid && row.id.pid == pid) return row.model;
    }
    return -1;
}

std::optional<DefaultResolution> ModelDefaults(int model) {
    // Model 3, for instance, gets 3742 x 2806 at 310 dpi from its first row.
    if (model < 0 || model > kLastCameraModel) return std::nullopt;
    for (const CameraModelRow& row : CameraModelTable()) {
        if (row.model == model) return DefaultResolution{row.resolution, row.dpi};
    }
    return std::nullopt;
}

std::vector<QSize> EnlargedSizesOf(const QString& vid, const QString& pid) {
    std::vector<QSize> sizes;
    const int model = CameraModelOf(vid, pid);
    // Model 3's first identity, 0d31, gets 10M then 8M; 0d32 only 10M. Model 4 gets 10M and 12M.
    if (model == 3 || model == 4 || model == 6) sizes.push_back(k10M);
    if (model == 4) sizes.push_back(k12M);
    if (model == 3) {
        for (const CameraModelRow& row : CameraModelTable()) {
            if (row.model != 3) continue;
            if (row.id.vid == vid && row.id.pid == pid) sizes.push_back(k8M);
            break;  // only the first identity of the model
        }
    }
    return sizes;
}

}  // namespace orbisk

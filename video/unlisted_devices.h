#pragma once

#include "platform/video_registry.h"

#include <QString>
#include <QStringList>

#include <vector>

// The capture devices that the camera pairs of data.dat do not name, and how
// the operator adds one: the program drives no other camera.
namespace orbisk {

// The program that edits data.dat; it is installed beside the program.
inline constexpr char kDataDatTool[] = "orbisk-datadat";

// The devices of `devices` that fit neither camera of any pair of `entries`,
// by the rule the start-up counts devices with; in the devices' order.
std::vector<platform::VideoDeviceInfo> UnlistedDevices(
    const std::vector<platform::VideoDeviceInfo>& devices, const QStringList& entries);

// The device entry that drives `device` as the document camera without a
// portrait camera (no device has vendor id 0000); empty for a device without
// USB ids, which no entry can name.
QString DocumentCameraEntry(const platform::VideoDeviceInfo& device);

// The log line of one unlisted device: its node, ids and name, and the
// command that adds it to the data.dat at `brandingPath`.
QString UnlistedDeviceNotice(const platform::VideoDeviceInfo& device, const QString& brandingPath);

// Logs (orbisk.camera, info) the notice of every device of `devices` that
// `entries`, read from `brandingPath`, do not list.
void LogUnlistedDevices(const std::vector<platform::VideoDeviceInfo>& devices,
                        const QStringList& entries, const QString& brandingPath);

}  // namespace orbisk

/*
 * Finds the capture devices that no camera pair of the given entries matches, and builds for each
 * one an info log line telling the operator how to add it. UnlistedDevices parses every entry into
 * its document and portrait identities and keeps each device whose path matches none of them.
 * UnlistedDeviceNotice then turns the device's USB ids into a document-camera entry and, when one
 * parses, quotes the editing tool's command with ShellWord so that it can be pasted into a shell.
 * LogUnlistedDevices chains the two.
 */
#include "video/unlisted_devices.h"

#include "core/camera_models.h"
#include "platform/capture_device.h"
#include "platform/log_categories.h"
#include "video/device_lookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace orbisk {
namespace {

// The tool beside the running program, so that the command runs from a
// build folder too; the bare name where it is not there.
QString DataDatToolCommand() {
    const QString tool = QString::fromLatin1(kDataDatTool);
    // Without a QCoreApplication there is no application directory to look in, so the bare name is
    // returned.
    if (!QCoreApplication::instance()) return tool;
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(tool);
    // isExecutable is false for a missing file as well, so the bare name is also used when no tool
    // sits beside the program.
    return QFileInfo(beside).isExecutable() ? beside : tool;
}

// A path as a shell takes it whole.
QString ShellWord(const QString& text) {
    static const QString plain = QStringLiteral("+-./:=@_");
    // Only ASCII letters, ASCII digits and the characters of `plain` pass unquoted; "/opt/tool"
    // stays as it is, while "my dir" becomes 'my dir'.
    const bool quiet = std::ranges::all_of(text, [](QChar c) {
        return (c.unicode() < 128 && c.isLetterOrNumber()) || plain.contains(c);
    });
    // An empty text is quoted as '', so the shell still sees one (empty) word.
    if (quiet && !text.isEmpty()) return text;
    QString quoted = text;
    // Each single quote closes the quoting, adds an escaped quote and reopens the quoting: it's
    // becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace

std::vector<platform::VideoDeviceInfo> UnlistedDevices(
    const std::vector<platform::VideoDeviceInfo>& devices, const QStringList& entries) {
    std::vector<CameraIdentity> listed;
    for (const QString& entry : entries) {
        // Entries that don't parse are skipped; each parsed pair adds both of its cameras.
        if (const auto pair = ParseDeviceEntry(entry)) {
            listed.push_back(pair->document);
            listed.push_back(pair->portrait);
        }
    }
    std::vector<platform::VideoDeviceInfo> out;
    for (const auto& device : devices) {
        const std::string path = device.DevicePath();
        const bool fits = std::ranges::any_of(listed, [&](const CameraIdentity& id) {
            return MatchDevicePath(path, id.vid, id.pid);
        });
        // A device is kept only when no identity matches its path; with no parseable entry, every
        // device is kept.
        if (!fits) out.push_back(device);
    }
    return out;
}

QString DocumentCameraEntry(const platform::VideoDeviceInfo& device) {
    const QString vid = QString::fromStdString(device.vendorId);
    const QString pid = QString::fromStdString(device.productId);
    const QString entry = vid + pid + QStringLiteral("00000000");
    // When the joined text doesn't parse, the result is empty, which UnlistedDeviceNotice takes as
    // a device without USB ids.
    return ParseDeviceEntry(entry) ? entry.toLower() : QString();
}

QString UnlistedDeviceNotice(const platform::VideoDeviceInfo& device, const QString& brandingPath) {
    const QString entry = DocumentCameraEntry(device);
    if (entry.isEmpty()) {
        const QString node =
            QString::fromStdString(device.node.empty() ? "simulated" : device.node);
        return QStringLiteral(
                   "capture device %1 (%2) has no USB vendor and product id: %3 lists "
                   "USB cameras only")
            .arg(node, QString::fromStdString(device.friendlyName), brandingPath);
    }
    return QStringLiteral(
               "capture device %1 is not listed in %2, so the program does not drive "
               "it; to use it as the document camera: %3 add-device %4 %5")
        .arg(QString::fromStdString(platform::DeviceLogName(device)), brandingPath,
             ShellWord(DataDatToolCommand()), ShellWord(brandingPath), entry);
}

void LogUnlistedDevices(const std::vector<platform::VideoDeviceInfo>& devices,
                        const QStringList& entries, const QString& brandingPath) {
    for (const auto& device : UnlistedDevices(devices, entries)) {
        qCInfo(platform::lcCamera).noquote() << UnlistedDeviceNotice(device, brandingPath);
    }
}

}  // namespace orbisk

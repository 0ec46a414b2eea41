/*
 * Matches capture devices from the active video registry against a camera identity, then finds,
 * counts or names them. Each lookup reads a fresh device list through Devices(). MatchDevicePath
 * lowercases the path, takes the four characters after "vid" and after "pid", and compares them
 * with the lowercased ids. MatchDevicePathSerial adds a serial comparison at a fixed path offset
 * on top of that. Name lookups compare the friendly name exactly, case included. The counters
 * return -1 for missing input before any list is read, so a caller can tell that apart from 0
 * devices.
 */
#include "video/device_lookup.h"

#include <algorithm>
#include <cctype>

namespace orbisk {
namespace {

std::string Lower(std::string s) {
    // Each byte goes to tolower as unsigned char, so UTF-8 bytes above 127 are valid arguments
    // rather than negative values.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string LowerUtf8(const QString& s) { return Lower(s.toStdString()); }

// The 4 characters that start 4 places after `key` ("vid" and its
// separator); false when the path has no such key or ends before them.
bool FieldAfter(const std::string& path, const char* key, std::string& field) {
    // Only the first occurrence of the key counts. The key and its separator take 4 characters and
    // the field 4 more, hence the 8: "usb#vid_046d&pid_0825" finds "vid" at 4, needs a size of at
    // least 12, and yields "046d".
    const auto at = path.find(key);
    if (at == std::string::npos || at + 8 > path.size()) {
        return false;
    }
    field = path.substr(at + 4, 4);
    return true;
}

std::optional<std::vector<platform::VideoDeviceInfo>> Devices() {
    return platform::ActiveVideoRegistry().CaptureDevices();
}

// How many capture devices the predicate accepts; 0 without a device list.
template <typename Match>
int CountDevices(Match match) {
    const auto list = Devices();
    if (!list) {
        return 0;
    }
    return static_cast<int>(std::count_if(list->begin(), list->end(), match));
}

}  // namespace

bool MatchDevicePath(const std::string& path, const QString& vid, const QString& pid) {
    // Empty ids fit no path, before any string work is done.
    if (vid.isEmpty() || pid.isEmpty()) {
        return false;
    }
    // The path is lowercased before the search, so keys spelled "VID" or "Vid" are found and the
    // hex digits compare without regard to case.
    const std::string p = Lower(path);
    std::string v, d;
    if (!FieldAfter(p, "vid", v) || !FieldAfter(p, "pid", d)) {
        return false;
    }
    // Both fields are exactly 4 characters, so an id of any other length never matches.
    return v == LowerUtf8(vid) && d == LowerUtf8(pid);
}

bool MatchDevicePathSerial(const std::string& path, const QString& vid, const QString& pid,
                           const QString& serial) {
    if (serial.isEmpty() || !MatchDevicePath(path, vid, pid)) {
        return false;
    }
    constexpr size_t kSerialAt = 34;
    const std::string s = LowerUtf8(serial);
    // The size test comes first so the subtraction can't wrap. A 40-character path leaves 6
    // characters past offset 34, so a 7-character serial fails. A shorter serial fits any path
    // whose text there starts with it.
    if (path.size() < kSerialAt || path.size() - kSerialAt < s.size()) {
        return false;
    }
    // Only the slice as long as the serial's UTF-8 bytes is lowercased and compared.
    return Lower(path.substr(kSerialAt, s.size())) == s;
}

bool FindDeviceByVidPid(const QString& vid, const QString& pid, platform::VideoDeviceInfo& device,
                        int index) {
    const auto list = Devices();
    // No count is ever negative, so a negative index fails at once.
    if (!list || index < 0) {
        return false;
    }
    // count numbers only the matching devices: index 1 binds the second match, even with
    // non-matching devices between the two.
    int count = 0;
    for (const auto& d : *list) {
        if (MatchDevicePath(d.DevicePath(), vid, pid)) {
            if (count == index) {
                device = d;
                return true;
            }
            ++count;
        }
    }
    return false;
}

bool FindDeviceBySerial(platform::VideoDeviceInfo& device, const QString& vid, const QString& pid,
                        const QString& serial) {
    const auto list = Devices();
    if (!list) {
        return false;
    }
    for (const auto& d : *list) {
        if (MatchDevicePathSerial(d.DevicePath(), vid, pid, serial)) {
            device = d;
            return true;
        }
    }
    return false;
}

bool FindDeviceByName(const QString& name, platform::VideoDeviceInfo& device) {
    const auto list = Devices();
    if (!list || name.isEmpty()) {
        return false;
    }
    // Byte-exact comparison with the UTF-8 form: case and spaces count, and the first of several
    // equal names wins.
    const std::string wanted = name.toStdString();
    for (const auto& d : *list) {
        if (d.friendlyName == wanted) {
            device = d;
            return true;
        }
    }
    return false;
}

std::vector<platform::VideoDeviceInfo> AttachedVideoDevices() {
    auto list = Devices();
    // An absent list becomes an empty vector, so callers can't tell a failed query from no
    // devices.
    return list ? std::move(*list) : std::vector<platform::VideoDeviceInfo>();
}

int CountVideoDevices(const QString& vid, const QString& pid) {
    if (vid.isEmpty() || pid.isEmpty()) {
        // -1 comes here, before the list is read; the count helper gives 0 when there is no list.
        return -1;
    }
    return CountDevices([&](const auto& d) { return MatchDevicePath(d.DevicePath(), vid, pid); });
}

int CountVideoDevicesBySerial(const QString& vid, const QString& pid, const QString& serial) {
    if (vid.isEmpty() || pid.isEmpty()) {
        return -1;
    }
    // An empty serial fails MatchDevicePathSerial for every device, so it counts 0, not -1.
    return CountDevices(
        [&](const auto& d) { return MatchDevicePathSerial(d.DevicePath(), vid, pid, serial); });
}

int CountVideoDevicesByName(const QString& name) {
    if (name.isEmpty()) {
        return -1;
    }
    const std::string wanted = name.toStdString();
    return CountDevices([&](const auto& d) { return d.friendlyName == wanted; });
}

QString VideoDeviceName(const QString& vid, const QString& pid, int index) {
    platform::VideoDeviceInfo d;
    // The index is passed on, so the name comes from the index-th matching device, numbered as in
    // FindDeviceByVidPid.
    if (vid.isEmpty() || pid.isEmpty() || !FindDeviceByVidPid(vid, pid, d, index)) {
        return {};
    }
    return QString::fromStdString(d.friendlyName);
}

bool VideoDeviceNames(QStringList& names) {
    const auto list = Devices();
    // An empty list also returns false and leaves names untouched.
    if (!list || list->empty()) {
        return false;
    }
    for (const auto& d : *list) {
        // Names are appended to what names already holds; the list is not cleared first.
        names << QString::fromStdString(d.friendlyName);
    }
    return true;
}

}  // namespace orbisk

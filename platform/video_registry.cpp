/*
 * Builds the list of video capture devices from udev's video4linux nodes. RecordOf gathers each
 * node's properties, attributes and USB parent identity into a UdevVideoRecord;
 * CaptureDevicesFromRecords keeps the capture nodes and turns them into VideoDeviceInfo sorted by
 * node number. ActiveVideoRegistry picks a test override, then the simulated camera's registry,
 * then the udev one, with a mutex guarding the override.
 */
#include "platform/video_registry.h"

#include "platform/simulated_camera.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace orbisk::platform {
namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Reads the number from the first digit on: "video12" gives 12. A name with no digit gives -1,
// which sorts before every real node.
int NodeNumber(const std::string& sysName) {
    const auto digits = sysName.find_first_of("0123456789");
    if (digits == std::string::npos) {
        return -1;
    }
    return std::atoi(sysName.c_str() + digits);
}

// udev's capability string (colon-delimited, such as ":capture:") wins when present. Without it,
// the caps queried from the node decide, and a record with neither counts as not capturing.
bool IsCaptureRecord(const UdevVideoRecord& r) {
    const auto caps = r.properties.find("ID_V4L_CAPABILITIES");
    if (caps != r.properties.end()) {
        return caps->second.find(":capture:") != std::string::npos;
    }
    return r.deviceCaps && (*r.deviceCaps & V4L2_CAP_VIDEO_CAPTURE) != 0;
}

std::string Str(const char* s) { return s ? std::string(s) : std::string(); }

// The node is opened only long enough for VIDIOC_QUERYCAP. device_caps describes this node alone
// and is valid only when V4L2_CAP_DEVICE_CAPS is set; otherwise capabilities, which covers the
// whole device, is used. A failed open or ioctl gives nullopt.
std::optional<uint32_t> QueryDeviceCaps(const std::string& node) {
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    v4l2_capability cap{};
    std::optional<uint32_t> result;
    if (::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
        result = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    }
    ::close(fd);
    return result;
}

UdevVideoRecord RecordOf(udev_device* dev) {
    UdevVideoRecord r;
    r.devNode = Str(udev_device_get_devnode(dev));
    r.sysName = Str(udev_device_get_sysname(dev));
    for (const char* key : {"ID_V4L_CAPABILITIES", "ID_V4L_PRODUCT"}) {
        if (const char* v = udev_device_get_property_value(dev, key)) {
            r.properties[key] = v;
        }
    }
    r.cardName = Str(udev_device_get_sysattr_value(dev, "name"));
    // The node is opened only when udev lacks the capabilities, so most listings touch no device.
    if (r.properties.count("ID_V4L_CAPABILITIES") == 0 && !r.devNode.empty()) {
        r.deviceCaps = QueryDeviceCaps(r.devNode);
    }
    if (udev_device* intf =
            udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_interface")) {
        r.usbInterfaceNumber = Str(udev_device_get_sysattr_value(intf, "bInterfaceNumber"));
    }
    if (udev_device* usb =
            udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device")) {
        r.usbVendor = Str(udev_device_get_sysattr_value(usb, "idVendor"));
        r.usbProduct = Str(udev_device_get_sysattr_value(usb, "idProduct"));
        r.usbSerial = Str(udev_device_get_sysattr_value(usb, "serial"));
        r.usbDevPath = Str(udev_device_get_sysattr_value(usb, "devpath"));
        const std::string busnum = Str(udev_device_get_sysattr_value(usb, "busnum"));
        // Joined into the usbPort form: busnum "1" and devpath "2.3" give "1-2.3".
        if (!busnum.empty() && !r.usbDevPath.empty()) {
            r.usbDevPath = busnum + "-" + r.usbDevPath;
        }
        r.usbSysPath = Str(udev_device_get_syspath(usb));
    }
    return r;
}

std::mutex g_registryLock;
std::shared_ptr<VideoRegistry> g_testRegistry;

}  // namespace

std::string VideoDeviceInfo::DevicePath() const {
    std::string mi = interfaceNumber.empty() ? "00" : Lower(interfaceNumber);
    if (mi.size() < 2) {
        mi.insert(0, 2 - mi.size(), '0');
    }
    return "\\\\?\\usb#vid_" + vendorId + "&pid_" + productId + "&mi_" + mi + "#0&" +
           (serial.empty() ? usbPort : serial);
}

std::vector<VideoDeviceInfo> CaptureDevicesFromRecords(
    const std::vector<UdevVideoRecord>& records) {
    std::vector<VideoDeviceInfo> out;
    for (const auto& r : records) {
        if (!IsCaptureRecord(r)) {
            continue;
        }
        VideoDeviceInfo d;
        d.node = r.devNode;
        d.nodeNumber = NodeNumber(r.sysName);
        d.vendorId = Lower(r.usbVendor);
        d.productId = Lower(r.usbProduct);
        d.serial = r.usbSerial;
        d.usbPort = r.usbDevPath;
        // An empty interface number keeps the field's default "00".
        if (!r.usbInterfaceNumber.empty()) {
            d.interfaceNumber = r.usbInterfaceNumber;
        }
        const auto product = r.properties.find("ID_V4L_PRODUCT");
        d.friendlyName = product != r.properties.end() && !product->second.empty() ? product->second
                                                                                   : r.cardName;
        d.usbSysPath = r.usbSysPath;
        out.push_back(std::move(d));
    }
    // A stable sort keeps udev's order among nodes with equal numbers, such as several with no
    // digits (-1).
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.nodeNumber < b.nodeNumber; });
    return out;
}

// A failure to create the udev context or the enumeration gives nullopt. A failed scan instead
// gives an empty list, because the records simply stay empty.
std::optional<std::vector<VideoDeviceInfo>> UdevVideoRegistry::CaptureDevices() {
    udev* u = udev_new();
    if (!u) {
        return std::nullopt;
    }
    udev_enumerate* e = udev_enumerate_new(u);
    if (!e) {
        udev_unref(u);
        return std::nullopt;
    }
    std::vector<UdevVideoRecord> records;
    udev_enumerate_add_match_subsystem(e, "video4linux");
    if (udev_enumerate_scan_devices(e) == 0) {
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
            udev_device* dev = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
            if (dev) {
                records.push_back(RecordOf(dev));
                udev_device_unref(dev);
            }
        }
    }
    udev_enumerate_unref(e);
    udev_unref(u);
    return CaptureDevicesFromRecords(records);
}

bool SimulatedCameraRequested() {
    const char* v = std::getenv("ORBISK_CAMERA");
    return v && std::strcmp(v, "simulated") == 0;
}

// The environment is read on every call, so setting ORBISK_CAMERA later switches the registry. A
// test override is returned as a reference to the object g_testRegistry holds.
VideoRegistry& ActiveVideoRegistry() {
    static UdevVideoRegistry udevRegistry;
    std::lock_guard lock(g_registryLock);
    if (g_testRegistry) {
        return *g_testRegistry;
    }
    if (SimulatedCameraRequested()) {
        return SimulatedCamera::Registry();
    }
    return udevRegistry;
}

std::shared_ptr<VideoRegistry> SetVideoRegistryForTesting(std::shared_ptr<VideoRegistry> registry) {
    std::lock_guard lock(g_registryLock);
    // Returns the previous override so that a test can restore it.
    return std::exchange(g_testRegistry, std::move(registry));
}

}  // namespace orbisk::platform

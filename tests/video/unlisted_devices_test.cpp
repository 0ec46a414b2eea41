/*
 * Checks which capture devices a list of entries leaves unlisted, how an entry is built for one
 * device, and what gets logged for each unlisted device. UnlistedDevices keeps every input device
 * that no entry names, in input order. DocumentCameraEntry builds the entry that would list a
 * device. LogUnlistedDevices writes one line per unlisted device, giving the command that adds it.
 * Every test matches against the shared kEntries list, so each one also shows that the unparsable
 * and empty entries list nothing and do not stop the valid entry from matching.
 */
#include "video/unlisted_devices.h"

#include "core/camera_models.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace orbisk {
namespace {

using platform::VideoDeviceInfo;

// Builds a device with the given node, ids and name on a fixed USB port. Pass empty ids to get a
// device without USB vendor and product ids.
VideoDeviceInfo Device(const std::string& node, const std::string& vid, const std::string& pid,
                       const std::string& name) {
    VideoDeviceInfo d;
    d.node = node;
    d.vendorId = vid;
    d.productId = pid;
    d.friendlyName = name;
    d.usbPort = "1-2";
    return d;
}

// One usable entry, one that does not parse and one empty string. The cases below show that the
// usable entry lists two devices, 1a2b:3c4d and 5e6f:7a8b.
const QStringList kEntries = {QStringLiteral("1A2B3C4D5e6f7a8b"), QStringLiteral("not an entry"),
                              QStringLiteral("")};

struct ListedCase {
    const char* name;
    VideoDeviceInfo device;
    bool listed;
};

// Makes test listings show the case name instead of the struct's bytes.
void PrintTo(const ListedCase& c, std::ostream* os) { *os << c.name; }

class UnlistedDeviceTest : public testing::TestWithParam<ListedCase> {};

TEST_P(UnlistedDeviceTest, ListedByEitherCameraOfAPair) {
    const auto& c = GetParam();
    // An empty result means the list names the single device passed in.
    EXPECT_EQ(UnlistedDevices({c.device}, kEntries).empty(), c.listed);
}

// The swapped case shows that the vendor and product positions inside an entry matter. The vivid
// case shows that a device with empty ids never matches, even against entries that do not parse.
INSTANTIATE_TEST_SUITE_P(
    Devices, UnlistedDeviceTest,
    testing::Values(ListedCase{"DocumentCamera", Device("/dev/video0", "1a2b", "3c4d", "A"), true},
                    ListedCase{"PortraitCamera", Device("/dev/video2", "5e6f", "7a8b", "B"), true},
                    ListedCase{"OtherProduct", Device("/dev/video0", "1a2b", "3c4e", "C"), false},
                    ListedCase{"VendorAndProductSwapped",
                               Device("/dev/video0", "3c4d", "1a2b", "D"), false},
                    ListedCase{"NoUsbIds", Device("/dev/video0", "", "", "vivid"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnlistedDevices, KeepsTheDevicesOrderAndNoEntryListsNothing) {
    const std::vector<VideoDeviceInfo> devices = {Device("/dev/video0", "046d", "0825", "Webcam"),
                                                  Device("/dev/video2", "1a2b", "3c4d", "Desk"),
                                                  Device("/dev/video4", "0c45", "6366", "Other")};
    // The listed Desk device drops out, and the two unlisted ones keep their input order.
    const auto unlisted = UnlistedDevices(devices, kEntries);
    ASSERT_EQ(unlisted.size(), 2u);
    EXPECT_EQ(unlisted[0].node, "/dev/video0");
    EXPECT_EQ(unlisted[1].node, "/dev/video4");
    // With no entries at all, every device is unlisted.
    EXPECT_EQ(UnlistedDevices(devices, {}).size(), 3u);
}

TEST(UnlistedDevices, TheEntryMakesTheDeviceTheDocumentCameraAlone) {
    const VideoDeviceInfo webcam = Device("/dev/video0", "046d", "0825", "Webcam");
    // The entry is the device's vendor and product ids followed by a portrait half of zeros, as
    // the next checks confirm.
    const QString entry = DocumentCameraEntry(webcam);
    EXPECT_EQ(entry, QStringLiteral("046d082500000000"));
    // Added to the list, the entry lists the device; its portrait half fits
    // no device.
    EXPECT_TRUE(UnlistedDevices({webcam}, {entry}).empty());
    const auto pair = ParseDeviceEntry(entry);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->portrait.vid + pair->portrait.pid, QStringLiteral("00000000"));
    // A zero half fits no device, so an entry of zeros alone leaves the webcam unlisted.
    EXPECT_EQ(UnlistedDevices({webcam}, {QStringLiteral("0000000000000000")}).size(), 1u);
    // A device without USB ids cannot be named by an entry, so it gets an empty entry.
    EXPECT_EQ(DocumentCameraEntry(Device("/dev/video0", "", "", "vivid")), QString());
}

TEST(UnlistedDevices, LogsEachUnlistedDeviceWithTheCommandThatAddsIt) {
    // Collects the lines logged under the camera category for the lifetime of this object.
    test::LogCapture log("orbisk.camera");
    // The space in the path shows that the logged command quotes it in single quotes.
    const QString path = QStringLiteral("/home/a user/data.dat");
    LogUnlistedDevices(
        {Device("/dev/video0", "046d", "0825", "HD Webcam"),
         Device("/dev/video2", "1a2b", "3c4d", "Desk"), Device("/dev/video4", "", "", "vivid")},
        kEntries, path);
    const auto lines = log.Lines();
    // One line for each unlisted device: video0 gets an add-device command, and vivid is told it
    // has no ids. The listed video2 gets no line.
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_TRUE(
        log.Has({"/dev/video0", "046d:0825", "HD Webcam", "not listed in", path.toStdString(),
                 "add-device '/home/a user/data.dat' 046d082500000000"}))
        << lines[0];
    EXPECT_TRUE(log.Has({"/dev/video4", "vivid", "no USB vendor and product id"})) << lines[1];
    EXPECT_FALSE(log.Has({"/dev/video2"}));
}

}  // namespace
}  // namespace orbisk

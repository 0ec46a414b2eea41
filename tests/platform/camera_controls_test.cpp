/*
 * Checks how CameraControls turns camera-control values into V4L2 controls on a simulated camera,
 * and back. The first two tests call the exposure-scale and step-snapping functions on their own.
 * The fixture resets the simulated camera and opens its first capture device. Each later test sets
 * a control through CameraControls, then reads the raw V4L2 control from the device to see which
 * mode was chosen and which value was written.
 */
#include "platform/camera_controls.h"

#include "platform/simulated_camera.h"
#include "platform/simulated_camera_id.h"
#include "tests/support/simulated_camera_reset.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

namespace orbisk::platform {
namespace {

// Units are hundreds of microseconds, so 10000 is one second and gives 0, and 1250 is 0.125 s and
// gives −3. 1 unit (about 2^−13.3 s) and 0 both give −13, the bottom of the scale.
TEST(ExposureScale, Log2SecondsAgainstHundredMicroseconds) {
    const struct {
        int64_t units;
        int log2;
    } cases[] = {{1, -13}, {1250, -3}, {156, -6}, {5000, -1}, {10000, 0}, {0, -13}};
    for (const auto& c : cases) {
        EXPECT_EQ(ExposureUnitsToLog2(c.units), c.log2) << c.units;
    }
    EXPECT_EQ(ExposureLog2ToUnits(-3), 1250);
    // 10000 / 2^5 is 312.5, which comes back as 313.
    EXPECT_EQ(ExposureLog2ToUnits(-5), 313);
    EXPECT_EQ(ExposureLog2ToUnits(0), 10000);
}

// The value snaps down onto minimum + k·step: 37 from 0 in steps of 5 gives 35, and 2819 from 2800
// in steps of 10 gives 2810. A step of zero or less leaves the value unchanged.
TEST(SnapToStep, SnapsDownToTheGridAndKeepsValuesWithoutOne) {
    EXPECT_EQ(SnapToStep(37, 0, 5), 35);
    EXPECT_EQ(SnapToStep(-5, -13, 1), -5);
    EXPECT_EQ(SnapToStep(2810, 2800, 10), 2810);
    EXPECT_EQ(SnapToStep(2819, 2800, 10), 2810);
    EXPECT_EQ(SnapToStep(7, 0, 0), 7);
    EXPECT_EQ(SnapToStep(7, 0, -3), 7);
}

class SimulatedControls : public testing::Test {
  protected:
    void SetUp() override {
        // Without the reset, control values set by an earlier test would carry over into this one.
        SimulatedCamera::Reset();
        const auto list = SimulatedCamera::Registry().CaptureDevices();
        ASSERT_TRUE(list && !list->empty());
        device_ = SimulatedCamera::OpenDevice(list->front());
        ASSERT_TRUE(device_);
    }
    int32_t Raw(uint32_t id) {
        // If GetControl fails, the expectation fails and −999 is returned.
        int32_t v = -999;
        EXPECT_TRUE(device_->GetControl(id, v));
        return v;
    }
    // The controls set go back to their defaults once the device is gone.
    test::SimulatedCameraReset reset_;
    // Declared after reset_, so it is destroyed first and the reset runs after the device is gone.
    std::unique_ptr<CaptureDevice> device_;
};

TEST_F(SimulatedControls, ExposureInRangeIsManualOutOfRangeIsAutomatic) {
    CameraControls controls(*device_);
    PropertyRange r;
    ASSERT_EQ(controls.GetCameraControlRange(kCameraExposure, r), ControlResult::kOk);
    EXPECT_EQ(r.minimum, -13);
    EXPECT_EQ(r.maximum, 0);
    EXPECT_EQ(r.step, 1);
    EXPECT_EQ(r.defaultValue, -6);
    EXPECT_EQ(r.flags, kPropertyAuto | kPropertyManual);

    // The device starts on automatic; a manual value switches it off first.
    ASSERT_EQ(controls.SetCameraControl(kCameraExposure, -5), ControlResult::kOk);
    EXPECT_EQ(Raw(V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_MANUAL);
    // −5 in log2 seconds is 313 units, written only after automatic exposure is turned off.
    EXPECT_EQ(Raw(V4L2_CID_EXPOSURE_ABSOLUTE), 313);
    int value = 0, flags = 0;
    ASSERT_EQ(controls.GetCameraControl(kCameraExposure, value, flags), ControlResult::kOk);
    EXPECT_EQ(value, -5);
    EXPECT_EQ(flags, kPropertyManual);

    // 10 lies above the maximum of 0, so exposure goes to automatic; −14 below the minimum does
    // the same.
    ASSERT_EQ(controls.SetCameraControl(kCameraExposure, 10), ControlResult::kOk);
    EXPECT_EQ(Raw(V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_APERTURE_PRIORITY);
    ASSERT_EQ(controls.GetCameraControl(kCameraExposure, value, flags), ControlResult::kOk);
    EXPECT_EQ(flags, kPropertyAuto);
    ASSERT_EQ(controls.SetCameraControl(kCameraExposure, -14), ControlResult::kOk);
    EXPECT_EQ(Raw(V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_APERTURE_PRIORITY);
}

TEST_F(SimulatedControls, FocusSnapsToItsStep) {
    CameraControls controls(*device_);
    ASSERT_EQ(controls.SetCameraControl(kCameraFocus, 37), ControlResult::kOk);
    EXPECT_EQ(Raw(V4L2_CID_FOCUS_AUTO), 0);
    // The simulated focus step is 5, so 37 is written as 35, and 1000, out of range, turns
    // autofocus back on.
    EXPECT_EQ(Raw(V4L2_CID_FOCUS_ABSOLUTE), 35);
    ASSERT_EQ(controls.SetCameraControl(kCameraFocus, 1000), ControlResult::kOk);
    EXPECT_EQ(Raw(V4L2_CID_FOCUS_AUTO), 1);
    // Zoom has no control on this device; roll none on any.
    EXPECT_EQ(controls.SetCameraControl(kCameraZoom, 1), ControlResult::kUnsupported);
    EXPECT_EQ(controls.SetCameraControl(kCameraRoll, 1), ControlResult::kUnsupported);
}

TEST_F(SimulatedControls, ProcAmpOutOfRangeTakesTheDefault) {
    CameraControls controls(*device_);
    int value = 500;
    // The value is passed by reference: an out-of-range 500 is replaced by the default, 0. White
    // balance snaps 2819 to 2810 and turns automatic white balance off.
    ASSERT_EQ(controls.SetProcAmp(kProcAmpBrightness, value), ControlResult::kOk);
    EXPECT_EQ(value, 0);
    value = 2819;
    ASSERT_EQ(controls.SetProcAmp(kProcAmpWhiteBalance, value), ControlResult::kOk);
    EXPECT_EQ(value, 2810);
    EXPECT_EQ(Raw(V4L2_CID_AUTO_WHITE_BALANCE), 0);
    EXPECT_EQ(Raw(V4L2_CID_WHITE_BALANCE_TEMPERATURE), 2810);
}

}  // namespace
}  // namespace orbisk::platform

#pragma once

#include "platform/simulated_camera.h"

namespace orbisk::test {

// The simulated camera back at its defaults (both devices plugged, default
// formats, frame rate, page clock and scene) when the scope ends, also when
// an assertion ends the test early. Declared after what a test's page clock
// reads, it clears the clock before that goes.
class SimulatedCameraReset {
  public:
    SimulatedCameraReset() = default;
    ~SimulatedCameraReset() { platform::SimulatedCamera::Reset(); }
    SimulatedCameraReset(const SimulatedCameraReset&) = delete;
    SimulatedCameraReset& operator=(const SimulatedCameraReset&) = delete;
};

}  // namespace orbisk::test

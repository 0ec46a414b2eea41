// What platform/ keeps for the whole process, which tests may set.
#include "tests/support/main/process_state_watch.h"
#include "tests/support/main/state/state_text.h"

#include "platform/atomic_file.h"
#include "platform/file_system_calls.h"
#include "platform/log_categories.h"
#include "platform/simulated_camera.h"
#include "platform/v4l2_io.h"
#include "platform/video_registry.h"

namespace orbisk::test {
namespace {

StateReading Platform() {
    // ChangesFromDefaults gives "" for an untouched camera, shown as "as reset".
    const std::string camera = platform::SimulatedCamera::ChangesFromDefaults();
    // The file-system calls are compared by the address of the table in use. A FileSystemStandIn
    // left alive reads "a test's, at" its address. The V4L2 opener is read by swapping in an empty
    // one and back.
    return {
        {"durability observer", StateAddress(platform::CurrentDurabilityObserver())},
        {"file-system calls",
         &platform::CurrentFileSystemCalls() == &platform::SystemFileSystemCalls()
             ? "the system's"
             : "a test's, at " + StateAddress(&platform::CurrentFileSystemCalls())},
        {"video device registry", StateObject(platform::ActiveVideoRegistry())},
        {"V4L2 node opener",
         StateFunction<platform::V4l2NodeOpener>(platform::SetV4l2NodeOpenerForTesting)},
        {"simulated camera", camera.empty() ? "as reset" : camera},
        {"log orbisk.camera", StateLevels(platform::lcCamera())},
        {"log orbisk.platform", StateLevels(platform::lcPlatform())},
    };
}

// Registered at static initialisation for every test program that links this file.
const bool kWatched = WatchProcessState("platform", Platform);

}  // namespace
}  // namespace orbisk::test

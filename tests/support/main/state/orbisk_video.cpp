// What video/ keeps for the whole process, which tests may set.
#include "tests/support/main/process_state_watch.h"
#include "tests/support/main/state/state_text.h"

#include "video/camera_pages.h"
#include "video/log_categories.h"
#include "video/show_video.h"

namespace orbisk::test {
namespace {

StateReading Video() {
    return {
        {"camera pages", StateAddress(InstalledCameraPages())},
        {"preview message handler", StateFunction<PreviewMessageHandler>(SetPreviewMessageHandler)},
        {"log orbisk.video", StateLevels(lcVideo())},
    };
}

const bool kWatched = WatchProcessState("video", Video);

}  // namespace
}  // namespace orbisk::test

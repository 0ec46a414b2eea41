/*
 * Returns an owned CShowVideoThread when threaded, otherwise an owned CShowVideoImpl.
 */
#include "video/show_video.h"
#include "video/show_video_impl.h"
#include "video/show_video_thread.h"

namespace orbisk {

std::unique_ptr<IShowHWnd> MakePreview(bool threaded) {
    if (threaded) {
        return std::make_unique<CShowVideoThread>();
    }
    return std::make_unique<CShowVideoImpl>();
}

}  // namespace orbisk

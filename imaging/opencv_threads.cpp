#include "imaging/opencv_threads.h"

#include <opencv2/core/utility.hpp>

// gcc says so with a macro, clang with a feature test.
#if defined(__SANITIZE_THREAD__)
#define ORBISK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORBISK_THREAD_SANITIZER 1
#endif
#endif

namespace orbisk {

void KeepOpenCvSerialUnderThreadSanitizer() {
#if defined(ORBISK_THREAD_SANITIZER)
    cv::setNumThreads(1);
#endif
}

}  // namespace orbisk

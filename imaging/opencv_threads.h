#pragma once

namespace orbisk {

// In a ThreadSanitizer build OpenCV's parallel loops run on the calling
// thread; elsewhere nothing changes. OpenCV hands its loops to TBB workers
// that are not instrumented, so the checker never sees the hand-back and
// reports every buffer a worker allocates and the caller frees. Called first
// thing by the program and the test mains.
void KeepOpenCvSerialUnderThreadSanitizer();

}  // namespace orbisk

/*
 * Runs the tests with OpenCV kept serial under ThreadSanitizer, and with the process-state watch
 * listening.
 */
#include "imaging/opencv_threads.h"
#include "tests/support/main/process_state_watch.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    orbisk::KeepOpenCvSerialUnderThreadSanitizer();
    testing::InitGoogleTest(&argc, argv);
    orbisk::test::ProcessStateWatch::Install();
    return RUN_ALL_TESTS();
}

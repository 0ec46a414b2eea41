// Test main for code that needs a Qt application (widgets, fonts, pixmaps).
#include "imaging/opencv_threads.h"
#include "tests/support/main/process_state_watch.h"

#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    orbisk::KeepOpenCvSerialUnderThreadSanitizer();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    orbisk::test::WatchQtApplicationState();
    orbisk::test::ProcessStateWatch::Install();
    return RUN_ALL_TESTS();
}

#pragma once

#include "platform/program_folders.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace orbisk::bench {

// The main of a bench program on the simulated camera: one application for
// every run, with its own settings folder holding a copy of the built
// data.dat. The application goes before main returns: left to the static
// objects' end, it would outlive Qt's own (the input devices) and crash there.
inline int RunOnSimulatedCamera(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORBISK_CAMERA", "simulated");
    QApplication app(argc, argv);
    QTemporaryDir home;
    QFile::copy(platform::ExecutableFolder() + QStringLiteral("/data.dat"),
                home.filePath(QStringLiteral("data.dat")));
    qputenv("ORBISK_HOME", home.path().toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace orbisk::bench

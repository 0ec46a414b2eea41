// The main window's start-up (splash and live picture of the simulated
// camera included), its exit, and a capture by the Space key, as the program
// runs them.
#include "app/main_dlg/orbisk_dlg.h"
#include "bench/quick_run.h"
#include "bench/simulated_app.h"
#include "core/command_ids.h"
#include "platform/program_folders.h"
#include "platform/simulated_camera.h"
#include "platform/simulated_camera_id.h"
#include "ui/image_tile.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <opencv2/core/utility.hpp>

#include <chrono>
#include <functional>
#include <memory>

namespace {

// Each round times building the dialog, its OnInitDialog and show together. The clock stops before
// the start-up result is checked, so a failed start still records its time and is then marked as
// an error. DestroyWindow runs outside the timed span.
void BM_StartUpToLivePicture(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        orbisk::COrbiskDlg dlg;
        const bool started = dlg.OnInitDialog();
        dlg.show();
        const auto up = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(up - start).count());
        if (!started) state.SkipWithError("the start-up stopped");
        dlg.DestroyWindow();
    }
}
BENCHMARK(BM_StartUpToLivePicture)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(orbisk::bench::Count(3));

// Only the teardown is timed. Each round first does a full start-up and show, untimed, so that
// DestroyWindow closes a running window.
void BM_Exit(benchmark::State& state) {
    for (auto _ : state) {
        orbisk::COrbiskDlg dlg;
        if (!dlg.OnInitDialog()) state.SkipWithError("the start-up stopped");
        dlg.show();
        const auto start = std::chrono::steady_clock::now();
        dlg.DestroyWindow();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_Exit)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(orbisk::bench::Count(3));

// Runs the events until `done`; false after `limit`.
bool RunEventsUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    // The deadline is fixed once. Because `done` is checked before the clock, a condition already
    // true on entry returns true even with a zero limit.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // Each pass handles pending events for at most 10 ms, then re-checks `done`, so the
        // condition is polled about every 10 ms.
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// From plugging the document camera back in to its first new frame, with the
// window's own coalescing of the device events (target: 3 s at most).
void BM_ReplugToLivePicture(benchmark::State& state) {
    // Messages are swallowed and the splash takes no time, so no message box or splash wait can
    // block the event loop during the replug rounds.
    orbisk::StartupEnvironment env = orbisk::StartupEnvironment::Program();
    env.messages = [](const QString&, QMessageBox::Icon) {};
    env.splashMilliseconds = 0;
    // A single window serves every round, so each round starts from a running camera.
    orbisk::COrbiskDlg dlg(nullptr, env);
    if (!dlg.OnInitDialog()) state.SkipWithError("the start-up stopped");
    dlg.show();
    const std::string doc = orbisk::platform::kSimulatedDocumentProductId;
    for (auto _ : state) {
        // The unplug and the wait for DocCamera to become null are untimed. They put each round in
        // the same state: no document camera.
        orbisk::platform::SimulatedCamera::Unplug(doc);
        if (!RunEventsUntil([&] { return dlg.DocCamera() == nullptr; }, std::chrono::seconds(10))) {
            state.SkipWithError("the unplug was not noticed");
            break;
        }
        // The frame count is taken before the plug, so only frames delivered after it satisfy the
        // wait below.
        const long delivered = orbisk::platform::SimulatedCamera::FramesDelivered(doc);
        const auto start = std::chrono::steady_clock::now();
        orbisk::platform::SimulatedCamera::Plug(doc);
        // Both conditions must hold: the window must have picked up the camera again, and a frame
        // must have arrived after the plug.
        if (!RunEventsUntil(
                [&] {
                    return dlg.DocCamera() &&
                           orbisk::platform::SimulatedCamera::FramesDelivered(doc) > delivered;
                },
                std::chrono::seconds(10))) {
            state.SkipWithError("no live picture after the replug");
            break;
        }
        // The timed span covers the Plug call and the event processing until the first new frame.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    dlg.DestroyWindow();
}
BENCHMARK(BM_ReplugToLivePicture)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(orbisk::bench::Count(5));

// Space pressed on the window until the file is written and its tile
// painted: the simulated document camera at 3264 x 2448, the whole frame, a
// JPEG of quality 80 in colour (argument 0) or a black-and-white TIFF (2).
// Run it on one core: taskset -c 0 build/bin/main_window_bench.
void BM_SpaceToFileAndTile(benchmark::State& state) {
    cv::setNumThreads(1);
    QTemporaryDir work;
    // A fresh Sys.ini in the temporary folder sends images to work/images and turns sound off. It
    // sets the 3264 x 2448 size and JPEG quality 80. COLOR takes the benchmark argument, e.g. 2
    // for the TIFF case.
    const QString ini = work.filePath(QStringLiteral("Sys.ini"));
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no Sys.ini");
        return;
    }
    file.write(QStringLiteral("[FILE]\nFOLDPATH=%1/images\nTypeofImageName=0\n[SOUND]\nPlay=false\n"
                              "[IMAGE]\nDATEFOLDER=0\nDocCamWidth=3264\nDocCamHeight=2448\n"
                              "JPGQuality=80\nCOLOR=%2\nCUTPAGETYPE=0\n")
                   .arg(work.path())
                   .arg(state.range(0))
                   .toUtf8());
    file.close();
    orbisk::StartupEnvironment env = orbisk::StartupEnvironment::Program();
    env.settingsPath = ini;
    env.splashMilliseconds = 0;
    QStringList shown;
    // Every message the window would show is collected, so any message marks the run as failed at
    // the end.
    env.messages = [&](const QString& text, QMessageBox::Icon) { shown.append(text); };
    orbisk::COrbiskDlg dlg(nullptr, env);
    if (!dlg.OnInitDialog()) {
        state.SkipWithError("the start-up stopped");
        return;
    }
    dlg.show();
    QElapsedTimer waited;
    waited.start();
    // Waits up to 10 s for the document camera's first frame, so the first press does not capture
    // an empty picture.
    while (dlg.DocCamera()->GetFrame().empty() && waited.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The key goes to the IDC_EXIT control rather than to the dialog. It therefore takes the path
    // a Space press takes while that control has focus.
    QWidget* focus = dlg.Control(orbisk::ids::main_dlg::IDC_EXIT);
    int captures = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(focus, &press);
        // repaint paints synchronously, so painting the new tile falls inside the timed span.
        dlg.repaint();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ++captures;
        // Let the live picture run between presses, as between an operator's.
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // The check compares the number of files in the save folder with the presses. A mismatch or
    // any collected message fails the run and reports both counts and the messages.
    const int written =
        static_cast<int>(QDir(dlg.GetSettings().SaveFolder).entryList(QDir::Files).size());
    if (written != captures || !shown.isEmpty()) {
        state.SkipWithError(QStringLiteral("%1 files for %2 captures %3")
                                .arg(written)
                                .arg(captures)
                                .arg(shown.join(' '))
                                .toUtf8()
                                .constData());
    }
    dlg.DestroyWindow();
}
BENCHMARK(BM_SpaceToFileAndTile)
    ->Arg(0)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(orbisk::bench::Count(10));

}  // namespace

int main(int argc, char** argv) { return orbisk::bench::RunOnSimulatedCamera(argc, argv); }

// The preferences on the simulated camera: from button 1041 until the dialog
// is painted (target: within 300 ms), and one resolution probe of the
// document camera (target: 300 ms at most).
#include "app/main_dlg/orbisk_dlg.h"
#include "bench/quick_run.h"
#include "bench/simulated_app.h"
#include "core/command_ids.h"
#include "platform/program_folders.h"
#include "platform/simulated_camera_id.h"
#include "ui/preferences/system_info_dialog.h"
#include "video/resolution_probe.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// Notes the first paint of the preferences dialog, then cancels it.
class FirstPaint : public QObject {
  public:
    // Empty until the first paint of a system-info dialog after the last reset; the benchmark loop
    // resets it before each command.
    std::optional<Clock::time_point> painted;

  protected:
    // Installed on the application, so it sees the events of every object; only the first paint of
    // a CSystemInfoDialog counts, and later paints or other widgets leave the time alone.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
            if (auto* dlg = qobject_cast<orbisk::CSystemInfoDialog*>(watched)) {
                painted = Clock::now();
                // The reject is queued, not called here, so the paint being handled finishes
                // first. The dialog then closes, which lets the command that opened it return.
                QTimer::singleShot(0, dlg, &QDialog::reject);
            }
        }
        // Returning false passes every event on, the paint included.
        return false;
    }
};

void BM_PreferencesVisible(benchmark::State& state) {
    QTemporaryDir work;
    // A settings file of the benchmark's own, inside its temporary folder, so that no other
    // settings file is read or written.
    QFile ini(work.filePath(QStringLiteral("Sys.ini")));
    if (!ini.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no Sys.ini");
        return;
    }
    // The image folder points into the temporary folder, and the sound is turned off.
    ini.write(QStringLiteral("[FILE]\nFOLDPATH=%1/images\n[SOUND]\nPlay=false\n")
                  .arg(work.path())
                  .toUtf8());
    ini.close();
    orbisk::StartupEnvironment env = orbisk::StartupEnvironment::Program();
    env.settingsPath = ini.fileName();
    env.splashMilliseconds = 0;
    // Messages are dropped, so no message box can wait for an answer in the middle of the run.
    env.messages = [](const QString&, QMessageBox::Icon) {};
    orbisk::COrbiskDlg dlg(nullptr, env);
    // A false start-up leaves no main dialog to send the command to.
    if (!dlg.OnInitDialog()) {
        state.SkipWithError("the start-up stopped");
        return;
    }
    dlg.show();
    FirstPaint watch;
    qApp->installEventFilter(&watch);
    for (auto _ : state) {
        // Cleared so that each pass times its own paint, not one left over from the pass before.
        watch.painted.reset();
        const auto start = Clock::now();
        dlg.OnCommand(orbisk::ids::main_dlg::IDC_PREFERENCES);
        // The paint must happen inside OnCommand, because it is checked as soon as that call
        // returns.
        if (!watch.painted) {
            state.SkipWithError("the dialog was never painted");
            break;
        }
        // Manual time runs from the command to the first paint only; closing the dialog is not
        // counted.
        state.SetIterationTime(std::chrono::duration<double>(*watch.painted - start).count());
        // Up to 50 ms of events let the closing finish before the next command.
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    qApp->removeEventFilter(&watch);
    dlg.DestroyWindow();
}
BENCHMARK(BM_PreferencesVisible)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(orbisk::bench::Count(10));

// A probe made, counting and reading every size, and released: what the
// image page does once.
void BM_ProbeDocumentCamera(benchmark::State& state) {
    const QString vid = orbisk::platform::kSimulatedVendorId;
    const QString pid = orbisk::platform::kSimulatedDocumentProductId;
    for (auto _ : state) {
        orbisk::CResolutionProbe probe;
        // Zero or a negative count means the simulated camera gave no sizes, so there is nothing
        // to read.
        const int count = probe.CountYuy2Sizes(vid, pid, 0);
        if (count <= 0) {
            state.SkipWithError("no sizes");
            break;
        }
        for (int i = 0; i < count; ++i) {
            int width = 0, height = 0;
            // DoNotOptimize keeps each read, whose sizes are otherwise unused.
            benchmark::DoNotOptimize(probe.GetYuy2Size(i, width, height));
        }
    }
}
BENCHMARK(BM_ProbeDocumentCamera)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return orbisk::bench::RunOnSimulatedCamera(argc, argv); }

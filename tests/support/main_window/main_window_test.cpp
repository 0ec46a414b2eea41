/*
 * Parses and merges Sys.ini keys and sets up the main-window fixture. The constructor fills
 * defaults into branding_, cameras_, ini_ and env_, and points XDG_RUNTIME_DIR at a private
 * folder. PrepareStart writes data.dat and Sys.ini from those defaults and fills the unset hooks
 * of a copy of env_ with recorders. StartWindow builds the window on that environment and runs
 * OnInitDialog. Tests adjust the fields between construction and the start.
 */
#include "tests/support/main_window/main_window_test.h"

#include "app/interface_language.h"
#include "platform/simulated_camera.h"
#include "platform/simulated_camera_id.h"

#include <QDir>

namespace orbisk::test {

IniKeys ParseIniKeys(const QString& text) {
    IniKeys keys;
    QString section;
    // Each line is trimmed, so a line of only spaces ends up empty, has no '=', and is skipped.
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        // The split is on the first '=', so values may contain '=': "FILE/FOLDPATH=/a=b" gives
        // section FILE, key FOLDPATH and value "/a=b".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) continue;
        QString key = line.left(equals);
        // A slash names the section for this line only; later lines stay in the open section.
        QString inSection = section;
        if (const qsizetype slash = key.indexOf(QLatin1Char('/')); slash >= 0) {
            inSection = key.left(slash);
            key = key.mid(slash + 1);
        }
        keys[inSection][key] = line.mid(equals + 1);
    }
    return keys;
}

IniKeys MergedIniKeys(IniKeys base, const IniKeys& over) {
    for (const auto& [section, values] : over) {
        // Keys in `over` replace same-named ones; keys found only in `base` stay.
        for (const auto& [key, value] : values) base[section][key] = value;
    }
    return base;
}

MainWindowTest::MainWindowTest() {
    branding_.logo = QImage(20, 10, QImage::Format_RGB888);
    branding_.logo.fill(Qt::red);
    branding_.link = QStringLiteral("https://example.org");
    branding_.deviceEntries = {QStringLiteral("1d6b0d411d6b0e01")};
    // One device under the same "vid:pid" form that CountDevices looks up.
    cameras_.devices[QStringLiteral("1d6b:0d41")] = 1;
    ini_["FILE"]["FOLDPATH"] = dir_.File(QStringLiteral("images"));
    ini_["IMAGE"]["DATEFOLDER"] = QStringLiteral("0");
    env_.splashMilliseconds = 0;
    // The folder exists before XDG_RUNTIME_DIR points at it.
    QDir().mkpath(dir_.File(QStringLiteral("run")));
    runtimeDir_.Set(dir_.File(QStringLiteral("run")).toLocal8Bit());
}

MainWindowTest::~MainWindowTest() {
    ResetInterfaceLanguage();
    // Reset only when UseSimulatedCamera ran, so fake-camera tests leave the simulated camera
    // untouched.
    if (simulated_) platform::SimulatedCamera::Reset();
}

void MainWindowTest::UseSimulatedCamera(const QString& imagesFolder) {
    simulated_ = true;
    camera_.Set("simulated");
    // An empty folder leaves ORBISK_CAMERA_IMAGES as it was.
    if (!imagesFolder.isEmpty()) images_.Set(imagesFolder.toLocal8Bit());
    branding_.deviceEntries = {QString::fromLatin1(platform::kSimulatedDeviceEntry)};
    // Setting env_.cameras keeps PrepareStart from substituting the fake factory.
    env_.cameras = ControllerCameraFactory();
}

void MainWindowTest::WithPortraitCamera() { cameras_.devices[QStringLiteral("1d6b:0e01")] = 1; }

StartupEnvironment MainWindowTest::PrepareStart(const QString& ini) {
    if (writeBranding_) {
        EXPECT_TRUE(
            WriteBytes(dir_.File(QStringLiteral("data.dat")), EncodeBrandingFile(branding_)));
    }
    if (writeSettings_) {
        QString text;
        // std::map order writes sections and keys sorted, not in insertion order.
        for (const auto& [section, values] : MergedIniKeys(ini_, ParseIniKeys(ini))) {
            text += QLatin1Char('[') + section + QStringLiteral("]\n");
            for (const auto& [key, value] : values) text += key + QLatin1Char('=') + value + '\n';
        }
        EXPECT_TRUE(WriteBytes(SettingsPath(), text.toUtf8()));
    }
    // Copied so env_ keeps the test's own hooks; only empty hooks are filled below.
    StartupEnvironment env = env_;
    env.brandingPath = dir_.File(QStringLiteral("data.dat"));
    env.settingsPath = SettingsPath();
    if (!env.cameras) env.cameras = cameras_.Factory();
    if (!env.messages) {
        env.messages = [this](const QString& text, QMessageBox::Icon icon) {
            shown_.append(text);
            icons_.push_back(icon);
        };
    }
    // No sound player process beside the tests, unless the window's own
    // player is what a test is about.
    if (!env.playSound && !windowPlaysSound_)
        env.playSound = [this](const QString& path) { sounds_.append(path); };
    if (!env.askFileName) {
        env.askFileName = [this](int) {
            // The same answer_ is returned for every question, whatever the argument.
            ++asked_;
            return answer_;
        };
    }
    return env;
}

std::unique_ptr<COrbiskDlg> MainWindowTest::StartWindow(const QString& ini) {
    auto dlg = std::make_unique<COrbiskDlg>(nullptr, PrepareStart(ini));
    // Records whether start-up ran to the end.
    completed_ = dlg->OnInitDialog();
    return dlg;
}

SysSettings StoredSettings(const QString& path) {
    SysSettings s;
    // EnsureFile runs before Load for the file at `path`.
    s.EnsureFile(path);
    s.Load();
    return s;
}

SysSettings MainWindowTest::Stored() const { return StoredSettings(SettingsPath()); }

}  // namespace orbisk::test

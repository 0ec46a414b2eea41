// orbisk-datadat attached: the program's judgement of the cameras attached,
// asked of the tool as scripts/run asks it, on the simulated camera's devices.
#include "core/branding_writer.h"
#include "platform/simulated_camera_id.h"
#include "tests/support/env_guard.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace orbisk {
namespace {

// The status of "attached" when no camera of the file is attached.
constexpr int kNoneAttached = 3;

// The tool is run as a child, and the child inherits the test's environment, so these settings
// reach it: ORBISK_CAMERA makes it see the simulated camera's devices. Each test writes into its
// own temporary folder.
class DataDatAttached : public testing::Test {
  protected:
    // Writes a data.dat of `entries` into the test's folder.
    QString WriteDataDat(const QStringList& entries) {
        BrandingContents c;
        // A small filled logo; the tests vary only the device entries.
        c.logo = QImage(4, 2, QImage::Format_RGB888);
        c.logo.fill(Qt::white);
        c.deviceEntries = entries;
        const QString path = dir_.File(QStringLiteral("data.dat"));
        // EXPECT rather than ASSERT, because an ASSERT cannot stop a test from inside a function
        // that returns a value; the path is returned either way, and the tool then reports on
        // whatever is there.
        EXPECT_TRUE(test::WriteBytes(path, EncodeBrandingFile(c)));
        return path;
    }
    // Puts the "attached" subcommand before the test's arguments. An EXPECT on started makes a
    // tool that cannot be run show up as a failure.
    test::ToolRun Attached(const QStringList& arguments) {
        test::ToolRun run =
            test::RunOutsideTool(QStringLiteral(ORBISK_DATADAT_TOOL),
                                 QStringList{QStringLiteral("attached")} + arguments);
        EXPECT_TRUE(run.started);
        return run;
    }

    test::TempDir dir_;
    test::EnvGuard camera_{"ORBISK_CAMERA", "simulated"};
    test::EnvGuard home_{"ORBISK_HOME"};
};

const QString kSimulatedEntry = QString::fromLatin1(platform::kSimulatedDeviceEntry);

TEST_F(DataDatAttached, PrintsThePairTheProgramWouldDriveAndNamesNoListedDevice) {
    // The first entry matches no simulated device. The output line for the listed document camera
    // begins with its entry, then the device's name and its vendor:product pair.
    const QString path = WriteDataDat({QStringLiteral("1111222233334444"), kSimulatedEntry});
    const test::ToolRun run = Attached({path});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.output.startsWith(kSimulatedEntry.toLatin1() + ": simulated (1d6b:0c01"))
        << run.output.toStdString();
    EXPECT_FALSE(run.errors.contains("not listed")) << run.errors.toStdString();
}

TEST_F(DataDatAttached, WithoutAListedDocumentCameraExitsThreeAndNamesTheUnlistedDevices) {
    // The simulated portrait camera is listed, as a portrait camera only.
    const QString path = WriteDataDat({QStringLiteral("111122221d6b0c02")});
    const test::ToolRun run = Attached({path});
    EXPECT_EQ(run.exitCode, kNoneAttached);
    EXPECT_TRUE(run.output.isEmpty()) << run.output.toStdString();
    const QByteArray expected =
        "capture device simulated (1d6b:0c01, Orbisk "
        "Simulated Document Camera) is not listed in " +
        path.toUtf8();
    EXPECT_TRUE(run.errors.contains(expected)) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("add-device " + path.toUtf8() + " 1d6b0c0100000000"))
        << run.errors.toStdString();
    // A listed device is never named among the unlisted ones.
    EXPECT_FALSE(run.errors.contains("1d6b:0c02")) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("no camera of " + path.toUtf8() + " is attached"));
}

TEST_F(DataDatAttached, WithoutAFileReadsTheDataDatTheProgramReads) {
    // With ORBISK_HOME pointing at the test folder, the tool reads the data.dat written there when
    // no file is given, and its messages name that path.
    home_.Set(dir_.Path().toUtf8());
    const QString path = WriteDataDat({QStringLiteral("1111222233334444")});
    const test::ToolRun run = Attached({});
    EXPECT_EQ(run.exitCode, kNoneAttached);
    EXPECT_TRUE(run.errors.contains("no camera of " + path.toUtf8() + " is attached"))
        << run.errors.toStdString();

    // A named file that does not exist gives status 1, unlike the 3 for a readable file with no
    // camera attached.
    const test::ToolRun missing = Attached({dir_.File(QStringLiteral("none.dat"))});
    EXPECT_EQ(missing.exitCode, 1);
}

}  // namespace
}  // namespace orbisk

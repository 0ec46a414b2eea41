/*
 * Checks the path helpers: PathExists and CreateDirectoryPath answer 1 or 0, and IsWritableFolder
 * judges a folder by whether a file can really be written there. PrepareTempFolder sets up the
 * temporary folder, ShownPath shortens paths for messages, and CDriveList lists volumes. Tests
 * that change process-wide state put it back with guards.
 */
#include "core/path_utils.h"
#include "core/drive_list.h"
#include "core/temp_folder.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_folder_guard.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>

namespace orbisk {
namespace {

TEST(PathUtilsTest, ExistsIgnoresATrailingSeparator) {
    test::TempDir dir;
    EXPECT_EQ(PathExists(dir.Path() + "/"), 1);
    EXPECT_EQ(PathExists(dir.File("none")), 0);
    EXPECT_EQ(PathExists(""), 0);
}

TEST(PathUtilsTest, CreatesEveryMissingLevel) {
    test::TempDir dir;
    const QString deep = dir.File(QString::fromUtf8("一/二/"));
    EXPECT_EQ(CreateDirectoryPath(deep), 1);
    EXPECT_TRUE(QFileInfo(dir.File(QString::fromUtf8("一/二"))).isDir());
    ASSERT_TRUE(test::WriteBytes(dir.File("plain"), "x"));
    EXPECT_EQ(CreateDirectoryPath(dir.File("plain/sub")), 0);
}

TEST(PathUtilsTest, AWritableFolderIsOneAFileCanBeWrittenIn) {
    test::TempDir dir;
    EXPECT_TRUE(IsWritableFolder(dir.Path()));
    // A missing folder counts as writable when it can be made; the levels made stay behind, which
    // is why new is the one entry expected.
    EXPECT_TRUE(IsWritableFolder(dir.File("new/sub")));
    // The test leaves nothing behind.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"new"});
    ASSERT_TRUE(test::WriteBytes(dir.File("plain"), "x"));
    EXPECT_FALSE(IsWritableFolder(dir.File("plain")));
    EXPECT_FALSE(IsWritableFolder(dir.File("plain/sub")));
    EXPECT_FALSE(IsWritableFolder(""));
    {
        // A full disk takes no file, even as root.
        test::FileSizeLimit full(0);
        EXPECT_FALSE(IsWritableFolder(dir.Path()));
    }
}

TEST(PathUtilsTest, TempFolderIsPrivateAndCurrent) {
    const test::TempFolderGuard folderBack;
    const bool testMode = QStandardPaths::isTestModeEnabled();
    const auto testModeBack = qScopeGuard([&] { QStandardPaths::setTestModeEnabled(testMode); });
    // Test mode redirects QStandardPaths writable locations to test folders, so the folder made
    // here is not the user's real one.
    QStandardPaths::setTestModeEnabled(true);
    const QString folder = PrepareTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.endsWith('/'));
    // PrepareTempFolder also makes the folder current, and TempFolder returns the same text
    // afterwards.
    EXPECT_EQ(QDir::currentPath() + '/', folder);
    EXPECT_EQ(TempFolder(), folder);
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              0);
}

// A path as a message shows it: whole up to the bound; past it, its start
// and its end around one "…", never half of a surrogate pair.
TEST(PathUtilsTest, ShownPathKeepsBothEndsWithinTheBound) {
    const QString ordinary = "/home/op/scans/IMG00001.jpg";
    EXPECT_EQ(ShownPath(ordinary), ordinary);
    const QString bound(kShownPathLength, 'a');
    EXPECT_EQ(ShownPath(bound), bound);

    // 10 << 20 is 10,485,760 filler characters: the result must be exactly kShownPathLength long
    // and keep recognisable pieces of both ends.
    const QString huge = "/start/" + QString(10 << 20, 'x') + "/IMG00001.jpg";
    const QString shown = ShownPath(huge);
    EXPECT_EQ(shown.size(), kShownPathLength);
    EXPECT_TRUE(shown.startsWith("/start/xx")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("xx/IMG00001.jpg")) << shown.toStdString();
    EXPECT_EQ(shown.count(QChar(0x2026)), 1);

    // Every character is a surrogate pair, so the result may come out shorter than the bound but
    // must stay valid UTF-16.
    const QString pairs = QString::fromUtf8("\U0001F600").repeated(kShownPathLength);
    const QString cut = ShownPath(pairs);
    EXPECT_LE(cut.size(), kShownPathLength);
    EXPECT_TRUE(cut.isValidUtf16());
    // ShownPaths shows each path as ShownPath does, one per line.
    EXPECT_EQ(ShownPaths({ordinary, huge}), ordinary + '\n' + shown);
}

TEST(PathUtilsTest, DriveListHasTheRootVolume) {
    CDriveList drives;
    EXPECT_GE(drives.Refresh(), 1);
    EXPECT_EQ(drives.Drives().size(), drives.Refresh());
}

}  // namespace
}  // namespace orbisk

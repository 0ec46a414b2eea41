// A recording's name is chosen before it starts: whatever takes the name in
// between (another station's file, a link, a folder) stays as it was.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <string>

#include "platform/asf_writer.h"
#include "tests/support/temp_dir.h"

namespace orbisk::platform {
namespace {

// Format shared by every Open in this file: 320×240 pixels at 10 frames per second and 500 000
// bits per second.
constexpr AsfVideoFormat kVideo{
    .width = 320, .height = 240, .framesPerSecond = 10, .bitRate = 500'000};

// Every entry of the folder: its name, kind, link target and bytes.
QStringList Snapshot(const QString& folder) {
    // Sorted by name, so two snapshots compare entry by entry. A link shows its target, a folder a
    // slash and a file its bytes in hex, so a change to bytes, kind or link target makes snapshots
    // differ. QDir::System keeps a dangling link in the list.
    QStringList entries;
    for (const QFileInfo& info : QDir(folder).entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        entries << info.fileName() + (info.isSymLink() ? " -> " + info.symLinkTarget() : "") +
                       (info.isDir() ? "/" : "") +
                       (info.isFile() ? " " + test::ReadBytes(info.filePath()).toHex() : "");
    }
    return entries;
}

// One way to put something at the recording's path before Open; its name also becomes the test's
// suffix.
struct TakenCase {
    const char* name;
    std::function<void(const test::TempDir&, const QString& path)> take;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const TakenCase& c, std::ostream* os) { *os << c.name; }

class AsfWriterTakenName : public testing::TestWithParam<TakenCase> {};

// A taken name must be refused, reported as taken rather than as some other failure, leave the
// writer closed with an error text, and leave the folder byte for byte as it was.
TEST_P(AsfWriterTakenName, IsLeftAsItWasAndToldApart) {
    test::TempDir dir;
    const QString path = dir.File("IMG0001.asf");
    // An ASSERT inside the lambda only returns from the lambda, so a failed setup does not stop
    // this test by itself.
    GetParam().take(dir, path);
    const QStringList before = Snapshot(dir.Path());

    AsfWriter writer;
    EXPECT_FALSE(writer.Open(path, kVideo, std::nullopt));
    EXPECT_TRUE(writer.NameTaken());
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(writer.ErrorText().isEmpty());
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Takers, AsfWriterTakenName,
    testing::Values(TakenCase{"AnotherStationsFile",
                              [](const test::TempDir&, const QString& path) {
                                  ASSERT_TRUE(
                                      test::WriteBytes(path, "another station's recording"));
                              }},
                    TakenCase{"AnEmptyFile",
                              [](const test::TempDir&, const QString& path) {
                                  ASSERT_TRUE(test::WriteBytes(path, QByteArray()));
                              }},
                    TakenCase{"ALinkToAFile",
                              [](const test::TempDir& dir, const QString& path) {
                                  ASSERT_TRUE(test::WriteBytes(dir.File("elsewhere.asf"), "kept"));
                                  ASSERT_TRUE(QFile::link(dir.File("elsewhere.asf"), path));
                              }},
                    TakenCase{"ALinkToNothing",
                              [](const test::TempDir& dir, const QString& path) {
                                  // The link points at a file that is never made, so it dangles.
                                  ASSERT_TRUE(QFile::link(dir.File("missing.asf"), path));
                              }},
                    TakenCase{"AFolder",
                              [](const test::TempDir&, const QString& path) {
                                  ASSERT_TRUE(QDir().mkdir(path));
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

// Any other failure is no taken name, and a free name is made.
TEST(AsfWriterNewFile, OnlyATakenNameIsToldSo) {
    test::TempDir dir;
    AsfWriter writer;
    // The parent folder does not exist, so Open fails for a reason other than the name, and
    // NameTaken must stay false.
    EXPECT_FALSE(writer.Open(dir.File("missing/IMG0001.asf"), kVideo, std::nullopt));
    EXPECT_FALSE(writer.NameTaken());

    ASSERT_TRUE(test::WriteBytes(dir.File("IMG0001.asf"), "taken"));
    // The same writer is reused, so NameTaken reflects only the latest Open.
    EXPECT_FALSE(writer.Open(dir.File("IMG0001.asf"), kVideo, std::nullopt));
    EXPECT_TRUE(writer.NameTaken());

    EXPECT_TRUE(writer.Open(dir.File("IMG0001_2.asf"), kVideo, std::nullopt));
    EXPECT_FALSE(writer.NameTaken());
    // The new name must give a whole recording with bytes in it, while the taken file keeps its
    // content.
    EXPECT_EQ(writer.Finish(), AsfWriter::Outcome::kComplete);
    EXPECT_GT(QFileInfo(dir.File("IMG0001_2.asf")).size(), 0);
    EXPECT_EQ(test::ReadBytes(dir.File("IMG0001.asf")), "taken");
}

}  // namespace
}  // namespace orbisk::platform

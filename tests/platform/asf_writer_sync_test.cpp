// A finished recording is told to the operator as a file: what it holds must
// be on the disk under its name, the cut-short one of a full disk too.

#include <gtest/gtest.h>
#include <QFileInfo>

#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/asf_writer.h"
#include "tests/support/durability_recorder.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/file_system_stand_in.h"
#include "tests/support/temp_dir.h"
#include "tests/video/asf_probe.h"

namespace orbisk::platform {
namespace {

struct FinishCase {
    const char* name;
    rlim_t sizeLimit;  // 0: none
    AsfWriter::Outcome outcome;
};

void PrintTo(const FinishCase& c, std::ostream* os) { *os << c.name; }

// Forty frames of noise, which costs the encoder many bytes, then the
// finish, both under a size limit (none for 0).
class AsfNoise : public testing::Test {
  protected:
    static AsfWriter::Outcome RecordNoise(AsfWriter& writer, rlim_t sizeLimit) {
        std::optional<test::FileSizeLimit> limit;
        if (sizeLimit != 0) {
            limit.emplace(sizeLimit);
        }
        std::vector<uint8_t> picture(320 * 240 * 3);
        uint32_t seed = 1;
        for (int i = 0; i < 40 && writer.WriteVideo(picture.data(), 320 * 3, i); ++i) {
            for (uint8_t& byte : picture) {
                seed = seed * 1664525u + 1013904223u;
                byte = static_cast<uint8_t>(seed >> 24);
            }
        }
        return writer.Finish();
    }
    static bool Open(AsfWriter& writer, const QString& path) {
        return writer.Open(
            path, {.width = 320, .height = 240, .framesPerSecond = 10, .bitRate = 2'000'000},
            std::nullopt);
    }
};

class AsfWriterSyncTest : public AsfNoise, public testing::WithParamInterface<FinishCase> {
  protected:
    AsfWriter::Outcome RecordNoise(AsfWriter& writer) {
        return AsfNoise::RecordNoise(writer, GetParam().sizeLimit);
    }
};

TEST_P(AsfWriterSyncTest, FinishedFileIsSyncedThenItsFolder) {
    test::TempDir dir;
    const QString path = dir.File("video.asf");
    test::DurabilityRecorder recorder;
    AsfWriter writer;
    ASSERT_TRUE(Open(writer, path));
    ASSERT_EQ(RecordNoise(writer), GetParam().outcome);
    ASSERT_TRUE(QFileInfo(path).isFile());
    EXPECT_TRUE(recorder.MadeDurable(path));
}

// On NFS, sshfs and other FUSE folders a write that failed may show only at
// the close: the recording handed every byte over and stays, in doubt.
TEST_P(AsfWriterSyncTest, ACloseThatFailsLeavesTheFileInDoubt) {
    test::TempDir dir;
    const QString path = dir.File("video.asf");
    DurabilityDoubts doubts;
    AsfWriter writer;
    ASSERT_TRUE(Open(writer, path));
    {
        const test::FileSystemStandIn standIn(test::ClosesFailWith(EIO));
        EXPECT_EQ(RecordNoise(writer), GetParam().outcome);
    }
    EXPECT_GT(QFileInfo(path).size(), 0);
    EXPECT_EQ(doubts.Files(), QStringList{path});
    EXPECT_EQ(writer.Finish(), GetParam().outcome);
}

// The data goes to the disk through the descriptor that wrote it, before it
// is closed: where a late write error shows.
TEST_P(AsfWriterSyncTest, TheDataIsSyncedThroughItsOwnDescriptorBeforeTheClose) {
    test::TempDir dir;
    AsfWriter writer;
    ASSERT_TRUE(Open(writer, dir.File("video.asf")));
    std::vector<std::string> calls;
    FileSystemCalls watched = SystemFileSystemCalls();
    watched.syncFile = [&calls](int fd) {
        calls.push_back("sync " + std::to_string(fd));
        return ::fsync(fd);
    };
    watched.close = [&calls](int fd) {
        calls.push_back("close " + std::to_string(fd));
        return ::close(fd);
    };
    {
        const test::FileSystemStandIn standIn(watched);
        ASSERT_EQ(RecordNoise(writer), GetParam().outcome);
    }
    ASSERT_GE(calls.size(), 2u);
    const std::string fd = calls[0].substr(calls[0].find(' ') + 1);
    EXPECT_EQ(calls[0], "sync " + fd);
    EXPECT_EQ(calls[1], "close " + fd);
}

// A recording cut short by a full disk is the operator's whatever the disk
// answers afterwards: a trim of its torn last packet, a sync or a close that
// fails leaves it under its name, in doubt, readable to its last whole
// packet.
struct CutTroubleCase {
    const char* name;
    std::function<FileSystemCalls()> calls;
    bool tornPacketStays;  // the trim failed: the file ends at the size limit
};

void PrintTo(const CutTroubleCase& c, std::ostream* os) { *os << c.name; }

class AsfWriterCutInDoubtTest : public AsfNoise,
                                public testing::WithParamInterface<CutTroubleCase> {};

TEST_P(AsfWriterCutInDoubtTest, IsKeptInDoubtAndPlays) {
    constexpr rlim_t kLimit = 200'000;
    test::TempDir dir;
    const QString path = dir.File("video.asf");
    DurabilityDoubts doubts;
    AsfWriter writer;
    ASSERT_TRUE(Open(writer, path));
    {
        const test::FileSystemStandIn standIn(GetParam().calls());
        EXPECT_EQ(RecordNoise(writer, kLimit), AsfWriter::Outcome::kTruncated);
    }
    EXPECT_TRUE(writer.WriteFailed());
    EXPECT_EQ(doubts.Files(), QStringList{path});
    const qint64 size = QFileInfo(path).size();
    if (GetParam().tornPacketStays) {
        EXPECT_EQ(size, static_cast<qint64>(kLimit));
    } else {
        EXPECT_LT(size, static_cast<qint64>(kLimit));
    }
    const test::Probed probed = test::Ffprobe(path);
    ASSERT_TRUE(probed.ran);
    ASSERT_EQ(probed.streams.size(), 1u);
    EXPECT_EQ(probed.streams[0].codec, "wmv2");
    EXPECT_GE(probed.streams[0].frames, 1);
    EXPECT_EQ(test::FfmpegErrors(path), "");
}

INSTANTIATE_TEST_SUITE_P(
    Troubles, AsfWriterCutInDoubtTest,
    testing::Values(CutTroubleCase{"TrimFails", [] { return test::TruncatesFailWith(EIO); }, true},
                    CutTroubleCase{"SyncFails", [] { return test::FileSyncsFailWith(EIO); }, false},
                    CutTroubleCase{"CloseFails", [] { return test::ClosesFailWith(EIO); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Outcomes, AsfWriterSyncTest,
                         testing::Values(FinishCase{"Complete", 0, AsfWriter::Outcome::kComplete},
                                         FinishCase{"CutShortByAFullDisk", 200'000,
                                                    AsfWriter::Outcome::kTruncated}),
                         [](const auto& info) { return std::string(info.param.name); });

// A whole recording is never deleted because its sync failed: it stays under
// its name, in doubt when the disk did not confirm it.
struct SyncTroubleCase {
    const char* name;
    std::function<FileSystemCalls()> calls;
    bool doubted;
};

void PrintTo(const SyncTroubleCase& c, std::ostream* os) { *os << c.name; }

class AsfWriterSyncTroubleTest : public testing::TestWithParam<SyncTroubleCase> {};

TEST_P(AsfWriterSyncTroubleTest, TheCompleteRecordingStays) {
    test::TempDir dir;
    const QString path = dir.File("video.asf");
    DurabilityDoubts doubts;
    AsfWriter writer;
    ASSERT_TRUE(
        writer.Open(path, {.width = 320, .height = 240, .framesPerSecond = 10, .bitRate = 500'000},
                    std::nullopt));
    const std::vector<uint8_t> picture(320 * 240 * 3, 128);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(writer.WriteVideo(picture.data(), 320 * 3, i));
    }
    {
        const test::FileSystemStandIn standIn(GetParam().calls());
        EXPECT_EQ(writer.Finish(), AsfWriter::Outcome::kComplete);
    }
    EXPECT_GT(QFileInfo(path).size(), 0);
    EXPECT_FALSE(writer.WriteFailed());
    EXPECT_EQ(doubts.Files(), GetParam().doubted ? QStringList{path} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Troubles, AsfWriterSyncTroubleTest,
    testing::Values(
        SyncTroubleCase{"DataSyncFails", [] { return test::FileSyncsFailWith(EIO); }, true},
        SyncTroubleCase{"FolderSyncFails", [] { return test::FolderSyncsFailWith(EIO); }, true},
        SyncTroubleCase{"WriteOnlyFolder", [] { return test::FoldersCannotBeOpened(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbisk::platform

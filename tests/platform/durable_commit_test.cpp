// Durable writes on file systems and folders other than the test machine's
// own: a folder that may be written but not read, folder syncs that fail or
// are not supported, no RENAME_NOREPLACE and no hard links. A file that
// reached its name counts as written; one not known to be on the disk is a
// doubt, never a failure.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "platform/atomic_file.h"
#include "tests/support/durability_recorder.h"
#include "tests/support/file_system_stand_in.h"
#include "tests/support/temp_dir.h"

namespace orbisk::platform {
namespace {

using Result = AtomicFileTarget::NewNameCommit;

// Entries of `folder`, hidden ones included, sorted.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// One way to write "new" to `path`; whether the writer says it is written.
struct WriterCase {
    const char* name;
    std::function<bool(const QString& path)> write;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

const WriterCase kWriters[] = {
    {"Commit",
     [](const QString& path) {
         AtomicFileTarget target(path);
         return target.IsValid() && test::WriteBytes(target.TempPath(), "new") && target.Commit();
     }},
    {"CommitAsNew",
     [](const QString& path) {
         AtomicFileTarget target(path);
         return target.IsValid() && test::WriteBytes(target.TempPath(), "new") &&
                target.CommitAsNew(path) == Result::Committed;
     }},
    {"WriteFileAtomically", [](const QString& path) { return WriteFileAtomically(path, "new"); }},
    {"SyncWrittenFile",
     [](const QString& path) { return test::WriteBytes(path, "new") && SyncWrittenFile(path); }},
};

// What the folder does; whether a file written there is a doubt.
struct FolderCase {
    const char* name;
    std::function<FileSystemCalls()> calls;
    bool doubted;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

const FolderCase kFolders[] = {
    // File systems that keep no separate record of folders.
    {"SyncNotSupported_EINVAL", [] { return test::FolderSyncsFailWith(EINVAL); }, false},
    {"SyncNotSupported_ENOSYS", [] { return test::FolderSyncsFailWith(ENOSYS); }, false},
    {"SyncNotSupported_EOPNOTSUPP", [] { return test::FolderSyncsFailWith(EOPNOTSUPP); }, false},
    {"SyncFails_EIO", [] { return test::FolderSyncsFailWith(EIO); }, true},
    {"SyncFails_EROFS", [] { return test::FolderSyncsFailWith(EROFS); }, true},
    // A drop box: written and searched, never read.
    {"WriteOnly_EACCES", [] { return test::FoldersCannotBeOpened(EACCES); }, false},
    {"WriteOnly_EPERM", [] { return test::FoldersCannotBeOpened(EPERM); }, false},
    {"CannotBeOpened_EIO", [] { return test::FoldersCannotBeOpened(EIO); }, true},
};

class FolderSyncTest : public testing::TestWithParam<std::tuple<WriterCase, FolderCase>> {};

TEST_P(FolderSyncTest, TheFileCountsAsWrittenAndOnlyARealFailureIsADoubt) {
    const auto& [writer, folder] = GetParam();
    test::TempDir dir;
    const QString path = dir.File("page.jpg");
    test::DurabilityRecorder recorder;
    DurabilityDoubts doubts;
    {
        const test::FileSystemStandIn standIn(folder.calls());
        EXPECT_TRUE(writer.write(path));
    }
    EXPECT_EQ(test::ReadBytes(path), "new");
    EXPECT_EQ(Entries(dir.Path()), QStringList{"page.jpg"}) << "nothing stray";
    EXPECT_TRUE(recorder.DataSyncedBeforeItsName(path));
    EXPECT_EQ(doubts.Files(), folder.doubted ? QStringList{path} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderSyncTest,
                         testing::Combine(testing::ValuesIn(kWriters), testing::ValuesIn(kFolders)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

TEST(DurabilityDoubtsTest, TheInnermostScopeOfTheWritingThreadCollects) {
    test::TempDir dir;
    const test::FileSystemStandIn standIn(test::FolderSyncsFailWith(EIO));
    DurabilityDoubts outer;
    ASSERT_TRUE(WriteFileAtomically(dir.File("a.txt"), "a"));
    {
        DurabilityDoubts inner;
        ASSERT_TRUE(WriteFileAtomically(dir.File("b.txt"), "b"));
        ASSERT_TRUE(WriteFileAtomically(dir.File("b.txt"), "b again"));
        EXPECT_EQ(inner.Files(), QStringList{dir.File("b.txt")});
    }
    // Another thread's writes are its own.
    std::thread other([&] { ASSERT_TRUE(WriteFileAtomically(dir.File("c.txt"), "c")); });
    other.join();
    ASSERT_TRUE(WriteFileAtomically(dir.File("scratch.bmp"), "d"));
    ASSERT_TRUE(QFile::remove(dir.File("scratch.bmp")));
    EXPECT_EQ(outer.Files(), QStringList({dir.File("a.txt"), dir.File("scratch.bmp")}));
    EXPECT_EQ(outer.FilesStillThere(), QStringList{dir.File("a.txt")});
}

// Puts a folder's mode back for its removal, however the test ends.
class ModeGuard {
  public:
    ModeGuard(const QString& path, mode_t mode) : path_(QFile::encodeName(path)) {
        ok_ = ::chmod(path_.constData(), mode) == 0;
    }
    ~ModeGuard() { ::chmod(path_.constData(), 0755); }
    bool Ok() const { return ok_; }

  private:
    QByteArray path_;
    bool ok_ = false;
};

// The real thing: a folder that its user may write and search but not read.
// Root reads every folder, so as root the writers run in a child that gives
// up its rights, in a folder of root's of mode 0733; otherwise as the user,
// in a folder of mode 0333.
TEST(WriteOnlyFolderTest, EveryWriterSavesThere) {
    test::TempDir dir;
    const QString dropBox = dir.File("drop box");
    ASSERT_TRUE(QDir().mkdir(dropBox));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
    const bool asRoot = ::geteuid() == 0;
    {
        const ModeGuard writeOnly(dropBox, asRoot ? 0733 : 0333);
        ASSERT_TRUE(writeOnly.Ok());
        EXPECT_EXIT(
            {
                if (asRoot && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                    std::_Exit(100);
                }
                const int fd = ::open(QFile::encodeName(dropBox).constData(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (fd >= 0 || errno != EACCES) {
                    std::_Exit(101);  // the folder can be read: the case is not made
                }
                int failed = 0;
                int n = 0;
                for (const WriterCase& writer : kWriters) {
                    if (!writer.write(dropBox + QStringLiteral("/%1.txt").arg(n))) {
                        failed |= 1 << n;
                    }
                    ++n;
                }
                std::_Exit(failed);
            },
            testing::ExitedWithCode(0), "");
    }
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(test::ReadBytes(dropBox + QStringLiteral("/%1.txt").arg(n)), "new") << n;
    }
    EXPECT_EQ(Entries(dropBox), QStringList({"0.txt", "1.txt", "2.txt", "3.txt"}));
}

// A replaced file keeps its mode; a file system without modes (fusefat
// answers ENOSYS) has none to keep, while a refusal keeps the old file.
struct ModeCase {
    const char* name;
    int error;
    bool replaced;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class NoModesTest : public testing::TestWithParam<ModeCase> {};

TEST_P(NoModesTest, AReplacementNeedsModesOnlyWhereThereAreAny) {
    test::TempDir dir;
    const QString path = dir.File("Sys.ini");
    ASSERT_TRUE(test::WriteBytes(path, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    FileSystemCalls calls = SystemFileSystemCalls();
    calls.changeMode = test::Failing(GetParam().error);
    {
        const test::FileSystemStandIn standIn(calls);
        EXPECT_EQ(WriteFileAtomically(path, "new"), GetParam().replaced);
    }
    EXPECT_EQ(test::ReadBytes(path), GetParam().replaced ? "new" : "old");
    EXPECT_EQ(Entries(dir.Path()), QStringList{"Sys.ini"});
}

INSTANTIATE_TEST_SUITE_P(Answers, NoModesTest,
                         testing::Values(ModeCase{"NoModes_ENOSYS", ENOSYS, true},
                                         ModeCase{"NoModes_EOPNOTSUPP", EOPNOTSUPP, true},
                                         ModeCase{"Refused_EPERM", EPERM, false},
                                         ModeCase{"Failed_EIO", EIO, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A commit that must make a new name: whatever has the name by then, a file,
// a folder or a dangling link, stays as it was, and the written file can
// still take another name, once. On this machine's file system and on those
// without RENAME_NOREPLACE: FUSE mounts of FAT32 and exFAT,
// MTP and cloud mounts answer EINVAL (or EOPNOTSUPP, ENOSYS) to its flag and
// have no hard links either; sshfs has the links.
struct NoReplaceCase {
    const char* name;
    std::function<FileSystemCalls()> calls;
};

void PrintTo(const NoReplaceCase& c, std::ostream* os) { *os << c.name; }

class CommitAsNewTest : public testing::TestWithParam<NoReplaceCase> {};

TEST_P(CommitAsNewTest, NeverReplacesWhatHasTheNameAndTakesAFreeOne) {
    test::TempDir dir;
    const QString target = dir.File("IMG00000.pdf");
    test::DurabilityRecorder recorder;
    const test::FileSystemStandIn standIn(GetParam().calls());
    {
        AtomicFileTarget writer(target);
        ASSERT_TRUE(writer.IsValid());
        ASSERT_TRUE(test::WriteBytes(writer.TempPath(), "document"));
        ASSERT_TRUE(test::WriteBytes(target, "another program's"));
        ASSERT_TRUE(QDir(dir.Path()).mkdir("IMG00000_2.pdf"));
        ASSERT_EQ(::symlink("nowhere.pdf", QFile::encodeName(dir.File("IMG00000_3.pdf"))), 0);

        EXPECT_EQ(writer.CommitAsNew(target), Result::NameTaken);
        EXPECT_EQ(writer.CommitAsNew(dir.File("IMG00000_2.pdf")), Result::NameTaken);
        EXPECT_EQ(writer.CommitAsNew(dir.File("IMG00000_3.pdf")), Result::NameTaken);
        EXPECT_EQ(writer.CommitAsNew(dir.File("IMG00000_4.pdf")), Result::Committed);
        EXPECT_FALSE(QFile::exists(writer.TempPath()));
        EXPECT_EQ(writer.CommitAsNew(dir.File("IMG00000_5.pdf")), Result::Failed) << "once only";
        EXPECT_FALSE(writer.Commit());
    }
    EXPECT_EQ(test::ReadBytes(target), "another program's");
    EXPECT_TRUE(QFileInfo(dir.File("IMG00000_2.pdf")).isDir());
    EXPECT_TRUE(QFileInfo(dir.File("IMG00000_3.pdf")).isSymLink());
    EXPECT_FALSE(QFile::exists(dir.File("nowhere.pdf")));
    EXPECT_EQ(test::ReadBytes(dir.File("IMG00000_4.pdf")), "document");
    EXPECT_TRUE(recorder.MadeDurable(dir.File("IMG00000_4.pdf")));
    EXPECT_EQ(Entries(dir.Path()),
              QStringList({"IMG00000.pdf", "IMG00000_2.pdf", "IMG00000_3.pdf", "IMG00000_4.pdf"}))
        << "nothing stray";
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, CommitAsNewTest,
    testing::Values(NoReplaceCase{"ThisMachine", [] { return SystemFileSystemCalls(); }},
                    NoReplaceCase{"LinksOnly",
                                  [] {
                                      FileSystemCalls calls = SystemFileSystemCalls();
                                      calls.renameNoReplace = test::Failing(EINVAL);
                                      return calls;
                                  }},
                    NoReplaceCase{"FuseFat_EINVAL_EPERM", [] { return test::FatThroughFuse(); }},
                    NoReplaceCase{"EOPNOTSUPP_EPERM",
                                  [] { return test::WithoutNoReplaceOrLinks(EOPNOTSUPP, EPERM); }},
                    NoReplaceCase{"ENOSYS_ENOSYS",
                                  [] { return test::WithoutNoReplaceOrLinks(ENOSYS, ENOSYS); }},
                    NoReplaceCase{
                        "EINVAL_EOPNOTSUPP",
                        [] { return test::WithoutNoReplaceOrLinks(EINVAL, EOPNOTSUPP); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the flag or links, the name is reserved first; when the file then
// cannot take it, the reservation goes again and the file stays unnamed.
TEST(CommitAsNewReservationTest, AFailedRenameTakesTheReservationBack) {
    test::TempDir dir;
    const QString target = dir.File("IMG00000.tif");
    FileSystemCalls calls = test::WithoutNoReplaceOrLinks();
    calls.rename = test::Failing(EIO);
    const test::FileSystemStandIn standIn(calls);
    {
        AtomicFileTarget writer(target);
        ASSERT_TRUE(test::WriteBytes(writer.TempPath(), "document"));
        EXPECT_EQ(writer.CommitAsNew(target), Result::Failed);
        EXPECT_EQ(Entries(dir.Path()), QStringList{QFileInfo(writer.TempPath()).fileName()});
    }
    EXPECT_TRUE(Entries(dir.Path()).isEmpty());
}

// A link whose temporary name cannot be removed would leave the document
// under two names: the link is taken back and the file renamed instead.
TEST(CommitAsNewLinkTest, ATemporaryNameThatStaysAfterTheLinkIsNotLeftBehind) {
    test::TempDir dir;
    const QString target = dir.File("IMG00000.pdf");
    FileSystemCalls calls = SystemFileSystemCalls();
    calls.renameNoReplace = test::Failing(EINVAL);
    calls.unlink = [](const char* path) {
        if (std::strstr(path, "/.orbisk-") != nullptr) {
            errno = EBUSY;
            return -1;
        }
        return ::unlink(path);
    };
    const test::FileSystemStandIn standIn(calls);
    {
        AtomicFileTarget writer(target);
        ASSERT_TRUE(test::WriteBytes(writer.TempPath(), "document"));
        EXPECT_EQ(writer.CommitAsNew(target), Result::Committed);
    }
    EXPECT_EQ(test::ReadBytes(target), "document");
    EXPECT_EQ(Entries(dir.Path()), QStringList{"IMG00000.pdf"});
}

}  // namespace
}  // namespace orbisk::platform

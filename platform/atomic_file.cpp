#include "platform/atomic_file.h"

#include "platform/file_system_calls.h"
#include "platform/log_categories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace orbisk::platform {
namespace {

constexpr char kTempPrefix[] = ".orbisk-";
constexpr int kTempLetters = 6;
constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of links

std::atomic<DurabilityObserver*> observer{nullptr};
thread_local DurabilityDoubts* innermostDoubts = nullptr;

// Closes a descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

bool SyncData(int fd, const QString& file) {
    if (CurrentFileSystemCalls().syncFile(fd) != 0) {
        return false;
    }
    if (DurabilityObserver* watcher = observer.load()) {
        watcher->DataSynced(file);
    }
    return true;
}

// How a file system answers a call, or a flag, that it does not have.
bool Unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// The folder of a file being named, opened before the name is given so that
// its sync afterwards needs no new lookup.
class FolderForSync {
  public:
    explicit FolderForSync(const QString& folder)
        : path_(folder),
          fd_{CurrentFileSystemCalls().openFolder(QFile::encodeName(folder).constData())} {
        openError_ = fd_.fd < 0 ? errno : 0;
    }

    // Makes the folder's record of the new name of `file` durable. Nothing
    // here fails the write: the name is given already. A folder that may be
    // written but not read (a drop box) cannot be opened, so it goes unsynced
    // by design; any other failure leaves `file` in doubt.
    void SyncAfterNaming(const QString& file) const {
        if (fd_.fd < 0) {
            if (openError_ != EACCES && openError_ != EPERM) {
                DoubtDurability(file, openError_);
            }
            return;
        }
        // A file system that keeps no separate record of folders cannot sync
        // one: the file's own sync carried its name.
        if (CurrentFileSystemCalls().syncFolder(fd_.fd) != 0 && !Unsupported(errno)) {
            DoubtDurability(file, errno);
            return;
        }
        if (DurabilityObserver* watcher = observer.load()) {
            watcher->FolderSynced(path_);
        }
    }

  private:
    QString path_;
    Descriptor fd_;
    int openError_ = 0;
};

// Gives `from` the name `to` only while nothing has that name; NameTaken when
// something has it, whatever it is.
AtomicFileTarget::NewNameCommit MoveToFreeName(const QByteArray& from, const QByteArray& to) {
    using Result = AtomicFileTarget::NewNameCommit;
    const FileSystemCalls& calls = CurrentFileSystemCalls();
    if (calls.renameNoReplace(from.constData(), to.constData()) == 0) {
        return Result::Committed;
    }
    if (errno == EEXIST) {
        return Result::NameTaken;
    }
    if (!Unsupported(errno)) {
        return Result::Failed;
    }
    // A file system without the flag: a new link fails just as surely on a
    // taken name.
    if (calls.link(from.constData(), to.constData()) == 0) {
        if (calls.unlink(from.constData()) == 0) {
            return Result::Committed;
        }
        // The file would keep its temporary name beside the new one: the link
        // is taken back, while it still is ours, and the file renamed below.
        struct stat linked {};
        struct stat named {};
        if (::stat(from.constData(), &linked) != 0 || ::lstat(to.constData(), &named) != 0 ||
            linked.st_dev != named.st_dev || linked.st_ino != named.st_ino ||
            calls.unlink(to.constData()) != 0) {
            qCWarning(lcPlatform).noquote()
                << "written, its temporary name left beside it:" << QFile::decodeName(from);
            return Result::Committed;
        }
    } else if (errno == EEXIST) {
        return Result::NameTaken;
    } else if (errno != EPERM && !Unsupported(errno)) {  // EPERM: no hard links here
        return Result::Failed;
    }
    // No links either (FAT and exFAT through FUSE, MTP, cloud mounts): the
    // name is reserved by a new empty file, which cannot be made on a taken
    // name, and the file renamed over its own reservation.
    const int reservation = calls.createNew(to.constData());
    if (reservation < 0) {
        return errno == EEXIST ? Result::NameTaken : Result::Failed;
    }
    ::close(reservation);
    if (calls.rename(from.constData(), to.constData()) == 0) {
        return Result::Committed;
    }
    const int error = errno;
    calls.unlink(to.constData());
    errno = error;
    return Result::Failed;
}

bool IsTempName(const char* name) {
    const std::size_t prefix = sizeof(kTempPrefix) - 1;
    if (std::strncmp(name, kTempPrefix, prefix) != 0 ||
        std::strlen(name) != prefix + kTempLetters) {
        return false;
    }
    for (int i = 0; i < kTempLetters; ++i) {
        const char c = name[prefix + i];
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9')) {
            return false;
        }
    }
    return true;
}

// `path` with the symbolic links at its end followed; a dangling link gives
// the path it points to, which the commit then creates.
QString FollowLinks(const QString& path) {
    QString at = QFileInfo(path).absoluteFilePath();
    for (int i = 0; i < kMaxLinks; ++i) {
        const QFileInfo info(at);
        if (!info.isSymLink()) {
            break;
        }
        const QByteArray encoded = QFile::encodeName(at);
        char buffer[4096];
        const ssize_t n = ::readlink(encoded.constData(), buffer, sizeof(buffer));
        if (n <= 0 || std::size_t(n) >= sizeof(buffer)) {
            break;
        }
        const QString link = QFile::decodeName(QByteArray(buffer, n));
        at = QDir::cleanPath(QDir::isAbsolutePath(link) ? link : info.absolutePath() + '/' + link);
    }
    return at;
}

// Removes our temporary files in `folder` that no writer has touched for a
// while: regular files of this user only, never links or folders.
void RemoveStaleTempFiles(const QByteArray& folder) {
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTempName(entry->d_name)) {
            continue;
        }
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            now - st.st_mtime < AtomicFileTarget::kStaleAfterSeconds) {
            continue;
        }
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Creates a new temporary file in `folder` with 0666 less the umask (the
// kernel applies it); -1 when none can be made.
int CreateTempFile(const QString& folder, QString& path) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = folder + '/' + kTempPrefix;
        for (int i = 0; i < kTempLetters; ++i) {
            name += QChar(kLetters[QRandomGenerator::global()->bounded(int(sizeof(kLetters) - 1))]);
        }
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            path = name;
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

}  // namespace

AtomicFileTarget::AtomicFileTarget(const QString& finalPath)
    : finalPath_(finalPath), replacedPath_(FollowLinks(finalPath)) {
    if (finalPath.isEmpty()) {
        return;
    }
    const QByteArray replaced = QFile::encodeName(replacedPath_);
    struct stat old {};
    const bool exists = ::stat(replaced.constData(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) ||
                   ::faccessat(AT_FDCWD, replaced.constData(), W_OK, AT_EACCESS) != 0)) {
        return;  // refused: no temporary file, so nothing can be committed
    }
    const QString folder = QFileInfo(replacedPath_).absolutePath();
    RemoveStaleTempFiles(QFile::encodeName(folder));
    // A short name of its own: a final name near the 255-byte limit must still
    // have a temporary name that fits.
    QString temp;
    const int fd = CreateTempFile(folder, temp);
    if (fd < 0) {
        return;
    }
    if (exists) {
        // Only as open as the old file until the commit gives it the old mode
        // exactly; writable by us meanwhile, since libraries reopen it by name.
        ::fchmod(fd, (old.st_mode & 0777) | S_IRUSR | S_IWUSR);
        keepsOldFile_ = true;
        oldMode_ = old.st_mode & 07777;
        oldOwner_ = old.st_uid;
        oldGroup_ = old.st_gid;
    }
    ::close(fd);
    tempPath_ = temp;
}

AtomicFileTarget::~AtomicFileTarget() {
    if (!committed_ && !tempPath_.isEmpty()) {
        QFile::remove(tempPath_);
    }
}

QByteArray AtomicFileTarget::TempPathEncoded() const { return QFile::encodeName(tempPath_); }

bool AtomicFileTarget::Commit() {
    if (tempPath_.isEmpty() || committed_) {
        return false;
    }
    const QString folderPath = QFileInfo(replacedPath_).absolutePath();
    const FolderForSync folder(folderPath);
    const Descriptor file{::open(TempPathEncoded().constData(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        return false;
    }
    if (keepsOldFile_) {
        // The owner first: a change of owner clears the set-id bits. Only root
        // may give a file away; anyone else's copy stays theirs.
        if (oldOwner_ != ::geteuid() || oldGroup_ != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(file.fd, oldOwner_, oldGroup_);
        }
        // A file system without modes (FAT through FUSE) has none to keep.
        if (CurrentFileSystemCalls().changeMode(file.fd, oldMode_) != 0 && errno != ENOSYS &&
            errno != EOPNOTSUPP) {
            return false;
        }
    }
    // The data before the name: a power loss after the rename must not find
    // the name on an empty file.
    if (!SyncData(file.fd, tempPath_)) {
        return false;
    }
    if (CurrentFileSystemCalls().rename(TempPathEncoded().constData(),
                                        QFile::encodeName(replacedPath_).constData()) != 0) {
        return false;
    }
    if (DurabilityObserver* watcher = observer.load()) {
        watcher->Renamed(tempPath_, replacedPath_);
    }
    committed_ = true;
    folder.SyncAfterNaming(replacedPath_);
    return true;
}

AtomicFileTarget::NewNameCommit AtomicFileTarget::CommitAsNew(const QString& path) {
    if (tempPath_.isEmpty() || committed_ || path.isEmpty()) {
        return NewNameCommit::Failed;
    }
    const FolderForSync folder(QFileInfo(path).absolutePath());
    const Descriptor file{::open(TempPathEncoded().constData(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0 || !SyncData(file.fd, tempPath_)) {
        return NewNameCommit::Failed;
    }
    const NewNameCommit named = MoveToFreeName(TempPathEncoded(), QFile::encodeName(path));
    if (named != NewNameCommit::Committed) {
        return named;
    }
    if (DurabilityObserver* watcher = observer.load()) {
        watcher->Renamed(tempPath_, path);
    }
    committed_ = true;
    folder.SyncAfterNaming(path);
    return NewNameCommit::Committed;
}

bool SyncWrittenFile(const QString& path) {
    const Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        DoubtDurability(path, errno);
        return false;
    }
    return SyncWrittenFile(path, file.fd);
}

bool SyncWrittenFile(const QString& path, int fd) {
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    if (!SyncData(fd, absolute)) {
        DoubtDurability(absolute, errno);
        return false;
    }
    FolderForSync(info.absolutePath()).SyncAfterNaming(absolute);
    return true;
}

void SetDurabilityObserver(DurabilityObserver* watcher) { observer.store(watcher); }

DurabilityDoubts::DurabilityDoubts() : outer_(innermostDoubts) { innermostDoubts = this; }

DurabilityDoubts::~DurabilityDoubts() { innermostDoubts = outer_; }

QStringList DurabilityDoubts::FilesStillThere() const {
    QStringList there = files_;
    there.removeIf([](const QString& file) { return !QFileInfo::exists(file); });
    return there;
}

void DoubtDurability(const QString& file, int error) {
    const QString path = QFileInfo(file).absoluteFilePath();
    qCWarning(lcPlatform).noquote()
        << QStringLiteral("written, but not known to be safely on the disk: %1 (%2)")
               .arg(path, QString::fromLocal8Bit(std::strerror(error)));
    if (innermostDoubts != nullptr && !innermostDoubts->files_.contains(path)) {
        innermostDoubts->files_.append(path);
    }
}

bool WriteWholeFile(const QString& file, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        left -= n;
    }
    return ::close(fd) == 0 && ok;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    AtomicFileTarget target(path);
    return target.IsValid() && WriteWholeFile(target.TempPath(), bytes) && target.Commit();
}

DurabilityObserver* CurrentDurabilityObserver() { return observer.load(); }

}  // namespace orbisk::platform

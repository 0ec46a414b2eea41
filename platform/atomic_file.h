#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writing a file so that its final name never shows a half-written file: the
// writer fills a temporary file in the target's folder, and Commit syncs it to
// the disk, renames it over the target in one step and syncs the folder, so
// that a file reported written survives a power loss. Without a Commit the
// temporary file is removed and an existing target stays as it was.
//
// A folder that may be written but not read (a drop box) cannot be opened to
// be synced: its files are written all the same, their data synced. A file
// system that cannot sync folders (EINVAL, ENOSYS, EOPNOTSUPP) keeps the name
// with the file's own sync. Any other failure of the folder's sync comes
// after the rename: the file is written, but not known to be safely on the
// disk; it goes to the thread's DurabilityDoubts, and the log.
//
// What a careful writer keeps:
//  - a new file gets mode 0666 less the umask; a replaced file keeps its mode
//    (and, where allowed, its owner);
//  - a target that is a symbolic link stays one: the file it points to is
//    replaced, from a temporary file in that file's folder;
//  - a target that the user may not write, or that is no regular file, is
//    refused (IsValid is false) rather than replaced;
//  - temporary files of ours that a crashed writer left in the folder
//    (".orbisk-" and six letters or digits, not modified for kStaleAfterSeconds)
//    are removed when the next target is made there.
namespace orbisk::platform {

class AtomicFileTarget {
  public:
    // A temporary file untouched this long belongs to no live writer.
    static constexpr int kStaleAfterSeconds = 15 * 60;

    explicit AtomicFileTarget(const QString& finalPath);
    ~AtomicFileTarget();
    AtomicFileTarget(const AtomicFileTarget&) = delete;
    AtomicFileTarget& operator=(const AtomicFileTarget&) = delete;

    // False when the target is refused or no temporary file could be made.
    bool IsValid() const { return !tempPath_.isEmpty(); }
    const QString& TempPath() const { return tempPath_; }
    // The temporary path in the file system's encoding, for C libraries.
    QByteArray TempPathEncoded() const;
    const QString& FinalPath() const { return finalPath_; }

    // Syncs the temporary file's data (the writer has closed it), renames it
    // over the target and syncs the folder. True when the file is under its
    // final name with its data synced; a folder sync that fails after the
    // rename is no failure but a doubt (DurabilityDoubts).
    bool Commit();

    enum class NewNameCommit { Committed, NameTaken, Failed };
    // Gives the temporary file the name `path`, in the temporary file's
    // folder, only while nothing has that name: whatever is there, even a file
    // made a moment before, stays untouched (NameTaken), and the caller may
    // try another name. Committed when the file has the name, its data
    // synced; the folder's sync as in Commit. Meant for a target made on a
    // name that was free. A file system without RENAME_NOREPLACE takes a hard
    // link instead, and one without hard links either (FAT and exFAT through
    // FUSE, MTP, cloud mounts) a reservation: the name made as a new empty
    // file, then the file renamed over it.
    NewNameCommit CommitAsNew(const QString& path);

  private:
    QString finalPath_;
    QString replacedPath_;  // finalPath_ with its symbolic links followed
    QString tempPath_;
    bool committed_ = false;
    bool keepsOldFile_ = false;  // the mode and owner below go to the new file
    unsigned oldMode_ = 0;
    unsigned oldOwner_ = 0;
    unsigned oldGroup_ = 0;
};

// Watches the calls that make a written file durable, in the order they are
// made; power loss cannot be simulated, so tests check the order instead.
class DurabilityObserver {
  public:
    virtual void DataSynced(const QString& file) = 0;
    virtual void Renamed(const QString& from, const QString& to) = 0;
    virtual void FolderSynced(const QString& folder) = 0;

  protected:
    ~DurabilityObserver() = default;
};

// Sets the observer of every thread's writes; nullptr for none (the default).
void SetDurabilityObserver(DurabilityObserver* observer);

// The files written on this thread while it lives that are not known to be
// safely on the disk: under their names, but a sync failed. An operation that
// tells the operator of its files opens one around its writes, on the thread
// that writes, and says afterwards that these may not be safely stored,
// while treating them as written. Scopes nest; the innermost collects. Files
// written outside every scope are only logged.
class DurabilityDoubts {
  public:
    DurabilityDoubts();
    ~DurabilityDoubts();
    DurabilityDoubts(const DurabilityDoubts&) = delete;
    DurabilityDoubts& operator=(const DurabilityDoubts&) = delete;

    // Each once, in the order written.
    const QStringList& Files() const { return files_; }
    // Those of them still there: a scratch file removed since needs no word.
    QStringList FilesStillThere() const;

  private:
    friend void DoubtDurability(const QString& file, int error);
    DurabilityDoubts* outer_;
    QStringList files_;
};

// Records `file` in the calling thread's innermost DurabilityDoubts, and the
// log, with the errno of the failed sync.
void DoubtDurability(const QString& file, int error);

// Makes a file written in place under its final name durable, as Commit does
// for a temporary file: its data, then its folder. For the writers that
// cannot go through a temporary name (a recording kept up to its last packet,
// a print job a library writes). The file stays whatever happens: a sync
// that fails makes it a doubt (DurabilityDoubts); false when its data could
// not be synced.
bool SyncWrittenFile(const QString& path);
// The same through `fd`, the writer's own descriptor of the file, still open:
// where NFS and FUSE folders tell a write that failed late.
bool SyncWrittenFile(const QString& path, int fd);

// Writes `bytes` into the existing file `file` from its start, every byte
// checked as written (a short write on a full disk is a failure); true when
// all were written and the file closed cleanly. No sync: for a temporary file
// that a commit then makes durable.
bool WriteWholeFile(const QString& file, const QByteArray& bytes);

// Replaces `path` with `bytes` through an AtomicFileTarget. Every byte is
// checked as written (a short write on a full disk is a failure); Commit puts
// it on the disk. On failure the old file is intact.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes);

// The observer SetDurabilityObserver set last; tests put it back.
DurabilityObserver* CurrentDurabilityObserver();

}  // namespace orbisk::platform

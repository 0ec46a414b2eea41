#pragma once

#include <QByteArray>
#include <QString>

// Writing a file so that its final name never shows a half-written file: the
// writer fills a temporary file in the target's folder, and Commit syncs it to
// the disk, renames it over the target in one step and syncs the folder, so
// that a file reported written survives a power loss. Without a Commit the
// temporary file is removed and an existing target stays as it was.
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
    // over the target and syncs the folder; true when all three succeeded.
    // Once renamed, a failed folder sync still answers false: the file is in
    // place but not known to be on the disk.
    bool Commit();

    enum class NewNameCommit { Committed, NameTaken, Failed };
    // Gives the temporary file the name `path`, in the temporary file's
    // folder, only while nothing has that name: whatever is there, even a file
    // made a moment before, stays untouched (NameTaken), and the caller may
    // try another name. The data and the new name are on the disk when it
    // answers Committed. Meant for a target made on a name that was free.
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

// Makes a file written in place under its final name durable, as Commit does
// for a temporary file: its data, then its folder. For the writers that
// cannot go through a temporary name (a recording kept up to its last packet,
// a print job a library writes).
bool SyncWrittenFile(const QString& path);

// Replaces `path` with `bytes` through an AtomicFileTarget. Every byte is
// checked as written (a short write on a full disk is a failure); Commit puts
// it on the disk. On failure the old file is intact.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes);

// The observer SetDurabilityObserver set last; tests put it back.
DurabilityObserver* CurrentDurabilityObserver();

}  // namespace orbisk::platform

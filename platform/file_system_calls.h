#pragma once

#include <cstdint>
#include <functional>

namespace orbisk::platform {

// The calls through which a written file reaches its name and the disk, as
// one table. Tests put in a stand-in for what this machine cannot show: a
// file system without RENAME_NOREPLACE or hard links, a folder that may be
// written but not read, a sync, a trim or a close that fails. Each answers as the
// system call it is named after: 0 or a descriptor, or -1 with errno set.
struct FileSystemCalls {
    // A folder opened for reading, to be synced.
    std::function<int(const char* folder)> openFolder;
    // fsync of a written file, and of a folder.
    std::function<int(int fd)> syncFile;
    std::function<int(int fd)> syncFolder;
    std::function<int(const char* from, const char* to)> rename;
    // renameat2 with RENAME_NOREPLACE.
    std::function<int(const char* from, const char* to)> renameNoReplace;
    std::function<int(const char* from, const char* to)> link;
    // A new empty file made only while nothing has the name (O_CREAT |
    // O_EXCL); its descriptor.
    std::function<int(const char* path)> createNew;
    std::function<int(const char* path)> unlink;
    // fchmod.
    std::function<int(int fd, unsigned mode)> changeMode;
    // ftruncate of a written file: NFS and FUSE folders may refuse it (EIO).
    std::function<int(int fd, int64_t length)> truncate;
    // close of a written file: the descriptor goes whatever it answers, but
    // an error (NFS, FUSE) may be the first word of a write that failed.
    std::function<int(int fd)> close;
};

// The operating system's own calls.
const FileSystemCalls& SystemFileSystemCalls();

// The table every thread uses: the system's unless replaced.
const FileSystemCalls& CurrentFileSystemCalls();

// Replaces the table of every thread; nullptr puts the system's back. The
// table must outlive its use; replace it only while no file is written.
void SetFileSystemCalls(const FileSystemCalls* calls);

}  // namespace orbisk::platform

/*
 * Gives file code one table of file-system calls that tests can swap at run time.
 * SystemFileSystemCalls builds, once, a table whose entries forward straight to the POSIX calls.
 * CurrentFileSystemCalls returns whatever table SetFileSystemCalls last stored, or that system
 * table when none is stored.
 */
#include "platform/file_system_calls.h"

#include <atomic>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbisk::platform {
namespace {

// Holds a caller's table without owning it; nullptr means the system table is in use.
std::atomic<const FileSystemCalls*> replaced{nullptr};

}  // namespace

const FileSystemCalls& SystemFileSystemCalls() {
    // A function-local static is built once, even when the first calls race on several threads.
    static const FileSystemCalls calls{
        .openFolder =
            [](const char* folder) { return ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC); },
        .syncFile = [](int fd) { return ::fsync(fd); },
        .syncFolder = [](int fd) { return ::fsync(fd); },
        .rename = [](const char* from, const char* to) { return std::rename(from, to); },
        .renameNoReplace =
            [](const char* from, const char* to) {
                return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
            },
        .link = [](const char* from, const char* to) { return ::link(from, to); },
        .createNew =
            [](const char* path) {
                // O_EXCL fails with EEXIST when the name exists; the 0666 mode is narrowed by the
                // umask.
                return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            },
        .unlink = [](const char* path) { return ::unlink(path); },
        .changeMode = [](int fd, unsigned mode) { return ::fchmod(fd, mode); },
        .truncate = [](int fd, int64_t length) { return ::ftruncate(fd, length); },
        .close = [](int fd) { return ::close(fd); },
    };
    return calls;
}

const FileSystemCalls& CurrentFileSystemCalls() {
    // A single load, so the null test and the dereference see the same table despite a concurrent
    // replacement.
    const FileSystemCalls* calls = replaced.load();
    return calls != nullptr ? *calls : SystemFileSystemCalls();
}

void SetFileSystemCalls(const FileSystemCalls* calls) { replaced.store(calls); }

}  // namespace orbisk::platform

#pragma once

#include <cerrno>
#include <utility>

#include "platform/file_system_calls.h"

#include <unistd.h>

namespace orbisk::test {

// Another file system for the length of a scope, for every thread: the
// calls given replace the system's, and the calls in use before go back when
// the scope ends, also when an assertion ends the test early. Make it while
// no file is being written.
class FileSystemStandIn {
  public:
    explicit FileSystemStandIn(platform::FileSystemCalls calls)
        : calls_(std::move(calls)), previous_(&platform::CurrentFileSystemCalls()) {
        platform::SetFileSystemCalls(&calls_);
    }
    ~FileSystemStandIn() {
        platform::SetFileSystemCalls(previous_ == &platform::SystemFileSystemCalls() ? nullptr
                                                                                     : previous_);
    }
    FileSystemStandIn(const FileSystemStandIn&) = delete;
    FileSystemStandIn& operator=(const FileSystemStandIn&) = delete;

  private:
    platform::FileSystemCalls calls_;
    const platform::FileSystemCalls* previous_;
};

// A call that fails with `error`.
inline auto Failing(int error) {
    return [error](auto...) {
        errno = error;
        return -1;
    };
}

// The system's calls; every folder sync fails with `error`.
inline platform::FileSystemCalls FolderSyncsFailWith(int error) {
    platform::FileSystemCalls calls = platform::SystemFileSystemCalls();
    calls.syncFolder = Failing(error);
    return calls;
}

// The system's calls; no folder can be opened for reading (EACCES: a folder
// that may be written and searched but not read, such as a drop box of mode
// 0733 to anyone but its owner).
inline platform::FileSystemCalls FoldersCannotBeOpened(int error = EACCES) {
    platform::FileSystemCalls calls = platform::SystemFileSystemCalls();
    calls.openFolder = Failing(error);
    return calls;
}

// The system's calls; every data sync fails with `error`.
inline platform::FileSystemCalls FileSyncsFailWith(int error) {
    platform::FileSystemCalls calls = platform::SystemFileSystemCalls();
    calls.syncFile = Failing(error);
    return calls;
}

// The system's calls; every trim of a written file (ftruncate) fails with
// `error`, as NFS and FUSE folders may answer.
inline platform::FileSystemCalls TruncatesFailWith(int error) {
    platform::FileSystemCalls calls = platform::SystemFileSystemCalls();
    calls.truncate = Failing(error);
    return calls;
}

// The system's calls; every close of a written file answers `error`, as NFS
// or a FUSE folder does when a write fails only there. The descriptor is
// closed all the same, as Linux does whatever close answers.
inline platform::FileSystemCalls ClosesFailWith(int error) {
    platform::FileSystemCalls calls = platform::SystemFileSystemCalls();
    calls.close = [error](int fd) {
        ::close(fd);
        errno = error;
        return -1;
    };
    return calls;
}

// A file system as FAT32 or exFAT through FUSE, MTP or a cloud mount shows
// it: renameat2 refuses its flag and there are no hard links.
inline platform::FileSystemCalls WithoutNoReplaceOrLinks(int renameError = EINVAL,
                                                         int linkError = EPERM) {
    platform::FileSystemCalls calls = platform::SystemFileSystemCalls();
    calls.renameNoReplace = Failing(renameError);
    calls.link = Failing(linkError);
    return calls;
}

// FAT32 through fusefat: besides the above, no modes (chmod answers ENOSYS).
inline platform::FileSystemCalls FatThroughFuse() {
    platform::FileSystemCalls calls = WithoutNoReplaceOrLinks();
    calls.changeMode = Failing(ENOSYS);
    return calls;
}

}  // namespace orbisk::test

// OwnLogFile: opening a log by its name, only into a file of its own.
#include "app/core/OwnLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Closes `fd` keeping the errno that explains the failure.
int closeKeepingErrno(int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

// Non-blocking only so that opening a named pipe cannot wait for its other end: cleared again,
// since a log's writes must not fail half-done.
int madeBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
    return closeKeepingErrno(fd);
}

} // namespace

OwnLogFile::Opened OwnLogFile::open(const std::filesystem::path& file, WhenMissing whenMissing) {
    constexpr int kFlags = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int fd = ::open(file.c_str(), kFlags | (whenMissing == WhenMissing::create ? O_CREAT : 0), 0600);
    // Judged on the opened descriptor, so nothing can be swapped in between a look and the opening.
    struct stat info {};
    const char* was = nullptr;
    if (fd >= 0) {
        if (::fstat(fd, &info) != 0) return {closeKeepingErrno(fd), {}};
        if (S_ISREG(info.st_mode) && info.st_nlink == 1) return {madeBlocking(fd), {}};
        ::close(fd);
        was = S_ISREG(info.st_mode)    ? "a file with other links"
              : S_ISFIFO(info.st_mode) ? "a named pipe"
                                       : "not a file";
    } else {
        if (errno != ELOOP || ::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return {};
        was = "a symbolic link";
    }
    if (::unlink(file.c_str()) != 0) return {};
    // O_EXCL: should something be put at the name meanwhile, it is not taken for ours.
    const int own = ::open(file.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
    if (own < 0) return {};
    return {madeBlocking(own), was};
}

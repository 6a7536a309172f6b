// HomeLock: the lock that keeps a home to one running program.
#include "app/core/HomeLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The whole file, written: one writer at a time.
struct flock wholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

// "process 1234 (QuorvaneEnterprise)", as far as the system tells: the program's name is the
// file name of its command's first word (the kernel's own name of a process is cut at 15
// characters). The name is left out when the process is not visible here (another PID
// namespace), and a holder without a pid (a lock held on another machine of a network file
// system) is "another process".
std::string describeHolder(pid_t pid) {
    if (pid <= 0) return "another process";
    std::string text = "process " + std::to_string(pid);
    std::ifstream commandLine("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string program;
    if (commandLine && std::getline(commandLine, program, '\0')) {
        const std::string name = fs::path(program).filename().string();
        if (!name.empty()) text += " (" + name + ")";
    }
    return text;
}

// Opens the lock file: only a regular file at the name, never followed through a link (into
// someone else's file) nor a named pipe or the like, on which two starts would each run
// unguarded. Anything such at the name is replaced by a new regular file, as the logs do, and
// `replaced` says what it was. A regular file is kept whatever its links: a second link made to
// a running program's lock must not make the next start replace it and run beside it. -1 with
// errno on failure (EISDIR: a folder at the name, which is left alone).
int openLockFile(const fs::path& file, std::string& replaced) {
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(file.c_str(), kFlags | O_CREAT, 0600);
    struct stat info {};
    const char* was = nullptr;
    if (fd >= 0) {
        // Judged on the opened descriptor, so nothing can be swapped in between a look and the opening.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
        was = S_ISFIFO(info.st_mode) ? "a named pipe" : "not a file";
        ::close(fd);
    } else if (errno == ELOOP && ::lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        was = "a symbolic link";
    } else if (errno == ENXIO && ::lstat(file.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
        was = "not a file";
    } else {
        return -1;
    }
    if (::unlink(file.c_str()) != 0) return -1;
    // O_EXCL: a file another start made at the name meanwhile is not replaced but shared, and its
    // lock decides which of the two runs.
    fd = ::open(file.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EEXIST) fd = ::open(file.c_str(), kFlags, 0600);
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        errno = EEXIST;
        return -1;
    }
    if (fd >= 0) replaced = was;
    return fd;
}

} // namespace

pf::Result<void> HomeLock::acquire(const fs::path& home, std::string& warning) {
    const fs::path file = home / kFileName;
    std::string replaced;
    const int fd = openLockFile(file, replaced);
    if (fd < 0) {
        warning = file.string() + ": " + std::strerror(errno) +
                  "; another start on this home would not be refused while this one runs";
        return {};
    }
    if (!replaced.empty()) warning = file.string() + " was " + replaced + "; a file of its own replaces it";
    // The holder may end between a refused lock and the question who holds it: then try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct flock lock = wholeFile(F_WRLCK);
        if (::fcntl(fd, F_SETLK, &lock) == 0) return {}; // kept: the descriptor stays open
        if (errno != EACCES && errno != EAGAIN) {
            warning = file.string() + ": cannot lock it: " + std::strerror(errno) +
                      "; another start on this home would not be refused while this one runs";
            ::close(fd);
            return {};
        }
        struct flock holder = wholeFile(F_WRLCK);
        if (::fcntl(fd, F_GETLK, &holder) != 0) break;
        if (holder.l_type == F_UNLCK) continue;
        ::close(fd);
        return pf::Error{EBUSY, "the home " + home.string() + " is in use by " + describeHolder(holder.l_pid) +
                                    ": one program at a time keeps its files there; quit that one first, or "
                                    "start this one with another home (--home DIR)"};
    }
    ::close(fd);
    return pf::Error{EBUSY, "the home " + home.string() + " is in use by another process"};
}

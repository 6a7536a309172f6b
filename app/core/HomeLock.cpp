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

} // namespace

pf::Result<void> HomeLock::acquire(const fs::path& home, std::string& warning) {
    const fs::path file = home / kFileName;
    // O_NOFOLLOW: a link at the name is not followed into someone else's file.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        warning = file.string() + ": " + std::strerror(errno) +
                  "; another start on this home would not be refused while this one runs";
        return {};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        warning = file.string() + ": not a file; another start on this home would not be refused while this one runs";
        return {};
    }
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

// The lock of a running service's store file.
#include "tools/chatd/StoreLock.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace chatd {

namespace {

// The process holding a flock() of the file, from /proc/locks ("1: FLOCK ADVISORY WRITE 1234
// fe:00:10953534 0 EOF": the device's major and minor in hex, then the inode); 0 when none is
// told (the lock went meanwhile, or its process is not visible here).
pid_t flockHolder(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return 0;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string id, kind, mode, type, file;
        long long pid = 0;
        if (!(fields >> id >> kind) || kind != "FLOCK") continue; // a waiter's line has "->" there
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        char colon1 = 0, colon2 = 0;
        std::istringstream device((fields >> mode >> type >> pid >> file) ? file : "");
        device >> std::hex >> major >> colon1 >> minor >> colon2 >> std::dec >> inode;
        if (device && pid > 0 && major == ::major(status.st_dev) && minor == ::minor(status.st_dev) &&
            inode == status.st_ino)
            return static_cast<pid_t>(pid);
    }
    return 0;
}

// "process 1234 (chatd)": the name is the kernel's, left out when it cannot be read.
std::string describeProcess(pid_t pid) {
    std::string text = "process " + std::to_string(pid);
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (comm && std::getline(comm, name) && !name.empty()) text += " (" + name + ")";
    return text;
}

} // namespace

Result<std::unique_ptr<StoreLock>> StoreLock::take(int fd, const std::string& path) {
    std::unique_ptr<StoreLock> lock(new StoreLock(fd)); // closed on every path
    const std::string store = "chatd: the store " + path + " ";
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    if (errno != EWOULDBLOCK) return Error{errno, store + "cannot be locked: " + std::strerror(errno)};
    const pid_t holder = flockHolder(fd);
    return Error{EBUSY, store + "is in use by " + (holder > 0 ? describeProcess(holder) : "another service") +
                            ": one service at a time keeps its rooms there; stop that one first, or give "
                            "this one a store of its own (--store FILE)"};
}

StoreLock::~StoreLock() {
    if (m_fd >= 0) ::close(m_fd);
}

} // namespace chatd

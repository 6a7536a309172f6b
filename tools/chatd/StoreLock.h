// The store file held by one running service. Two services on one file each keep the rooms in
// memory and write them over the other's: a room's numbering goes back, the next message of one
// collides with the other's, and the file is left with messages past its rooms' numbering. So a
// service holds its store from the start to the end, and a second start on it is refused before
// it reads anything, naming the process that holds it.
//
// The lock is flock() on the store file itself, which the system lets go when the process ends,
// however it ends. It belongs to the opened file, not to the process: it conflicts with any other
// opening, this process's own included, and SQLite's record locks on the same file (which let go
// of every record lock of the process at once) leave it alone. The process that holds it is read
// from /proc/locks, which names the holder of a flock(); a holder it cannot name (another PID
// namespace's) is "another service". A lock of the file itself rather than of a file beside it
// holds the store under any path that leads to it.
#pragma once

#include "tools/chatd/Result.h"

#include <memory>
#include <string>

namespace chatd {

class StoreLock {
public:
    // Locks the store opened as `fd`, which the lock takes over: closed with it, or at once when
    // the store is held. The error names the holder ("chatd: the store PATH is in use by process
    // 1234 (chatd): ...", code EBUSY).
    static Result<std::unique_ptr<StoreLock>> take(int fd, const std::string& path);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    int fd() const { return m_fd; }

private:
    explicit StoreLock(int fd) : m_fd(fd) {}
    int m_fd;
};

} // namespace chatd

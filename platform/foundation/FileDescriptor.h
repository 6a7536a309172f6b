// FileDescriptor: an open POSIX file descriptor, closed when it goes (on every path out of a
// function); -1 holds nothing.
#pragma once

#include <unistd.h>

namespace pf {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // Closes it now: close(2)'s result, 0 when nothing was held.
    int close() {
        int rc = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = -1;
        return rc;
    }

private:
    int m_fd = -1;
};

} // namespace pf

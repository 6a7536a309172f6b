// POSIX calls behind the simulated service's file reads and writes.
#include "platform/kpsdk/KPFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace kpfile {

namespace {

// Closes a descriptor on every path.
struct Descriptor {
    // A negative value means there is nothing to close: a failed open leaves -1 here, and
    // writeOwnerOnly() puts -1 back when it closes the descriptor itself.
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

std::optional<std::vector<std::uint8_t>> readRegularFile(const std::string& path, std::size_t maxBytes,
                                                         std::string& error) {
    // Non-blocking, so a FIFO in the file's place cannot hold the caller until a writer comes.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    struct stat info {};
    // Type and size are taken from the open descriptor, not from the path, so they describe the
    // very file read below even if the path is replaced meanwhile.
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0) {
        error = path + ": cannot be read: " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + ": not a regular file, not read";
        return std::nullopt;
    }
    const std::string tooLarge = path + ": larger than " + std::to_string(maxBytes) + " bytes, not read";
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        error = tooLarge;
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = path + ": read failed: " + std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0) return bytes;
        // The subtraction cannot wrap, because bytes never grows past maxBytes. With a limit of
        // 100000, a first read of 65536 leaves room for 34464, so a following read of 40000 is
        // refused.
        if (static_cast<std::size_t>(got) > maxBytes - bytes.size()) { // it grew while read
            error = tooLarge;
            return std::nullopt;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

bool writeOwnerOnly(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    Descriptor file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0600)};
    // The mode given to open() counts only for a file it creates, so fchmod() narrows an existing
    // one before any byte is written.
    if (file.fd < 0 || ::fchmod(file.fd, 0600) != 0) return false;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(file.fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    // Closed by hand because close() can still report a write error, which the destructor would
    // drop.
    return ::close(std::exchange(file.fd, -1)) == 0;
}

} // namespace kpfile

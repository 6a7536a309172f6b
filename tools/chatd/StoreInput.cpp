// Checks of a store file before it is read.
#include "tools/chatd/StoreInput.h"

#include "tools/chatd/ChatServerConfig.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace chatd {

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "no regular file";
}

Error inputError(const std::string& path, const std::string& what, int code) {
    return Error{code, "chatd: the store " + path + " " + what};
}

} // namespace

std::uint64_t maxStoreFileBytes(const ChatServerConfig& config) {
    return 4 * (static_cast<std::uint64_t>(config.maxStoredBytes) + config.maxAccountBytes);
}

Result<int> openStoreInput(const std::string& path, std::uint64_t maxBytes) {
    // Non-blocking: opening a named pipe for reading would wait for a writer, for good.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) return -1; // nothing kept yet
    if (fd < 0) return inputError(path, std::string("cannot be read: ") + std::strerror(errno), errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return inputError(path, std::string("cannot be read: ") + std::strerror(error), error);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return inputError(path, std::string("is ") + kindOf(status.st_mode) + ", not a regular file", 1);
    }
    if (static_cast<std::uint64_t>(status.st_size) > maxBytes) {
        ::close(fd);
        return inputError(path,
                          "holds " + std::to_string(status.st_size) + " bytes, more than the " +
                              std::to_string(maxBytes) + " a store of this service's bounds may hold",
                          1);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return inputError(path, std::string("cannot be read: ") + std::strerror(error), error);
    }
    return fd;
}

Result<bool> checkStoreInput(const std::string& path, std::uint64_t maxBytes) {
    Result<int> opened = openStoreInput(path, maxBytes);
    if (!opened) return opened.error();
    if (opened.value() < 0) return false;
    ::close(opened.value());
    return true;
}

} // namespace chatd

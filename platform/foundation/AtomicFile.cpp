// POSIX calls behind readWholeFile and writeFileAtomically.
#include "platform/foundation/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace pf {

namespace {

// Closes a descriptor on every path.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    int close() {
        int rc = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = -1;
        return rc;
    }

private:
    int m_fd = -1;
};

Error systemError(const std::filesystem::path& file, const char* action) {
    int code = errno;
    return Error{code, file.string() + ": cannot " + action + ": " + std::strerror(code)};
}

// False, with errno set, when a write fails.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

Result<std::string> readWholeFile(const std::filesystem::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return Error{ENOENT, file.string() + ": no such file"};
        return systemError(file, "open");
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return systemError(file, "read");
    if (S_ISDIR(info.st_mode)) return Error{EISDIR, file.string() + ": is a folder, not a file"};
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return systemError(file, "read");
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

Result<void> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    std::string pattern = file.string() + ".XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC)); // mode 0600
    if (fd.get() < 0) return systemError(file, "create a temporary file");
    auto fail = [&](const char* action) {
        Error error = systemError(file, action);
        ::unlink(temporary.data());
        return error;
    };
    if (!writeAll(fd.get(), bytes)) return fail("write");
    if (::fsync(fd.get()) != 0) return fail("flush");
    if (fd.close() != 0) return fail("close");
    if (::rename(temporary.data(), file.c_str()) != 0) return fail("replace");
    return {};
}

} // namespace pf

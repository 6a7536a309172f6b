// POSIX calls behind readWholeFile, writeAll, keepFileAside, writeFileAtomically and writeNewFileAtomically.
#include "platform/foundation/AtomicFile.h"

#include "platform/foundation/DateFormat.h"
#include "platform/foundation/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

namespace pf {

namespace {

// Reads and replaces whole files through POSIX calls and hands failures back as Error values. Both
// atomic writers first put the bytes in a temporary file beside the target and then give it its
// final name in one step, by rename to replace or by hard link to create, so a reader does not
// meet a half-written file. Errors are built from errno, which is copied before any string work
// can change it. For the same reason a failure is turned into an Error before the temporary file
// is unlinked.
Error systemError(const std::filesystem::path& file, const char* action) {
    int code = errno;
    return Error{code, file.string() + ": cannot " + action + ": " + std::strerror(code)};
}

} // namespace

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        // A short write drops just the bytes taken: if 3 of 10 are written, the next pass offers
        // the remaining 7.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

Result<std::string> readWholeFile(const std::filesystem::path& file, std::size_t maxBytes) {
    // Non-blocking, so a FIFO in the file's place cannot hold the caller until a writer comes.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ENOENT) return Error{ENOENT, file.string() + ": no such file"};
        return systemError(file, "open");
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return systemError(file, "read");
    if (S_ISDIR(info.st_mode)) return Error{EISDIR, file.string() + ": is a folder, not a file"};
    if (!S_ISREG(info.st_mode)) return Error{EINVAL, file.string() + ": not a regular file, not read"};
    auto tooLarge = [&] {
        return Error{EFBIG, file.string() + ": larger than " + std::to_string(maxBytes) + " bytes, not read"};
    };
    // Refuses an oversized file before memory is reserved for it. The size can still change
    // afterwards, so the read loop checks again.
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) return tooLarge();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return systemError(file, "read");
        if (got == 0) break;
        // The bytes held stay at or below maxBytes, so the subtraction cannot wrap. With a limit
        // of 10 and 8 held, a read of 3 exceeds the 2 left and is refused.
        if (static_cast<std::size_t>(got) > maxBytes - bytes.size()) return tooLarge();
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

Result<std::filesystem::path> keepFileAside(const std::filesystem::path& file) {
    const std::string stamp = formatDate(currentDate(), "yyyyMMdd-HHmmss");
    std::filesystem::path aside = file;
    aside += ".corrupt-" + stamp;
    std::error_code ec;
    // The second test enters the loop when exists() itself failed, so that the error is returned
    // and the name is not taken for a free one.
    for (int n = 2; std::filesystem::exists(aside, ec) || ec; ++n) {
        if (ec) return Error{ec.value(), aside.string() + ": " + ec.message()};
        aside = file;
        aside += ".corrupt-" + stamp + "-" + std::to_string(n);
    }
    std::filesystem::rename(file, aside, ec);
    if (ec) return Error{ec.value(), "cannot keep " + file.string() + " aside: " + ec.message()};
    return aside;
}

namespace {

// A fresh temporary file beside `file` (mode 0600) holding `bytes`, synced (unless told
// otherwise) and closed.
Result<std::string> writeTemporary(const std::filesystem::path& file, std::string_view bytes,
                                   Flush flush = Flush::toDisk) {
    // mkostemp needs six X characters at the end and overwrites them in place, hence the writable,
    // NUL-terminated copy. Sharing the target's folder keeps the later rename or link on one file
    // system.
    std::string pattern = file.string() + ".XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) return systemError(file, "create a temporary file");
    auto fail = [&](const char* action) {
        Error error = systemError(file, action);
        ::unlink(temporary.data());
        return error;
    };
    if (!writeAll(fd.get(), bytes)) return fail("write");
    if (flush == Flush::toDisk && ::fsync(fd.get()) != 0) return fail("flush");
    // Closed explicitly because close can report a write error that came late.
    if (fd.close() != 0) return fail("close");
    return std::string(temporary.data());
}

} // namespace

Result<void> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, Flush flush) {
    auto temporary = writeTemporary(file, bytes, flush);
    if (!temporary) return temporary.error();
    // The rename swaps the directory entry, so the result has the temporary file's mode 0600, not
    // the old file's mode. If the name is a symbolic link, the link itself is replaced.
    if (::rename(temporary->c_str(), file.c_str()) != 0) {
        Error error = systemError(file, "replace");
        ::unlink(temporary->c_str());
        return error;
    }
    return {};
}

Result<std::filesystem::path> writeNewFileAtomically(const std::function<std::filesystem::path(int)>& name,
                                                     int attempts, std::string_view bytes) {
    // The temporary file is placed by name(1), so the later names must lie on the same file system
    // for the link to work.
    const std::filesystem::path first = name(1);
    auto temporary = writeTemporary(first, bytes);
    if (!temporary) return temporary.error();
    // A hard link fails on an existing name where a rename would replace it.
    for (int n = 1; n <= attempts; ++n) {
        std::filesystem::path candidate = n == 1 ? first : name(n);
        // Both names now lead to the same file, so unlinking the temporary one leaves the data
        // under the candidate.
        if (::link(temporary->c_str(), candidate.c_str()) == 0) {
            ::unlink(temporary->c_str());
            return candidate;
        }
        // Just a taken name is worth another try; a different failure ends the search.
        if (errno != EEXIST) {
            Error error = systemError(candidate, "create");
            ::unlink(temporary->c_str());
            return error;
        }
    }
    ::unlink(temporary->c_str());
    return Error{EEXIST, first.string() + ": cannot create: every free name is taken"};
}

} // namespace pf

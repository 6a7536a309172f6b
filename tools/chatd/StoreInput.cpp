// Checks of a store file before it is read.
#include "tools/chatd/StoreInput.h"

#include "tools/chatd/ChatServerConfig.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace chatd {

namespace {

// The codes of refusals whose store is sound where it stands (refusesASoundStore).
constexpr int kOtherNames = EMLINK;
constexpr int kLinkBeside = ELOOP;

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "no regular file";
}

// Callers pass 1 for a wrong kind or size, errno for a failed call, and one of the constants above
// for names and links, which is what refusesASoundStore tells apart.
Error inputError(const std::string& path, const std::string& what, int code) {
    return Error{code, "chatd: the store " + path + " " + what};
}

Error readError(const std::string& path, int code) {
    return inputError(path, std::string("cannot be read: ") + std::strerror(code), code);
}

// A regular file of at most `maxBytes`, else the error saying what it is.
Result<void> checkKindAndSize(const struct stat& status, const std::string& path, std::uint64_t maxBytes) {
    if (!S_ISREG(status.st_mode))
        return inputError(path, std::string("is ") + kindOf(status.st_mode) + ", not a regular file", 1);
    // A file of exactly maxBytes passes. The kind is checked first because st_size says how much
    // there is to read only for a regular file.
    if (static_cast<std::uint64_t>(status.st_size) > maxBytes)
        return inputError(path,
                          "holds " + std::to_string(status.st_size) + " bytes, more than the " +
                              std::to_string(maxBytes) + " a store of this service's bounds may hold",
                          1);
    return {};
}

// Opens with `flags` (O_NONBLOCK added: opening a named pipe for reading would wait for a writer,
// for good), then checks what was opened; the descriptor blocks again. -1 when there is nothing.
Result<int> openChecked(const std::string& path, int flags, std::uint64_t maxBytes) {
    // O_NOCTTY keeps a terminal at the path from becoming the service's controlling one, and
    // O_CLOEXEC keeps the descriptor out of programs it starts. The mode 0600 counts only when
    // O_CREAT makes the file.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    // With O_CREAT a missing folder falls through to the "cannot be made" error instead, since
    // then nothing could be created.
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR) && !(flags & O_CREAT)) return -1; // nothing kept yet
    // Opening a folder for writing fails with EISDIR. Opened for reading only, it succeeds and is
    // refused by the kind check below, in the same words.
    if (fd < 0 && errno == EISDIR) return inputError(path, "is a folder, not a regular file", 1);
    if (fd < 0) {
        const char* what = (flags & O_CREAT)               ? "cannot be made: "
                           : (flags & O_ACCMODE) == O_RDWR ? "cannot be opened for writing: "
                                                           : "cannot be read: ";
        return inputError(path, what + std::string(std::strerror(errno)), errno);
    }
    struct stat status {};
    // Asking the descriptor rather than the path means the file judged is the one opened, even if
    // the path is replaced in between.
    Result<void> checked = ::fstat(fd, &status) == 0 ? checkKindAndSize(status, path, maxBytes)
                                                     : Result<void>(readError(path, errno));
    const int fileFlags = checked ? ::fcntl(fd, F_GETFL) : 0;
    // F_SETFL replaces the status flags as a whole, so they are read first and only O_NONBLOCK is
    // taken out.
    if (checked && (fileFlags < 0 || ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0))
        checked = readError(path, errno);
    // Every refusal after the opening ends here, so the caller has a descriptor to close only on
    // success.
    if (!checked) {
        ::close(fd);
        return checked.error();
    }
    return fd;
}

} // namespace

std::uint64_t maxStoreFileBytes(const ChatServerConfig& config) {
    // The cast comes before the sum so that sum and product are made in 64 bits: 300 MB of
    // messages and 100 MB of accounts give a limit of 1600 MB.
    return 4 * (static_cast<std::uint64_t>(config.maxStoredBytes) + config.maxAccountBytes);
}

Result<int> openStoreInput(const std::string& path, std::uint64_t maxBytes) {
    return openChecked(path, O_RDONLY, maxBytes);
}

Result<int> openStoreFile(const std::string& path, std::uint64_t maxBytes) {
    return openChecked(path, O_RDWR, maxBytes);
}

Result<int> makeStoreFile(const std::string& path, std::uint64_t maxBytes) {
    // O_CREAT turns "nothing there" into a new file or an error, so -1 is not a result here.
    return openChecked(path, O_RDWR | O_CREAT, maxBytes);
}

Result<void> checkStoreNames(int fd, const std::string& path) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return readError(path, errno);
    // The link count belongs to the file, not to the path, so symbolic links leading to the store
    // do not raise it.
    if (status.st_nlink <= 1) return {};
    return inputError(path,
                      "has " + std::to_string(status.st_nlink) +
                          " names (hard links): what the service writes would change the file under "
                          "its other names too, and SQLite's journal beside one name is not seen from "
                          "another; make it a file of its own (cp -p " +
                          path + " " + path + ".own && mv " + path + ".own " + path + ")",
                      kOtherNames);
}

Result<void> checkBesideStore(const std::string& path, std::uint64_t maxBytes) {
    // Beside the file the store's links lead to, where SQLite keeps them.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    // realpath() fails when nothing is at the path yet; the names beside the path as given are
    // then checked.
    const std::string store = resolved ? resolved.get() : path;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string file = store + suffix;
        struct stat status {};
        // lstat() looks at a link itself; stat() would follow it and the symbolic link test below
        // could not succeed.
        if (::lstat(file.c_str(), &status) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) continue;
            return readError(file, errno);
        }
        if (S_ISLNK(status.st_mode))
            return inputError(file,
                              "is a symbolic link: SQLite keeps that file beside the store itself and does "
                              "not open it through a link; remove the link (rm " +
                                  file + ")",
                              kLinkBeside);
        // The kind goes before the link count because a folder commonly counts several links of
        // its own and would be reported as having hard links.
        Result<void> checked = checkKindAndSize(status, file, maxBytes);
        if (!checked) return checked;
        if (status.st_nlink > 1)
            return inputError(
                file,
                "has " + std::to_string(status.st_nlink) +
                    " names (hard links): SQLite would write through it into the file under its "
                    "other names; make it a file of its own (cp -p " +
                    file + " " + file + ".own && mv " + file + ".own " + file + ")",
                kOtherNames);
    }
    return {};
}

bool refusesASoundStore(const Error& error) {
    // EBUSY is the code StoreLock::take gives for a store another service holds. Refusals with
    // code 1, such as a file too large, answer false.
    return error.code == EBUSY || error.code == kOtherNames || error.code == kLinkBeside;
}

} // namespace chatd

// Whole-file reads, whole writes to a descriptor, atomic whole-file writes and the keeping aside
// of unreadable files, shared by the property-list, JSON and strings-table readers, the settings
// stores and the logs. Errors name the file and quote the system's reason.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/foundation/Result.h"

namespace pf {

// The largest file readWholeFile reads unless told otherwise.
inline constexpr std::size_t kMaxReadBytes = std::size_t{64} << 20;

// The bytes of `file`. A missing file gives an error with code ENOENT. Only a regular file is
// read (after following symbolic links): a folder, FIFO, socket or device is refused (EISDIR
// for a folder, else EINVAL) without waiting for a writer, and so is a file of more than
// `maxBytes` bytes (EFBIG), also one that grows past it while being read.
Result<std::string> readWholeFile(const std::filesystem::path& file, std::size_t maxBytes = kMaxReadBytes);

// Writes all of `bytes` to `fd`, again after an interruption or a short write. False, with errno
// set, when a write fails.
bool writeAll(int fd, std::string_view bytes);

// Renames `file`, which cannot be read as what it should hold, to
// "<name>.corrupt-<yyyyMMdd-HHmmss>" (the run loop's current date; "-2", "-3" ... appended when
// that name is taken), so a fresh file can take its place without the old one being lost.
// The new path, or an error naming the file, which then stays where it was.
Result<std::filesystem::path> keepFileAside(const std::filesystem::path& file);

// Whether an atomic write waits for the disk before the new file takes the old one's place.
// `unflushed` is for files nothing is lost with: logs, and copies rebuilt at every start. A
// reader still sees the old file or the whole new one, but after a power cut the new one may
// come back empty.
enum class Flush { toDisk, unflushed };

// Writes `bytes` to a fresh temporary file in the folder of `file` (mode 0600), syncs it (unless
// told otherwise) and renames it over `file`. The folder must exist; on failure `file` is
// untouched and the temporary file is removed.
Result<void> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                 Flush flush = Flush::toDisk);

// The same, but never over an existing file: the file appears whole under the first of
// name(1), name(2) ... name(attempts) that does not exist yet, which is answered. An error
// with code EEXIST when every one exists; on failure the temporary file is removed.
Result<std::filesystem::path> writeNewFileAtomically(const std::function<std::filesystem::path(int)>& name,
                                                     int attempts, std::string_view bytes);

} // namespace pf

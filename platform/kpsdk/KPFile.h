// Files the simulated service reads and writes (internal): a reader that takes only a regular file
// of bounded size, without waiting on a FIFO or device named in its place, and a writer whose
// files are readable by their owner only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kpfile {

inline constexpr std::size_t kMaxServiceFileBytes = std::size_t{16} << 20; // a KPSDK_SERVICE file
inline constexpr std::size_t kMaxPictureBytes = std::size_t{16} << 20;     // an avatar

// The bytes of the regular file `path` (links followed), at most `maxBytes`; nothing, with
// `error` saying why ("<path>: not a regular file, not read"), for a missing, unreadable,
// special or larger file.
std::optional<std::vector<std::uint8_t>> readRegularFile(const std::string& path, std::size_t maxBytes,
                                                         std::string& error);

// Writes `bytes` to `path`, replacing its content, mode 0600 also for a file that was there.
bool writeOwnerOnly(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace kpfile

// Whole-file reads and atomic whole-file writes, shared by the property-list, JSON and
// strings-table readers. Errors name the file and quote the system's reason.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/foundation/Result.h"

namespace pf {

// The bytes of `file`. A missing file gives an error with code ENOENT.
Result<std::string> readWholeFile(const std::filesystem::path& file);

// Writes `bytes` to a fresh temporary file in the folder of `file` (mode 0600), syncs it and
// renames it over `file`. The folder must exist; on failure `file` is untouched and the
// temporary file is removed.
Result<void> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

} // namespace pf

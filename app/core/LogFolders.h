// Where the application's own logs live: Documents/Log (process, web-page and crash logs) and
// Documents/UILog (the rolling UI log), and the size above which a log is rotated at start-up.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/foundation/Result.h"

class LogFolders {
public:
    static constexpr std::uint64_t kRotationBytes = 20'000'000; // rotated when strictly larger

    static pf::Result<std::filesystem::path> logFolder();   // Documents/Log, not created
    static pf::Result<std::filesystem::path> uiLogFolder(); // Documents/UILog, not created
    // Documents/Log, created with its parents (owner-only) when missing.
    static pf::Result<std::filesystem::path> ensureLogFolder();
};

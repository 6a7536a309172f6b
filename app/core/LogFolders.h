// Where the logs live: Documents/Log (process, web-page and crash logs), Documents/UILog (the
// rolling UI log) and Documents/log (the messaging library's log and history, the network
// test's report), and the size above which a log is rotated at start-up.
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
    // Documents/log, the same way: the messaging library writes there but makes no folder.
    static pf::Result<std::filesystem::path> ensureMessagingLogFolder();
};

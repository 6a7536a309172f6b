// KPUtilsLogs: log rotations and time text.
#include "app/core/KPUtilsLogs.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/core/FileManager.h"
#include "app/core/LogFolders.h"
#include "app/core/ProcessLog.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/ResetHooks.h"

namespace fs = std::filesystem;

namespace {

// Copies `from` over `to`; the error text is empty on success.
std::string copyOver(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return ec ? (ec.message().empty() ? std::string("unknown error") : ec.message()) : std::string();
}

// Whether the standard streams were pointed at the process log and no rotation has moved that
// log aside since. Main thread.
bool& streamsOnProcessLog() {
    static bool pointed = false;
    static const pf::ResetHook hook(pf::ResetStage::values, "process log streams", [] { pointed = false; });
    return pointed;
}

} // namespace

void KPUtilsLogs::saveNewLogWhenOldLogTooBig() {
    auto folder = LogFolders::ensureLogFolder();
    if (!folder) {
        std::fprintf(stderr, "error = %s\n", folder.error().message.c_str());
        return; // the streams stay where they are
    }
    // Once per rotation: the streams already append to the log, and reopening them at every call
    // start would also take them back from whoever pointed them elsewhere since (a test runner).
    const auto reopen = streamsOnProcessLog() ? ProcessLog::Reopen::whenRotated : ProcessLog::Reopen::always;
    streamsOnProcessLog() = ProcessLog::rotateAndReopen(*folder / "KPLOG.log", reopen);
    // Between call starts too: the messaging library writes there what peers make it write.
    if (streamsOnProcessLog()) ProcessLog::watch(*folder / "KPLOG.log");
}

void KPUtilsLogs::saveUILogWhenTooBig() {
    auto folder = LogFolders::uiLogFolder();
    if (!folder) return;
    fs::path log = *folder / "KPUILOG.log";
    if (getFileSize(log.string()) <= LogFolders::kRotationBytes) return;
    std::error_code ec;
    fs::remove(*folder / "KPUILOG2.log", ec);
    if (saveFile()) fs::remove(log, ec);
}

bool KPUtilsLogs::saveFile() {
    auto folder = LogFolders::uiLogFolder();
    if (!folder) {
        std::fprintf(stderr, "Not Copied %s\n", folder.error().message.c_str());
        return false;
    }
    std::string failure = copyOver(*folder / "KPUILOG.log", *folder / "KPUILOG2.log");
    if (!failure.empty()) {
        std::fprintf(stderr, "Not Copied %s\n", failure.c_str());
        return false;
    }
    std::fprintf(stderr, "Copied\n");
    return true;
}

std::uint64_t KPUtilsLogs::getFileSize(const std::string& path) {
    return FileManager::getFileSize(path);
}

std::string KPUtilsLogs::getCurrentTimes() {
    return pf::formatDate(pf::currentDate(), "yyyy-MM-dd HH:mm:ss");
}

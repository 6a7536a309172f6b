// KPUtilsLogs: log rotations and time text.
#include "app/core/KPUtilsLogs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/core/FileManager.h"
#include "app/core/LogFolders.h"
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

// Keeps `log` as `backup` when it is larger than the rotation size; `log` is removed only once
// its copy exists. Reports like the original ("Copied", "Not Copied <reason>"). True when `log`
// was moved aside, so a new one starts.
bool rotate(const fs::path& log, const fs::path& backup) {
    if (FileManager::getFileSize(log.string()) <= LogFolders::kRotationBytes) return false;
    std::error_code ec;
    fs::remove(backup, ec); // a failure shows in the copy
    std::string failure = copyOver(log, backup);
    if (!failure.empty()) {
        std::fprintf(stderr, "Not Copied %s\n", failure.c_str());
        return false;
    }
    std::fprintf(stderr, "Copied\n");
    fs::remove(log, ec);
    return true;
}

// Whether the standard streams were pointed at the process log and no rotation has moved that
// log aside since. Main thread.
bool& streamsOnProcessLog() {
    static bool pointed = false;
    static const pf::ResetHook hook(pf::ResetStage::values, "process log streams", [] { pointed = false; });
    return pointed;
}

// Points standard output and standard error at `file` (append, created owner-only).
bool redirectStandardStreams(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "cannot open %s: %s\n", file.c_str(), std::strerror(errno));
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    bool moved = ::dup2(fd, STDOUT_FILENO) >= 0 && ::dup2(fd, STDERR_FILENO) >= 0;
    ::close(fd);
    return moved;
}

} // namespace

void KPUtilsLogs::saveNewLogWhenOldLogTooBig() {
    auto folder = LogFolders::ensureLogFolder();
    if (!folder) {
        std::fprintf(stderr, "error = %s\n", folder.error().message.c_str());
        return; // the streams stay where they are
    }
    const bool rotated = rotate(*folder / "KPLOG.log", *folder / "KPLOG2.log");
    // Once per rotation: the streams already append to the log, and reopening them at every call
    // start would also take them back from whoever pointed them elsewhere since (a test runner).
    if (streamsOnProcessLog() && !rotated) return;
    streamsOnProcessLog() = redirectStandardStreams(*folder / "KPLOG.log");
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

// The web-page log.
#include "app/core/WebLogTool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "app/core/FileManager.h"
#include "app/core/LogFolders.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DateFormat.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNewLogText = "文件";

void createLog(const fs::path& log) {
    // A log's lines are never flushed one by one either; a failure: no log this run.
    (void)pf::writeFileAtomically(log, kNewLogText, pf::Flush::unflushed);
}

// The log becomes weblog2.log (replacing the previous generation) and a fresh log starts.
void rotate(const fs::path& log) {
    const fs::path backup = log.parent_path() / "weblog2.log";
    std::error_code ec;
    fs::remove(backup, ec);
    fs::copy_file(log, backup, fs::copy_options::overwrite_existing, ec);
    if (ec) return; // the log stays and keeps its entries
    fs::remove(log, ec);
    createLog(log); // later entries of this run are not dropped
}

} // namespace

std::string WebLogTool::webLogPath() {
    auto folder = LogFolders::logFolder();
    return folder ? (*folder / "weblog.log").string() : std::string();
}

void WebLogTool::startWebLog() {
    std::string path = webLogPath();
    if (path.empty()) return;
    fs::path log = path;
    std::error_code ec;
    if (!fs::exists(log, ec)) {
        // A fresh installation has no Documents/Log yet: it is made here, so the pages' lines of
        // the first run are kept too.
        if (LogFolders::ensureLogFolder()) createLog(log);
        return;
    }
    if (FileManager::getFileSize(path) > LogFolders::kRotationBytes) rotate(log);
}

void WebLogTool::saveLog(std::string_view message) {
    std::string path = webLogPath();
    if (path.empty()) return;
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC); // no O_CREAT: a missing log stays missing
    if (fd < 0) return;
    // A page may write without end during one run: past the limit the log rotates as at start-up.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) > LogFolders::kRotationBytes) {
        ::close(fd);
        rotate(path);
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0) return;
    }
    std::string entry = "\n";
    entry += pf::formatDate(pf::currentDate(), "yyyy-MM-dd HH: mm: ss: SSS");
    entry += "  ";
    entry.append(message);
    const char* data = entry.data();
    std::size_t left = entry.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    ::close(fd);
}

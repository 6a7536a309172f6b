// The web-page log.
#include "app/core/WebLogTool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/core/LogFolders.h"
#include "app/core/OwnLogFile.h"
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

// Opens the log for appending as the process log is opened: only a file of its own. A named pipe
// at its name would hang the main thread at the first entry, and a link would write into another
// file; such a thing is replaced by a new log, and standard error says so. -1 when the log is
// missing or cannot be opened.
int openWebLog(const fs::path& log) {
    const OwnLogFile::Opened opened = OwnLogFile::open(log, OwnLogFile::WhenMissing::fail);
    if (opened.fd >= 0 && !opened.replaced.empty()) {
        (void)pf::writeAll(opened.fd, kNewLogText);
        std::fprintf(stderr, "%s was %s; a file of its own replaces it\n", log.filename().c_str(),
                     opened.replaced.c_str());
    }
    return opened.fd;
}

// Whether the open log is larger than the rotation size.
bool pastTheLimit(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) > LogFolders::kRotationBytes;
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
    if (!fs::exists(fs::symlink_status(log, ec))) { // nothing at the name, not even a link
        // A fresh installation has no Documents/Log yet: it is made here, so the pages' lines of
        // the first run are kept too.
        if (LogFolders::ensureLogFolder()) createLog(log);
        return;
    }
    const int fd = openWebLog(log);
    if (fd < 0) return;
    const bool rotates = pastTheLimit(fd);
    ::close(fd);
    if (rotates) rotate(log);
}

void WebLogTool::saveLog(std::string_view message) {
    std::string path = webLogPath();
    if (path.empty()) return;
    int fd = openWebLog(path); // a missing log stays missing
    if (fd < 0) return;
    // A page may write without end during one run: past the limit the log rotates as at start-up.
    if (pastTheLimit(fd)) {
        ::close(fd);
        rotate(path);
        fd = openWebLog(path);
        if (fd < 0) return;
    }
    std::string entry = "\n";
    entry += pf::formatDate(pf::currentDate(), "yyyy-MM-dd HH: mm: ss: SSS");
    entry += "  ";
    entry.append(message);
    (void)pf::writeAll(fd, entry); // a log entry that cannot be written is lost, not reported
    ::close(fd);
}

// The UI log's rolling file sink.
#include "app/core/RollingFileSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The file's last change as a message time; nothing when it cannot be read.
std::optional<spdlog::log_clock::time_point> lastChange(const fs::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) return std::nullopt;
    auto since = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    return spdlog::log_clock::time_point(std::chrono::duration_cast<spdlog::log_clock::duration>(since));
}

} // namespace

RollingFileSink::RollingFileSink(fs::path folder, RollingFileRules rules)
    : m_folder(std::move(folder)), m_rules(std::move(rules)) {}

fs::path RollingFileSink::currentFile() {
    std::lock_guard lock(mutex_);
    return m_current;
}

void RollingFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    if (m_current.empty())
        openFirstFile(msg.time);
    else if (m_rules.rollingPeriod.count() > 0 && msg.time - m_currentSince >= m_rules.rollingPeriod)
        startNewFile(msg.time);
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    m_file.write(line);
    m_file.flush(); // each entry reaches the file at once, so a crash loses nothing queued here
    if (m_rules.maximumFileSize > 0 && m_file.size() > m_rules.maximumFileSize) startNewFile(msg.time);
}

void RollingFileSink::flush_() {
    if (!m_current.empty()) m_file.flush();
}

void RollingFileSink::openFirstFile(TimePoint now) {
    auto files = ownFilesNewestFirst();
    if (!files.empty()) {
        std::error_code ec;
        const fs::path& newest = files.front();
        auto size = fs::file_size(newest, ec);
        auto since = lastChange(newest);
        bool small = !ec && (m_rules.maximumFileSize == 0 || size <= m_rules.maximumFileSize);
        bool young = since && (m_rules.rollingPeriod.count() == 0 || now - *since < m_rules.rollingPeriod);
        if (small && young) {
            m_file.open(newest.string());
            m_current = newest;
            m_currentSince = *since;
            return;
        }
    }
    startNewFile(now);
}

void RollingFileSink::startNewFile(TimePoint now) {
    m_file.close();
    std::error_code ec;
    if (fs::create_directories(m_folder, ec))
        fs::permissions(m_folder, fs::perms::owner_all, ec); // private logs
    fs::path next = firstFreeName();
    m_current.clear();
    // Made owner-only before spdlog opens it, since the UI log names the people in a meeting.
    if (int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600); fd >= 0) ::close(fd);
    m_file.open(next.string()); // throws on failure; spdlog reports it
    m_current = next;
    m_currentSince = now;
    deleteOldFiles();
}

void RollingFileSink::deleteOldFiles() {
    if (m_rules.maximumNumberOfLogFiles == 0) return;
    std::size_t kept = 1; // the current file
    for (const fs::path& file : ownFilesNewestFirst()) {
        if (file == m_current) continue;
        if (kept < m_rules.maximumNumberOfLogFiles) {
            ++kept;
            continue;
        }
        std::error_code ec;
        fs::remove(file, ec); // a file that cannot be removed is tried again at the next roll
    }
}

bool RollingFileSink::isOwnFile(const fs::path& file) const {
    std::string name = file.filename().string();
    const std::string& base = m_rules.baseName;
    if (name == base + ".log") return true;
    // "<base> <n>.log" with n >= 2 and no leading zero
    if (!name.starts_with(base + " ") || !name.ends_with(".log")) return false;
    std::string number = name.substr(base.size() + 1, name.size() - base.size() - 1 - 4);
    if (number.empty() || number.size() > 9 || number[0] == '0') return false;
    if (!std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    return std::stoul(number) >= 2;
}

std::vector<fs::path> RollingFileSink::ownFilesNewestFirst() const {
    std::vector<std::pair<spdlog::log_clock::time_point, fs::path>> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(m_folder, ec)) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError) || entry.is_symlink(typeError) || !isOwnFile(entry.path()))
            continue;
        if (auto since = lastChange(entry.path())) files.emplace_back(*since, entry.path());
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<fs::path> paths;
    for (auto& [since, path] : files)
        paths.push_back(std::move(path));
    return paths;
}

fs::path RollingFileSink::firstFreeName() const {
    fs::path candidate = m_folder / (m_rules.baseName + ".log");
    std::error_code ec;
    // An unreadable folder ends the search; opening the candidate then reports the reason.
    for (int n = 2; fs::symlink_status(candidate, ec).type() != fs::file_type::not_found && !ec; ++n)
        candidate = m_folder / (m_rules.baseName + " " + std::to_string(n) + ".log");
    return candidate;
}

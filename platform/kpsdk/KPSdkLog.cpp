// The SDK log file with size rotation.
#include "platform/kpsdk/KPSdkLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace {

// Appends timestamped, level-tagged lines to a log file and, if asked, to standard error.
// configure() only records the path and the size already on disk; write() filters each line,
// rotates if needed and opens the file on first use. Public methods take m_mutex, and the helpers
// ending in Locked rely on the caller holding it, since the mutex is not recursive.
std::string timestamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(ms));
    return text;
}

const char* levelTag(KPLogLevel level) {
    switch (level) {
    case KPLogLevel::error: return "E";
    case KPLogLevel::info: return "I";
    case KPLogLevel::debug: return "D";
    }
    return "?";
}

} // namespace

void KPSdkLog::configure(KPLogLevel level, const std::string& directory, const std::string& file,
                         std::uint32_t maxBytes) {
    std::lock_guard lock(m_mutex);
    m_level = level;
    m_maxBytes = maxBytes;
    m_out.reset();
    m_failed = false;
    if (directory.empty() || file.empty()) {
        m_path.clear();
        return;
    }
    m_path = (std::filesystem::path(directory) / (file + ".log")).string();
    std::error_code ec;
    // Starting from the existing file's size makes the limit hold across runs, as the file is
    // opened for appending.
    m_size = std::filesystem::exists(m_path, ec) ? std::filesystem::file_size(m_path, ec) : 0;
    if (ec) m_size = 0;
}

void KPSdkLog::setEnabled(bool enabled) {
    std::lock_guard lock(m_mutex);
    m_enabled = enabled;
}

void KPSdkLog::setConsoleLevel(KPLogLevel level) {
    std::lock_guard lock(m_mutex);
    m_consoleLevel = level;
}

std::string KPSdkLog::path() const {
    std::lock_guard lock(m_mutex);
    return m_path;
}

void KPSdkLog::write(KPLogLevel level, const std::string& text) {
    std::lock_guard lock(m_mutex);
    if (!m_enabled) return;
    const std::string line = timestamp() + " [" + levelTag(level) + "] " + text + "\n";
    // Tested before the path and the file level, so the console still gets lines when no file is
    // named.
    if (m_consoleLevel && level <= *m_consoleLevel) std::cerr << "kpsdk " << line;
    if (m_path.empty() || level > m_level) return;
    // With a limit of 100, 90 bytes written and a 20-byte line, 110 exceeds 100 and the file
    // rotates first. A limit of 0 turns rotation off, and an empty file is not rotated, so a line
    // longer than the limit is still written whole.
    if (m_maxBytes > 0 && m_size > 0 && m_size + line.size() > m_maxBytes) rotateLocked();
    if (!m_out && !openLocked()) return;
    std::fwrite(line.data(), 1, line.size(), m_out.get());
    std::fflush(m_out.get());
    m_size += line.size();
}

void KPSdkLog::rotateLocked() {
    m_out.reset();
    std::error_code ec;
    std::filesystem::remove(m_path + "." + std::to_string(kKeptFiles), ec);
    // Going from the highest number down frees each target name first: .2 becomes .3, then .1
    // becomes .2. Errors are ignored because early on these files do not exist yet.
    for (int i = kKeptFiles - 1; i >= 1; --i)
        std::filesystem::rename(m_path + "." + std::to_string(i), m_path + "." + std::to_string(i + 1), ec);
    std::filesystem::rename(m_path, m_path + ".1", ec);
    m_size = 0;
}

bool KPSdkLog::openLocked() {
    // Created owner-only; an older file made under a looser umask is narrowed as well.
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0) m_out.reset(::fdopen(fd, "a"));
    if (m_out) return true;
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    if (fd >= 0) ::close(fd); // fdopen did not take it over
    if (!m_failed)
        std::cerr << "kpsdk: cannot open the log file " << m_path << ": " << std::strerror(error) << "\n";
    m_failed = true;
    return false;
}

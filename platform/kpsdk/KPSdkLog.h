// The SDK's own log (internal): one line per call and per raised event, written to
// <directory>/<file>.log once setLog() named them, rotated when the next line would pass the
// size limit (kpsdk.log -> kpsdk.log.1 -> ... -> kpsdk.log.3, the oldest dropped). The files name
// accounts and meetings, so they are owner-only (0600) whatever the umask. Thread-safe. Secrets
// never reach it: callers mask them before writing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/kpsdk/KPEnums.h"

class KPSdkLog {
public:
    static constexpr int kKeptFiles = 3;

    void configure(KPLogLevel level, const std::string& directory, const std::string& file, std::uint32_t maxBytes);
    void setEnabled(bool enabled);
    void setConsoleLevel(KPLogLevel level); // lines at or below it also go to standard error
    void write(KPLogLevel level, const std::string& text);
    std::string path() const;

private:
    struct FileClose {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    void rotateLocked();
    bool openLocked();

    mutable std::mutex m_mutex; // guards every field below
    KPLogLevel m_level = KPLogLevel::info;
    std::optional<KPLogLevel> m_consoleLevel;
    std::string m_path; // empty: no file named yet
    std::uint64_t m_maxBytes = 0;
    std::uint64_t m_size = 0;
    bool m_enabled = true;
    bool m_failed = false; // reported once on standard error
    std::unique_ptr<std::FILE, FileClose> m_out; // open while lines are written
};

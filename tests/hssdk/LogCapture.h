// Test helpers: LogCapture installs a log function that keeps every line it is given (for the
// life of the object, restoring the previous function and global mask afterwards); TempDir makes
// and removes a fresh folder.
#pragma once

#include "LogCore.h"

#include <gtest/gtest.h>
#include <regex.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace hs::engine::test {

class LogCapture {
public:
    struct Line {
        std::string tag; // empty for a null tag
        int level;
        std::string text;
    };

    explicit LogCapture(unsigned mask = 61)
        : m_previous(hs_get_log_handler()), m_previousMask(hs_get_log_level_mask(nullptr)) {
        clear();
        hs_set_log_handler(&LogCapture::handler);
        hs_set_log_level_mask(nullptr, mask);
    }
    ~LogCapture() {
        hs_set_log_handler(m_previous);
        hs_set_log_level_mask(nullptr, m_previousMask);
    }

    static std::vector<Line> lines() {
        std::lock_guard<std::mutex> lock(mutex());
        return store();
    }
    // Lines whose text contains part.
    static size_t count(const std::string& part) {
        auto all = lines();
        return static_cast<size_t>(std::count_if(all.begin(), all.end(), [&](const Line& line) {
            return line.text.find(part) != std::string::npos;
        }));
    }
    // The texts of the warnings that contain every one of parts, in order.
    static std::vector<std::string> warningsWith(const std::vector<std::string>& parts) {
        std::vector<std::string> found;
        for (const Line& line : lines())
            if (line.level == HS_LOG_LEVEL_WARNING &&
                std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
                    return line.text.find(part) != std::string::npos;
                }))
                found.push_back(line.text);
        return found;
    }
    static void clear() {
        std::lock_guard<std::mutex> lock(mutex());
        store().clear();
    }
    static void handler(const char* tag, int level, const char* format, va_list arguments) {
        std::string text = formatString(format, arguments);
        std::lock_guard<std::mutex> lock(mutex());
        store().push_back({tag ? tag : "", level, text});
    }

private:
    static std::mutex& mutex() {
        static std::mutex s_mutex;
        return s_mutex;
    }
    static std::vector<Line>& store() {
        static std::vector<Line> s_lines;
        return s_lines;
    }
    HsLogFunc m_previous;
    unsigned m_previousMask;
};

// Whole-text match against a POSIX extended regular expression (std::regex trips g++ 12's
// uninitialised-use warnings under the sanitizers).
inline bool matches(const std::string& text, const std::string& pattern) {
    regex_t compiled;
    if (regcomp(&compiled, ("^(" + pattern + ")$").c_str(), REG_EXTENDED | REG_NOSUB) != 0) return false;
    bool result = regexec(&compiled, text.c_str(), 0, nullptr, 0) == 0;
    regfree(&compiled);
    return result;
}

class TempDir {
public:
    TempDir() : TempDir(::testing::TempDir(), "hssdk_") {}
    TempDir(const std::filesystem::path& base, const std::string& prefix) {
        std::string pattern = (base / (prefix + "XXXXXX")).string();
        char* made = mkdtemp(pattern.data());
        if (!made) std::abort();
        m_path = made;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace hs::engine::test

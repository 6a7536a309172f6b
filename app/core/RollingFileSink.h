// The UI log's rolling file logger, an spdlog sink. Its own files are "<base>.log" and
// "<base> <n>.log" (n = 2, 3, ...) in its folder; every other file there, such as the
// start-up rotation's "<base>2.log" or another program's log, is never continued, written or
// deleted. At the first message it continues its newest own file when that is at most the
// maximum size and younger than the rolling period (age from the file's last change),
// otherwise it starts a new file under the first free name. After a write that leaves the file
// larger than the maximum size, or before a write once the period has passed, it rolls: it
// starts a new file and deletes its own older files beyond the maximum count. Times come from
// the messages (the run loop's clock). Thread-safe through spdlog's sink mutex.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>

struct RollingFileRules {
    std::string baseName = "KPUILOG";
    std::uint64_t maximumFileSize = 41'943'040;                // bytes; 0: no limit
    std::chrono::milliseconds rollingPeriod{86'400'000'000LL}; // 1,000 days; 0: no limit
    std::size_t maximumNumberOfLogFiles = 1;                   // own files kept, current included
};

class RollingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    RollingFileSink(std::filesystem::path folder, RollingFileRules rules);

    // The file now written, or empty before the first message.
    std::filesystem::path currentFile();

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    using TimePoint = spdlog::log_clock::time_point;

    void openFirstFile(TimePoint now);
    void startNewFile(TimePoint now);
    void deleteOldFiles();
    bool isOwnFile(const std::filesystem::path& file) const;
    std::vector<std::filesystem::path> ownFilesNewestFirst() const;
    std::filesystem::path firstFreeName() const;

    const std::filesystem::path m_folder;
    const RollingFileRules m_rules;
    spdlog::details::file_helper m_file;
    std::filesystem::path m_current; // empty: no file open yet
    TimePoint m_currentSince{};      // when the current file was started (or last changed)
};

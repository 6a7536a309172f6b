// One spdlog asynchronous logger with a fan-out sink, so loggers can be added while it runs,
// and a flush barrier that tells when the worker has written everything queued before it.
#include "app/core/AppLog.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/syslog_sink.h>
#include <syslog.h>

#include "app/core/RollingFileSink.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Messages; a full queue makes callers wait for the writer, never drops. spdlog builds every slot
// (about 400 bytes each) at the first line: 8192 slots cost the start-up some 3 MB of page faults
// for the few dozen lines it writes. 512 holds ten times what a start writes; a longer burst
// waits only while the writer catches up.
constexpr std::size_t kQueueLength = 512;

// The loggers, called in the order they were added; flush_ counts completed flushes.
class FanOutSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    void add(std::shared_ptr<spdlog::sinks::sink> sink) {
        std::lock_guard lock(mutex_);
        m_sinks.push_back(std::move(sink));
    }
    void clear() {
        std::lock_guard lock(mutex_);
        m_sinks.clear();
    }
    void waitForFlush(std::uint64_t count) {
        std::unique_lock lock(m_flushMutex);
        m_flushed.wait(lock, [&] { return m_flushCount >= count; });
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        for (auto& sink : m_sinks)
            if (sink->should_log(msg.level)) sink->log(msg);
    }
    void flush_() override {
        for (auto& sink : m_sinks)
            sink->flush();
        std::lock_guard lock(m_flushMutex);
        ++m_flushCount;
        m_flushed.notify_all();
    }

private:
    std::vector<std::shared_ptr<spdlog::sinks::sink>> m_sinks; // guarded by mutex_
    std::mutex m_flushMutex;                                   // guards m_flushCount
    std::condition_variable m_flushed;
    std::uint64_t m_flushCount = 0;
};

// The console logger: standard error, once released. Lines that come before are held (up to
// kHeldLines, the oldest dropped beyond: a start-up writes a few dozen).
class ConsoleSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    void release() {
        std::lock_guard lock(mutex_);
        m_released = true;
        for (const std::string& line : m_held)
            std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        m_held.clear();
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t formatted;
        formatter_->format(msg, formatted);
        if (m_released) {
            std::fwrite(formatted.data(), 1, formatted.size(), stderr);
            return;
        }
        if (m_held.size() == kHeldLines) m_held.erase(m_held.begin());
        m_held.emplace_back(formatted.data(), formatted.size());
    }
    void flush_() override {
        if (m_released) std::fflush(stderr);
    }

private:
    static constexpr std::size_t kHeldLines = 1024;
    bool m_released = false;         // guarded by mutex_
    std::vector<std::string> m_held; // guarded by mutex_
};

struct Framework {
    std::shared_ptr<spdlog::details::thread_pool> pool =
        std::make_shared<spdlog::details::thread_pool>(kQueueLength, 1);
    std::shared_ptr<FanOutSink> fanOut = std::make_shared<FanOutSink>();
    std::shared_ptr<spdlog::async_logger> logger =
        std::make_shared<spdlog::async_logger>("app", fanOut, pool, spdlog::async_overflow_policy::block);
    std::mutex flushOrder; // makes flush numbers follow the order the flushes are queued
    std::uint64_t flushesRequested = 0;
    std::mutex consoleMutex;              // guards console
    std::shared_ptr<ConsoleSink> console; // the console logger, until released

    Framework() {
        logger->set_level(spdlog::level::info);
        logger->flush_on(spdlog::level::off); // flushes only on request: they are the barrier
    }
};

// Never destroyed: other threads may log while the process exits.
Framework& framework() {
    static Framework* instance = new Framework;
    return *instance;
}

} // namespace

void AppLog::addSystemLogger() {
    addLogger(
        std::make_shared<spdlog::sinks::syslog_sink_mt>("QuorvaneEnterprise", LOG_PID, LOG_USER, false));
}

void AppLog::addConsoleLogger() {
    auto sink = std::make_shared<ConsoleSink>();
    sink->set_pattern("%Y-%m-%d %H:%M:%S.%e %v");
    {
        std::lock_guard lock(framework().consoleMutex);
        framework().console = sink;
    }
    addLogger(std::move(sink));
}

void AppLog::releaseConsoleLogger() {
    flush(); // what was queued before now waits in the sink
    std::shared_ptr<ConsoleSink> sink;
    {
        std::lock_guard lock(framework().consoleMutex);
        sink = std::move(framework().console);
    }
    if (sink) sink->release();
}

void AppLog::addRollingFileLogger(const std::filesystem::path& folder) {
    auto sink = std::make_shared<RollingFileSink>(folder, RollingFileRules{});
    sink->set_pattern("%Y/%m/%d %H:%M:%S:%e  %v");
    addLogger(std::move(sink));
}

void AppLog::addLogger(std::shared_ptr<spdlog::sinks::sink> sink) {
    framework().fanOut->add(std::move(sink));
}

void AppLog::info(std::string_view text) {
    auto wall = std::chrono::milliseconds(pf::RunLoop::main().wallNowMs());
    spdlog::log_clock::time_point time(std::chrono::duration_cast<spdlog::log_clock::duration>(wall));
    framework().logger->log(time, spdlog::source_loc{}, spdlog::level::info,
                            spdlog::string_view_t(text.data(), text.size()));
}

void AppLog::flush() {
    Framework& log = framework();
    std::uint64_t target = 0;
    {
        std::lock_guard lock(log.flushOrder);
        target = ++log.flushesRequested;
        log.logger->flush();
    }
    log.fanOut->waitForFlush(target);
}

void AppLog::removeAllLoggers() {
    flush();
    framework().fanOut->clear();
    std::lock_guard lock(framework().consoleMutex);
    framework().console.reset();
}

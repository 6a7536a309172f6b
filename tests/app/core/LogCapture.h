// Test helpers for the logs: a logger that keeps every message text, added to the application's
// logging framework for the length of a test, and a guard that restores standard output and
// standard error after a test redirected them.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>

#include "app/core/AppLog.h"

namespace coretest {

class MessageSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<std::string> messages() {
        std::lock_guard lock(mutex_);
        return m_messages;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        m_messages.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}

private:
    std::vector<std::string> m_messages;
};

// Adds a MessageSink; removes every logger again at the end.
class LogCapture {
public:
    // Lines logged before the capture starts are written out first, so they never reach it.
    LogCapture() : m_sink(std::make_shared<MessageSink>()) {
        AppLog::flush();
        AppLog::addLogger(m_sink);
    }
    ~LogCapture() { AppLog::removeAllLoggers(); }
    std::vector<std::string> messages() {
        AppLog::flush();
        return m_sink->messages();
    }

private:
    std::shared_ptr<MessageSink> m_sink;
};

class StandardStreamsGuard {
public:
    StandardStreamsGuard() : m_out(::dup(STDOUT_FILENO)), m_err(::dup(STDERR_FILENO)) {}
    ~StandardStreamsGuard() {
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_out, STDOUT_FILENO);
        ::dup2(m_err, STDERR_FILENO);
        ::close(m_out);
        ::close(m_err);
    }
    StandardStreamsGuard(const StandardStreamsGuard&) = delete;
    StandardStreamsGuard& operator=(const StandardStreamsGuard&) = delete;

private:
    int m_out;
    int m_err;
};

} // namespace coretest

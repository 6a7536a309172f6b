// Captures what the default spdlog logger writes while it lives, and restores the previous
// logger afterwards.
#pragma once

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>
#include <string>

namespace pf::security::test {

// Puts a logger that writes into its own string stream in place of the process-wide default one,
// so text() and count() see what was logged since construction.
class LogCapture {
public:
    LogCapture() : m_previous(spdlog::default_logger()) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(m_stream);
        // Each line starts with its level, so counting "warning " finds the warnings.
        sink->set_pattern("%l %v");
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
    }
    ~LogCapture() { spdlog::set_default_logger(m_previous); }

    std::string text() const { return m_stream.str(); }
    int count(const std::string& needle) const {
        std::string all = text();
        int n = 0;
        // Moves on by one character, so overlapping matches count too.
        for (auto at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1))
            ++n;
        return n;
    }

private:
    std::ostringstream m_stream;
    std::shared_ptr<spdlog::logger> m_previous;
};

} // namespace pf::security::test

// The application's logging framework over spdlog: one asynchronous logger whose messages go,
// in the order the loggers were added, to the system log, the console (standard error) and the
// rolling UI log file. Messages are queued from any thread and written on one worker thread in
// order of arrival; each carries the main run loop's wall time at the call (the manual clock in
// tests). A message is never interpreted as a format: "%d" is written as it stands.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

namespace spdlog::sinks {
class sink;
} // namespace spdlog::sinks

class AppLog {
public:
    static void addSystemLogger();  // syslog, identified as "QuorvaneEnterprise"
    // Standard error; its lines are held until releaseConsoleLogger(): the start-up routine adds
    // it before it points standard error at the process log, and a line the writer thread wrote
    // before that move would land on the terminal, which the console display keeps.
    static void addConsoleLogger();
    // Writes what the console logger held, and from now on each line as it comes, to standard
    // error as it stands. Waits for the lines queued before the call. Call once standard error
    // is where it stays (moved to the process log, or left because that failed).
    static void releaseConsoleLogger();
    // The UI log's rolling file logger in `folder` (Documents/UILog), with its fixed rules and
    // the line "yyyy/MM/dd HH:mm:ss:SSS  message".
    static void addRollingFileLogger(const std::filesystem::path& folder);
    // Any other logger, added last (tests).
    static void addLogger(std::shared_ptr<spdlog::sinks::sink> sink);

    // Queues `text` at info level and returns at once. Any thread.
    static void info(std::string_view text);

    // Blocks until every message queued before the call has been written and the loggers
    // flushed. For tests and for the last words before the process ends.
    static void flush();

    // Removes every logger (tests); queued messages are written first.
    static void removeAllLoggers();
};

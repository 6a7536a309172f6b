// The web-page log Documents/Log/weblog.log: entries from the service's web pages, each a line
// end, the local time "yyyy-MM-dd HH: mm: ss: SSS", two blanks and the message. A log above
// 20,000,000 bytes becomes weblog2.log and a fresh log is started, at launch and also before an
// entry during the run (a page may write without end); a new log holds the text "文件". Only a
// file of the log's own is written, as the process log is (OwnLogFile): a link or a named pipe at
// its name is replaced by a new log, and standard error says so (the process log once the
// start-up has pointed it there; at the launch's first step, the terminal). Main thread.
#pragma once

#include <string>
#include <string_view>

class WebLogTool {
public:
    // Rotates or creates the log (see above), making Documents/Log when it is missing.
    static void startWebLog();
    // Appends one entry, rotating a log grown past the limit first; writes nothing when the log
    // does not exist.
    static void saveLog(std::string_view message);
    // The log's path, or the empty text when Documents cannot be resolved.
    static std::string webLogPath();
};

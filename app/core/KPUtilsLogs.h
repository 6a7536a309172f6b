// KPUtilsLogs: KPUtils's log-file rotations (the process log, with the redirection of standard
// output and standard error onto it, and the UI log), the file size they go by and the time text
// of crash files and screenshots.
#pragma once

#include <cstdint>
#include <string>

class KPUtilsLogs {
public:
    // Rotates Documents/Log/KPLOG.log when it is larger than 20,000,000 bytes (it becomes
    // KPLOG2.log, replacing that; when it cannot, it stays), then reopens standard output and
    // standard error onto KPLOG.log in append mode: at the first call, and later only when this
    // call rotated the log (the streams already append to it otherwise). From then on the log
    // is also rotated by size during the run (ProcessLog). Documents/Log is created first; when
    // KPLOG.log cannot be opened the streams stay where they were and the next call tries again.
    // Main thread.
    static void saveNewLogWhenOldLogTooBig();

    // Rotates Documents/UILog/KPUILOG.log the same way at start-up, before the rolling file
    // logger is added: KPUILOG2.log is replaced, and KPUILOG.log is removed only when copied.
    static void saveUILogWhenTooBig();

    // Copies Documents/UILog/KPUILOG.log to KPUILOG2.log, writing "Copied" or "Not Copied <reason>"
    // to standard error; true when copied.
    static bool saveFile();

    // The size in bytes of the file at `path`; 0 when it is missing or cannot be read.
    static std::uint64_t getFileSize(const std::string& path);

    // Now, local time, "yyyy-MM-dd HH:mm:ss", on the main run loop's clock.
    static std::string getCurrentTimes();
};

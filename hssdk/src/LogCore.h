// The logger core of the messaging library: every log line passes hs_logv, which filters it by
// the level mask of its domain (the tag) and hands it to the current log function: the standard
// printer hs_logv_out by default, the collection handler of HSLog once collection is on. A fatal
// line always ends the process. Also the line formats shared by the printer and HSLog.
#pragma once

#include <pthread.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace hs::engine {

// Level bits; masks combine them. Bit 2 exists only inside masks.
enum HsLogLevel : int {
    HS_LOG_LEVEL_DEBUG = 1,
    HS_LOG_LEVEL_MESSAGE = 4,
    HS_LOG_LEVEL_WARNING = 8,
    HS_LOG_LEVEL_ERROR = 16,
    HS_LOG_LEVEL_FATAL = 32,
};

// Warning, error and fatal: the global mask at start.
inline constexpr unsigned kDefaultLogLevelMask = 56;

// A log function: (domain or tag, may be null; level; printf format; its arguments).
using HsLogFunc = void (*)(const char* domain, int level, const char* format, va_list arguments);

void hs_set_log_handler(HsLogFunc function);
HsLogFunc hs_get_log_handler();

// A null domain sets the global mask; a named domain is created on first use with the global mask.
void hs_set_log_level_mask(const char* domain, unsigned mask);
// The named domain's mask when it exists, else the global mask.
unsigned hs_get_log_level_mask(const char* domain);
// The mask of level and every more severe level.
void hs_set_log_level(const char* domain, int level);

// The single entry of every log line. Any thread.
void hs_logv(const char* domain, int level, const char* format, va_list arguments);
void hs_log(const char* domain, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Passes the lines held for the log thread to the current log function.
void hs_logv_flush();
// The standard printer: one console-format line to the output file (standard error by default).
void hs_logv_out(const char* domain, int level, const char* format, va_list arguments);
// Output file of the standard printer; null means standard error. The caller keeps it open.
void hs_set_log_file(FILE* file);
// Lines logged from other threads than this one are held until it logs or flushes; a null
// thread flushes and ends the holding. Nothing in the library sets it.
void hs_set_log_thread_id(const pthread_t* thread);

void hs_init_logger();
// Releases every domain.
void hs_uninit_logger();

// Lines of this layer itself, without a tag.
void ms_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ms_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The date, time and thread number of one line.
struct LogStamp {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;            // microseconds of the wall clock / 1000
    unsigned long threadNumber = 0; // low 16 bits of the thread id
};

enum class LogLineStyle { console, file };

// Now, in local time, on the calling thread.
LogStamp currentLogStamp();
// Console names are lower case and need the exact level ("badlevel" otherwise); file names are
// upper case and take the first matching bit of 1, 4, 8, 16, 32 (null when none matches).
const char* logLevelName(LogLineStyle style, int level);
// One whole line with its newline; a null tag leaves the tag column out.
std::string formatLogLine(LogLineStyle style, const LogStamp& stamp, const char* levelName, const char* tag,
                          const char* text);
// vsnprintf into a string; the arguments are not consumed (copied first).
std::string formatString(const char* format, va_list arguments);

} // namespace hs::engine

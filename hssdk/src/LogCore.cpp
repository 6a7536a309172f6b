// The logger core: level masks per domain, the current log function, the lines held for a log
// thread, and the standard printer. Locks: the domain mutex guards the domain list (reads too,
// so a domain created on one thread is safe to read on another); the pending mutex guards the
// held lines and the log thread. The two are never held together.
#include "LogCore.h"

#include "OList.h"
#include "Portability.h"
#include "StrPrintf.h"

#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace hs::engine {

namespace {

struct LogDomain {
    char* name;
    unsigned mask;
};

struct PendingLine {
    int level;
    char* domain;
    char* text;
};

std::atomic<unsigned> s_globalMask{kDefaultLogLevelMask};
std::atomic<FILE*> s_outputFile{nullptr};
std::atomic<HsLogFunc> s_logFunction{hs_logv_out};

std::mutex s_domainMutex;
o_list* s_domains = nullptr; // of LogDomain*; s_domainMutex
// Whether any domain has a mask of its own: until one does, every line takes the global mask
// without the domain mutex, which every logging thread would otherwise take for every line.
std::atomic<bool> s_anyDomain{false};

std::mutex s_pendingMutex;
std::atomic<bool> s_hasLogThread{false};
pthread_t s_logThread{};          // s_pendingMutex
o_list* s_pendingLines = nullptr; // of PendingLine*; s_pendingMutex

// Domain of name, or null. Caller holds s_domainMutex.
LogDomain* findDomain(const char* name) {
    for (o_list* node = s_domains; node; node = node->next) {
        auto* domain = static_cast<LogDomain*>(node->data);
        if (std::strcmp(domain->name, name) == 0) return domain;
    }
    return nullptr;
}

void hs_log_domain_destroy(void* data) {
    auto* domain = static_cast<LogDomain*>(data);
    hs_free(domain->name);
    hs_free(domain);
}

void releasePendingLine(PendingLine* line) {
    hs_free(line->domain);
    hs_free(line->text);
    hs_free(line);
}

// Calls a log function with an already formatted text. "%s" keeps a '%' inside the text from
// being read as a conversion.
void callWithText(HsLogFunc function, const char* domain, int level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    function(domain, level, format, arguments);
    va_end(arguments);
}

bool isLogThread() {
    std::lock_guard<std::mutex> lock(s_pendingMutex);
    return pthread_equal(s_logThread, pthread_self()) != 0;
}

void holdLine(const char* domain, int level, const char* format, va_list arguments) {
    char* text = hs_strdup_vprintf(format, arguments);
    if (!text) return;
    auto* line = static_cast<PendingLine*>(hs_malloc0(sizeof(PendingLine)));
    if (!line) {
        hs_free(text);
        return;
    }
    *line = {level, hs_strdup(domain), text};
    std::lock_guard<std::mutex> lock(s_pendingMutex);
    s_pendingLines = o_list_append(s_pendingLines, line);
}

} // namespace

void hs_set_log_handler(HsLogFunc function) {
    s_logFunction.store(function);
}

HsLogFunc hs_get_log_handler() {
    return s_logFunction.load();
}

void hs_set_log_level_mask(const char* domain, unsigned mask) {
    if (!domain) {
        s_globalMask.store(mask);
        return;
    }
    std::lock_guard<std::mutex> lock(s_domainMutex);
    LogDomain* found = findDomain(domain);
    if (!found) {
        found = static_cast<LogDomain*>(hs_malloc0(sizeof(LogDomain)));
        if (!found) return;
        found->name = hs_strdup(domain);
        found->mask = s_globalMask.load();
        s_domains = o_list_prepend(s_domains, found);
    }
    found->mask = mask;
    s_anyDomain.store(true);
}

unsigned hs_get_log_level_mask(const char* domain) {
    if (domain && s_anyDomain.load()) {
        std::lock_guard<std::mutex> lock(s_domainMutex);
        if (LogDomain* found = findDomain(domain)) return found->mask;
    }
    return s_globalMask.load();
}

void hs_set_log_level(const char* domain, int level) {
    // The level and every more severe one: all bits from the level's upwards.
    unsigned mask = 0;
    for (unsigned bit = static_cast<unsigned>(level); bit != 0 && bit <= HS_LOG_LEVEL_FATAL; bit <<= 1)
        mask |= bit;
    hs_set_log_level_mask(domain, mask);
}

void hs_logv(const char* domain, int level, const char* format, va_list arguments) {
    HsLogFunc function = s_logFunction.load();
    if (function && (static_cast<unsigned>(level) & hs_get_log_level_mask(domain)) != 0) {
        va_list copy;
        va_copy(copy, arguments);
        if (!s_hasLogThread.load()) {
            function(domain, level, format, copy);
        } else if (isLogThread()) {
            hs_logv_flush();
            function(domain, level, format, copy);
        } else {
            holdLine(domain, level, format, copy);
        }
        va_end(copy);
    }
    if (level == HS_LOG_LEVEL_FATAL) {
        hs_logv_flush();
        std::abort();
    }
}

void hs_log(const char* domain, int level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    hs_logv(domain, level, format, arguments);
    va_end(arguments);
}

void hs_logv_flush() {
    o_list* lines = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_pendingMutex);
        lines = s_pendingLines;
        s_pendingLines = nullptr;
    }
    HsLogFunc function = s_logFunction.load();
    for (o_list* node = lines; node; node = node->next) {
        auto* line = static_cast<PendingLine*>(node->data);
        if (function) callWithText(function, line->domain, line->level, "%s", line->text);
        releasePendingLine(line);
    }
    o_list_free(lines);
}

void hs_logv_out(const char* domain, int level, const char* format, va_list arguments) {
    std::string text = formatString(format, arguments);
    std::string line = formatLogLine(LogLineStyle::console, currentLogStamp(),
                                     logLevelName(LogLineStyle::console, level), domain, text.c_str());
    FILE* out = s_outputFile.load();
    if (!out) out = stderr;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}

void hs_set_log_file(FILE* file) {
    s_outputFile.store(file);
}

void hs_set_log_thread_id(const pthread_t* thread) {
    if (thread) {
        std::lock_guard<std::mutex> lock(s_pendingMutex);
        s_logThread = *thread;
        s_hasLogThread.store(true);
        return;
    }
    s_hasLogThread.store(false);
    hs_logv_flush();
}

void hs_init_logger() {}

void hs_uninit_logger() {
    std::lock_guard<std::mutex> lock(s_domainMutex);
    s_domains = o_list_free_with_data(s_domains, hs_log_domain_destroy);
    s_anyDomain.store(false);
}

void ms_error(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    hs_logv(nullptr, HS_LOG_LEVEL_ERROR, format, arguments);
    va_end(arguments);
}

void ms_fatal(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    hs_logv(nullptr, HS_LOG_LEVEL_FATAL, format, arguments);
    va_end(arguments);
}

namespace {

// The thread number of every line: asked of the kernel once per thread, not per line (a system
// call costs tens of microseconds on a virtual machine). A forked child's surviving thread has
// a new id, so the child forgets the one it inherited.
thread_local unsigned long t_threadNumber = 0;
std::once_flag s_forkHandler;

unsigned long threadNumber() {
    if (t_threadNumber == 0) {
        std::call_once(s_forkHandler, [] { pthread_atfork(nullptr, nullptr, [] { t_threadNumber = 0; }); });
        t_threadNumber = (static_cast<unsigned long>(gettid()) & 0xFFFFUL) | (1UL << 16);
    }
    return t_threadNumber & 0xFFFFUL;
}

} // namespace

LogStamp currentLogStamp() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    // The local date and time of this thread's last second: lines come many to a second, and
    // localtime_r takes the time-zone lock for each.
    thread_local time_t t_second = -1;
    thread_local struct tm t_local {};
    if (now.tv_sec != t_second) {
        time_t seconds = now.tv_sec;
        localtime_r(&seconds, &t_local);
        t_second = now.tv_sec;
    }
    const struct tm& local = t_local;
    LogStamp stamp;
    stamp.year = local.tm_year + 1900;
    stamp.month = local.tm_mon + 1;
    stamp.day = local.tm_mday;
    stamp.hour = local.tm_hour;
    stamp.minute = local.tm_min;
    stamp.second = local.tm_sec;
    stamp.millisecond = static_cast<int>(now.tv_usec / 1000);
    stamp.threadNumber = threadNumber();
    return stamp;
}

const char* logLevelName(LogLineStyle style, int level) {
    if (style == LogLineStyle::console) {
        switch (level) {
        case HS_LOG_LEVEL_DEBUG:
            return "debug";
        case HS_LOG_LEVEL_MESSAGE:
            return "message";
        case HS_LOG_LEVEL_WARNING:
            return "warning";
        case HS_LOG_LEVEL_ERROR:
            return "error";
        case HS_LOG_LEVEL_FATAL:
            return "fatal";
        default:
            return "badlevel";
        }
    }
    if (level & HS_LOG_LEVEL_DEBUG) return "DEBUG";
    if (level & HS_LOG_LEVEL_MESSAGE) return "MESSAGE";
    if (level & HS_LOG_LEVEL_WARNING) return "WARNING";
    if (level & HS_LOG_LEVEL_ERROR) return "ERROR";
    if (level & HS_LOG_LEVEL_FATAL) return "FATAL";
    return nullptr;
}

namespace {

// As printf's "%.<precision>i" (at least `precision` digits, a minus sign before them).
void appendPadded(std::string& out, long value, int precision) {
    char digits[24];
    int count = 0;
    unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) out.push_back('-');
    for (int i = count; i < precision; ++i)
        out.push_back('0');
    while (count > 0)
        out.push_back(digits[--count]);
}

// As printf's "%<width>lu" (right-aligned with spaces).
void appendRightAligned(std::string& out, unsigned long value, int width) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = count; i < width; ++i)
        out.push_back(' ');
    while (count > 0)
        out.push_back(digits[--count]);
}

} // namespace

std::string formatLogLine(LogLineStyle style, const LogStamp& s, const char* levelName, const char* tag,
                          const char* text) {
    // The layouts "%i-%.2i-%.2i %.2i:%.2i:%.2i:%.3i %s %5lu [%s ]%s\n" (console) and the same
    // with ": " between the parts of the time (file), written without printf: every line of
    // every thread goes through here.
    const char* name = levelName ? levelName : "badlevel";
    const char* timeSeparator = style == LogLineStyle::console ? ":" : ": ";
    std::string line;
    line.reserve(64 + std::strlen(text) + (tag ? std::strlen(tag) : 0));
    appendPadded(line, s.year, 1);
    line.push_back('-');
    appendPadded(line, s.month, 2);
    line.push_back('-');
    appendPadded(line, s.day, 2);
    line.push_back(' ');
    appendPadded(line, s.hour, 2);
    line += timeSeparator;
    appendPadded(line, s.minute, 2);
    line += timeSeparator;
    appendPadded(line, s.second, 2);
    line += timeSeparator;
    appendPadded(line, s.millisecond, 3);
    line.push_back(' ');
    line += name;
    line.push_back(' ');
    appendRightAligned(line, s.threadNumber, 5);
    line.push_back(' ');
    if (tag) {
        line += tag;
        line.push_back(' ');
    }
    line += text;
    line.push_back('\n');
    return line;
}

std::string formatString(const char* format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    char small[256];
    int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0) return {};
    if (static_cast<size_t>(length) < sizeof small) return std::string(small, static_cast<size_t>(length));
    std::string text(static_cast<size_t>(length), '\0');
    va_copy(copy, arguments);
    std::vsnprintf(text.data(), text.size() + 1, format, copy);
    va_end(copy);
    return text;
}

} // namespace hs::engine

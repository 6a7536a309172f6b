// The signal handler and its async-signal-safe record writer. Only calls from POSIX's list of
// async-signal-safe functions run in the handler (openat, mkdirat, write, fsync, close,
// renameat, clock_gettime, sigaction, raise), plus glibc's backtrace, whose library is loaded
// at installation so that the handler does not load it.
#include "app/core/SignalHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "app/core/UtilsClass.h"
#include "platform/ui/Console.h"

namespace {

constexpr int kMaxFrames = 128;
constexpr int kFatalSignals[] = {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS};
constexpr const char* kTempName = "Log/.UncaughtException.log.tmp";
constexpr const char* kRecordName = "Log/UncaughtException.log";

std::atomic<int> s_documentsFd{-1};           // the Documents folder, opened at installation
std::atomic<long> s_utcOffsetSeconds{0};      // local time minus UTC at installation
alignas(16) char s_alternateStack[64 * 1024]; // lets the handler run after a stack overflow

std::size_t length(const char* text) {
    std::size_t n = 0;
    while (text[n] != '\0')
        ++n;
    return n;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool writeText(int fd, const char* text) {
    return writeAll(fd, text, length(text));
}

// Writes `value` as `width` decimal digits at `out`.
void putDigits(char* out, long value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// "yyyy-MM-dd HH:mm:ss" of `seconds` since 1970 (already shifted to local time), without the
// C library's time zone code, which takes locks. Days to civil date after H. Hinnant.
void formatTime(long long seconds, char out[20]) {
    long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    long secondOfDay = static_cast<long>(seconds - days * 86400);
    days += 719468;
    long long era = (days >= 0 ? days : days - 146096) / 146097;
    long dayOfEra = static_cast<long>(days - era * 146097);
    long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long monthIndex = (5 * dayOfYear + 2) / 153;
    long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    long year = static_cast<long>(yearOfEra + era * 400) + (month <= 2 ? 1 : 0);
    putDigits(out, year, 4);
    out[4] = '-';
    putDigits(out + 5, month, 2);
    out[7] = '-';
    putDigits(out + 8, day, 2);
    out[10] = ' ';
    putDigits(out + 11, secondOfDay / 3600, 2);
    out[13] = ':';
    putDigits(out + 14, secondOfDay / 60 % 60, 2);
    out[16] = ':';
    putDigits(out + 17, secondOfDay % 60, 2);
    out[19] = '\0';
}

void openDocuments() {
    int fd = -1;
    if (auto documents = UtilsClass::documentsFolder())
        fd = ::open(documents->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int old = s_documentsFd.exchange(fd);
    if (old >= 0) ::close(old);
}

void readUtcOffset() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local)) s_utcOffsetSeconds = local.tm_gmtoff;
}

void useAlternateStack() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return; // one is set
    stack_t stack{};
    stack.ss_sp = s_alternateStack;
    stack.ss_size = sizeof s_alternateStack;
    ::sigaltstack(&stack, nullptr);
}

} // namespace

void InstallSignalHandler() {
    openDocuments();
    readUtcOffset();
    void* warmUp[1];
    (void)::backtrace(warmUp, 1); // loads the unwinder now, not inside the handler
    useAlternateStack();

    struct sigaction action {};
    action.sa_handler = SignalExceptionHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    for (int signal : kFatalSignals)
        ::sigaction(signal, &action, nullptr);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);

    struct sigaction interrupt {};
    if (::sigaction(SIGINT, nullptr, &interrupt) == 0 && interrupt.sa_handler == SIG_IGN) return;
    interrupt.sa_sigaction = InterruptHandler;
    sigemptyset(&interrupt.sa_mask);
    // SA_RESTART: the console's reader goes on reading the terminal after a Ctrl-C.
    interrupt.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    ::sigaction(SIGINT, &interrupt, nullptr);
}

extern "C" void InterruptHandler(int /*signal*/, siginfo_t* info, void* /*context*/) {
    int savedErrno = errno;
    if (info && info->si_code == SI_KERNEL) {
        // The terminal's line discipline sends Ctrl-C as the kernel; kill() and raise() carry
        // the sender (SI_USER, SI_TKILL, SI_QUEUE).
        pf::ui::Console::interruptFromTerminal();
    } else {
        void* frames[kMaxFrames];
        int count = ::backtrace(frames, kMaxFrames);
        bool saved = SignalHandler::saveCrash(frames, count);
        writeText(STDERR_FILENO, saved ? "[Info] Signal Crash log save sucess:1\n"
                                       : "[Info] Signal Crash log save sucess:0\n");
    }
    errno = savedErrno;
}

extern "C" void SignalExceptionHandler(int signal) {
    int savedErrno = errno;
    void* frames[kMaxFrames];
    int count = ::backtrace(frames, kMaxFrames);
    bool saved = SignalHandler::saveCrash(frames, count);
    writeText(STDERR_FILENO,
              saved ? "[Info] Signal Crash log save sucess:1\n" : "[Info] Signal Crash log save sucess:0\n");

    // End with the signal's own action, so the parent sees how the process died: a fault
    // raised again here stays pending until the handler returns, then ends the process.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
    errno = savedErrno;
}

bool SignalHandler::saveCrash(void* const* frames, int count) noexcept {
    int documents = s_documentsFd.load();
    if (documents < 0) return false;
    if (::mkdirat(documents, "Log", 0700) != 0 && errno != EEXIST) {
        writeText(STDERR_FILENO, "error = cannot create the folder Documents/Log\n");
        (void)::mkdirat(documents, "Log", 0700);
    }
    int fd = ::openat(documents, kTempName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;

    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char time[20];
    formatTime(static_cast<long long>(now.tv_sec) + s_utcOffsetSeconds.load(), time);
    bool written = writeText(fd, "time:") && writeText(fd, time) && writeText(fd, "\nStack:\n");
    if (written && count > 0) ::backtrace_symbols_fd(frames, count, fd); // one "%s\n" line per frame
    written = written && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    return written && ::renameat(documents, kTempName, documents, kRecordName) == 0;
}

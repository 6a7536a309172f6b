// Crash capture for fatal signals (SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS): the handler
// writes Documents/Log/UncaughtException.log, "time:<yyyy-MM-dd HH:mm:ss>\nStack:\n" and one
// line per frame of the crashing thread's backtrace (at most 128), replacing the previous
// record atomically, then ends the process with the same signal. Everything the handler does
// is async-signal-safe: the Documents folder is opened and the local time offset read at
// installation, the frames are written with backtrace_symbols_fd, nothing is allocated. The
// result line goes to standard error (the process log). SIGPIPE is ignored, so a closed pipe
// is an error of the write; SIGHUP and SIGQUIT keep their default action and leave the last
// record alone. SIGINT is told apart by its sender: the terminal's Ctrl-C (sent by the kernel)
// goes to the console, which ends the program as "quit" does; one sent from elsewhere (kill,
// raise) writes the record as a fault does and the process carries on. An inherited SIG_IGN
// (a background job of a shell, nohup) is kept.
#pragma once

#include <signal.h>

// Opens the Documents folder, takes the local time offset and installs the handler. Call at
// launch on the main thread; calling again re-reads the folder and the offset.
void InstallSignalHandler();

// The handler; the signal number chooses nothing but the signal raised again at the end.
extern "C" void SignalExceptionHandler(int signal);

// The SIGINT handler: Ctrl-C at the terminal (si_code SI_KERNEL) to the console, any other
// SIGINT recorded as above, after which the process goes on. Async-signal-safe.
extern "C" void InterruptHandler(int signal, siginfo_t* info, void* context);

class SignalHandler {
public:
    // Writes the crash record with `frames`; async-signal-safe. True when the file was written.
    static bool saveCrash(void* const* frames, int count) noexcept;
};

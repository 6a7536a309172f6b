// The terminate handler. It runs in a broken but not interrupted state, so it may allocate.
#include "app/core/UncaughtExceptionHandler.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "app/core/AppLog.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/KPUtils.h"
#include "app/core/LogFolders.h"
#include "platform/foundation/AtomicFile.h"

namespace {

// Turns an exception that reached std::terminate into a text record, then ends the process.
// terminateHandler passes the current exception to HandleException, which combines describe's
// reason and type name with the stack of the calling thread. The text goes to standard error
// first, then to saveCrash, so it is still printed when the file cannot be written.
constexpr int kMaxFrames = 128;
std::atomic<bool> s_logged{false}; // the result is logged once per process

std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                         &std::free);
    return status == 0 && readable ? readable.get() : name;
}

// The frames of the calling thread as a list description: "(\n    frame,\n    frame\n)".
std::string stackDescription() {
    void* frames[kMaxFrames];
    int count = ::backtrace(frames, kMaxFrames);
    // backtrace_symbols returns one malloc block holding both pointers and strings, so a single
    // free releases it. If it fails, the pointer is null and each frame is listed as "?".
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count), &std::free);
    std::string text = "(\n";
    for (int i = 0; i < count; ++i) {
        text += "    ";
        text += symbols ? symbols.get()[i] : "?";
        text += i + 1 < count ? ",\n" : "\n";
    }
    return text + ")";
}

// An exception_ptr cannot be inspected directly, so it is rethrown and caught here. A null pointer
// must be handled first, since rethrowing null is undefined.
void describe(const std::exception_ptr& exception, std::string& reason, std::string& name) {
    if (!exception) {
        reason = "terminate called without an active exception";
        name = "std::terminate";
        return;
    }
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& error) {
        reason = error.what();
        name = demangle(typeid(error).name());
    } catch (...) {
        // The catch-all has no object to ask, so the C++ runtime supplies the type: throw 42 gives
        // the name "int".
        const std::type_info* type = abi::__cxa_current_exception_type();
        reason = "(not a std::exception)";
        name = type ? demangle(type->name()) : "unknown";
    }
}

void terminateHandler() {
    HandleException(std::current_exception());
}

} // namespace

void InstallUncaughtExceptionHandler() {
    std::set_terminate(terminateHandler);
}

void HandleException(const std::exception_ptr& exception) {
    std::string reason, name;
    describe(exception, reason, name);
    std::string text = "Exception reason：" + reason + "\nException name：" + name + "\nException stack：" +
                       stackDescription();
    std::fprintf(stderr, "%s\n", text.c_str());
    UncaughtExceptionHandler::saveCrash(text);
    // std::abort runs no destructors or exit handlers, so the flush has to come before it.
    AppLog::flush();
    // Abort with the default action: the signal handler must not replace this record.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGABRT, &fallback, nullptr);
    std::abort();
}

// A missing folder or a failed write leaves the result false, and the outcome is still logged.
bool UncaughtExceptionHandler::saveCrash(const std::string& text) {
    bool written = false;
    auto folder = LogFolders::ensureLogFolder();
    if (!folder) {
        std::fprintf(stderr, "error = %s\n", folder.error().message.c_str());
    } else {
        std::string record = "time:" + KPUtils::getCurrentTimes() + "\n" + text;
        written = pf::writeFileAtomically(*folder / "UncaughtException.log", record).ok();
    }
    // exchange returns the old value, so just the first call logs, even if threads race; later
    // calls still write the file.
    if (!s_logged.exchange(true))
        DDlogWrapper::info(std::string("[Info] UE Crash log save sucess:") + (written ? "1" : "0"));
    return written;
}

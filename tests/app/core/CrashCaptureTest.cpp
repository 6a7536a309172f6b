// Crash capture in child processes: a fault or an abort writes the record with its backtrace
// and the child dies by that signal; an uncaught exception writes its record and aborts;
// SIGPIPE is ignored, and SIGHUP and SIGQUIT end the child without a record; a SIGINT from
// elsewhere writes the record and the child goes on, the terminal's is left to the console.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <thread>

#include "CoreFixture.h"
#include "app/core/SignalHandler.h"
#include "app/core/UncaughtExceptionHandler.h"

namespace {

namespace fs = std::filesystem;
using coretest::ScopedEnv;

// The address of the invalid store, read at run time: a store through a pointer the compiler
// can see is null is undefined behaviour an optimiser may drop or turn into a trap.
volatile std::uintptr_t g_nowhere = 0;

// A real invalid store, hidden from the sanitizers so the signal handler sees the fault.
__attribute__((noinline, no_sanitize("address", "undefined"))) void writeToNull() {
    *reinterpret_cast<volatile int*>(g_nowhere) = 1;
}

// The parent makes the temporary Documents folder and names it in the environment; a death
// test's child re-runs the test with that environment and so finds the same folder.
class CrashCaptureDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (const char* shared = std::getenv("QV_CRASH_TEST_HOME")) {
            m_documents = shared;
        } else {
            m_folder.emplace();
            m_documents = m_folder->path();
            m_shared.emplace("QV_CRASH_TEST_HOME", m_documents.string());
        }
        m_home.emplace("QUORVANE_HOME", m_documents.string());
    }

    fs::path record() const { return m_documents / "Log/UncaughtException.log"; }
    void writeRecord(std::string_view text) {
        fs::create_directories(m_documents / "Log");
        std::ofstream(record(), std::ios::binary) << text;
    }

    std::optional<coretest::TempFolder> m_folder;
    std::optional<ScopedEnv> m_shared;
    std::optional<ScopedEnv> m_home;
    fs::path m_documents;
};

TEST_F(CrashCaptureDeathTest, SegmentationFaultWritesTheStackAndDiesBySignal) {
    EXPECT_EXIT(
        {
            InstallSignalHandler();
            writeToNull();
        },
        testing::KilledBySignal(SIGSEGV), "Signal Crash log save sucess:1");

    std::string text = coretest::readFile(record());
    ASSERT_FALSE(text.empty()); // Documents/Log did not exist: the handler made it
    EXPECT_TRUE(text.starts_with("time:")) << text;
    EXPECT_EQ(text.substr(24, 8), "\nStack:\n") << text; // "time:" and "yyyy-MM-dd HH:mm:ss"
    auto lines = std::count(text.begin(), text.end(), '\n');
    EXPECT_GE(lines, 5) << text; // header lines and several frames
    EXPECT_NE(text.find("app_core_tests"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(m_documents / "Log/.UncaughtException.log.tmp"));
}

TEST_F(CrashCaptureDeathTest, AbortReplacesTheRecordAndDiesBySignal) {
    writeRecord("time:2020-01-01 00:00:00\nStack:\nolder crash\n");
    EXPECT_EXIT(
        {
            InstallSignalHandler();
            std::abort();
        },
        testing::KilledBySignal(SIGABRT), "Signal Crash log save sucess:1");
    std::string text = coretest::readFile(record());
    EXPECT_EQ(text.find("older crash"), std::string::npos) << text;
    EXPECT_NE(text.find("\nStack:\n"), std::string::npos) << text;
}

TEST_F(CrashCaptureDeathTest, PipeIsIgnoredAndHangupAndQuitLeaveTheLastRecord) {
    const std::string last = "time:2020-01-01 00:00:00\nStack:\nthe last crash\n";
    writeRecord(last);
    EXPECT_EXIT(
        {
            InstallSignalHandler();
            ::raise(SIGPIPE);
            int fds[2];
            if (::pipe(fds) != 0) std::_Exit(2);
            ::close(fds[0]);
            bool failed = ::write(fds[1], "x", 1) < 0 && errno == EPIPE; // an error, not death
            std::_Exit(failed ? 7 : 3);
        },
        testing::ExitedWithCode(7), "");
    for (int signal : {SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                // As started from a terminal: a shell that runs the tests in the background, or
                // nohup, hands them these signals ignored, and the handler rightly keeps that.
                ::signal(signal, SIG_DFL);
                InstallSignalHandler();
                ::raise(signal);
                std::_Exit(0);
            },
            testing::KilledBySignal(signal), "");
    }
    EXPECT_EQ(coretest::readFile(record()), last);
}

// SIGINT as another process or the program itself sends it is recorded and the process goes
// on; the terminal's Ctrl-C, which the kernel sends, leaves the record alone (the console
// answers it), and so does a SIGINT the process was started ignoring.
TEST_F(CrashCaptureDeathTest, SigintFromElsewhereIsRecordedAndTheProcessGoesOn) {
    const std::string last = "time:2020-01-01 00:00:00\nStack:\nthe last crash\n";
    struct Case {
        const char* name;
        void (*send)();
        bool recorded;
    };
    const Case cases[] = {
        {"raise", [] { ::raise(SIGINT); }, true},
        {"kill", [] { ::kill(::getpid(), SIGINT); }, true},
        {"the terminal's Ctrl-C",
         [] {
             siginfo_t info{};
             info.si_signo = SIGINT;
             info.si_code = SI_KERNEL; // as the terminal's line discipline sends it
             ::syscall(SYS_rt_sigqueueinfo, ::getpid(), SIGINT, &info);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeRecord(last);
        EXPECT_EXIT(
            {
                ::signal(SIGINT, SIG_DFL);
                InstallSignalHandler();
                c.send();
                std::_Exit(5);
            },
            testing::ExitedWithCode(5), c.recorded ? "Signal Crash log save sucess:1" : "");
        const std::string text = coretest::readFile(record());
        if (c.recorded) {
            EXPECT_EQ(text.find("the last crash"), std::string::npos) << text;
            EXPECT_NE(text.find("\nStack:\n"), std::string::npos) << text;
        } else {
            EXPECT_EQ(text, last);
        }
    }
    writeRecord(last);
    EXPECT_EXIT(
        {
            ::signal(SIGINT, SIG_IGN); // a background job of a shell, nohup
            InstallSignalHandler();
            ::raise(SIGINT);
            std::_Exit(6);
        },
        testing::ExitedWithCode(6), "");
    EXPECT_EQ(coretest::readFile(record()), last);
}

TEST_F(CrashCaptureDeathTest, UncaughtExceptionIsRecordedAndAborts) {
    EXPECT_EXIT(
        {
            InstallSignalHandler();
            InstallUncaughtExceptionHandler();
            std::thread([] { throw std::runtime_error("boom"); }).join(); // nobody catches it
        },
        testing::KilledBySignal(SIGABRT), "Exception reason");
    std::string text = coretest::readFile(record());
    ASSERT_TRUE(text.starts_with("time:")) << text;
    std::string body = text.substr(text.find('\n') + 1);
    EXPECT_TRUE(
        body.starts_with("Exception reason：boom\nException name：std::runtime_error\nException stack：(\n"))
        << body;
    EXPECT_TRUE(body.ends_with("\n)")) << body;
    EXPECT_EQ(body.find("Stack:"), std::string::npos); // the abort did not replace it
}

} // namespace

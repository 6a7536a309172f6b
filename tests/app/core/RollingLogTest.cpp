// The logging framework and the UI log's rolling file logger: the log call's line format and
// literal texts, continuing and rolling at the size and age limits, and the files it must not
// touch (the start-up rotation's KPUILOG2.log, other programs' logs).
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <spdlog/details/log_msg.h>
#include <thread>

#include "CoreFixture.h"
#include "LogCapture.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/RollingFileSink.h"

namespace {

using coretest::CoreTest;
namespace fs = std::filesystem;

constexpr std::uintmax_t kMaxSize = 41'943'040;

class RollingLogTest : public CoreTest {
protected:
    void TearDown() override {
        AppLog::removeAllLoggers();
        CoreTest::TearDown();
    }
    fs::path folder() const { return documents() / "UILog"; }
    // Sets a file's last change to `msAgo` before the loop's wall clock.
    void age(const fs::path& file, std::int64_t msAgo) {
        std::int64_t ms = pf::RunLoop::main().wallNowMs() - msAgo;
        timespec times[2] = {{ms / 1000, (ms % 1000) * 1'000'000}, {ms / 1000, (ms % 1000) * 1'000'000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(RollingLogTest, LogCallWritesLiteralTextWithTheLoopClocksTime) {
    pf::RunLoop::main().setWallNowMs(1614675903007); // 2021-03-02 09:05:03.007 UTC
    AppLog::addRollingFileLogger(folder());
    DDlogWrapper::info("value %d of %s");
    DDlogWrapper::info("{} braces");
    AppLog::flush();
    EXPECT_EQ(coretest::readFile(folder() / "KPUILOG.log"),
              "2021/03/02 09:05:03:007  value %d of %s\n2021/03/02 09:05:03:007  {} braces\n");
}

// The UI log names the people of a meeting: its file is the owner's alone, whatever the umask.
// The console logger writes nothing to the standard error the program started with (the
// terminal the console display keeps): the start-up adds it before it moves standard error to
// the process log, and the writer thread wrote whatever it had reached meanwhile to the
// terminal. Its lines wait for the move and then land in the log, in order.
TEST_F(RollingLogTest, ConsoleLoggerWritesOnlyOnceStandardErrorHasMoved) {
    const fs::path terminal = documents() / "terminal.txt", processLog = documents() / "KPLOG.log";
    auto pointStandardErrorAt = [](const fs::path& file) {
        std::fflush(stderr);
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    };
    {
        coretest::StandardStreamsGuard streams;
        pointStandardErrorAt(terminal);
        AppLog::addConsoleLogger();
        DDlogWrapper::info("before the move");
        AppLog::flush(); // the writer thread has handled it
        pointStandardErrorAt(processLog);
        AppLog::releaseConsoleLogger();
        DDlogWrapper::info("after the move");
        AppLog::flush();
    }
    EXPECT_EQ(coretest::readFile(terminal), "");
    const std::string log = coretest::readFile(processLog);
    const auto before = log.find("before the move\n"), after = log.find("after the move\n");
    ASSERT_NE(before, std::string::npos) << log;
    ASSERT_NE(after, std::string::npos) << log;
    EXPECT_LT(before, after) << log;
}

TEST_F(RollingLogTest, LogFileIsCreatedOwnerOnly) {
    const mode_t previous = ::umask(022);
    AppLog::addRollingFileLogger(folder());
    DDlogWrapper::info("who joined");
    AppLog::flush();
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat((folder() / "KPUILOG.log").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(RollingLogTest, MessagesFromManyThreadsAllArrive) {
    coretest::LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                DDlogWrapper::info("thread " + std::to_string(t) + " #" + std::to_string(i));
        });
    for (auto& thread : threads)
        thread.join();
    auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 200u);
    // Each thread's messages keep their order.
    for (int t = 0; t < 4; ++t) {
        int next = 0;
        for (const auto& message : messages)
            if (message.starts_with("thread " + std::to_string(t) + " #")) {
                EXPECT_EQ(message, "thread " + std::to_string(t) + " #" + std::to_string(next++));
            }
        EXPECT_EQ(next, 50);
    }
}

TEST_F(RollingLogTest, ContinuesItsNewestFileAndLeavesOtherLogsAlone) {
    fs::path old = m_home.write("UILog/KPUILOG.log", "earlier run\n");
    m_home.write("UILog/KPUILOG2.log", "start-up backup");
    m_home.write("UILog/other.log", "another program");
    AppLog::addRollingFileLogger(folder());
    DDlogWrapper::info("hello");
    AppLog::flush();
    EXPECT_EQ(files(), (std::vector<std::string>{"KPUILOG.log", "KPUILOG2.log", "other.log"}));
    std::string text = coretest::readFile(old);
    EXPECT_TRUE(text.starts_with("earlier run\n") && text.ends_with("  hello\n")) << text;
    EXPECT_EQ(coretest::readFile(folder() / "KPUILOG2.log"), "start-up backup");
    EXPECT_EQ(coretest::readFile(folder() / "other.log"), "another program");
}

TEST_F(RollingLogTest, NeverContinuesIntoAFileItDidNotMake) {
    m_home.write("UILog/KPUILOG2.log", "start-up backup");
    m_home.write("UILog/KPUILOG 02.log", "not one of its names");
    AppLog::addRollingFileLogger(folder());
    DDlogWrapper::info("first");
    AppLog::flush();
    EXPECT_EQ(files(), (std::vector<std::string>{"KPUILOG 02.log", "KPUILOG.log", "KPUILOG2.log"}));
    EXPECT_EQ(coretest::readFile(folder() / "KPUILOG2.log"), "start-up backup");
}

// The sink with small limits, driven with messages made here.
class SmallRollingLog : public RollingLogTest {
protected:
    void log(RollingFileSink& sink, const std::string& text) {
        auto wall = std::chrono::milliseconds(pf::RunLoop::main().wallNowMs());
        spdlog::details::log_msg msg(spdlog::log_clock::time_point(wall), spdlog::source_loc{}, "test",
                                     spdlog::level::info, text);
        sink.log(msg);
    }
};

TEST_F(SmallRollingLog, AtLaunchAFileOfExactlyTheMaximumSizeIsContinued) {
    struct Case {
        std::uintmax_t size;
        const char* written; // the file the first message goes to
    };
    for (const Case& c : {Case{kMaxSize, "KPUILOG.log"}, Case{kMaxSize + 1, "KPUILOG 2.log"}}) {
        SCOPED_TRACE(c.size);
        fs::remove_all(folder());
        fs::path old = m_home.write("UILog/KPUILOG.log", "");
        fs::resize_file(old, c.size);
        RollingFileRules rules; // the UI log's limits, keeping two files to see where lines went
        rules.maximumNumberOfLogFiles = 2;
        RollingFileSink sink(folder(), rules);
        sink.set_pattern("%v");
        log(sink, "hello");
        EXPECT_EQ(coretest::readTail(folder() / c.written, 6), "hello\n");
        // Either way the next message goes to a file below the limit.
        EXPECT_EQ(sink.currentFile().filename(), "KPUILOG 2.log");
    }
}

TEST_F(SmallRollingLog, RollsAfterAWriteThatPassesTheMaximumSize) {
    RollingFileRules rules;
    rules.maximumFileSize = 20;
    RollingFileSink sink(folder(), rules);
    sink.set_pattern("%v");
    log(sink, "0123456789"); // 11 bytes with the line end
    log(sink, "012345678");  // 21: over the limit, so the next file starts now
    EXPECT_EQ(sink.currentFile().filename(), "KPUILOG 2.log");
    EXPECT_EQ(files(), (std::vector<std::string>{"KPUILOG 2.log"}));
    log(sink, "0123456789"); // 11
    log(sink, "12345678");   // 20: exactly the limit stays
    EXPECT_EQ(sink.currentFile().filename(), "KPUILOG 2.log");
    log(sink, "x"); // 22: rolls back to the first free name
    EXPECT_EQ(files(), (std::vector<std::string>{"KPUILOG.log"}));
    EXPECT_EQ(fs::file_size(folder() / "KPUILOG.log"), 0u);
}

TEST_F(SmallRollingLog, RollsOnceTheRollingPeriodHasPassed) {
    RollingFileRules rules;
    rules.rollingPeriod = std::chrono::hours(24);
    rules.maximumNumberOfLogFiles = 2;
    constexpr std::int64_t kDayMs = 86'400'000;

    // File times are real, so the loop's clock starts at the real time here.
    pf::RunLoop::main().setWallNowMs(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count());
    // At the first message a file last changed a period ago is not continued.
    fs::path old = m_home.write("UILog/KPUILOG.log", "old\n");
    age(old, kDayMs);
    RollingFileSink sink(folder(), rules);
    sink.set_pattern("%v");
    log(sink, "a");
    EXPECT_EQ(sink.currentFile().filename(), "KPUILOG 2.log");

    pf::RunLoop::main().advance(kDayMs - 1);
    log(sink, "b");
    EXPECT_EQ(sink.currentFile().filename(), "KPUILOG 2.log");
    pf::RunLoop::main().advance(1);
    log(sink, "c"); // a full period after the file was started
    EXPECT_EQ(sink.currentFile().filename(), "KPUILOG 3.log");
    EXPECT_EQ(coretest::readFile(folder() / "KPUILOG 2.log"), "a\nb\n");
    // Two files are kept: the new one and the newest older one.
    EXPECT_EQ(files(), (std::vector<std::string>{"KPUILOG 2.log", "KPUILOG 3.log"}));
}

} // namespace

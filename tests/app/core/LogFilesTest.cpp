// The log files with real files in a temporary home: the start-up rotations at their size
// boundary, the redirection of the standard streams, and the web-page log, which also rotates
// during a run.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "LogCapture.h"
#include "app/core/KPUtils.h"
#include "app/core/WebLogTool.h"
#include "platform/foundation/DateFormat.h"

namespace {

using coretest::CoreTest;
namespace fs = std::filesystem;

constexpr std::uintmax_t kLimit = 20'000'000;

class LogFilesTest : public CoreTest {
protected:
    // A file of `size` bytes (sparse, so large sizes cost nothing) starting with `head`.
    fs::path makeFile(const fs::path& relative, std::uintmax_t size, std::string_view head = "old") {
        fs::path file = m_home.write(relative, head);
        fs::resize_file(file, size);
        return file;
    }
    bool sameFile(int fd, const fs::path& file) {
        struct stat a {
        }, b{};
        return ::fstat(fd, &a) == 0 && ::stat(file.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
               a.st_dev == b.st_dev;
    }
};

TEST_F(LogFilesTest, ProcessLogRotatesOnlyAboveTheLimitAndTakesBothStreams) {
    struct Case {
        std::uintmax_t size;
        bool rotates;
    };
    for (const Case& c : {Case{kLimit, false}, Case{kLimit + 1, true}}) {
        SCOPED_TRACE(c.size);
        fs::remove_all(documents() / "Log");
        makeFile("Log/KPLOG.log", c.size, "previous run");
        m_home.write("Log/KPLOG2.log", "older generation");
        fs::path log = documents() / "Log/KPLOG.log";
        bool outMoved = false, errMoved = false;
        {
            coretest::StandardStreamsGuard streams; // test output is checked after it is restored
            KPUtils::saveNewLogWhenOldLogTooBig();
            std::printf("to stdout\n");
            std::fflush(stdout);
            std::fprintf(stderr, "to stderr\n");
            std::fflush(stdout);
            outMoved = sameFile(STDOUT_FILENO, log);
            errMoved = sameFile(STDERR_FILENO, log);
        }
        EXPECT_TRUE(outMoved);
        EXPECT_TRUE(errMoved);
        EXPECT_EQ(coretest::readTail(log, 20), "to stdout\nto stderr\n");
        EXPECT_EQ(coretest::readHead(log, 12) == "previous run", !c.rotates);
        EXPECT_EQ(fs::file_size(documents() / "Log/KPLOG2.log"), c.rotates ? c.size : 16u);
    }
}

TEST_F(LogFilesTest, ProcessLogStaysWhenItsCopyFails) {
    makeFile("Log/KPLOG.log", kLimit + 1);
    m_home.write("Log/KPLOG2.log/blocker", "a folder in the way of the copy");
    testing::internal::CaptureStderr();
    {
        coretest::StandardStreamsGuard streams;
        KPUtils::saveNewLogWhenOldLogTooBig();
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Not Copied"), std::string::npos);
    EXPECT_EQ(fs::file_size(documents() / "Log/KPLOG.log"), kLimit + 1); // kept, still appended to
}

TEST_F(LogFilesTest, StreamsMoveOnlyOnceTheLogFolderExists) {
    bool firstRunLogged = false, secondStayed = false;
    {
        coretest::StandardStreamsGuard streams;
        // A fresh installation: the folder is made first, so the first run is logged too.
        KPUtils::saveNewLogWhenOldLogTooBig();
        firstRunLogged = sameFile(STDOUT_FILENO, documents() / "Log/KPLOG.log");

        // A log that cannot be opened leaves the streams where they were.
        int before = ::dup(STDOUT_FILENO);
        fs::remove(documents() / "Log/KPLOG.log");
        fs::create_directories(documents() / "Log/KPLOG.log");
        KPUtils::saveNewLogWhenOldLogTooBig();
        struct stat a {
        }, b{};
        secondStayed = ::fstat(STDOUT_FILENO, &a) == 0 && ::fstat(before, &b) == 0 && a.st_ino == b.st_ino;
        ::close(before);
    }
    EXPECT_TRUE(firstRunLogged);
    EXPECT_TRUE(secondStayed);
}

// Every call start rotates the log, but the streams are reopened only when it rotated: a runner
// that took its streams back after the first call keeps them through the next call starts.
TEST_F(LogFilesTest, StreamsAreReopenedOncePerRotation) {
    const fs::path log = documents() / "Log/KPLOG.log";
    struct Step {
        const char* name;
        std::uintmax_t growTo; // 0: the log stays as it is
        bool moved;
    };
    const Step steps[] = {{"start-up", 0, true},
                          {"call start, small log", 0, false},
                          {"call start, log at the limit", kLimit, false},
                          {"call start, log over the limit", kLimit + 1, true},
                          {"next call start", 0, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.growTo > 0) fs::resize_file(log, step.growTo);
        bool moved = false;
        {
            coretest::StandardStreamsGuard streams; // the runner takes them back after each step
            KPUtils::saveNewLogWhenOldLogTooBig();
            moved = sameFile(STDOUT_FILENO, log) && sameFile(STDERR_FILENO, log);
        }
        EXPECT_EQ(moved, step.moved);
    }
    EXPECT_TRUE(fs::exists(documents() / "Log/KPLOG2.log"));
}

TEST_F(LogFilesTest, UiLogRotatesAboveTheLimitAndIsRemovedOnlyWhenCopied) {
    struct Case {
        const char* name;
        std::uintmax_t size;
        bool blockCopy;
        bool logKept;
        bool backupMade;
    };
    const Case cases[] = {{"at the limit", kLimit, false, true, false},
                          {"one byte over", kLimit + 1, false, false, true},
                          {"copy fails", kLimit + 1, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(documents() / "UILog");
        makeFile("UILog/KPUILOG.log", c.size);
        if (c.blockCopy) m_home.write("UILog/KPUILOG2.log/blocker", "x");
        testing::internal::CaptureStderr();
        KPUtils::saveUILogWhenTooBig();
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fs::exists(documents() / "UILog/KPUILOG.log"), c.logKept);
        EXPECT_EQ(fs::is_regular_file(documents() / "UILog/KPUILOG2.log"), c.backupMade);
        if (c.backupMade) {
            EXPECT_EQ(fs::file_size(documents() / "UILog/KPUILOG2.log"), c.size);
        }
        if (c.size > kLimit) {
            EXPECT_NE(log.find(c.blockCopy ? "Not Copied" : "Copied"), std::string::npos) << log;
        }
    }
}

TEST_F(LogFilesTest, WebLogStartsWithItsMarkerAndRotatesAboveTheLimit) {
    fs::path log = documents() / "Log/weblog.log";
    WebLogTool::saveLog("dropped"); // before the launch prepared it, an entry has nowhere to go
    EXPECT_FALSE(fs::exists(log));
    // A fresh installation: no Documents/Log yet. The folder is made, so the first run's page
    // lines are kept.
    ASSERT_FALSE(fs::exists(documents() / "Log"));
    WebLogTool::startWebLog();
    EXPECT_EQ(coretest::readFile(log), "文件");
    WebLogTool::saveLog("first run");
    EXPECT_TRUE(coretest::readFile(log).ends_with("  first run"));

    struct Case {
        std::uintmax_t size;
        bool rotates;
    };
    for (const Case& c : {Case{kLimit, false}, Case{kLimit + 1, true}}) {
        SCOPED_TRACE(c.size);
        fs::remove(documents() / "Log/weblog2.log");
        makeFile("Log/weblog.log", c.size);
        WebLogTool::startWebLog();
        EXPECT_EQ(fs::exists(documents() / "Log/weblog2.log"), c.rotates);
        // After a rotation a fresh log takes the rest of the run's entries.
        EXPECT_EQ(fs::file_size(log), c.rotates ? std::string("文件").size() : c.size);
    }
    WebLogTool::saveLog("kept");
    EXPECT_TRUE(coretest::readFile(log).ends_with("  kept"));
}

// A page that writes without end during one run: the entry that finds the log past the limit
// rotates it first, as the launch does, so the log never grows much beyond it.
TEST_F(LogFilesTest, WebLogRotatesDuringTheRunOnceItIsPastTheLimit) {
    fs::path log = documents() / "Log/weblog.log";
    fs::path backup = documents() / "Log/weblog2.log";
    WebLogTool::startWebLog();
    makeFile("Log/weblog.log", kLimit, "earlier entries");
    m_home.write("Log/weblog2.log", "older generation");

    WebLogTool::saveLog("at the limit"); // not above it yet: appended
    const std::uintmax_t grown = fs::file_size(log);
    EXPECT_GT(grown, kLimit);
    EXPECT_EQ(coretest::readFile(backup), "older generation");

    WebLogTool::saveLog("past it");
    EXPECT_EQ(fs::file_size(backup), grown);
    EXPECT_TRUE(coretest::readTail(backup, 64).ends_with("  at the limit"));
    const std::string fresh = coretest::readFile(log);
    EXPECT_TRUE(fresh.starts_with("文件\n")) << fresh;
    EXPECT_TRUE(fresh.ends_with("  past it")) << fresh;
}

TEST_F(LogFilesTest, WebLogEntryCarriesTheLocalTimeOfTheLoopClock) {
    ASSERT_TRUE(pf::setLocalTimeZone("Asia/Shanghai"));
    // 2021-03-02 09:05:03.007 in Shanghai (UTC+8).
    pf::RunLoop::main().setWallNowMs(1614647103007);
    fs::create_directories(documents() / "Log");
    WebLogTool::startWebLog();
    WebLogTool::saveLog("abc");
    WebLogTool::saveLog("100% done %d");
    EXPECT_EQ(coretest::readFile(documents() / "Log/weblog.log"),
              "文件\n2021-03-02 09: 05: 03: 007  abc\n2021-03-02 09: 05: 03: 007  100% done %d");
    EXPECT_EQ(KPUtils::getCurrentTimes(), "2021-03-02 09:05:03");
    pf::setLocalTimeZone("UTC");
}

} // namespace

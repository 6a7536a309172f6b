// The log files with real files in a temporary home: the start-up rotations at their size
// boundary, the redirection of the standard streams, and the web-page log, which also rotates
// during a run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "LogCapture.h"
#include "app/core/KPUtils.h"
#include "app/core/ProcessLog.h"
#include "app/core/WebLogTool.h"
#include "platform/foundation/DateFormat.h"
#include "tests/main/Patience.h"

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
    // Writes "after" to standard error; whether it went into `log`.
    bool afterWentTo(const fs::path& log) {
        std::fprintf(stderr, "after\n");
        std::fflush(stderr);
        return sameFile(STDERR_FILENO, log);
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

// Waits, looking every 10 ms, until done() holds; false once the patience ran out. For what a
// thread of the program does to files, which posts nothing to wait on.
template <typename Done> bool waitFor(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + qvtest::kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The process log was rotated only at start-up and at call starts, and the messaging library
// writes there what peers make it write: 3,000 members coming and going wrote 354 MB in 65 s,
// until the disk was full and the history stored nothing more. The log now rotates as soon as it
// has grown past the size, while any thread writes into it: no line is lost or torn, only the
// two files are kept, and the log is under the size again.
TEST_F(LogFilesTest, ProcessLogRotatesBySizeDuringTheRunWhileThreadsWrite) {
    const fs::path log = documents() / "Log/KPLOG.log";
    const fs::path backup = documents() / "Log/KPLOG2.log";
    constexpr int kWriters = 3;
    constexpr int kLinesEach = 100'000;
    constexpr std::size_t kLineBytes = 100; // 30 MB in all: one rotation, none of them dropped
    bool rotated = false;
    {
        coretest::StandardStreamsGuard streams;
        KPUtils::saveNewLogWhenOldLogTooBig();
        std::vector<std::thread> writers;
        for (int writer = 0; writer < kWriters; ++writer)
            writers.emplace_back([writer] {
                for (int number = 0; number < kLinesEach; ++number) {
                    std::string line =
                        "writer " + std::to_string(writer) + " line " + std::to_string(number) + " ";
                    line.resize(kLineBytes - 1, '.');
                    line += '\n';
                    // One write a line, as the messaging library's printer does.
                    EXPECT_EQ(::write(STDERR_FILENO, line.data(), line.size()),
                              static_cast<ssize_t>(line.size()));
                }
            });
        for (std::thread& writer : writers)
            writer.join();
        rotated = waitFor([&] { return fs::exists(backup); });
    }
    ASSERT_TRUE(rotated) << "the log was not rotated during the run";

    std::vector<std::vector<int>> seen(kWriters, std::vector<int>(kLinesEach, 0));
    std::size_t torn = 0;
    for (const fs::path& file : {backup, log}) {
        std::istringstream lines(coretest::readFile(file));
        for (std::string line; std::getline(lines, line);) {
            int writer = -1, number = -1;
            if (line.size() == kLineBytes - 1 &&
                std::sscanf(line.c_str(), "writer %d line %d ", &writer, &number) == 2 && writer >= 0 &&
                writer < kWriters && number >= 0 && number < kLinesEach)
                ++seen[static_cast<std::size_t>(writer)][static_cast<std::size_t>(number)];
            else if (line != "Copied")
                ++torn;
        }
    }
    EXPECT_EQ(torn, 0u);
    for (int writer = 0; writer < kWriters; ++writer)
        EXPECT_EQ(std::count(seen[static_cast<std::size_t>(writer)].begin(),
                             seen[static_cast<std::size_t>(writer)].end(), 1),
                  kLinesEach)
            << "writer " << writer << ": every line once";
    EXPECT_LE(fs::file_size(log), kLimit);
    std::vector<std::string> logs;
    for (const auto& entry : fs::directory_iterator(documents() / "Log"))
        if (entry.path().filename().string().starts_with("KPLOG"))
            logs.push_back(entry.path().filename().string());
    std::sort(logs.begin(), logs.end());
    EXPECT_EQ(logs, (std::vector<std::string>{"KPLOG.log", "KPLOG2.log"}));
}

// What a rotation during the run moves: only the streams that were writing into the log (one
// pointed elsewhere since stays there); and one that cannot be done is reported once, and tried
// again only when the log has grown by the size again, not at every look.
TEST_F(LogFilesTest, ProcessLogRotationDuringTheRunMovesOnlyItsOwnStreams) {
    const fs::path log = documents() / "Log/KPLOG.log";
    const fs::path backup = documents() / "Log/KPLOG2.log";
    bool outStayed = false, errMoved = false;
    std::string afterTwoLooks, afterGrowth;
    {
        coretest::StandardStreamsGuard streams;
        KPUtils::saveNewLogWhenOldLogTooBig();
        const int elsewhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(elsewhere, STDOUT_FILENO);
        fs::resize_file(log, kLimit + 1);
        ProcessLog::lookNow();
        outStayed = !sameFile(STDOUT_FILENO, log) && !sameFile(STDOUT_FILENO, backup);
        errMoved = sameFile(STDERR_FILENO, log) && fs::exists(backup) && fs::file_size(backup) > kLimit;

        fs::remove(backup);
        m_home.write("Log/KPLOG2.log/blocker", "a folder in the way of the rotation");
        fs::resize_file(log, kLimit + 1);
        ProcessLog::lookNow();
        ProcessLog::lookNow();
        afterTwoLooks = coretest::readTail(log, 200);
        fs::resize_file(log, 2 * kLimit + 2);
        ProcessLog::lookNow();
        afterGrowth = coretest::readTail(log, 200);
        ::close(elsewhere);
    }
    EXPECT_TRUE(outStayed);
    EXPECT_TRUE(errMoved);
    auto reports = [](const std::string& text) {
        std::size_t count = 0;
        for (std::size_t at = text.find("Not Copied"); at != std::string::npos;
             at = text.find("Not Copied", at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(reports(afterTwoLooks), 1u) << afterTwoLooks;
    EXPECT_EQ(reports(afterGrowth), 1u) << afterGrowth; // the tail holds only what came after the growth
    EXPECT_TRUE(fs::exists(log));
}

// A folder at KPLOG2.log made every rotation fail, and the log grew past its bound without end.
// A log that cannot be moved aside is kept up to twice the rotation size (just over the size it
// stays, as a failed copy always left it) and then starts afresh, saying so in one line.
TEST_F(LogFilesTest, ProcessLogThatCannotRotateStartsAfreshPastTwiceTheSize) {
    const fs::path log = documents() / "Log/KPLOG.log";
    m_home.write("Log/KPLOG2.log/blocker", "a folder in the way of the rotation");
    for (const bool atStartUp : {true, false}) {
        SCOPED_TRACE(atStartUp ? "at start-up" : "during the run");
        bool onLog = false;
        {
            coretest::StandardStreamsGuard streams;
            if (atStartUp) {
                makeFile("Log/KPLOG.log", 2 * kLimit + 1);
                KPUtils::saveNewLogWhenOldLogTooBig();
            } else {
                ASSERT_TRUE(ProcessLog::rotateAndReopen(log, ProcessLog::Reopen::always));
                ProcessLog::watch(log);
                fs::resize_file(log, 2 * kLimit + 1);
                ProcessLog::lookNow();
            }
            onLog = afterWentTo(log);
        }
        EXPECT_TRUE(onLog);
        ASSERT_LT(fs::file_size(log), 1000u);
        const std::string fresh = coretest::readFile(log);
        EXPECT_TRUE(fresh.starts_with("Not Copied ")) << fresh;
        EXPECT_NE(fresh.find("; KPLOG.log was past 40000000 bytes and starts afresh\nafter\n"),
                  std::string::npos)
            << fresh;
        EXPECT_EQ(std::count(fresh.begin(), fresh.end(), '\n'), 2) << fresh;
        EXPECT_TRUE(fs::is_directory(documents() / "Log/KPLOG2.log"));
    }
}

// A symbolic link at KPLOG.log was written through: the process's output went wherever it led.
// The link is replaced by a file of the log's own, which says so, and what it led to is kept.
TEST_F(LogFilesTest, ProcessLogReplacesALinkAtItsNameRatherThanWriteThroughIt) {
    const fs::path log = documents() / "Log/KPLOG.log";
    const fs::path victim = m_downloads.write("victim.txt", "the user's");
    fs::create_directories(documents() / "Log");
    fs::create_symlink(victim, log);
    bool onLog = false;
    {
        coretest::StandardStreamsGuard streams;
        KPUtils::saveNewLogWhenOldLogTooBig();
        std::fprintf(stderr, "to stderr\n");
        std::fflush(stderr);
        onLog = sameFile(STDERR_FILENO, log);
    }
    EXPECT_EQ(coretest::readFile(victim), "the user's");
    EXPECT_FALSE(fs::is_symlink(log));
    EXPECT_TRUE(onLog);
    EXPECT_EQ(coretest::readFile(log),
              "KPLOG.log was a symbolic link; a file of its own replaces it\nto stderr\n");
}

// A hard link at KPLOG.log to a file elsewhere was written into (and, once large, moved aside as
// KPLOG2.log), and a named pipe there hung every thread writing to the streams once nobody read
// it. Only a file of the log's own is written: anything else at its name is replaced by one.
TEST_F(LogFilesTest, ProcessLogWritesOnlyIntoAFileOfItsOwn) {
    struct Case {
        const char* name;
        bool pipe;
        std::uintmax_t size; // of the file a hard link leads to
        const char* was;
    };
    const Case cases[] = {
        {"hard link", false, 10, "a file with other links"},
        {"hard link above the rotation size", false, kLimit + 1, "a file with other links"},
        {"named pipe", true, 0, "a named pipe"},
    };
    const fs::path log = documents() / "Log/KPLOG.log";
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(documents() / "Log");
        fs::create_directories(documents() / "Log");
        fs::path victim;
        if (c.pipe) {
            ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0) << std::strerror(errno);
        } else {
            victim = m_downloads.write("victim" + std::to_string(index++) + ".txt", "the user's");
            fs::resize_file(victim, c.size);
            fs::create_hard_link(victim, log);
        }
        bool reopened = false, onLog = false;
        {
            coretest::StandardStreamsGuard streams;
            reopened = ProcessLog::rotateAndReopen(log, ProcessLog::Reopen::always);
            std::fprintf(stderr, "to stderr\n");
            std::fflush(stderr);
            onLog = sameFile(STDERR_FILENO, log);
        }
        EXPECT_TRUE(reopened);
        EXPECT_TRUE(onLog);
        // Before reading it: reading a pipe would wait for a writer.
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(log)));
        EXPECT_EQ(fs::hard_link_count(log), 1u);
        EXPECT_EQ(coretest::readFile(log),
                  std::string("KPLOG.log was ") + c.was + "; a file of its own replaces it\nto stderr\n");
        EXPECT_FALSE(fs::exists(documents() / "Log/KPLOG2.log"));
        if (!c.pipe) {
            EXPECT_EQ(fs::file_size(victim), c.size);
            EXPECT_TRUE(coretest::readFile(victim).starts_with("the user's"));
        }
    }
}

// A second link made to the log during the run (a backup tool, a person keeping a copy): no
// rotation moves a file linked from elsewhere, so every look passed it by and the log grew past
// the size limit for the rest of the run, into the other name's file. The next look replaces the
// name by a file of its own, as the start does, and the limit holds again.
TEST_F(LogFilesTest, ProcessLogLinkedFromElsewhereDuringTheRunIsReplacedAtTheNextLook) {
    const fs::path log = documents() / "Log/KPLOG.log";
    const fs::path kept = m_downloads.path() / "kept.log";
    fs::create_directories(documents() / "Log");
    bool onLog = false;
    std::uintmax_t links = 0;
    bool rotatedOnce = false, rotatedAgain = false;
    {
        coretest::StandardStreamsGuard streams;
        ASSERT_TRUE(ProcessLog::rotateAndReopen(log, ProcessLog::Reopen::always));
        ProcessLog::watch(log);
        std::fprintf(stderr, "before the link\n");
        std::fflush(stderr);
        fs::create_hard_link(log, kept);
        fs::resize_file(kept, kLimit + 1); // the shared file, past the limit
        ProcessLog::lookNow();
        links = fs::hard_link_count(log);
        rotatedOnce = fs::exists(documents() / "Log/KPLOG2.log");
        onLog = afterWentTo(log);
        fs::resize_file(log, kLimit + 1);
        ProcessLog::lookNow();
        rotatedAgain = fs::exists(documents() / "Log/KPLOG2.log");
    }
    EXPECT_EQ(links, 1u);
    EXPECT_FALSE(rotatedOnce); // the linked file is not kept as the log's previous generation
    EXPECT_TRUE(onLog);
    EXPECT_EQ(fs::file_size(kept), kLimit + 1);
    EXPECT_TRUE(coretest::readFile(kept).starts_with("before the link\n"));
    EXPECT_TRUE(rotatedAgain);
    EXPECT_TRUE(coretest::readFile(documents() / "Log/KPLOG2.log")
                    .starts_with("KPLOG.log was a file with other links; a file of its own replaces it\nafter\n"));
}

// KPLOG.log removed during the run (a person clearing the logs): the streams wrote on into the
// removed file, which no look found by the name, so it was never rotated (44 MB seen) and its
// space came back only when the program ended. Moved away, the file went on growing under its
// new name. Its name taken in one step by a link to a person's file (ln -f X KPLOG.log): the look
// gave the name a file of its own but took that for the streams' file, although they still wrote
// into the removed one, for the rest of the run. The next look starts the log again at its name,
// says what happened there, and the size limit holds again; a person's file is left as it was.
TEST_F(LogFilesTest, ProcessLogRemovedOrMovedAwayDuringTheRunStartsAgainAtTheNextLook) {
    enum class How { removed, movedAway, linkedOver };
    struct Case {
        const char* name;
        How how;
        bool newFileAtName;   // something put a file of its own at the name afterwards
        const char* happened; // the new log's first line
    };
    const Case cases[] = {
        {"removed", How::removed, false,
         "KPLOG.log was removed during the run; the output goes on in a new one\n"},
        {"moved away", How::movedAway, false,
         "KPLOG.log was moved away during the run; the output goes on in a new one\n"},
        {"moved away, a new file put at the name", How::movedAway, true,
         "a person's new file\nKPLOG.log was moved away during the run; the output goes on in a new one\n"},
        {"its name taken by a link to a person's file", How::linkedOver, false,
         "KPLOG.log was removed during the run; the output goes on in a new one\n"},
    };
    const fs::path log = documents() / "Log/KPLOG.log";
    const fs::path moved = documents() / "Log/kept.log";
    const fs::path notes = m_downloads.path() / "notes.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(documents() / "Log");
        fs::create_directories(documents() / "Log");
        bool outOnLog = false, errOnLog = false, rotated = false;
        std::string started;
        {
            coretest::StandardStreamsGuard streams;
            ASSERT_TRUE(ProcessLog::rotateAndReopen(log, ProcessLog::Reopen::always));
            ProcessLog::watch(log);
            std::fprintf(stderr, "before\n");
            std::fflush(stderr);
            if (c.how == How::movedAway) {
                fs::rename(log, moved);
            } else if (c.how == How::removed) {
                fs::remove(log);
            } else { // as ln -f does it: a link beside, renamed over the name
                m_downloads.write("notes.txt", "a person's notes\n");
                fs::create_hard_link(notes, documents() / "Log/notes.tmp");
                fs::rename(documents() / "Log/notes.tmp", log);
            }
            if (c.newFileAtName) m_home.write("Log/KPLOG.log", "a person's new file\n");
            ProcessLog::lookNow();
            outOnLog = sameFile(STDOUT_FILENO, log);
            errOnLog = afterWentTo(log);
            started = coretest::readFile(log);
            std::error_code missing; // no log at the name: nothing to rotate
            fs::resize_file(log, kLimit + 1, missing);
            ProcessLog::lookNow();
            rotated = fs::exists(documents() / "Log/KPLOG2.log");
        }
        EXPECT_TRUE(outOnLog);
        EXPECT_TRUE(errOnLog);
        EXPECT_EQ(started, std::string(c.happened) + "after\n");
        EXPECT_TRUE(rotated) << "the size limit holds again";
        if (c.how == How::movedAway) {
            EXPECT_EQ(coretest::readFile(moved), "before\n");
        }
        if (c.how == How::linkedOver) {
            EXPECT_EQ(coretest::readFile(notes), "a person's notes\n");
            EXPECT_EQ(fs::hard_link_count(notes), 1u);
        }
    }
}

// A log that could not be moved aside and was looked at when exactly twice the rotation size
// went on to three times that size before it started afresh: it is kept up to twice the size,
// not beyond.
TEST_F(LogFilesTest, ProcessLogKeptAtTwiceTheSizeStartsAfreshOnceItIsPastIt) {
    const fs::path log = documents() / "Log/KPLOG.log";
    m_home.write("Log/KPLOG2.log/blocker", "a folder in the way of the rotation");
    {
        coretest::StandardStreamsGuard streams;
        ASSERT_TRUE(ProcessLog::rotateAndReopen(log, ProcessLog::Reopen::always));
        ProcessLog::watch(log);
        fs::resize_file(log, 2 * kLimit);
        ProcessLog::lookNow(); // not past the bound: "Not Copied", kept
        fs::resize_file(log, 2 * kLimit + 1);
        ProcessLog::lookNow();
        std::fprintf(stderr, "after\n");
        std::fflush(stderr);
    }
    ASSERT_LT(fs::file_size(log), 1000u);
    const std::string fresh = coretest::readFile(log);
    EXPECT_NE(fresh.find("; KPLOG.log was past 40000000 bytes and starts afresh\n"), std::string::npos)
        << fresh;
    EXPECT_TRUE(fresh.ends_with("after\n")) << fresh;
}

// The line saying the log started afresh was written before the streams were pointed at the new
// log, so when that failed it went into the removed file. It is written once they follow, and so
// is the line saying why they could not follow at first, which went there too.
TEST_F(LogFilesTest, ProcessLogThatStartsAfreshSaysSoOnceItsNewLogOpens) {
    const fs::path log = documents() / "Log/KPLOG.log";
    m_home.write("Log/KPLOG2.log/blocker", "a folder in the way of the rotation");
    bool onLog = false;
    {
        coretest::StandardStreamsGuard streams;
        ASSERT_TRUE(ProcessLog::rotateAndReopen(log, ProcessLog::Reopen::always));
        ProcessLog::watch(log);
        ProcessLog::failOpeningsForTesting(1, ENOSPC);
        fs::resize_file(log, 2 * kLimit + 1);
        ProcessLog::lookNow(); // starts afresh (or the watcher did), and the opening fails
        ProcessLog::lookNow();
        onLog = afterWentTo(log);
    }
    EXPECT_TRUE(onLog);
    ASSERT_LT(fs::file_size(log), 1000u);
    const std::string fresh = coretest::readFile(log);
    const std::string afresh = "; KPLOG.log was past 40000000 bytes and starts afresh\n";
    const auto at = fresh.find(afresh);
    EXPECT_NE(at, std::string::npos) << fresh;
    EXPECT_EQ(fresh.find(afresh, at + 1), std::string::npos) << fresh;
    EXPECT_TRUE(fresh.ends_with(afresh + "after\n")) << fresh;
    const std::string failure = "cannot open " + log.string() + ": " + std::strerror(ENOSPC) + "\n";
    const auto said = fresh.find(failure);
    EXPECT_NE(said, std::string::npos) << fresh;
    EXPECT_EQ(fresh.find(failure, said + 1), std::string::npos) << fresh;
}

// A rotation during the run whose new log could not be opened (a full disk, no descriptors left)
// left the streams writing into KPLOG2.log, which then grew without bound: it was never tried
// again. It is said once, and the next look points the streams at the new log.
TEST_F(LogFilesTest, ProcessLogRotationWhoseNewLogCouldNotOpenIsFollowedAtTheNextLook) {
    const fs::path log = documents() / "Log/KPLOG.log";
    const fs::path backup = documents() / "Log/KPLOG2.log";
    bool outOnLog = false, errOnLog = false;
    {
        coretest::StandardStreamsGuard streams;
        KPUtils::saveNewLogWhenOldLogTooBig();
        ProcessLog::failOpeningsForTesting(1, ENOSPC);
        fs::resize_file(log, kLimit + 1);
        ProcessLog::lookNow(); // rotates (or the watcher did), and the opening fails
        ProcessLog::lookNow();
        std::fprintf(stderr, "followed\n");
        std::fflush(stderr);
        outOnLog = sameFile(STDOUT_FILENO, log);
        errOnLog = sameFile(STDERR_FILENO, log);
    }
    EXPECT_TRUE(outOnLog);
    EXPECT_TRUE(errOnLog);
    ASSERT_TRUE(fs::exists(backup));
    const std::string aside = coretest::readTail(backup, 300);
    const std::string failure = "cannot open " + log.string() + ": " + std::strerror(ENOSPC);
    std::size_t reports = 0;
    for (auto at = aside.find(failure); at != std::string::npos; at = aside.find(failure, at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << aside;
    EXPECT_EQ(coretest::readFile(log), "followed\n");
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

// The web-page log was opened by name with none of the process log's care: a named pipe there
// hung the main thread at the first page entry once nobody read it, and a link wrote the pages'
// lines into another file. Such a thing is replaced by a new log, at launch or at the entry that
// finds it, and the process log says so. The pipe has a reader for the whole case, so a writer
// that opens it anyway writes into it rather than wait.
TEST_F(LogFilesTest, WebLogWritesOnlyIntoAFileOfItsOwn) {
    enum class Kind { pipe, hardLink, symbolicLink };
    struct Case {
        const char* name;
        Kind kind;
        bool atLaunch; // put there before the launch prepares the log, else during the run
        const char* was;
    };
    const Case cases[] = {
        {"named pipe at launch", Kind::pipe, true, "a named pipe"},
        {"named pipe during the run", Kind::pipe, false, "a named pipe"},
        {"hard link at launch", Kind::hardLink, true, "a file with other links"},
        {"hard link during the run", Kind::hardLink, false, "a file with other links"},
        {"symbolic link during the run", Kind::symbolicLink, false, "a symbolic link"},
    };
    const fs::path log = documents() / "Log/weblog.log";
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(documents() / "Log");
        fs::create_directories(documents() / "Log");
        if (!c.atLaunch) WebLogTool::startWebLog();
        fs::remove(log);
        const fs::path victim = m_downloads.write("victim" + std::to_string(index++) + ".txt", "the user's");
        int reader = -1;
        if (c.kind == Kind::pipe) {
            ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0) << std::strerror(errno);
            reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0) << std::strerror(errno);
        } else if (c.kind == Kind::hardLink) {
            fs::create_hard_link(victim, log);
        } else {
            fs::create_symlink(victim, log);
        }
        testing::internal::CaptureStderr();
        if (c.atLaunch) WebLogTool::startWebLog();
        WebLogTool::saveLog("entry");
        const std::string said = testing::internal::GetCapturedStderr();
        std::string piped;
        if (reader >= 0) {
            char buffer[256];
            for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;)
                piped.append(buffer, static_cast<std::size_t>(got));
            ::close(reader);
        }
        EXPECT_EQ(piped, "");
        EXPECT_EQ(coretest::readFile(victim), "the user's");
        // Before reading it: reading a pipe would wait for a writer.
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(log)));
        EXPECT_EQ(fs::hard_link_count(log), 1u);
        const std::string written = coretest::readFile(log);
        EXPECT_TRUE(written.starts_with("文件\n")) << written;
        EXPECT_TRUE(written.ends_with("  entry")) << written;
        EXPECT_EQ(said, std::string("weblog.log was ") + c.was + "; a file of its own replaces it\n");
    }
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

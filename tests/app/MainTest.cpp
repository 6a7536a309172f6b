// QuorvaneEnterprise run as a separate process with a temporary home: its options, the console
// display reached from a script and from a pipe, and "quit" ending it with status 0, also while
// its update check waits on a server that never answers.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/PropertyList.h"
#include "tests/app/LiveProgram.h"
#include "tests/app/core/LoopbackServer.h"
#include "tests/platform/foundation/HostilePlists.h"
#include "tests/platform/foundation/TempFolder.h"

namespace {

using pftest::readFile;
using pftest::ScopedEnv;
using pftest::TempFolder;

struct Outcome {
    int status = -1; // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

class ProgramTest : public ::testing::Test {
protected:
    // Runs the program with `arguments` (already quoted for the shell) and `input` on its
    // standard input.
    Outcome run(const std::string& arguments, const std::string& input = {}) {
        auto in = m_files.write("in.txt", input);
        std::string command = std::string("'") + QV_PROGRAM + "' " + arguments + " < '" + in.string() +
                              "' > '" + (m_files.path() / "out.txt").string() + "' 2> '" +
                              (m_files.path() / "err.txt").string() + "'";
        int raw = std::system(command.c_str());
        Outcome result;
        if (raw != -1 && WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
        result.out = readFile(m_files.path() / "out.txt");
        result.err = readFile(m_files.path() / "err.txt");
        return result;
    }
    std::string homeArgument() const { return "--home '" + m_home.path().string() + "'"; }

    TempFolder m_home;
    TempFolder m_files;
    ScopedEnv m_service{"KPSDK_SERVICE", std::nullopt}; // the simulated service's defaults
    ScopedEnv m_language{"LANGUAGE", "en"};
    ScopedEnv m_bundle{"QUORVANE_BUNDLE", std::nullopt};
    ScopedEnv m_screens{"QUORVANE_SCREENS", std::nullopt};
};

TEST_F(ProgramTest, HelpListsTheOptions) {
    Outcome result = run("--help");
    EXPECT_EQ(result.status, 0);
    for (const char* option : {"--console", "--script FILE", "--home DIR", "--screens LIST", "--open URL"})
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
}

// A meeting link given on the command line reaches the application once, after the launch (the
// update check is the launch's last logged step), as the system hands over the link that
// started it: from a fresh home, the guest-join window shows the meeting.
TEST_F(ProgramTest, ALinkOnTheCommandLineIsOpenedOnceAfterTheLaunch) {
    auto script = m_files.write("link.script", "windows\ninspect meetingNum\nquit\n");
    Outcome result = run("--open 'quorvane://127.0.0.1/?confid=1001&password=9' --script '" +
                         script.string() + "' " + homeArgument());
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("\"AnonymousJoinWindow\" key"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("text: \"1001\""), std::string::npos) << result.out;
    const std::string log = readFile(m_home.path() / "UILog" / "KPUILOG.log");
    const std::string line = "web link:quorvane://127.0.0.1/?confid=1001&password=***";
    const auto opened = log.find(line);
    ASSERT_NE(opened, std::string::npos) << log;
    EXPECT_EQ(log.find(line, opened + 1), std::string::npos) << log; // once
    EXPECT_LT(log.find("checkVersion url:"), opened) << log;
    EXPECT_EQ(log.find("password=9"), std::string::npos) << log;

    EXPECT_EQ(run("--open").status, 2);
    EXPECT_EQ(run("--open ''").status, 2);
    EXPECT_EQ(run("quorvane://127.0.0.1/?confid=1001").status, 2); // a link needs its option
}

TEST_F(ProgramTest, WrongOptionsAreRefusedWithTheUsage) {
    for (const char* arguments :
         {"--bogus", "--script", "--console --script x", "--script /nonexistent/file", "--screens",
          "--screens 1440"}) {
        SCOPED_TRACE(arguments);
        Outcome result = run(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_FALSE(result.err.empty());
    }
}

TEST_F(ProgramTest, ScriptReachesTheConsoleAndQuitEndsWithStatusZero) {
    auto script = m_files.write("start.script", "# a person looks, then leaves\nwindows\nquit\nwindows\n");
    Outcome result = run("--script '" + script.string() + "' " + homeArgument());
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("> windows"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("> quit"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("the input ended"), std::string::npos); // it quit, the input did not end

    // The start-up routine ran in the given home.
    auto settings = pf::PropertyList::readFile(m_home.path() / "parameter.plist");
    ASSERT_TRUE(settings.ok());
    ASSERT_NE(settings->asDictionary(), nullptr);
    const pf::Value* marker = settings->asDictionary()->find("isFirstLaunchApp");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->stringOr(""), "1");
    EXPECT_TRUE(std::filesystem::exists(m_home.path() / "computerinfo.plist"));
    // Standard error went to the process log, not to the person.
    EXPECT_TRUE(std::filesystem::exists(m_home.path() / "Log" / "KPLOG.log"));
    EXPECT_NE(readFile(m_home.path() / "UILog" / "KPUILOG.log").find("app start"), std::string::npos);
}

// Without a desktop keyring (no session bus here) the program keeps passwords in memory: said
// once, calmly, in the process log, while the terminal shows only the console.
TEST_F(ProgramTest, AMissingKeyringIsOneLineInTheLogNotOnTheTerminal) {
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS",
                  "unix:path=" + (m_files.path() / "no-bus-here" / "socket").string());
    ScopedEnv display("DISPLAY", std::nullopt); // no X11 autolaunch of a bus either
    auto script = m_files.write("start.script", "windows\nquit\n");
    Outcome result = run("--script '" + script.string() + "' " + homeArgument());
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out.find("Keychain"), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find("Keychain"), std::string::npos) << result.err;
    const std::string log = readFile(m_home.path() / "Log" / "KPLOG.log");
    const auto first = log.find("kept in memory for this process only");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("kept in memory for this process only", first + 1), std::string::npos) << log;
}

// The update check at every start asks a deployment whose server accepts and never answers;
// quitting ends the program at once all the same. The program runs under a ceiling of two
// minutes, killed past it: a quit that waits on the transfer never ends by itself.
TEST_F(ProgramTest, QuitDoesNotWaitForTheUpdateCheckOfASilentServer) {
    coretest::SilentServer silent;
    const std::filesystem::path bundle = m_files.path() / "bundle";
    std::filesystem::copy(std::filesystem::path(QV_PROGRAM).parent_path() / "resources", bundle,
                          std::filesystem::copy_options::recursive);
    auto info = pf::PropertyList::readFile(bundle / "Info.plist");
    ASSERT_TRUE(info.ok()) << info.error().message;
    pf::Dictionary keys = *info->asDictionary();
    keys.set("downloadAddress", silent.url("/download"));
    ASSERT_TRUE(pf::PropertyList::writeFile(bundle / "Info.plist", pf::Value(keys)));
    ScopedEnv useBundle("QUORVANE_BUNDLE", bundle.string());

    auto script = m_files.write("quit.script", "wait 500\nquit\n");
    const std::string command = "timeout -s KILL 120 '" + std::string(QV_PROGRAM) + "' --script '" +
                                script.string() + "' " + homeArgument() + " > '" +
                                (m_files.path() / "out.txt").string() + "' 2> /dev/null";
    const int raw = std::system(command.c_str());
    const std::string out = readFile(m_files.path() / "out.txt");
    ASSERT_TRUE(raw != -1 && WIFEXITED(raw)) << "killed at the ceiling: the quit waited\n" << out;
    EXPECT_EQ(WEXITSTATUS(raw), 0) << out;
    EXPECT_EQ(out.find("did not quit"), std::string::npos) << out;
    EXPECT_TRUE(silent.wasCalled()) << "the update check reached the server";
    EXPECT_NE(readFile(m_home.path() / "UILog" / "KPUILOG.log")
                  .find("checkVersion url: " + silent.url("/download")),
              std::string::npos);
}

// Two screens from the command line, and the commands the program registers at start-up
// (the web page's) offered by the console beside its own.
TEST_F(ProgramTest, ScreensOptionAndRegisteredConsoleCommands) {
    Outcome result = run("--screens 1440x900,1920x1080 --console " + homeArgument(), "help\nquit\n");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("page ID post|finish|fail"), std::string::npos) << result.out;
    ScopedEnv screens{"QUORVANE_SCREENS", "1440x"};
    result = run("--console " + homeArgument(), "quit\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("QUORVANE_SCREENS: screens: \"1440x\" is not WIDTHxHEIGHT"), std::string::npos) << result.err;
}

TEST_F(ProgramTest, ConsoleFedByAPipeQuits) {
    Outcome result = run("--console " + homeArgument(), "windows\nquit\n");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("Type help for the commands."), std::string::npos) << result.out;

    // A second launch in the same home, ended by the end of its input.
    result = run(homeArgument(), "");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("the input ended"), std::string::npos) << result.out;
}

// Each of these ended with status 0 and no error, or never ended: a script that is no regular
// file, a line without end, an empty home and a home where no setting can be saved. Each is now
// refused at start with status 2 and a message naming the problem.
TEST_F(ProgramTest, UnusableScriptsAndHomesAreRefusedWithStatusTwo) {
    const auto folder = m_files.path() / "a-folder";
    std::filesystem::create_directory(folder);
    const auto longLine = m_files.write("long.script", std::string(70'000, 'x') + "\nquit\n");
    const auto quit = m_files.write("quit.script", "quit\n");
    const auto plainFile = m_files.write("plain-file", "x");
    struct Case {
        const char* name;
        std::string arguments;
        std::optional<std::string> homeVariable; // QUORVANE_HOME, when the case sets it
        const char* message;
    };
    const Case cases[] = {
        {"--script DIR", "--script '" + folder.string() + "' " + homeArgument(), std::nullopt, "is a folder"},
        {"--script /dev/null", "--script /dev/null " + homeArgument(), std::nullopt, "not a regular file"},
        {"--script /dev/zero", "--script /dev/zero " + homeArgument(), std::nullopt, "not a regular file"},
        {"a line without end", "--script '" + longLine.string() + "' " + homeArgument(), std::nullopt,
         "line 1 is longer than"},
        {"--home \"\"", "--script '" + quit.string() + "' --home ''", std::nullopt, "--home needs a DIR"},
        {"QUORVANE_HOME=/", "--script '" + quit.string() + "'", "/", "filesystem root"},
        {"QUORVANE_HOME=a file", "--script '" + quit.string() + "'", plainFile.string(), "is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ScopedEnv> home;
        if (c.homeVariable) home.emplace("QUORVANE_HOME", *c.homeVariable);
        Outcome result = run(c.arguments);
        EXPECT_EQ(result.status, 2) << result.out << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_home.path())); // no case started the program
}

// What is in a home: each path below it with its kind, size and time of change. The process
// log and the messaging library's log are left out: a running program adds to both every few
// seconds by itself.
std::map<std::string, std::string> homeContents(const std::filesystem::path& home) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        const auto relative = std::filesystem::relative(entry.path(), home).string();
        if (relative == "Log/KPLOG.log" || relative == "log/hssdk1.log") continue;
        const auto status = entry.symlink_status();
        std::string facts = std::to_string(static_cast<int>(status.type()));
        if (entry.is_regular_file()) facts += " " + std::to_string(entry.file_size());
        facts += " " + std::to_string(entry.last_write_time().time_since_epoch().count());
        contents[relative] = facts;
    }
    return contents;
}

// The home's contents once the program running on it has stopped changing them: what its start
// writes may come a moment after its first prompt (its log is written on a thread of its own).
std::map<std::string, std::string> settledHomeContents(const std::filesystem::path& home) {
    auto last = homeContents(home);
    for (const auto until = std::chrono::steady_clock::now() + qvtest::kPatience;
         std::chrono::steady_clock::now() < until;) {
        ::poll(nullptr, 0, 300);
        auto now = homeContents(home);
        if (now == last) break;
        last = std::move(now);
    }
    return last;
}

// Two starts on one home ran side by side without a word and shared its chat history (the first's
// message showed in the second's chat as received from someone else), its settings and its logs.
// A second start now names the process that uses the home, ends with status 2 and touches
// nothing there. Once the first has ended, by quit or killed outright (its lock is gone with it),
// the home starts again.
TEST_F(ProgramTest, ASecondStartOnAHomeInUseNamesItsProcessAndTouchesNothing) {
    auto script = m_files.write("look.script", "windows\nquit\n");
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the first killed" : "the first quit");
        programtest::LiveProgram first({QV_PROGRAM, "--console", "--home", m_home.path().string()},
                                       programtest::LiveProgram::Wiring::pipes);
        ASSERT_TRUE(first.waitForFirstPrompt()) << first.output();
        const auto before = settledHomeContents(m_home.path());
        Outcome second = run("--script '" + script.string() + "' " + homeArgument());
        EXPECT_EQ(second.status, 2) << second.out << second.err;
        EXPECT_NE(second.err.find("is in use by process " + std::to_string(first.pid()) + " (QuorvaneEnterprise)"),
                  std::string::npos)
            << second.err;
        EXPECT_EQ(second.out, "");
        EXPECT_EQ(homeContents(m_home.path()), before);

        if (killed) {
            ASSERT_EQ(::kill(first.pid(), SIGKILL), 0);
            EXPECT_EQ(first.finish(), -1);
        } else {
            first.type("quit\n");
            EXPECT_EQ(first.finish(), 0) << first.output();
        }
        Outcome after = run("--script '" + script.string() + "' " + homeArgument());
        EXPECT_EQ(after.status, 0) << after.out << after.err;
        EXPECT_NE(after.out.find("> windows\n1. \"loginWindow\""), std::string::npos) << after.out;
    }
}

// A symbolic link or a named pipe at QuorvaneEnterprise.lock turned the guard off: the lock
// file was refused as "not a file" (or not opened through the link) with a warning, and two
// starts then shared the home. Such a name is replaced by a regular file, as the logs treat
// such names, never followed (what a link led to is left as it was), and the second start is
// refused as on any home in use.
TEST_F(ProgramTest, ALinkOrAPipeAtTheLockFileIsReplacedAndTheHomeStaysToOneProgram) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        const char* was;
    };
    const Case cases[] = {{"link to a file elsewhere", "a symbolic link"},
                          {"link to nothing", "a symbolic link"},
                          {"named pipe", "a named pipe"}};
    const fs::path lock = m_home.path() / "QuorvaneEnterprise.lock";
    auto script = m_files.write("look.script", "windows\nquit\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(lock);
        const fs::path victim = m_files.write("victim.txt", "the user's");
        if (std::string(c.name) == "named pipe")
            ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
        else
            fs::create_symlink(std::string(c.name) == "link to nothing" ? m_files.path() / "none" : victim, lock);

        programtest::LiveProgram first({QV_PROGRAM, "--console", "--home", m_home.path().string()},
                                       programtest::LiveProgram::Wiring::terminal);
        ASSERT_TRUE(first.waitForFirstPrompt()) << first.output();
        EXPECT_NE(first.output().find(lock.string() + " was " + c.was + "; a file of its own replaces it\n"),
                  std::string::npos)
            << first.output();
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
        Outcome second = run("--script '" + script.string() + "' " + homeArgument());
        EXPECT_EQ(second.status, 2) << second.out << second.err;
        EXPECT_NE(second.err.find("is in use by process " + std::to_string(first.pid())), std::string::npos)
            << second.err;
        first.type("quit\n");
        EXPECT_EQ(first.finish(), 0) << first.output();
        EXPECT_EQ(readFile(victim), "the user's");
        EXPECT_FALSE(fs::exists(m_files.path() / "none"));
    }
}

// Settings files that crashed every launch inside libplist (200,000 levels of XML, 100,000 of
// binary): the start-up keeps each aside like any corrupt settings file and runs on a new one.
TEST_F(ProgramTest, DeeplyNestedSettingsFileIsKeptAsideAndTheProgramRuns) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {{"XML", pftest::deepXmlPlist(60'000)}, // under the settings file's 1 MiB cap: refused for its depth
                          {"binary", pftest::deepBinaryPlist(100'000)}};
    const auto script = m_files.write("quit.script", "windows\nquit\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(m_home.path()))
            std::filesystem::remove_all(entry.path());
        m_home.write("parameter.plist", c.bytes);
        Outcome result = run("--script '" + script.string() + "' " + homeArgument());
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_NE(result.out.find("> quit"), std::string::npos) << result.out;

        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(m_home.path()))
            if (entry.path().filename().string().starts_with("parameter.plist.corrupt-"))
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), c.bytes);
        auto settings = pf::PropertyList::readFile(m_home.path() / "parameter.plist");
        ASSERT_TRUE(settings.ok()) << settings.error().message;
        EXPECT_EQ((*settings)["isFirstLaunchApp"], pf::Value("1"));
        // Reported before the start-up sends standard error to the process log.
        EXPECT_NE(result.err.find("nested deeper than 512 levels; kept it as " + aside[0].string()),
                  std::string::npos)
            << result.err;
    }
}

} // namespace

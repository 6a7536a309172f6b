// QuorvaneEnterprise run as a separate process with a temporary home: its options, the console
// display reached from a script and from a pipe, and "quit" ending it with status 0.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/PropertyList.h"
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
    for (const char* option : {"--console", "--script FILE", "--home DIR", "--screens LIST"})
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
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

} // namespace

// The run command at a person's terminal (scripts/run-with-chat on a pseudo-terminal): Ctrl-C
// ends the program as quit does, also in a meeting after its question, and the script then stops
// the chat service and gives the terminal back as it was; a SIGINT sent from elsewhere is
// recorded and the program carries on; a script's output comes while it runs.
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/LiveProgram.h"
#include "tests/app/ProgramScript.h"
#include "tests/platform/foundation/TempFolder.h"

namespace {

using pftest::readFile;
using pftest::ScopedEnv;
using pftest::TempFolder;
using programtest::LiveProgram;

// The chat service's process, from scripts/run's line "chat service (process PID) on ...".
pid_t chatServiceOf(const std::string& output) {
    const std::string label = "chat service (process ";
    const auto at = output.find(label);
    if (at == std::string::npos) return -1;
    return static_cast<pid_t>(std::stol(output.substr(at + label.size())));
}

bool processEnded(pid_t pid) {
    return ::kill(pid, 0) == -1 && errno == ESRCH;
}

class RunAtTerminal : public ::testing::Test {
protected:
    std::vector<std::string> runCommand(std::vector<std::string> arguments = {}) const {
        std::vector<std::string> argv{std::string(QV_SOURCE_DIR) + "/scripts/run-with-chat", QV_BUILD_DIR};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }
    std::string home() const { return m_home.path().string(); }

    // The terminal modes a person expects back: lines edited by the terminal, echoed, Ctrl-C a
    // signal.
    static void expectTerminalAsItWas(const termios& before, const termios& after) {
        constexpr tcflag_t kModes = ICANON | ECHO | ISIG;
        EXPECT_EQ(before.c_lflag & kModes, kModes);
        EXPECT_EQ(after.c_lflag & kModes, before.c_lflag & kModes);
    }

    TempFolder m_home;
    TempFolder m_files;
    ScopedEnv m_service{"KPSDK_SERVICE", std::nullopt};
    ScopedEnv m_chat{"KPSDK_CHAT_ADDR", std::nullopt};
    ScopedEnv m_language{"LANGUAGE", "en"};
    ScopedEnv m_bundle{"QUORVANE_BUNDLE", std::nullopt};
    ScopedEnv m_screens{"QUORVANE_SCREENS", std::nullopt};
};

// Outside a meeting Ctrl-C is quit: the program ends with status 0, the chat service stops with
// it, without a word, and the terminal is as it was.
TEST_F(RunAtTerminal, CtrlCAtTheConsoleEndsTheProgramAndTheChatService) {
    LiveProgram run(runCommand({"--console", "--home", home()}), LiveProgram::Wiring::terminal);
    const termios before = run.modes();
    auto prompt = run.waitForFirstPrompt();
    ASSERT_TRUE(prompt) << run.output();
    const pid_t chat = chatServiceOf(run.output());
    ASSERT_GT(chat, 0) << run.output();

    run.type("\x03");
    auto quit = run.waitFor("Ctrl-C: quit\n", *prompt);
    EXPECT_EQ(run.finish(), 0) << run.output();
    const termios after = run.modes();
    ASSERT_TRUE(quit) << run.output();
    EXPECT_EQ(run.output().find("the application did not quit"), std::string::npos) << run.output();
    EXPECT_EQ(run.output().find("the input ended"), std::string::npos) << run.output();
    EXPECT_EQ(run.output().find("chatd:"), std::string::npos) << run.output(); // stopped without a line
    EXPECT_TRUE(processEnded(chat));
    expectTerminalAsItWas(before, after);
    // The terminal's Ctrl-C is no crash: the last record is not replaced by it.
    EXPECT_FALSE(std::filesystem::exists(m_home.path() / "Log" / "UncaughtException.log"));
}

// In a meeting Ctrl-C asks first, as quit does, and the chat service stays while the person
// thinks; Ctrl-C again at that question leaves.
TEST_F(RunAtTerminal, CtrlCInAMeetingAsksFirstAndASecondCtrlCLeaves) {
    LiveProgram run(runCommand({"--home", home()}), LiveProgram::Wiring::terminal);
    const termios before = run.modes();
    ASSERT_TRUE(run.waitForFirstPrompt()) << run.output();
    const pid_t chat = chatServiceOf(run.output());
    ASSERT_GT(chat, 0) << run.output();
    run.type(programtest::kSignInAsDemo + "joindialog join 1001\nclick videoBtn\nwait for chatBtn\n");
    auto inCall = run.waitFor("\"chatBtn\" is on screen\n");
    ASSERT_TRUE(inCall) << run.output();
    ASSERT_TRUE(run.waitFor("> ", *inCall)) << run.output();

    run.type("\x03");
    auto asked = run.waitFor("the application did not quit\n", *inCall);
    ASSERT_TRUE(asked) << run.output();
    const std::string question = run.output().substr(*inCall, *asked - *inCall);
    EXPECT_NE(question.find("Ctrl-C: quit\n"), std::string::npos) << question;
    EXPECT_NE(question.find("#thirdBtn"), std::string::npos) << "the leave question is shown\n" << question;
    ASSERT_TRUE(run.waitFor("> ", *asked)) << run.output();
    EXPECT_FALSE(processEnded(chat)) << "the chat service stays while the program runs";

    run.type("\x03");
    auto left = run.waitFor("Ctrl-C again: leaving without an answer\n", *asked);
    EXPECT_EQ(run.finish(), 0) << run.output();
    const termios after = run.modes();
    ASSERT_TRUE(left) << run.output();
    EXPECT_EQ(run.output().find("chatd:"), std::string::npos) << run.output();
    EXPECT_TRUE(processEnded(chat));
    expectTerminalAsItWas(before, after);
}

// Leaving the program by the keyboard during a meeting leaves the meeting first, as its Leave
// does: the end of the input (Ctrl-D) and Ctrl-C again at the leave question. The media engine's
// log shows the leave and then the call's end, in a meeting somebody else hosts (1001) and in
// one the user hosts (1002), where the host leaves too rather than ending it for everyone.
TEST_F(RunAtTerminal, LeavingByTheKeyboardLeavesTheMeetingFirst) {
    struct Case {
        const char* name;
        const char* meeting;  // as the join dialog takes it
        const char* question; // the leave button of the question Ctrl-C opens
        bool ctrlD;           // else Ctrl-C twice
        const char* said;     // what the console says as the program goes
    };
    const Case cases[] = {
        {"Ctrl-D in 1001", "1001", "#thirdBtn", true, "the input ended; leaving\n"},
        {"Ctrl-C twice in 1001", "1001", "#thirdBtn", false, "Ctrl-C again: leaving without an answer\n"},
        {"Ctrl-D as 1002's host", "1002*4321", "#leaveBtn", true, "the input ended; leaving\n"},
        {"Ctrl-C twice as 1002's host", "1002*4321", "#leaveBtn", false,
         "Ctrl-C again: leaving without an answer\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_home.path()); // each case from an empty home
        std::filesystem::create_directories(m_home.path());
        LiveProgram run(runCommand({"--home", home()}), LiveProgram::Wiring::terminal);
        ASSERT_TRUE(run.waitForFirstPrompt()) << run.output();
        run.type(programtest::kSignInAsDemo + "joindialog join " + c.meeting +
                 "\nclick videoBtn\nwait for chatBtn\n");
        auto inCall = run.waitFor("\"chatBtn\" is on screen\n");
        ASSERT_TRUE(inCall) << run.output();
        ASSERT_TRUE(run.waitFor("> ", *inCall)) << run.output();
        if (c.ctrlD) {
            run.type("\x04"); // at the start of a line: the end of the input
        } else {
            run.type("\x03");
            auto asked = run.waitFor("the application did not quit\n", *inCall);
            ASSERT_TRUE(asked) << run.output();
            EXPECT_NE(run.output().substr(*inCall, *asked - *inCall).find(c.question), std::string::npos)
                << run.output();
            ASSERT_TRUE(run.waitFor("> ", *asked)) << run.output();
            run.type("\x03");
        }
        auto going = run.waitFor(c.said, *inCall);
        EXPECT_EQ(run.finish(), 0) << run.output();
        ASSERT_TRUE(going) << run.output();
        EXPECT_NE(run.output().find("leaving the meeting\nleft the meeting\n", *going), std::string::npos)
            << run.output();

        const std::string engine = readFile(m_home.path() / "Log" / "kpsdk.log");
        const auto joined = engine.find("call joinConference:");
        const auto left = engine.find("call leaveConference", joined == std::string::npos ? 0 : joined);
        ASSERT_NE(joined, std::string::npos) << engine;
        ASSERT_NE(left, std::string::npos) << engine;
        EXPECT_NE(engine.find("event onCallEnd", left), std::string::npos) << engine.substr(joined);
        EXPECT_EQ(engine.find("call terminateConference"), std::string::npos) << engine.substr(joined);
        // The application took the call's end as after Leave: the in-call view was torn down.
        const std::string ui = readFile(m_home.path() / "UILog" / "KPUILOG.log");
        EXPECT_NE(ui.find("[Info] 10037 leave meeting go to home window"), std::string::npos) << ui;
    }
}

// Ctrl-C during a wait ends the wait alone, as a shell's Ctrl-C ends the command that runs: no
// quit, no leave question, the line typed after the wait is dropped, and the console takes the
// next command. In a meeting, where the tool bars hiding during the wait show that it runs.
TEST_F(RunAtTerminal, CtrlCDuringAWaitEndsOnlyTheWait) {
    LiveProgram run(runCommand({"--home", home()}), LiveProgram::Wiring::terminal);
    ASSERT_TRUE(run.waitForFirstPrompt()) << run.output();
    run.type(programtest::kSignInAsDemo + "joindialog join 1001\nclick videoBtn\nwait for chatBtn\n");
    auto inCall = run.waitFor("\"chatBtn\" is on screen\n");
    ASSERT_TRUE(inCall) << run.output();
    ASSERT_TRUE(run.waitFor("> ", *inCall)) << run.output();

    // The pointer brings the bars back; they hide ten seconds later, while the wait runs.
    const std::size_t typed = run.output().size();
    run.type("hover videoBg\nwait for nobody-shows-this\nwindows\n");
    auto hid = run.waitFor("(tool bars hidden: topViewBg, buttomViewBg)\n", typed);
    ASSERT_TRUE(hid) << run.output();
    const auto during = run.output().rfind("after ", *hid); // a wait's report of a change
    ASSERT_TRUE(during != std::string::npos && during > typed) << run.output();
    run.type("\x03");
    auto ended = run.waitFor("(the wait for \"nobody-shows-this\" ends at Ctrl-C)\n", *hid);
    ASSERT_TRUE(ended) << run.output();
    ASSERT_TRUE(run.waitFor("> ", *ended)) << run.output();
    run.type("show\n");
    auto shown = run.waitFor("\nWindow \"", *ended);
    ASSERT_TRUE(shown) << run.output();
    EXPECT_EQ(run.output().substr(*shown, 15), "Weekly review\" ") << run.output().substr(*ended);
    ASSERT_TRUE(run.waitFor("> ", *shown)) << run.output();
    run.type("\x04");
    EXPECT_EQ(run.finish(), 0) << run.output();
    const std::string after = run.output().substr(*hid);
    EXPECT_EQ(after.find("Ctrl-C: quit"), std::string::npos) << after;
    EXPECT_EQ(after.find("the application did not quit"), std::string::npos) << after;
    EXPECT_EQ(after.find("1. \""), std::string::npos) << "the windows typed after the wait ran\n" << after;
}

// A SIGINT that does not come from the terminal keeps its old meaning: the crash record is
// written and the program goes on, taking commands and quitting as before.
TEST_F(RunAtTerminal, ASigintFromElsewhereIsRecordedAndTheProgramCarriesOn) {
    LiveProgram program({QV_PROGRAM, "--console", "--home", home()}, LiveProgram::Wiring::pipes);
    ASSERT_TRUE(program.waitForFirstPrompt()) << program.output();
    const auto record = m_home.path() / "Log" / "UncaughtException.log";
    ASSERT_FALSE(std::filesystem::exists(record));

    ASSERT_EQ(::kill(program.pid(), SIGINT), 0);
    // The record is renamed into place whole; the console then still answers.
    const auto deadline = std::chrono::steady_clock::now() + qvtest::kPatience;
    while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < deadline)
        ::poll(nullptr, 0, 20);
    program.type("windows\nquit\n");
    EXPECT_EQ(program.finish(), 0) << program.output();
    EXPECT_NE(program.output().find("1. \"loginWindow\""), std::string::npos) << program.output();
    EXPECT_EQ(program.output().find("Ctrl-C"), std::string::npos) << program.output();
    const std::string text = readFile(record);
    EXPECT_TRUE(text.starts_with("time:")) << text;
    EXPECT_NE(text.find("\nStack:\n"), std::string::npos) << text;
    EXPECT_NE(readFile(m_home.path() / "Log" / "KPLOG.log").find("[Info] Signal Crash log save sucess:1"),
              std::string::npos);
}

// A script's output is written as each command runs, not held until the program ends: through a
// pipe, the first command's output is there while the script still waits.
TEST_F(RunAtTerminal, AScriptsOutputComesThroughAPipeWhileItRuns) {
    const auto script = m_files.write("long.script", "windows\nwait 600000\nquit\n");
    LiveProgram program({QV_PROGRAM, "--script", script.string(), "--home", home()},
                        LiveProgram::Wiring::pipes);
    EXPECT_TRUE(program.waitFor("> windows\n1. ")) << program.output();
    EXPECT_TRUE(program.waitFor("> wait 600000\n")) << program.output();
}

} // namespace

// The console run with its own chat service, as scripts/run starts it: chatd over TLS with the
// build's development authority beside the program. A script signs in as demo, joins meeting
// 1001 from the meetings page, sees the tool bar's chat button once the meeting's chat is
// joined, opens the chat, sends a line and closes it, leaves and quits; afterwards no chat
// service is left running.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/app/ProgramScript.h"
#include "tests/platform/foundation/TempFolder.h"

namespace {

using pftest::readFile;
using pftest::ScopedEnv;
using pftest::TempFolder;

// The number written after `label` in `text`; empty when there is none.
std::string numberAfter(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    if (at == std::string::npos) return {};
    const auto start = at + label.size();
    const auto end = text.find_first_not_of("0123456789", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The output of `command`: from its line to the next line starting with "> " (the next command).
std::string outputOf(const std::string& out, const std::string& command) {
    const auto start = out.find("> " + command + "\n");
    if (start == std::string::npos) return {};
    const auto end = out.find("\n> ", start + 1);
    return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(ChatScript, TheConsoleRunJoins1001AndShowsTheChatButtonAgainstItsOwnChatService) {
    TempFolder home;
    TempFolder files;
    ScopedEnv service("KPSDK_SERVICE", std::nullopt);
    ScopedEnv chat("KPSDK_CHAT_ADDR", std::nullopt);
    ScopedEnv language("LANGUAGE", "en");
    ScopedEnv bundle("QUORVANE_BUNDLE", std::nullopt);
    ScopedEnv screens("QUORVANE_SCREENS", std::nullopt);
    // The chat sign-in and join run on the real clock: the script waits for what they bring.
    auto script = files.write("chat.script", programtest::kSignInAsDemo +
                                             "page webKit post callbackObj \"joinConf$1001&\"\n"
                                             "click videoBtn\n"
                                             "wait for chatBtn\n"
                                             "inspect chatBtn\n"
                                             "click chatBtn\n"
                                             "type inputView hello\n"
                                             "key return\n"
                                             "close chatWindow\n"
                                             "click callendBtn\n"
                                             "click thirdBtn\n"
                                             "wait for homeWindow\n"
                                             "quit\n");
    const std::string out = (files.path() / "out.txt").string();
    const std::string command = std::string("'") + QV_SOURCE_DIR + "/scripts/run-with-chat' '" + QV_BUILD_DIR +
                                "' --script '" + script.string() + "' --home '" + home.path().string() + "' > '" +
                                out + "' 2> /dev/null";
    const int raw = std::system(command.c_str());
    const std::string shown = readFile(out);
    EXPECT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << shown;

    // scripts/run's line: "chat service (process PID) on wss://localhost:PORT".
    const std::string pid = numberAfter(shown, "chat service (process ");
    const std::string port = numberAfter(shown, "on wss://localhost:");
    ASSERT_FALSE(pid.empty()) << shown;
    ASSERT_FALSE(port.empty()) << shown;
    // The meeting's chat was joined against that service: the chat button came with no count,
    // shown with the meeting window when the chat's join was quicker than the window, else after.
    const auto joining = shown.find("> click videoBtn\n");
    ASSERT_NE(joining, std::string::npos) << shown;
    const std::string joined = shown.substr(joining, shown.find("> inspect chatBtn\n", joining) - joining);
    EXPECT_NE(joined.find("QNSTAnswerButton #chatBtn \"Chat\""), std::string::npos) << shown;
    const std::string button = outputOf(shown, "inspect chatBtn");
    EXPECT_NE(button.find("hidden: no"), std::string::npos) << shown;
    // The chat opens from it, sends, and closes again.
    EXPECT_NE(outputOf(shown, "click chatBtn").find("Window \"chatWindow\" key main"), std::string::npos) << shown;
    EXPECT_NE(outputOf(shown, "key return").find("TableView #mainTab rows=1"), std::string::npos) << shown;
    EXPECT_NE(outputOf(shown, "close chatWindow").find("closed: Window \"chatWindow\""), std::string::npos) << shown;
    EXPECT_EQ(outputOf(shown, "quit").find("did not quit"), std::string::npos) << shown;
    const std::string messagingLog = readFile(home.path() / "log" / "hssdk1.log");
    EXPECT_NE(messagingLog.find("localhost"), std::string::npos);
    EXPECT_NE(messagingLog.find(port), std::string::npos); // the port it was given

    // The script ended and took the chat service with it.
    const pid_t chatd = static_cast<pid_t>(std::stol(pid));
    EXPECT_EQ(::kill(chatd, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

} // namespace

namespace {

// The chat window floats above the others. With it open, the settings window brought forward
// stays partly under it: settingwindow says so, a click meant for the language button under it
// is refused, naming the chat window, instead of going to the chat window without a word; moved
// aside, the chat window leaves the button to the click.
TEST(ChatScript, TheSettingsWindowUnderTheChatWindowIsNamedAndReachedOnceTheChatIsMovedAside) {
    TempFolder home;
    TempFolder files;
    ScopedEnv service("KPSDK_SERVICE", std::nullopt);
    ScopedEnv chat("KPSDK_CHAT_ADDR", std::nullopt);
    ScopedEnv language("LANGUAGE", "en");
    ScopedEnv bundle("QUORVANE_BUNDLE", std::nullopt);
    ScopedEnv screens("QUORVANE_SCREENS", std::nullopt);
    auto script = files.write("chat.script", programtest::kSignInAsDemo + "joindialog join 1001\n"
                                                                          "click videoBtn\n"
                                                                          "wait for chatBtn\n"
                                                                          "click chatBtn\n"
                                                                          "settingwindow\n"
                                                                          "click changeLanguageBtn\n"
                                                                          "move chatWindow 0,0\n"
                                                                          "click changeLanguageBtn\n");
    const std::string out = (files.path() / "out.txt").string();
    const std::string command = std::string("'") + QV_SOURCE_DIR + "/scripts/run-with-chat' '" +
                                QV_BUILD_DIR + "' --script '" + script.string() + "' --home '" +
                                home.path().string() + "' > '" + out + "' 2> /dev/null";
    const int raw = std::system(command.c_str());
    const std::string shown = readFile(out);
    EXPECT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << "the refused click counts\n"
                                                                      << shown;

    EXPECT_NE(
        outputOf(shown, "settingwindow")
            .find("window \"Settings\" is partly covered by window \"chatWindow\", which stays in front of "
                  "it; move it aside: move \"chatWindow\" X,Y"),
        std::string::npos)
        << shown;
    const auto first = shown.find("> click changeLanguageBtn\n");
    ASSERT_NE(first, std::string::npos) << shown;
    EXPECT_EQ(shown.substr(first, shown.find("\n> ", first + 1) - first),
              "> click changeLanguageBtn\nerror: QNSTAnswerButton \"changeLanguageBtn\" is covered by window "
              "\"chatWindow\"; move it aside: move \"chatWindow\" X,Y")
        << shown;
    const auto second = shown.find("> click changeLanguageBtn\n", first + 1);
    ASSERT_NE(second, std::string::npos) << shown;
    EXPECT_NE(shown.find("GeneralTableView #chooseLanguageView", second), std::string::npos) << shown;
    EXPECT_EQ(shown.find("error:", first + 1), shown.rfind("error:")) << "one refusal only" << shown;
}

} // namespace

// A whole session at the console beside its own chat service, as scripts/run starts it: sign in,
// join a password-protected meeting from a link whose key is percent-encoded, chat, leave and
// quit. Afterwards no file under the home holds the account's password, the meeting's password
// or the sign-in token, though the logs, settings and stores written there name the meeting.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/foundation/TempFolder.h"

namespace {

using pftest::readFile;
using pftest::ScopedEnv;
using pftest::TempFolder;

// The output of `command`: from its line to the next line starting with "> " (the next command).
std::string outputOf(const std::string& out, const std::string& command) {
    const auto start = out.find("> " + command + "\n");
    if (start == std::string::npos) return {};
    const auto end = out.find("\n> ", start + 1);
    return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

constexpr const char* kAccountPassword = "Acct-Pass-93127";
constexpr const char* kMeetingPassword = "Meet-Pass-55813";
constexpr const char* kTokenStart = "tok-leak-"; // the simulated service's tokens: "tok-<user>-<n>"

TEST(SessionSecrets, NoFileUnderTheHomeKeepsAPasswordOrTheToken) {
    TempFolder home;
    TempFolder files;
    const std::string account = kAccountPassword, meeting = kMeetingPassword;
    auto service =
        files.write("service.json", R"({"accounts": [{"username": "leak", "password": ")" + account +
                                        R"(", "display_name": "Lee Kay", "user_id": 10009}],
                                   "meetings": [{"number": "7007", "title": "Locked room", "password": ")" +
                                        meeting + R"(", "host": "leak", "chat_group": "grp-7007",
                                                 "participants": ["Dave"]}]})");
    ScopedEnv serviceFile("KPSDK_SERVICE", service.string());
    ScopedEnv chat("KPSDK_CHAT_ADDR", std::nullopt);
    ScopedEnv language("LANGUAGE", "en");
    ScopedEnv bundle("QUORVANE_BUNDLE", std::nullopt);
    ScopedEnv screens("QUORVANE_SCREENS", std::nullopt);
    // The sign-in and the meeting's chat run on the real clock: the waits leave them ample time.
    // "pass%77ord" is "password" once decoded.
    const std::vector<std::string> commands = {"click cloudBtn",
                                               "click loginBtn",
                                               "type accoutTf leak",
                                               "type passwordTf " + account,
                                               "click customButton",
                                               "wait 2000",
                                               "open quorvane://127.0.0.1/?confid=7007&pass%77ord=" + meeting,
                                               "click videoBtn",
                                               "wait 5000",
                                               "click chatBtn",
                                               "type inputView hello",
                                               "key return",
                                               "close chatWindow",
                                               "click callendBtn",
                                               "click leaveBtn",
                                               "wait 1000",
                                               "quit"};
    std::string lines;
    for (const std::string& line : commands)
        lines += line + "\n";
    auto script = files.write("session.script", lines);
    const std::string out = (files.path() / "out.txt").string();
    const std::string command = std::string("'") + QV_SOURCE_DIR + "/scripts/run-with-chat' '" +
                                QV_BUILD_DIR + "' --script '" + script.string() + "' --home '" +
                                home.path().string() + "' > '" + out + "' 2> /dev/null";
    const int raw = std::system(command.c_str());
    const std::string shown = readFile(out);
    ASSERT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << shown;

    // The session happened: the link's password opened the meeting, the chat took a line.
    EXPECT_NE(outputOf(shown, "wait 5000").find("Window \"Locked room\""), std::string::npos) << shown;
    EXPECT_NE(outputOf(shown, "key return").find("TableView #mainTab rows=1"), std::string::npos) << shown;
    EXPECT_EQ(outputOf(shown, "quit").find("did not quit"), std::string::npos) << shown;

    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().lexically_relative(home.path()).string();
        written.push_back(name);
        const std::string bytes = readFile(entry.path());
        for (const char* secret : {kAccountPassword, kMeetingPassword, kTokenStart})
            EXPECT_EQ(bytes.find(secret), std::string::npos) << name << " holds " << secret;
    }
    // The files that would tell are there and name the meeting.
    for (const char* file : {"parameter.plist", "UILog/KPUILOG.log", "Log/kpsdk.log", "log/hssdk1.log"}) {
        SCOPED_TRACE(file);
        EXPECT_NE(std::find(written.begin(), written.end(), file), written.end());
        EXPECT_NE(readFile(home.path() / file).find("7007"), std::string::npos);
    }
    EXPECT_NE(readFile(home.path() / "UILog/KPUILOG.log")
                  .find("web link:quorvane://127.0.0.1/?confid=7007&pass%77ord=***"),
              std::string::npos);
}

} // namespace

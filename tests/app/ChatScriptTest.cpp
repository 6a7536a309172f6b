// The console run with its own chat service, as scripts/run starts it: chatd over TLS with the
// build's development authority beside the program. A script signs in as demo, joins meeting
// 1001 from the meetings page, sees the tool bar's chat button once the meeting's chat is
// joined, opens the chat, sends a line and closes it, leaves and quits; afterwards no chat
// service is left running.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/LiveProgram.h"
#include "tests/app/ProgramScript.h"
#include "tests/app/ReadmeSteps.h"
#include "tests/platform/foundation/TempFolder.h"

namespace {

using pftest::readFile;
using pftest::ScopedEnv;
using pftest::TempFolder;

// The environment a person's shell gives scripts/run: none of what the tests set for programs
// (a service file, a chat address, a bundle, screens), and English.
struct PlainEnvironment {
    ScopedEnv service{"KPSDK_SERVICE", std::nullopt};
    ScopedEnv chat{"KPSDK_CHAT_ADDR", std::nullopt};
    ScopedEnv language{"LANGUAGE", "en"};
    ScopedEnv bundle{"QUORVANE_BUNDLE", std::nullopt};
    ScopedEnv screens{"QUORVANE_SCREENS", std::nullopt};
};

// scripts/run-with-chat running the console script `script` on `home`, its output written to
// `out`: std::system's status.
int runWithChat(const std::string& script, const std::string& home, const std::string& out) {
    const std::string command = programtest::withChatService("--script '" + script + "' --home '" + home +
                                                             "' > '" + out + "' 2> /dev/null");
    return std::system(command.c_str());
}

// The number written after `label` in `text`; empty when there is none.
std::string numberAfter(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    if (at == std::string::npos) return {};
    const auto start = at + label.size();
    const auto end = text.find_first_not_of("0123456789", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The seq under which the chat service's store file `store` holds a line of `text`; "" for none.
std::string storedSeqOf(const std::string& store, const std::string& text) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::string seq;
    const char* sql = "SELECT seq FROM messages WHERE instr(json_extract(content, '$'), ?1) > 0";
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_bind_text(statement, 1, text.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        seq = std::to_string(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return seq;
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
    PlainEnvironment environment;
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
    const int raw = runWithChat(script.string(), home.path().string(), out);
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

// What the step of `steps` that starts with `command` types: the rest of its line, without its
// comment; "" when no step starts so.
std::string typedBy(const std::vector<std::string>& steps, const std::string& command) {
    for (const std::string& line : steps) {
        if (line.rfind(command, 0) != 0) continue;
        std::string text = line.substr(command.size(), line.find(" #") - command.size());
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    return {};
}

// The run command of `home`, as a person starts it at the console: scripts/run-with-chat on the
// test's build.
std::vector<std::string> runCommand(const TempFolder& home) {
    return {std::string(QV_SOURCE_DIR) + "/scripts/run-with-chat", QV_BUILD_DIR, "--console", "--home",
            home.path().string()};
}

// Two people on one machine: every run started a chat service of its own, so two programs (two
// homes) were never in one meeting's chat. The first run prints the line that lets a second join
// its service; the second, given it, starts none and uses the first's: a line said in either
// meeting's chat is shown in the other's chat window. Both follow README's blocks: the first
// signs in as demo with the first steps, the second joins as a guest, with a name of its own.
// The call is simulated in each program and only the chat is shared, so the guest is among the
// first one's chat, never among its call's people, whose names the guest's must not take (the
// README named it after one of them).
TEST(ChatScript, ASecondProgramOnAnotherHomeJoinsTheFirstOnesChatService) {
    TempFolder firstHome;
    TempFolder secondHome;
    PlainEnvironment environment;
    using programtest::LiveProgram;
    const std::string section = "### Two people in one meeting's chat";
    const auto hint = programtest::readmeBlock(section, 0);
    const auto command = programtest::readmeBlock(section, 1);
    const auto guest = programtest::readmeBlock(section, 2);
    ASSERT_EQ(hint.size(), 1u) << "README's line of the first run";
    ASSERT_EQ(command.size(), 1u) << "README's command of the second";
    ASSERT_FALSE(guest.empty()) << "README's steps of the second";
    std::string firstSteps;
    for (const std::string& line : programtest::readmeFirstSteps()) {
        firstSteps += line + "\n";
        if (line.rfind("click chatBtn", 0) == 0) break;
    }
    std::string guestSteps;
    for (const std::string& line : guest)
        guestSteps += line + "\n";
    const std::string name = typedBy(guest, "type userTf ");
    const std::string hello = typedBy(guest, "type inputView ");
    ASSERT_FALSE(name.empty()) << "README's guest types a name";
    ASSERT_FALSE(hello.empty()) << "README's guest types a line";

    LiveProgram first(runCommand(firstHome), LiveProgram::Wiring::pipes);
    ASSERT_TRUE(first.waitForFirstPrompt()) << first.output();
    // README's line, with the port the service chose.
    const std::string address = "wss://localhost:" + numberAfter(first.output(), "on wss://localhost:");
    std::string printed = hint[0];
    const std::string placeholder = "wss://localhost:PORT";
    ASSERT_NE(printed.find(placeholder), std::string::npos) << printed;
    printed.replace(printed.find(placeholder), placeholder.size(), address);
    EXPECT_NE(first.output().find(printed + "\n"), std::string::npos) << printed << "\n" << first.output();
    EXPECT_EQ(command[0].rfind("KPSDK_CHAT_ADDR=" + placeholder + " scripts/run --home ", 0), 0u) << command[0];
    first.type(firstSteps);
    const auto firstInChat = first.waitFor("\"chatBtn\" is on screen\n");
    ASSERT_TRUE(firstInChat) << first.output();

    ScopedEnv given("KPSDK_CHAT_ADDR", address);
    LiveProgram second(runCommand(secondHome), LiveProgram::Wiring::pipes);
    ASSERT_TRUE(second.waitForFirstPrompt()) << second.output();
    EXPECT_NE(second.output().find("scripts/run: using the chat service at " + address +
                                   " (KPSDK_CHAT_ADDR; none started here)\n"),
              std::string::npos)
        << second.output();
    EXPECT_EQ(second.output().find("chat service (process "), std::string::npos) << second.output();
    second.type(guestSteps);
    const auto secondSent = second.waitFor("TextField #content \"" + hello + "\"\n"); // its row: sent
    ASSERT_TRUE(secondSent) << second.output();

    // Shown in the first one's chat window, from the guest; and the answer in the guest's.
    // (A row that came while no command ran is shown by the next look: show.)
    first.type("wait for \"" + hello + "\"\nshow\n");
    const auto shown = first.waitFor("\"" + hello + "\" is on screen\n", *firstInChat);
    ASSERT_TRUE(shown) << first.output();
    const auto row = first.waitFor("TextField #content \"" + hello + "\"\n", *shown);
    ASSERT_TRUE(row) << first.output();
    EXPECT_NE(first.output().substr(*shown, *row - *shown).find("TextField #name \"" + name + "\"\n"),
              std::string::npos)
        << first.output();
    first.type("type inputView hi " + name + "\nkey return\n");
    second.type("wait for \"hi " + name + "\"\n");
    EXPECT_TRUE(second.waitFor("\"hi " + name + "\" is on screen\n", *secondSent)) << second.output();
    // The first one's call (its own simulation) shows its people: the guest is none of them.
    EXPECT_NE(first.output().find("TextField #userName \""), std::string::npos) << first.output();
    EXPECT_EQ(first.output().find("TextField #userName \"" + name + "\""), std::string::npos)
        << first.output();

    // Each leaves and quits, the guest back at the login window; the service stays until the
    // first one ends.
    second.type("click callendBtn\nclick thirdBtn\nwait for loginWindow\nquit\n");
    EXPECT_EQ(second.finish(), 0) << second.output();
    first.type("click callendBtn\nclick thirdBtn\nwait for homeWindow\nquit\n");
    EXPECT_EQ(first.finish(), 0) << first.output();
}

// Each run started a new chat service, which numbered the meeting's room from 1 again: the
// members' copies took its lines for ones they held. The service keeps its rooms in the home, so
// the second run on it goes on with the numbering: its line is the room's second.
TEST(ChatScript, ASecondRunOnTheSameHomeGoesOnWithTheRoomsNumbering) {
    TempFolder home;
    TempFolder files;
    PlainEnvironment environment;
    for (const std::string run : {"1", "2"}) {
        SCOPED_TRACE(run);
        auto script = files.write("chat.script", "click cloudBtn\n"
                                                 "click joinBtn\n"
                                                 "type confNumTf 1001\n"
                                                 "type userTf Erin\n"
                                                 "click videoBtn\n"
                                                 "wait for chatBtn\n"
                                                 "click chatBtn\n"
                                                 "type inputView line of run " +
                                                     run +
                                                     "\n"
                                                     "key return\n"
                                                     "close chatWindow\n"
                                                     "click callendBtn\n"
                                                     "click thirdBtn\n"
                                                     "wait for loginWindow\n"
                                                     "quit\n");
        const std::string out = (files.path() / "out.txt").string();
        const int raw = runWithChat(script.string(), home.path().string(), out);
        const std::string shown = readFile(out);
        ASSERT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << shown;
        const std::string store = (home.path() / "chatd.db").string();
        EXPECT_NE(shown.find("it keeps its rooms in " + store), std::string::npos) << shown;
        // The stopped service's rooms: the run's line under the seq that follows the earlier ones.
        EXPECT_EQ(storedSeqOf(store, "line of run " + run), run);
    }
}

// The chat window floats above the others. With it open, the settings window brought forward
// stays partly under it: settingwindow says so, a click meant for the language button under it
// is refused, naming the chat window, instead of going to the chat window without a word; moved
// aside, the chat window leaves the button to the click.
TEST(ChatScript, TheSettingsWindowUnderTheChatWindowIsNamedAndReachedOnceTheChatIsMovedAside) {
    TempFolder home;
    TempFolder files;
    PlainEnvironment environment;
    auto script = files.write("chat.script", programtest::kSignInAsDemo + "joindialog join 1001\n"
                                                                          "click videoBtn\n"
                                                                          "wait for chatBtn\n"
                                                                          "click chatBtn\n"
                                                                          "settingwindow\n"
                                                                          "click changeLanguageBtn\n"
                                                                          "move chatWindow 0,0\n"
                                                                          "click changeLanguageBtn\n");
    const std::string out = (files.path() / "out.txt").string();
    const int raw = runWithChat(script.string(), home.path().string(), out);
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

// The run command beside its own chat service, given `build` and `home`, running the console
// script `script`, its output and errors written to `out` and `err`, with a ceiling: a run that
// never ends fails the test instead of holding it. std::system's status.
int runWithin(const std::string& build, const std::string& home, const std::string& script,
              const std::string& out, const std::string& err) {
    const std::string command = "timeout -s KILL " + std::to_string(qvtest::kPatience.count()) + " '" +
                                QV_SOURCE_DIR + "/scripts/run-with-chat' '" + build + "' --script '" +
                                script + "' --home '" + home + "' > '" + out + "' 2> '" + err + "'";
    return std::system(command.c_str());
}

// A named pipe at the home's chatd.json (the conversation file of earlier versions, which the
// chat service takes in) hung the service's start for good, and the run with it: "the chat
// service did not start" after two minutes, then a wait for ever on its stop. The service
// refuses it at once, with the reason, and the run ends; the pipe is left as it was.
TEST(ChatScript, AStoreThatIsNoRegularFileEndsTheRunAtOnceWithTheReason) {
    TempFolder home;
    TempFolder files;
    PlainEnvironment environment;
    const std::filesystem::path pipe = home.path() / "chatd.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string out = (files.path() / "out.txt").string(), err = (files.path() / "err.txt").string();
    const auto quit = files.write("quit.script", "quit\n");
    const int raw = runWithin(QV_BUILD_DIR, home.path().string(), quit.string(), out, err);
    const std::string said = readFile(err);
    EXPECT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw << "\n" << said;
    EXPECT_NE(said.find("scripts/run: the chat service did not start\n"), std::string::npos) << said;
    EXPECT_NE(said.find("scripts/run: the chat service said: chatd: the store " + pipe.string() +
                        " is a named pipe, not a regular file"),
              std::string::npos)
        << said;
    EXPECT_EQ(std::filesystem::status(pipe).type(), std::filesystem::file_type::fifo);
}

// A chat service that did not end on SIGTERM held the run for good once the program had ended.
// It is killed a few seconds later, with a line saying so, and the run ends with the program's
// status. (A build of the test's own: a program that ends at once, a service that takes no
// SIGTERM.)
TEST(ChatScript, AChatServiceThatDoesNotEndIsKilledAfterAFewSeconds) {
    TempFolder build;
    TempFolder home;
    TempFolder files;
    PlainEnvironment environment;
    for (const auto& [path, text] :
         {std::pair<const char*, const char*>{"app/QuorvaneEnterprise", "#!/bin/sh\nexit 0\n"},
          {"tools/chatd/chatd",
           "#!/bin/sh\ntrap '' TERM\necho $$ > \"$0.pid\"\necho 40000\nexec sleep 600\n"}}) {
        const auto file = build.write(path, text);
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
    build.write("app/devcerts/server.pem", "");
    build.write("app/devcerts/server.key", "");
    const std::string out = (files.path() / "out.txt").string(), err = (files.path() / "err.txt").string();
    const auto quit = files.write("quit.script", "quit\n");
    const int raw = runWithin(build.path().string(), home.path().string(), quit.string(), out, err);
    const std::string said = readFile(err);
    EXPECT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw << "\n" << said;
    const std::string pid = readFile(build.path() / "tools/chatd/chatd.pid");
    ASSERT_FALSE(pid.empty());
    EXPECT_NE(said.find("scripts/run: the chat service (process " + pid.substr(0, pid.find('\n')) +
                        ") did not end within 5 s of SIGTERM: killed (SIGKILL)\n"),
              std::string::npos)
        << said;
    const pid_t service = static_cast<pid_t>(std::stol(pid));
    const bool gone = ::kill(service, 0) == -1 && errno == ESRCH;
    EXPECT_TRUE(gone);
    if (!gone) ::kill(service, SIGKILL);
}

} // namespace

namespace {

// The port of a chat service the test started (chatd --port 0), read from its first line of
// output; "" when it did not say one.
std::string startChatService(programtest::LiveProgram& chatd) {
    const auto said = chatd.waitFor("\n");
    return said ? chatd.output().substr(0, *said - 1) : std::string();
}

// chatd on a free port with `arguments` after --port 0.
std::vector<std::string> chatServiceCommand(std::vector<std::string> arguments) {
    std::vector<std::string> argv{std::string(QV_BUILD_DIR) + "/tools/chatd/chatd", "--port", "0"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

// With KPSDK_CHAT_ADDR naming a chat service whose certificate this build does not trust (from
// another clone's development authority, or for another host name), the program started as if
// all were well and its meetings had no chat, ever, with only the messaging library's log saying
// why. The run refuses before the start, says why, and ends with status 1; a service this build
// trusts, named by its address, is used.
TEST(ChatScript, TheRunRefusesAChatServiceThisBuildDoesNotTrust) {
    TempFolder files;
    PlainEnvironment environment;
    const std::string devcerts = std::string(QV_BUILD_DIR) + "/app/devcerts/";
    const std::string otherClone = (files.path() / "other-clone").string();
    ASSERT_EQ(std::system(("'" + std::string(QV_BUILD_DIR) + "/tools/devcerts/qv_make_dev_certs' '" +
                           otherClone + "'")
                              .c_str()),
              0);
    struct Case {
        const char* name;
        std::vector<std::string> service; // chatd's arguments after --port 0
        const char* host;                 // as KPSDK_CHAT_ADDR names it
        const char* reason;               // what the refusal says; nullptr: trusted, used
    };
    const Case cases[] = {
        {"another clone's authority",
         {"--cert", otherClone + "/server.pem", "--key", otherClone + "/server.key"},
         "localhost",
         "certificate signature failure"},
        {"this build's authority, another host's certificate",
         {"--cert", devcerts + "elsewhere.pem", "--key", devcerts + "elsewhere.key"},
         "localhost",
         "hostname mismatch"},
        {"no TLS at all", {}, "localhost", "wrong version number"},
        {"this build's, by its address",
         {"--cert", devcerts + "server.pem", "--key", devcerts + "server.key"},
         "127.0.0.1",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        programtest::LiveProgram chatd(chatServiceCommand(c.service),
                                       programtest::LiveProgram::Wiring::pipes);
        const std::string port = startChatService(chatd);
        ASSERT_FALSE(port.empty()) << chatd.output();
        TempFolder home;
        const std::string address = std::string("wss://") + c.host + ":" + port;
        ScopedEnv given("KPSDK_CHAT_ADDR", address);
        const auto script = files.write("quit.script", "quit\n");
        const std::string out = (files.path() / "out.txt").string();
        const std::string err = (files.path() / "err.txt").string();
        const int raw = std::system(programtest::withChatService("--script '" + script.string() +
                                                                 "' --home '" + home.path().string() +
                                                                 "' > '" + out + "' 2> '" + err + "'")
                                        .c_str());
        const std::string shown = readFile(out), said = readFile(err);
        ASSERT_TRUE(raw != -1 && WIFEXITED(raw)) << shown << said;
        if (!c.reason) {
            EXPECT_EQ(WEXITSTATUS(raw), 0) << shown << said;
            EXPECT_NE(shown.find("scripts/run: using the chat service at " + address), std::string::npos)
                << shown;
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(raw), 1) << shown << said;
        EXPECT_NE(said.find("scripts/run: this build does not trust the chat service at " + address +
                            " (KPSDK_CHAT_ADDR): " + c.reason + ";"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("rootca.pem, and name localhost."), std::string::npos) << said;
        EXPECT_EQ(shown.find("using the chat service"), std::string::npos) << shown;
        EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "the program did not start";
    }
}

// A second start on a home in use is refused: it printed the address of the chat service it had
// started and the line for a second program, although the service ended with it a moment later.
// They come once the program holds its home, so a refused start prints neither.
TEST(ChatScript, AStartRefusedOnAHomeInUseNamesNoChatService) {
    TempFolder home;
    TempFolder files;
    PlainEnvironment environment;
    programtest::LiveProgram first(runCommand(home), programtest::LiveProgram::Wiring::pipes);
    ASSERT_TRUE(first.waitForFirstPrompt()) << first.output();
    EXPECT_NE(first.output().find("scripts/run: a second program on this machine joins its chat"),
              std::string::npos)
        << first.output();

    const auto script = files.write("quit.script", "quit\n");
    const std::string out = (files.path() / "out.txt").string();
    const std::string err = (files.path() / "err.txt").string();
    const int raw =
        std::system(programtest::withChatService("--script '" + script.string() + "' --home '" +
                                                 home.path().string() + "' > '" + out + "' 2> '" + err + "'")
                        .c_str());
    const std::string shown = readFile(out), said = readFile(err);
    EXPECT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << shown << said;
    EXPECT_NE(said.find("is in use by process"), std::string::npos) << said;
    EXPECT_EQ(shown.find("chat service (process "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("KPSDK_CHAT_ADDR="), std::string::npos) << shown;

    first.type("quit\n");
    EXPECT_EQ(first.finish(), 0) << first.output();
}

} // namespace

namespace {

// The address scripts/run printed for its chat service ("on wss://localhost:PORT"); "" for none.
std::string addressIn(const std::string& shown) {
    const std::string port = numberAfter(shown, "on wss://localhost:");
    return port.empty() ? std::string() : "wss://localhost:" + port;
}

// The home's chat service listens where it listened last (chatd.port), as the next test shows;
// when another has taken that port meanwhile, it listens elsewhere and the run says that the
// address changed, before the new address and the line for a second program.
TEST(ChatScript, ARunWhoseHomesLastPortIsTakenSaysTheAddressChanged) {
    TempFolder home;
    TempFolder files;
    PlainEnvironment environment;
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    ASSERT_EQ(::listen(taken, 1), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    home.write("chatd.port", port + "\n");
    const auto quit = files.write("quit.script", "quit\n");
    const std::string out = (files.path() / "out.txt").string();
    const int raw = runWithChat(quit.string(), home.path().string(), out);
    ::close(taken);
    const std::string shown = readFile(out);
    ASSERT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << shown;
    const std::string moved = addressIn(shown);
    ASSERT_FALSE(moved.empty()) << shown;
    EXPECT_NE(moved, "wss://localhost:" + port) << shown;
    const auto said = shown.find("scripts/run: the chat service's address changed: port " + port +
                                 ", where this home's service listened last, is taken; a second program that "
                                 "used wss://localhost:" +
                                 port + " must start again, with the line below\n");
    ASSERT_NE(said, std::string::npos) << shown;
    EXPECT_LT(said, shown.find("KPSDK_CHAT_ADDR=" + moved + " scripts/run --home DIR")) << shown;
    EXPECT_EQ(readFile(home.path() / "chatd.port"), moved.substr(moved.rfind(':') + 1) + "\n");
}

// README's road: the first program ends and starts again on its home while a second one, on its
// service, goes on. The second one's window says that what is typed meanwhile waits and is sent
// once the service is back; its line reached nobody, as each run's service listened on a new port
// and the second program keeps trying the address it was given. The home's service comes back at
// its address, and the line is sent to it by itself.
TEST(ChatScript, ASecondProgramsLineTypedWhileTheFirstStartsAgainReachesTheServiceOnceItIsBack) {
    TempFolder firstHome;
    TempFolder secondHome;
    PlainEnvironment environment;
    using programtest::LiveProgram;
    std::optional<LiveProgram> first;
    first.emplace(runCommand(firstHome), LiveProgram::Wiring::pipes);
    ASSERT_TRUE(first->waitForFirstPrompt()) << first->output();
    const std::string address = addressIn(first->output());
    ASSERT_FALSE(address.empty()) << first->output();

    std::optional<LiveProgram> started;
    {
        ScopedEnv given("KPSDK_CHAT_ADDR", address); // the second's alone
        started.emplace(runCommand(secondHome), LiveProgram::Wiring::pipes);
    }
    LiveProgram& second = *started;
    ASSERT_TRUE(second.waitForFirstPrompt()) << second.output();
    second.type(programtest::kSignInAsDemo + "joindialog join 1001\n"
                                             "click videoBtn\n"
                                             "wait for chatBtn\n"
                                             "click chatBtn\n"
                                             "type inputView before\n"
                                             "key return\n");
    ASSERT_TRUE(second.waitFor("TextField #content \"before\"\n")) << second.output();

    first->type("quit\n");
    EXPECT_EQ(first->finish(), 0) << first->output();
    const std::size_t away = second.output().size();
    second.type("type inputView typed while away\nkey return\n");
    ASSERT_TRUE(second.waitFor("\"Not sent yet\"", away)) << second.output();

    first.emplace(runCommand(firstHome), LiveProgram::Wiring::pipes);
    ASSERT_TRUE(first->waitForFirstPrompt()) << first->output();
    EXPECT_EQ(addressIn(first->output()), address) << first->output();
    const std::size_t back = second.output().size();
    second.type("wait while \"Not sent yet\"\n");
    EXPECT_TRUE(second.waitFor("\"Not sent yet\" is not on screen\n", back)) << second.output();
    EXPECT_FALSE(storedSeqOf((firstHome.path() / "chatd.db").string(), "typed while away").empty());

    second.type("click callendBtn\nclick thirdBtn\nwait for homeWindow\nquit\n");
    EXPECT_EQ(second.finish(), 0) << second.output();
    first->type("quit\n");
    EXPECT_EQ(first->finish(), 0) << first->output();
}

// A start the program refuses started a chat service on the home's store all the same, before the
// program refused it: a bad option left a chatd.db in a home that had not been there, and a second
// start on a home in use ran a second service on the store of the first. The program is asked
// first: refused, nothing starts and nothing is made in the home.
TEST(ChatScript, AStartTheProgramRefusesStartsNoChatServiceAndMakesNothingInTheHome) {
    TempFolder files;
    PlainEnvironment environment;
    const auto quit = files.write("quit.script", "quit\n");
    const std::string out = (files.path() / "out.txt").string(), err = (files.path() / "err.txt").string();
    const auto run = [&](const std::string& arguments) {
        const int raw = std::system(
            programtest::withChatService(arguments + " > '" + out + "' 2> '" + err + "'").c_str());
        return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };

    {
        SCOPED_TRACE("an option the program does not know, on a home not made yet");
        const std::filesystem::path home = files.path() / "Documents";
        ScopedEnv given("QUORVANE_HOME", home.string());
        EXPECT_EQ(run("--script '" + quit.string() + "' --bogus"), 2) << readFile(out);
        EXPECT_NE(readFile(err).find("unknown option \"--bogus\""), std::string::npos) << readFile(err);
        EXPECT_FALSE(std::filesystem::exists(home));
    }
    {
        SCOPED_TRACE("a home another process holds");
        TempFolder home;
        const std::string lockFile = (home.path() / "QuorvaneEnterprise.lock").string();
        const int held = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(held, 0);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(held, F_SETLK, &lock), 0);
        EXPECT_EQ(run("--script '" + quit.string() + "' --home '" + home.path().string() + "'"), 2)
            << readFile(out);
        ::close(held);
        const std::string said = readFile(err);
        EXPECT_NE(said.find("is in use by process " + std::to_string(::getpid())), std::string::npos) << said;
        EXPECT_EQ(readFile(out).find("chat service"), std::string::npos) << readFile(out);
        std::vector<std::string> made;
        for (const auto& entry : std::filesystem::directory_iterator(home.path()))
            made.push_back(entry.path().filename().string());
        EXPECT_EQ(made, std::vector<std::string>{"QuorvaneEnterprise.lock"});
    }
}

// A home that scripts/run made was readable by everyone (0755), one the program made its owner's
// alone (0700): the program makes it, whoever starts it.
TEST(ChatScript, AHomeTheRunMakesIsItsOwnersAlone) {
    TempFolder files;
    PlainEnvironment environment;
    const auto quit = files.write("quit.script", "quit\n");
    const std::filesystem::path home = files.path() / "new" / "home";
    const std::string out = (files.path() / "out.txt").string();
    const mode_t before = ::umask(022); // a shell's usual mask
    const int raw = runWithChat(quit.string(), home.string(), out);
    ::umask(before);
    ASSERT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readFile(out);
    for (const auto& folder : {home.parent_path(), home}) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
    }
}

// A chat service that ended during the run (killed, or stopped by a failure of its own) was told at
// the program's end by the shell's job text ("line 204: 8342 Killed  setpriv ... "$chatd" ...") and
// by its line of the start ("chatd: serving ..."), which no longer held. One line says that it
// had ended during the run, and how; then what it said, but for that line. (A build of the test's
// own: a program that ends the service and then itself, a service that says it serves.)
TEST(ChatScript, AChatServiceThatEndedDuringTheRunIsSaidOnceWithHowItEnded) {
    PlainEnvironment environment;
    struct Case {
        const char* name;
        const char* ending; // what the program does to the service, whose pid is in $pid
        std::string said;   // the line after "had ended during the run, "
        std::string words;  // what it said but its start's line; "" for nothing
    };
    const Case cases[] = {
        {"killed", "kill -9 \"$pid\"", "by signal SIGKILL", ""},
        {"its store failed", "touch \"$service.fail\"", "with status 1",
         "scripts/run: the chat service said: chatd: the store cannot be written: disk full\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder build;
        TempFolder home;
        TempFolder files;
        const std::string service = (build.path() / "tools/chatd/chatd").string();
        const std::string program =
            "#!/bin/sh\n"
            "[ -z \"$QUORVANE_CHECK_START\" ] || exit 0\n"
            "service='" +
            service +
            "'\n"
            "pid=$(cat \"$service.pid\")\n" +
            c.ending +
            "\n"
            "while [ -e /proc/$pid ] && ! grep -qs '^State:.*Z' /proc/$pid/status; do\n"
            "    sleep 0.05\n"
            "done\n";
        const std::string chatd = "#!/bin/sh\n"
                                  "echo $$ > \"$0.pid\"\n"
                                  "echo 'chatd: serving wss://127.0.0.1:40000/im/v1/channels' >&2\n"
                                  "echo 40000\n"
                                  "while [ ! -e \"$0.fail\" ]; do sleep 0.05; done\n"
                                  "echo 'chatd: the store cannot be written: disk full' >&2\n"
                                  "exit 1\n";
        for (const auto& [path, text] :
             {std::pair<const char*, std::string>{"app/QuorvaneEnterprise", program},
              {"tools/chatd/chatd", chatd}}) {
            const auto file = build.write(path, text);
            std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        }
        build.write("app/devcerts/server.pem", "");
        build.write("app/devcerts/server.key", "");
        const auto quit = files.write("quit.script", "quit\n");
        const std::string out = (files.path() / "out.txt").string(),
                          err = (files.path() / "err.txt").string();
        const int raw = runWithin(build.path().string(), home.path().string(), quit.string(), out, err);
        const std::string said = readFile(err);
        EXPECT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw << "\n" << said;
        const std::string pid = readFile(service + ".pid");
        EXPECT_EQ(said, "scripts/run: the chat service (process " + pid.substr(0, pid.find('\n')) +
                            ") had ended during the run, " + c.said +
                            "; the program's chat was without it from then on\n" + c.words);
    }
}

// A chat service that KPSDK_CHAT_ADDR names is checked before the start, and that check said
// nothing meanwhile and had no bound: a port whose connection attempts are not answered held the
// start 2 min 15 s, one that takes connections and never speaks TLS 60 s. The run says at once what
// it checks, and gives each check a few seconds (here 1 s, QV_CHAT_CHECK_SECONDS).
TEST(ChatScript, TheCheckOfAChatServiceThatDoesNotAnswerIsSaidAndEndsWithinItsBound) {
    TempFolder files;
    PlainEnvironment environment;
    ScopedEnv bound("QV_CHAT_CHECK_SECONDS", "1");
    const auto quit = files.write("quit.script", "quit\n");
    struct Case {
        const char* name;
        int backlog;         // of the listening socket, which never accepts
        int filled;          // connections made to it first
        const char* refusal; // after "scripts/run: " and the address
    };
    const Case cases[] = {
        {"connection attempts not answered (a full backlog)", 0, 3,
         "no chat service answers at ADDRESS (KPSDK_CHAT_ADDR) within 1 s"},
        {"connections taken, no TLS spoken", 16, 0,
         "the chat service at ADDRESS (KPSDK_CHAT_ADDR) takes connections but gave no TLS answer within 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, c.backlog), 0);
        socklen_t length = sizeof address;
        ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        std::vector<int> fillers;
        for (int i = 0; i < c.filled; ++i) {
            fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            (void)::connect(fillers.back(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }
        const std::string chat = "wss://localhost:" + std::to_string(ntohs(address.sin_port));
        ScopedEnv given("KPSDK_CHAT_ADDR", chat);
        TempFolder home;
        const std::string out = (files.path() / "out.txt").string(),
                          err = (files.path() / "err.txt").string();
        const int raw = std::system(
            ("timeout -s KILL " + std::to_string(qvtest::kPatience.count()) + " " +
             programtest::withChatService("--script '" + quit.string() + "' --home '" + home.path().string() +
                                          "' > '" + out + "' 2> '" + err + "'"))
                .c_str());
        for (int filler : fillers)
            ::close(filler);
        ::close(listener);
        const std::string shown = readFile(out), said = readFile(err);
        EXPECT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw << "\n" << shown << said;
        EXPECT_EQ(shown.rfind("scripts/run: checking the chat service at " + chat +
                                  " (KPSDK_CHAT_ADDR): that it answers and that this build trusts its "
                                  "certificate (at most 1 s each)\n",
                              0),
                  0u)
            << shown;
        std::string refusal = c.refusal;
        refusal.replace(refusal.find("ADDRESS"), 7, chat);
        EXPECT_EQ(said.rfind("scripts/run: " + refusal, 0), 0u) << said;
        EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "the program did not start";
    }
}

} // namespace

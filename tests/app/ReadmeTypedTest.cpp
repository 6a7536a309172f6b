// README's "First steps at the console" typed by a person at a terminal: the program runs beside
// its own chat service (scripts/run-with-chat) on a pseudo-terminal, and each line of the block
// is typed, comment and all, a key at a time, once the console has answered the one before. In
// the call the person reads for 11 s before clicking Chat and before clicking Leave, so the
// call's tool bars hide (10 s after the pointer last moved) and come back as the hand moves to
// the button. The console runs on the real clock, as a person meets it: the pauses are real and
// the whole run stays under a minute; every wait for the program has the common ceiling.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/ProgramScript.h"
#include "tests/app/ReadmeSteps.h"
#include "tests/main/Patience.h"
#include "tests/platform/foundation/TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A program on the far side of a pseudo-terminal: what it wrote so far (with the terminal's echo
// of what was typed, carriage returns dropped), typing, and its end.
class Terminal {
public:
    explicit Terminal(const std::string& command) {
        m_child = ::forkpty(&m_master, nullptr, nullptr, nullptr);
        if (m_child == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Terminal() {
        if (m_child > 0 && !m_status) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        if (m_master >= 0) ::close(m_master);
    }
    bool started() const { return m_child > 0 && m_master >= 0; }
    const std::string& transcript() const { return m_text; }

    // Keys one at a time, as fingers type them, then Return.
    void type(const std::string& line) {
        for (char c : line + "\n") {
            if (::write(m_master, &c, 1) != 1) return;
            std::this_thread::sleep_for(10ms);
        }
    }
    // Reads what comes for `duration`, as a person watching the screen.
    void watch(Clock::duration duration) {
        readUntil([] { return false; }, duration);
    }
    // Reads until the text after `from` ends in the console's prompt and nothing more has come
    // for a moment (the person has read the answer); false at the ceiling or the program's end.
    bool answered(std::size_t from) {
        auto lastSeen = m_text.size();
        auto quietSince = Clock::now();
        return readUntil(
            [&] {
                if (m_text.size() != lastSeen) lastSeen = m_text.size(), quietSince = Clock::now();
                const auto prompt = m_text.rfind("> ");
                return prompt != std::string::npos && prompt >= from && prompt + 2 == m_text.size() &&
                       Clock::now() - quietSince > 300ms;
            },
            qvtest::kPatience);
    }
    // Reads until `text` has come; false at the ceiling or the program's end.
    bool shows(const std::string& text) {
        return readUntil([&] { return m_text.find(text) != std::string::npos; }, qvtest::kPatience);
    }
    // Reads to the end of the program; its exit status, or nothing when it did not end by
    // itself within the ceiling or was killed.
    std::optional<int> end() {
        readUntil([] { return false; }, qvtest::kPatience);
        int raw = 0;
        for (auto until = Clock::now() + qvtest::kPatience; Clock::now() < until;) {
            if (::waitpid(m_child, &raw, WNOHANG) == m_child) {
                m_status = WIFEXITED(raw) ? std::optional<int>(WEXITSTATUS(raw)) : std::optional<int>(-1);
                return WIFEXITED(raw) ? std::optional<int>(WEXITSTATUS(raw)) : std::nullopt;
            }
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

private:
    // Reads until `done` holds or `limit` passes; false unless done.
    bool readUntil(const std::function<bool()>& done, Clock::duration limit) {
        const auto until = Clock::now() + limit;
        while (!done()) {
            if (m_closed || Clock::now() >= until) return false;
            pollfd in{m_master, POLLIN, 0};
            if (::poll(&in, 1, 50) <= 0) continue;
            char buffer[4096];
            const auto got = ::read(m_master, buffer, sizeof buffer);
            if (got <= 0) {
                if (got < 0 && errno == EINTR) continue;
                m_closed = true; // EIO: the program and everything on the terminal ended
                continue;
            }
            for (auto i = 0; i < got; ++i)
                if (buffer[i] != '\r') m_text += buffer[i];
        }
        return true;
    }

    pid_t m_child = -1;
    int m_master = -1;
    bool m_closed = false;
    std::optional<int> m_status;
    std::string m_text;
};

class ReadmeTyped : public programtest::ProgramScript {
protected:
    pftest::ScopedEnv m_chat{"KPSDK_CHAT_ADDR", std::nullopt};
};

TEST_F(ReadmeTyped, TheFirstStepsTypedAtAPersonsSpeedPassWithTheToolBarsHiding) {
    const auto steps = programtest::readmeFirstSteps();
    ASSERT_GE(steps.size(), 10u) << "README's first-steps block was not found";
    ASSERT_EQ(steps.back(), "quit");
    Terminal terminal(programtest::withChatService("--console --home '" + m_home.path().string() + "'"));
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.answered(0)) << "the console's first prompt\n" << terminal.transcript();
    int longPauses = 0;
    for (const auto& line : steps) {
        SCOPED_TRACE(line);
        if (line.rfind("click chatBtn", 0) == 0 || line.rfind("click callendBtn", 0) == 0) {
            terminal.watch(11s); // reading the call's screen: the tool bars hide meanwhile
            ++longPauses;
        } else {
            terminal.watch(200ms);
        }
        const auto typedAt = terminal.transcript().size();
        terminal.type(line);
        if (line == "quit") break;
        ASSERT_TRUE(terminal.answered(typedAt)) << terminal.transcript();
    }
    EXPECT_EQ(longPauses, 2);
    const auto status = terminal.end();
    const std::string& out = terminal.transcript();
    ::testing::Test::RecordProperty("transcript", out);
    EXPECT_EQ(status, std::optional<int>(0)) << out;
    EXPECT_EQ(out.find("error:"), std::string::npos) << out;
    // The bars hid during the pauses and came back for each click; the chat line was sent, and
    // the call ended in the home window.
    std::size_t hidings = 0;
    for (auto at = out.find("(tool bars hidden: topViewBg, buttomViewBg)"); at != std::string::npos;
         at = out.find("(tool bars hidden: topViewBg, buttomViewBg)", at + 1))
        ++hidings;
    EXPECT_GE(hidings, 2u) << out;
    EXPECT_NE(out.find("Window \"chatWindow\" key main"), std::string::npos) << out;
    EXPECT_NE(out.find("TableView #mainTab rows=1"), std::string::npos) << out;
    EXPECT_NE(out.rfind("\"homeWindow\" is on screen"), out.find("\"homeWindow\" is on screen"))
        << "twice" << out;
}

// The same block typed after a second start of the same home: without a desktop keyring the
// automatic sign-in goes out with empty fields, and its failure's notice comes a moment after the
// login window, over cloudBtn. The person types the block once that notice is on screen, as one
// who pastes it after looking; its first line lets the notice go, and every line passes.
TEST_F(ReadmeTyped, TheFirstStepsPassAtASecondStartUnderTheFailedAutomaticSignInsNotice) {
    const auto steps = programtest::readmeFirstSteps();
    ASSERT_GE(steps.size(), 10u) << "README's first-steps block was not found";
    ASSERT_EQ(steps.back(), "quit");
    runScript(programtest::kSignInAsDemo + "quit\n"); // the first start signs in, as the block does

    Terminal terminal(programtest::withChatService("--console --home '" + m_home.path().string() + "'"));
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.answered(0)) << "the console's first prompt\n" << terminal.transcript();
    const std::string notice = "TextField #statusLabel \"The account or verification code is invalid.\"";
    ASSERT_TRUE(terminal.shows(notice)) << terminal.transcript();
    for (const auto& line : steps) {
        SCOPED_TRACE(line);
        terminal.watch(200ms);
        const auto typedAt = terminal.transcript().size();
        terminal.type(line);
        if (line == "quit") break;
        ASSERT_TRUE(terminal.answered(typedAt)) << terminal.transcript();
    }
    const auto status = terminal.end();
    const std::string& out = terminal.transcript();
    EXPECT_EQ(status, std::optional<int>(0)) << out;
    EXPECT_EQ(out.find("error:"), std::string::npos) << out;
    EXPECT_NE(out.find("TableView #mainTab rows=1"), std::string::npos) << out;
    EXPECT_NE(out.rfind("\"homeWindow\" is on screen"), out.find("\"homeWindow\" is on screen"))
        << "twice" << out;
}

} // namespace

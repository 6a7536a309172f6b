// The chat window when the sign-in found an earlier chat history damaged: the library kept it
// aside under a name of its own and started a new one. The person is told once, in the chat
// window, under which name the earlier messages are, and the new history keeps this meeting's
// messages as usual. Before, the copy was only named in the library's log.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/app/chat/ChatHistoryWindowFixture.h"
#include "tests/app/chat/ChatRows.h"

namespace {

namespace fs = std::filesystem;

class ChatHistoryKeptAside : public chattest::ChatHistoryWindowTest {
protected:
    void SetUp() override {
        ChatHistoryWindowTest::SetUp();
        // A room of its own each time: the program's chat service keeps every room's messages
        // for the whole process, and a room used before would show them first.
        static std::atomic<int> s_groups{0};
        m_group = "grpKeptAside" + std::to_string(++s_groups) + "x" + std::to_string(::getpid());
    }

    // The copies of im.db the library kept aside.
    std::vector<fs::path> copies() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(history().parent_path()))
            if (entry.path().filename().string().rfind("im.db.corrupt-", 0) == 0)
                found.push_back(entry.path());
        return found;
    }
    void signIn() { signInAs(m_group); }
};

TEST_F(ChatHistoryKeptAside, TheWindowNamesTheCopyOnceAndTheNewHistoryKeepsMessages) {
    std::ofstream(history(), std::ios::binary) << std::string(8192, '\x5a'); // no database
    signIn();
    openWindow();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !m_shown.empty(); }, qvtest::kPatienceMs));
    const auto kept = copies();
    ASSERT_EQ(kept.size(), 1u);
    const std::string told = LanguageTool::localizedString("chat.historyKeptAside", "InfoPlist");
    EXPECT_NE(told, "chat.historyKeptAside");
    EXPECT_EQ(m_shown, std::vector<std::string>{told + " " + kept[0].string()});

    // The new history works: the person's line is kept and shown from it, and nothing more is
    // told, also when the window opens again or the person signs in again.
    ASSERT_TRUE(pf::ui::automation::type("inputView", "after the damage").ok());
    ASSERT_TRUE(pf::ui::automation::pressKeyNamed("return").ok());
    ASSERT_EQ(chattest::waitForRow(*m_page, "after the damage"), 0);
    // Acknowledged before the sign-out below: a sign-out that cuts the acknowledgement off leaves
    // the line unsent, and the service's copy of it then comes back as a second line.
    ASSERT_TRUE(pf::RunLoop::main().runUntil(
        [&] {
            const auto& rows = m_page->messages();
            return !rows.empty() && rows[0]->content == "after the damage" && rows[0]->seq != "0";
        },
        qvtest::kPatienceMs));
    EXPECT_FALSE(m_wrapper->sessionMessages().historyFailed(m_group));
    auto window = pf::ui::automation::findWindow("chatWindow");
    ASSERT_NE(window, nullptr);
    window->close();
    openWindow();
    signIn();
    m_services->refreshChatWindow();
    ASSERT_EQ(chattest::waitForRow(*m_page, "after the damage"), 0);
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(copies().size(), 1u);
}

} // namespace

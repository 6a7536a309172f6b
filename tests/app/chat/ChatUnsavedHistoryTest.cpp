// The chat window when the chat history cannot keep the meeting's messages: the application's
// wrapper signs in to a loopback chatd while its im.db can only be read, joins the meeting's
// group and chats with Bob, another participant. The window shows this meeting's messages from
// memory (Bob's, also those sent before it was first opened, and the person's own) and tells
// the person once that the history cannot be saved; the session's messages of one meeting do
// not follow into the next. Before, every row stayed empty and nothing was said.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/chat/ChatSessionMessages.h"
#include "app/chat/MessageCells.h"
#include "tests/app/chat/ChatHistoryWindowFixture.h"
#include "tests/app/chat/ChatRows.h"
#include "tests/hssdk/ReadOnlyFile.h"

namespace {

class ChatUnsavedHistory : public chattest::ChatHistoryWindowTest {
protected:
    void SetUp() override {
        ChatHistoryWindowTest::SetUp();
        signIn(nextGroup());
        ASSERT_TRUE(m_bob.join(m_port, m_group, chattest::Security::plain));
    }

    static std::string nextGroup() {
        static std::atomic<int> s_groups{0};
        return "grpUnsaved" + std::to_string(++s_groups) + "x" + std::to_string(::getpid());
    }
    // Signs in to group through the chat services, as the bridge does, with im.db readable
    // only while the history opens.
    void signIn(const std::string& group) {
        if (!std::filesystem::exists(history())) std::ofstream(history()) << "";
        signInAs(group, [&](const std::function<void()>& login) {
            hs::engine::test::ReadOnlyFile readOnly(history().string());
            login();
        });
        ASSERT_TRUE(pf::RunLoop::main().runUntil(
            [&] { return m_wrapper->sessionMessages().historyFailed(group); }, qvtest::kPatienceMs));
    }
    // The row showing text, once the window shows it; -1 when it never does.
    int waitForRow(const std::string& text) { return chattest::waitForRow(*m_page, text); }
    std::shared_ptr<MessageCell> cell(int row) const { return chattest::cellAt(*m_page, row); }
    static std::string notice() { return LanguageTool::localizedString("chat.historyNotSaved", "InfoPlist"); }

    chattest::OtherParticipant m_bob{"Bob"};
};

TEST_F(ChatUnsavedHistory, TheWindowShowsThisMeetingsMessagesAndTellsThePersonOnce) {
    // Before the window was ever opened.
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "before the window").empty());
    ASSERT_TRUE(pf::RunLoop::main().runUntil(
        [&] { return m_wrapper->sessionMessages().messages(m_group).size() == 1; }, qvtest::kPatienceMs));
    EXPECT_TRUE(m_shown.empty()) << "told only where the person looks";

    openWindow();
    ASSERT_EQ(waitForRow("before the window"), 0);
    ASSERT_EQ(m_shown, std::vector<std::string>{notice()});
    EXPECT_NE(notice(), "chat.historyNotSaved");
    EXPECT_TRUE(ProgressHUD::isVisible());
    auto first = std::dynamic_pointer_cast<MessageLeftCell>(cell(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name()->stringValue(), "Bob");

    // The person's own line stays, on the right, and reaches Bob.
    ASSERT_TRUE(pf::ui::automation::type("inputView", "my own line").ok());
    ASSERT_TRUE(pf::ui::automation::pressKeyNamed("return").ok());
    ASSERT_EQ(waitForRow("my own line"), 1); // read on a worker, like a received message
    ASSERT_EQ(m_page->messages().size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<MessageRightCell>(cell(1)), nullptr);
    EXPECT_EQ(m_page->messages().back()->content, "my own line");
    ASSERT_NE(m_bob.waitForText("my own line"), nullptr);

    // Twelve new ones from Bob, in order.
    for (int i = 1; i <= 12; ++i)
        ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "new " + std::to_string(i)).empty());
    ASSERT_EQ(waitForRow("new 12"), 13);
    pf::RunLoop::main().runUntilIdle();
    const auto& rows = m_page->messages();
    ASSERT_EQ(rows.size(), 14u);
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(rows[static_cast<std::size_t>(i) + 1]->content, "new " + std::to_string(i));
    EXPECT_EQ(m_page->mainTab()->numberOfRows(), 14);

    // Another report, and the window closed and opened again: the rows come back, no second
    // notice.
    auto again = std::make_shared<HSError>();
    again->type = HSError::kHistoryUnavailable;
    again->reason = "history unavailable";
    m_page->onHSError(again);
    auto window = pf::ui::automation::findWindow("chatWindow");
    ASSERT_NE(window, nullptr);
    window->close();
    EXPECT_TRUE(m_page->messages().empty());
    openWindow();
    EXPECT_EQ(m_page->messages().size(), 14u);
    EXPECT_EQ(m_shown.size(), 1u);
}

TEST_F(ChatUnsavedHistory, TheNextMeetingStartsWithoutTheLastOnesMessages) {
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "in the first meeting").empty());
    openWindow();
    ASSERT_GE(waitForRow("in the first meeting"), 0);
    ASSERT_EQ(m_shown.size(), 1u);

    // The next meeting: another group, signed in again with the history still unusable.
    signIn(nextGroup());
    m_services->refreshChatWindow();
    EXPECT_TRUE(m_page->messages().empty());
    ASSERT_EQ(m_shown.size(), 2u) << "a new meeting is told again";
    ASSERT_TRUE(pf::ui::automation::type("inputView", "in the second meeting").ok());
    ASSERT_TRUE(pf::ui::automation::pressKeyNamed("return").ok());
    ASSERT_EQ(waitForRow("in the second meeting"), 0);
    ASSERT_EQ(m_page->messages().size(), 1u);
    EXPECT_EQ(m_page->messages()[0]->content, "in the second meeting");
}

// What the wrapper keeps for the window, by sign-in.
TEST(ChatSessionMessages, HoldsOneSignInsMessagesAndTellsOncePerFailure) {
    ChatSessionMessages session;
    session.start("grpA");
    MessageBody bob;
    bob.groupId = "grpA";
    bob.seq = 5;
    bob.content = "hello";
    session.addReceived(bob);
    session.addReceived(bob); // sent again by the service after a reconnection
    MessageBody earlier = bob;
    earlier.groupId = "grpOld";
    session.addReceived(earlier); // a public message of another meeting, late
    MessageBody secret = bob;
    secret.groupId = "usrBob";
    secret.type = MessageBody::kPrivate;
    session.addReceived(secret); // private ones are the meeting's too
    EXPECT_FALSE(session.historyFailed("grpA"));
    EXPECT_FALSE(session.takeNotice("grpA"));
    session.noteHistoryFailed();
    EXPECT_TRUE(session.historyFailed("grpA"));
    EXPECT_FALSE(session.historyFailed("grpB"));

    auto kept = session.messages("grpA");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]->uuId, 1u);
    EXPECT_EQ(kept[1]->uuId, 2u);
    EXPECT_EQ(kept[1]->groupId, "usrBob");
    kept[0]->content = "changed by a reader";
    EXPECT_EQ(session.messages("grpA")[0]->content, "hello");
    EXPECT_TRUE(session.messages("grpB").empty());

    EXPECT_FALSE(session.takeNotice("grpB"));
    EXPECT_TRUE(session.takeNotice("grpA"));
    EXPECT_FALSE(session.takeNotice("grpA"));

    // Another meeting starts over: nothing kept, nothing failed, nothing told.
    session.start("grpB");
    session.addSent("grpA", bob); // not this meeting's
    session.addSent(
        "grpB", ChatSessionMessages::sentMessage("grpB", "mine", false, "", {true, "7", "8", "usrMe"}, "Me"));
    EXPECT_FALSE(session.historyFailed("grpB"));
    EXPECT_TRUE(session.messages("grpA").empty());
    session.noteHistoryFailed();
    EXPECT_TRUE(session.takeNotice("grpB"));
    auto mine = session.messages("grpB");
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]->from, "usrMe");
    EXPECT_EQ(mine[0]->externalInfo, "7"); // signed in with an account: the user id
    EXPECT_EQ(mine[0]->name, "Me");
    EXPECT_EQ(mine[0]->type, MessageBody::kPublic);
    EXPECT_EQ(mine[0]->receiveName, "");
}

// The session's messages were all kept for the whole sign-in, also while the history kept
// them: a long or flooded meeting grew the program without end. The newest are kept, within a
// number and a size, each with the number it was given, so the window's rows stay matched.
TEST(ChatSessionMessages, KeepsOnlyTheNewestWithinANumberAndASize) {
    struct Case {
        const char* name;
        std::size_t count;     // messages noted, received and sent in turn
        std::size_t textBytes; // of each one's content
        std::size_t kept;
    };
    const Case cases[] = {
        {"short texts, five more than the number", ChatSessionMessages::kKeptMessages + 5, 8,
         ChatSessionMessages::kKeptMessages},
        // Eight texts of a MiB and their other fields pass the size.
        {"texts of a MiB", 20, std::size_t{1} << 20,
         ChatSessionMessages::kKeptBytes / (std::size_t{1} << 20) - 1},
        {"a few", 3, 8, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatSessionMessages session;
        session.start("grpA");
        MessageBody lastReceived;
        for (std::size_t i = 1; i <= c.count; ++i) {
            std::string content = std::to_string(i);
            content.resize(c.textBytes, '.');
            if (i % 2 == 1) {
                MessageBody received;
                received.groupId = "grpA";
                received.seq = i;
                received.content = content;
                session.addReceived(received);
                lastReceived = received;
            } else {
                session.addSent("grpA", ChatSessionMessages::sentMessage("grpA", content, false, "",
                                                                         {true, "7", "8", "usrMe"}, "Me"));
            }
        }
        session.addReceived(lastReceived); // sent again: still known
        const auto kept = session.messages("grpA");
        ASSERT_EQ(kept.size(), c.kept);
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const std::uint64_t number = c.count - c.kept + 1 + i;
            EXPECT_EQ(kept[i]->uuId, number);
            EXPECT_EQ(kept[i]->content.substr(0, kept[i]->content.find('.')), std::to_string(number));
            bytes += kept[i]->content.size();
        }
        EXPECT_LE(bytes, ChatSessionMessages::kKeptBytes);
    }
}

} // namespace

// The public facade end to end against the loopback chat service: sign-in, joining the meeting's
// conversation, two facades chatting (group and private), history read back from im.db, unread
// counts, members, a lost connection, logout and a second sign-in. Every wait is on an event with
// a generous deadline.
#include "FacadeDelegate.h"
#include "HSEngineManager.h"
#include "HSEngineObjAccess.h"
#include "HSWebsocketClient.h"
#include "HistoryFixture.h"
#include "LogCapture.h"
#include "ReadOnlyFile.h"
#include "SharedChatService.h"
#include "hssdk/HSEngineObj.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace hs::engine {
namespace {

using namespace std::chrono_literals;
using Seen = test::FacadeDelegate::Seen;

// One signed-in facade with its delegate and history folder.
struct Participant {
    explicit Participant(std::string displayName, std::string externalInfo)
        : name(std::move(displayName)), external(std::move(externalInfo)) {
        HSWebsocketClient::Timing timing;
        timing.connectRetryMs = 200; // reconnect quickly after a dropped connection
        timing.queueCheckMs = 100;
        HSEngineObjAccess::manager(*facade).websocketClient().setTiming(timing);
    }
    ~Participant() {
        facade->logout();
        facade->close();
    }

    std::shared_ptr<HSEngineObj> facade = HSEngineObj::create();
    std::shared_ptr<test::FacadeDelegate> delegate = std::make_shared<test::FacadeDelegate>();
    test::TempDir dir;
    std::string name;
    std::string external;
};

bool hasMessage(const std::vector<std::shared_ptr<MessageBody>>& messages, const std::string& content) {
    for (const auto& message : messages)
        if (message->content == content) return true;
    return false;
}

std::vector<std::shared_ptr<MessageBody>>
withContent(const std::vector<std::shared_ptr<MessageBody>>& messages, const std::string& content) {
    std::vector<std::shared_ptr<MessageBody>> found;
    for (const auto& message : messages)
        if (message->content == content) found.push_back(message);
    return found;
}

class Facade : public ::testing::Test {
protected:
    void SetUp() override {
        test::SharedService& service = test::sharedService(false);
        ASSERT_NE(service.port, 0) << service.error;
        m_port = service.port;
        m_server.clearFaults();
        m_server.clearReceived();
        static std::atomic<int> s_rooms{0};
        m_room = "grpFacade" + std::to_string(++s_rooms) + "x" + std::to_string(::getpid());
    }

    // Initialises, signs in and joins the meeting's conversation, as the application does.
    void join(Participant& who) {
        ASSERT_EQ(who.facade->initialize(who.dir.path(), "hsconfig"), 0);
        who.facade->setDelegate(who.delegate);
        signInAndJoin(who);
    }
    void signInAndJoin(Participant& who) {
        const int logins = who.delegate->seen().logins;
        ASSERT_EQ(who.facade->anonymousLogin("localhost", m_port, who.name, who.external, 2, m_room), 0);
        ASSERT_TRUE(who.delegate->waitFor([&](const Seen& seen) { return seen.logins > logins; }));
        const size_t joins = who.delegate->seen().joined.size();
        who.facade->joinNewConversation(m_room);
        ASSERT_TRUE(who.delegate->waitFor([&](const Seen& seen) { return seen.joined.size() > joins; }));
        EXPECT_EQ(who.delegate->seen().joined.back(), m_room);
    }
    bool waitReceived(Participant& who, const std::string& content) {
        return who.delegate->waitFor([&](const Seen& seen) { return hasMessage(seen.received, content); });
    }
    bool waitSent(Participant& who, const std::string& msgId,
                  std::shared_ptr<MessageState>* state = nullptr) {
        return who.delegate->waitFor([&](const Seen& seen) {
            for (const auto& sent : seen.sent)
                if (sent->msgId == msgId) {
                    if (state) *state = sent;
                    return true;
                }
            return false;
        });
    }
    std::vector<std::shared_ptr<MessageBody>> history(Participant& who) {
        std::vector<std::shared_ptr<MessageBody>> messages;
        EXPECT_EQ(who.facade->getConversationMessage(m_room, 0, 0, messages), 0);
        return messages;
    }

    chatd::ChatServer& m_server = test::sharedService(false).server;
    int m_port = 0;
    std::string m_room;
    test::LogCapture m_log;
};

std::vector<std::shared_ptr<::HSError>> historyErrors(const Seen& seen) {
    std::vector<std::shared_ptr<::HSError>> found;
    for (const auto& error : seen.errors)
        if (error->type == ::HSError::kHistoryUnavailable) found.push_back(error);
    return found;
}

// A history that cannot be used was silent: the sign-in succeeded, nothing was kept, and with no
// history open every received message was dropped as "not supported". The delegate now hears
// why (type 16) and still receives what others send; a damaged file no longer stays in the way
// but is kept aside for a new history.
TEST_F(Facade, AHistoryThatCannotBeUsedIsReportedAndTheChatGoesOn) {
    struct Case {
        const char* name;
        // Spoils the file before the sign-in; what it returns lives until the sign-in is done.
        std::function<std::shared_ptr<void>(const std::string& file)> spoil; // null: a usable folder
        const char* why; // part of the error's text; null: nothing reported, the history keeps
    };
    const Case cases[] = {
        {"a usable folder", nullptr, nullptr},
        {"im.db is a folder",
         [](const std::string& file) {
             std::filesystem::create_directory(file);
             return nullptr;
         },
         "unable to open database file"},
        {"im.db is no database: kept aside, a new one started",
         [](const std::string& file) {
             std::ofstream(file) << std::string(4096, '#');
             return nullptr;
         },
         nullptr},
        {"im.db can only be read",
         [](const std::string& file) {
             std::ofstream(file) << "";
             return std::make_shared<test::ReadOnlyFile>(file);
         },
         "the file can only be read, so nothing can be kept in it"},
    };
    Participant ben("Ben", "1002");
    join(ben);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Participant ann("Ann", "1001");
        const std::string file = ann.dir.path() + "/im.db";
        {
            std::shared_ptr<void> spoiled = c.spoil ? c.spoil(file) : nullptr;
            join(ann);
        }
        const std::string id = ann.facade->sendMessage(0, m_room, "sent by Ann");
        ASSERT_TRUE(waitSent(ann, id));
        const std::string fromBen = std::string("to Ann, ") + c.name;
        ASSERT_FALSE(ben.facade->sendMessage(0, m_room, fromBen).empty());
        ASSERT_TRUE(waitReceived(ann, fromBen));
        // Received once, and refused as unsupported at most as a copy of that one: after the join
        // the library fetches again what followed the first message it stored, and when the
        // service took Ben's message before that fetch (a busy machine), the fetch brings it a
        // second time, a duplicate the history refuses. A message dropped for want of a history
        // would be refused without having been received.
        const Seen seen = ann.delegate->seen();
        const auto received = withContent(seen.received, fromBen);
        ASSERT_EQ(received.size(), 1u);
        for (const auto& refused : withContent(seen.unsupported, fromBen))
            EXPECT_EQ(refused->seq, received[0]->seq) << "refused, and not as a duplicate";
        // Whose it is, from the stored members or, without a history, from the subscribers.
        const auto got = received[0];
        EXPECT_EQ(got->name, "Ben");
        EXPECT_EQ(got->externalInfo, "1002");
        if (!c.why) {
            EXPECT_TRUE(historyErrors(ann.delegate->seen()).empty());
            EXPECT_TRUE(hasMessage(history(ann), "sent by Ann"));
            EXPECT_TRUE(hasMessage(history(ann), fromBen));
            continue;
        }
        ASSERT_TRUE(ann.delegate->waitFor([&](const Seen& seen) { return !historyErrors(seen).empty(); }));
        const auto reported = historyErrors(ann.delegate->seen());
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0]->reason, "history unavailable");
        EXPECT_NE(reported[0]->msg.find(file + ": " + c.why), std::string::npos) << reported[0]->msg;
        EXPECT_EQ(ann.delegate->seen().logins, 1);
    }
}

// The history stops taking writes in the middle of a meeting (a trigger refuses them, as a full
// disk would): the failure is reported once, and every message still reaches the delegate.
TEST_F(Facade, AHistoryThatStopsTakingWritesIsReportedOnceAndMessagesStillArrive) {
    Participant ann("Ann", "1001");
    Participant ben("Ben", "1002");
    join(ann);
    join(ben);
    {
        test::RawDb raw(ann.dir.path() + "/im.db");
        raw.exec("CREATE TABLE \"" + m_room +
                 "\" (num INTEGER, groupId TEXT NOT NULL, seq INTEGER, content TEXT NOT NULL, userId TEXT "
                 "NOT NULL, time TEXT NOT NULL, status INTEGER, type INTEGER, receiveId TEXT NOT NULL, name "
                 "TEXT NOT NULL, msgId TEXT NOT NULL, category INTEGER, externalInfo TEXT NOT NULL);");
        raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON \"" + m_room +
                 "\" BEGIN SELECT RAISE(ROLLBACK, 'disk full'); END;");
    }
    for (int i = 1; i <= 3; ++i)
        ASSERT_FALSE(ben.facade->sendMessage(0, m_room, "lost " + std::to_string(i)).empty());
    ASSERT_TRUE(waitReceived(ann, "lost 3"));
    ASSERT_TRUE(ann.delegate->waitFor([&](const Seen& seen) { return !historyErrors(seen).empty(); }));
    const std::string id = ann.facade->sendMessage(0, m_room, "not kept either");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(waitReceived(ben, "not kept either"));
    // Its acknowledgement comes back: delivered, or a send whose row could not be stored,
    // depending on whether its row was still waiting to be written.
    ASSERT_TRUE(ann.delegate->waitFor([&](const Seen& seen) {
        for (const auto& error : seen.errors)
            if (error->msgId == id) return true;
        for (const auto& sent : seen.sent)
            if (sent->msgId == id) return true;
        return false;
    }));

    const Seen seen = ann.delegate->seen();
    EXPECT_EQ(seen.received.size(), 3u);
    EXPECT_TRUE(seen.unsupported.empty());
    const auto reported = historyErrors(seen);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0]->reason, "history unavailable");
    EXPECT_EQ(reported[0]->msg, "the chat history cannot be written, so messages are not kept: " +
                                    ann.dir.path() + "/im.db: disk full");
    EXPECT_EQ(ann.facade->getConversationMessageCount(m_room), 0);
}

size_t countOf(const std::vector<std::shared_ptr<MessageBody>>& messages, const std::string& content) {
    size_t found = 0;
    for (const auto& message : messages)
        found += message->content == content ? 1 : 0;
    return found;
}

// Without a history the library could not tell the copies the service sends again after a
// reconnection (a conversation's latest messages, for the new subscription) from new ones: each
// reached the delegate as received a second time, and the in-call preview showed it again. A
// message this sign-in delivered already now comes as a copy, as it does from a history; and the
// new subscription asks only for what came after the messages the library holds, so here none
// comes again at all.
TEST_F(Facade, WithoutAHistoryCopiesSentAgainAfterAReconnectionAreNotNew) {
    Participant ann("Ann", "1001");
    Participant ben("Ben", "1002");
    {
        const std::string file = ann.dir.path() + "/im.db";
        std::ofstream(file) << "";
        test::ReadOnlyFile readOnly(file);
        join(ann);
    }
    join(ben);
    ASSERT_TRUE(ann.delegate->waitFor([&](const Seen& seen) { return !historyErrors(seen).empty(); }));
    const std::vector<std::string> before = {"one", "two", "three"};
    for (const std::string& text : before)
        ASSERT_FALSE(ben.facade->sendMessage(0, m_room, text).empty());
    ASSERT_TRUE(waitReceived(ann, "three"));

    m_server.dropConnections();
    // Signed in again, each joins the conversation again, as the application does.
    for (Participant* who : {&ann, &ben}) {
        ASSERT_TRUE(who->delegate->waitFor([](const Seen& seen) { return seen.logins >= 2; }));
        who->facade->joinNewConversation(m_room);
        ASSERT_TRUE(who->delegate->waitFor([](const Seen& seen) { return seen.joined.size() >= 2; }));
    }
    // Sent after Ann's new subscription: it reaches her after the copies.
    ASSERT_FALSE(ben.facade->sendMessage(0, m_room, "after the reconnection").empty());
    ASSERT_TRUE(waitReceived(ann, "after the reconnection"));

    const Seen seen = ann.delegate->seen();
    for (const std::string& text : before) {
        SCOPED_TRACE(text);
        EXPECT_EQ(countOf(seen.received, text), 1U);
        EXPECT_EQ(countOf(seen.unsupported, text), 0U) << "fetched again";
    }
    EXPECT_EQ(countOf(seen.received, "after the reconnection"), 1U);
    EXPECT_EQ(seen.received.size(), 4U);
}

TEST_F(Facade, TwoParticipantsChatAndReadTheirHistory) {
    Participant ann("Ann", "1001");
    Participant ben("Ben", "1002");
    join(ann);
    join(ben);

    const std::string id = ann.facade->sendMessage(0, m_room, "hello 'Ben' 😀");
    ASSERT_FALSE(id.empty());
    std::shared_ptr<MessageState> state;
    ASSERT_TRUE(waitSent(ann, id, &state));
    EXPECT_EQ(state->uuId, 1u);
    EXPECT_GT(state->seq, 0u);
    ASSERT_TRUE(waitReceived(ben, "hello 'Ben' 😀"));

    const std::shared_ptr<MessageBody> got = ben.delegate->seen().received.back();
    EXPECT_EQ(got->from, ann.facade->getUserInfo()->userId);
    EXPECT_EQ(got->receiveId, ben.facade->getUserInfo()->userId);
    EXPECT_EQ(got->name, "Ann");
    EXPECT_EQ(got->externalInfo, "1001");
    EXPECT_EQ(got->type, 0u);
    // What travelled is the content JSON, as the text of the publication's content.
    bool published = false;
    for (const chatd::ReceivedText& text : m_server.received())
        published |=
            text.text.find(
                R"("content": "{\"data\": \"hello 'Ben' 😀\", \"data_version\": 1, \"type\": \"txt\"}")") !=
            std::string::npos;
    EXPECT_TRUE(published);

    // Ben's copy waits unread until his history is read.
    EXPECT_EQ(ben.facade->getConversationUnreadMessageCount(m_room), 1);
    auto bens = history(ben);
    ASSERT_EQ(bens.size(), 1u);
    EXPECT_EQ(bens[0]->content, "hello 'Ben' 😀");
    EXPECT_EQ(bens[0]->uuId, 1u);
    EXPECT_EQ(ben.facade->getConversationUnreadMessageCount(m_room), 0);

    // Ann's own row was delivered: status 0 with the service's sequence number.
    auto anns = history(ann);
    ASSERT_EQ(anns.size(), 1u);
    EXPECT_EQ(anns[0]->content, "hello 'Ben' 😀");
    EXPECT_EQ(anns[0]->status, 0u);
    EXPECT_EQ(anns[0]->seq, state->seq);

    const std::string reply = ben.facade->sendMessage(0, m_room, "hi Ann");
    ASSERT_FALSE(reply.empty());
    ASSERT_TRUE(waitReceived(ann, "hi Ann"));
    EXPECT_EQ(ann.delegate->seen().received.back()->name, "Ben");
    std::shared_ptr<MessageBody> last;
    ASSERT_EQ(ann.facade->getConversationLastMessage(m_room, last), 0);
    EXPECT_EQ(last->content, "hi Ann");
    EXPECT_EQ(ann.facade->getConversationMessageCount(m_room), 2);
}

TEST_F(Facade, MembersOfTheConversationAfterARefresh) {
    Participant ann("Ann", "1001");
    Participant ben("Ben", "1002");
    join(ann);
    join(ben);
    const int updates = ann.delegate->seen().memberUpdates;
    ASSERT_EQ(ann.facade->refreshConversationMemberList(), 0);
    ASSERT_TRUE(ann.delegate->waitFor([&](const Seen& seen) { return seen.memberUpdates > updates; }));

    const std::string annId = ann.facade->getUserInfo()->userId;
    const std::string benId = ben.facade->getUserInfo()->userId;
    std::vector<std::shared_ptr<::HSGroupMemberInfo>> everyone;
    ASSERT_EQ(ann.facade->getConversationMemberList(m_room, true, everyone), 0);
    std::vector<std::shared_ptr<::HSGroupMemberInfo>> others;
    ASSERT_EQ(ann.facade->getConversationMemberList(m_room, false, others), 0);
    auto find = [](const auto& members, const std::string& id) -> std::shared_ptr<::HSGroupMemberInfo> {
        for (const auto& member : members)
            if (member->hsuserId == id) return member;
        return nullptr;
    };
    ASSERT_NE(find(everyone, annId), nullptr);
    ASSERT_NE(find(everyone, benId), nullptr);
    EXPECT_EQ(find(others, annId), nullptr);
    ASSERT_NE(find(others, benId), nullptr);
    EXPECT_EQ(find(others, benId)->name, "Ben");
    EXPECT_EQ(find(others, benId)->kpuserId, "1002");
    EXPECT_TRUE(find(others, benId)->on_line);
    EXPECT_GE(ann.facade->getConversationMemberCount(m_room), 2);
    EXPECT_EQ(ann.facade->getConversationMemberName(benId, m_room), "Ben");
}

TEST_F(Facade, PrivateMessagesToANewConversationAreAllSent) {
    Participant ann("Ann", "1001");
    Participant ben("Ben", "1002");
    join(ann);
    join(ben);
    const std::string benId = ben.facade->getUserInfo()->userId;
    // The first waits for the private conversation's subscription; the second waits behind it,
    // or goes at once when the subscription was quicker. Neither may replace the other.
    EXPECT_EQ(ann.facade->sendMessage(0, benId, "first in private"), "");
    ann.facade->sendMessage(0, benId, "second in private");
    ASSERT_TRUE(waitReceived(ben, "first in private"));
    ASSERT_TRUE(waitReceived(ben, "second in private"));
    ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.sent.size() >= 2; }));
    for (int num : {1, 2}) {
        SCOPED_TRACE(num);
        std::shared_ptr<MessageBody> row;
        ASSERT_EQ(ann.facade->getOneConversationMessage(m_room, num, row), 0);
        EXPECT_EQ(row->type, 1u);
        EXPECT_EQ(row->status, 0u);
    }
}

// The service refuses a private conversation with nobody: what waited for it fails instead of
// staying "sending", and the next message to that id is tried, and failed, again.
TEST_F(Facade, PrivateMessagesToAnUnknownUserFail) {
    Participant ann("Ann", "1001");
    join(ann);
    for (int num : {1, 2}) {
        SCOPED_TRACE(num);
        const size_t errors = ann.delegate->seen().errors.size();
        EXPECT_EQ(ann.facade->sendMessage(0, "usrNobodyAtAll", "into the void"), "");
        ASSERT_TRUE(ann.delegate->waitFor([&](const Seen& seen) { return seen.errors.size() > errors; }));
        std::shared_ptr<MessageBody> row;
        ASSERT_EQ(ann.facade->getOneConversationMessage(m_room, num, row), 0);
        EXPECT_EQ(row->status, 3u);
    }
}

TEST_F(Facade, InitialisingTwiceDeliversEveryEventOnce) {
    Participant ann("Ann", "1001");
    EXPECT_EQ(ann.facade->delegate(), nullptr);
    ASSERT_EQ(ann.facade->initialize(ann.dir.path(), "hsconfig"), 0);
    EXPECT_EQ(ann.facade->initialize(ann.dir.path(), "hsconfig"), 1); // already initialised
    ann.facade->setDelegate(ann.delegate);
    EXPECT_EQ(ann.facade->delegate(), ann.delegate);
    signInAndJoin(ann);
    // The join came after the sign-in: a second registration would have doubled both by now.
    const Seen seen = ann.delegate->seen();
    EXPECT_EQ(seen.logins, 1);
    EXPECT_EQ(seen.joined.size(), 1u);
}

TEST_F(Facade, LostConnectionIsReportedAsLostAndSignsInAgain) {
    Participant ann("Ann", "1001");
    join(ann);
    ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return !seen.registers.empty(); }));
    EXPECT_EQ(ann.delegate->seen().registers, (std::vector<bool>{true}));
    m_server.dropConnections();
    ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.registers.size() >= 2; }));
    EXPECT_FALSE(ann.delegate->seen().registers[1]);
    ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.logins >= 2; }));
    EXPECT_TRUE(ann.delegate->seen().registers.back());
}

TEST_F(Facade, HistoryOutlivesLogoutAndTheNextSignIn) {
    Participant ann("Ann", "1001");
    join(ann);
    const std::string before = ann.facade->sendMessage(0, m_room, "before");
    ASSERT_TRUE(waitSent(ann, before));
    ann.facade->logout();
    EXPECT_EQ(ann.facade->getConversationMessageCount(m_room), 0); // closed with the sign-out

    ASSERT_EQ(ann.facade->anonymousLogin("localhost", m_port, "Ann", "1001"), 0);
    ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.logins >= 2; }));
    ann.facade->joinNewConversation(m_room);
    ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.joined.size() >= 2; }));
    const std::string after = ann.facade->sendMessage(0, m_room, "after");
    ASSERT_TRUE(waitSent(ann, after));
    auto messages = history(ann);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]->content, "before");
    EXPECT_EQ(messages[1]->content, "after");
    EXPECT_EQ(messages[1]->uuId, 2u);
}

TEST_F(Facade, NamedSignInKeepsItsHistoryToo) {
    Participant alice("Alice", "");
    ASSERT_EQ(alice.facade->initialize(alice.dir.path(), "hsconfig"), 0);
    alice.facade->setDelegate(alice.delegate);
    ASSERT_EQ(alice.facade->login("localhost", m_port, "basic", "alice", "alice-pw"), 0);
    ASSERT_TRUE(alice.delegate->waitFor([](const Seen& seen) { return seen.logins >= 1; }));
    alice.facade->joinNewConversation(m_room);
    ASSERT_TRUE(alice.delegate->waitFor([](const Seen& seen) { return !seen.joined.empty(); }));
    const std::string id = alice.facade->sendMessage(0, m_room, "signed in by name");
    ASSERT_TRUE(waitSent(alice, id));
    auto messages = history(alice);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->content, "signed in by name");
    EXPECT_EQ(messages[0]->status, 0u);
}

TEST_F(Facade, SignsInOverTls) {
    test::SharedService& secure = test::sharedService(true);
    ASSERT_NE(secure.port, 0) << secure.error;
    Participant ann("Ann", "1001");
    ASSERT_EQ(ann.facade->initialize(ann.dir.path(), "hsconfig"), 0);
    ann.facade->setDelegate(ann.delegate);
    ASSERT_EQ(ann.facade->enableSecure(true), 0);
    ASSERT_EQ(ann.facade->setRootCA(secure.certificates.caFile()), 0);
    ASSERT_EQ(ann.facade->anonymousLogin("localhost", secure.port, "Ann", "1001"), 0);
    ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.logins >= 1; }));
    EXPECT_FALSE(ann.facade->getUserInfo()->userId.empty());
}

} // namespace
} // namespace hs::engine

// Topics end to end: two engines signed in to a real chat service over loopback join a group,
// publish, receive each other's messages and member changes, survive a dropped socket and sign
// in again after a logout.
#include "ChatRecorder.h"
#include "HSEngine.h"
#include "HSTopic.h"
#include "HSWebsocketClient.h"
#include "LogCapture.h"
#include "SharedChatService.h"
#include "tests/main/Patience.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace hs::engine {
namespace {

using test::ChatRecorder;
using State = ChatRecorder::State;

// One signed-in client: its own websocket client, engine and recorder.
struct Party {
    Party() {
        HSWebsocketClient::Timing timing;
        timing.connectRetryMs = 200;
        timing.queueCheckMs = 100;
        // A burst of a thousand must not expire in the queue because the machine is slow.
        timing.sendTimeoutMs = std::chrono::milliseconds(qvtest::kPatience).count();
        client.setTiming(timing);
        engine.initialize(nullptr, nullptr);
        engine.registerEventHandler(&recorder);
    }
    ~Party() {
        engine.logout();
        engine.unregisterEventHandler(&recorder);
    }
    // Joins topic (created when new) and waits for the join and for the member list naming us.
    bool join(const std::string& topic, int joinsBefore = 0) {
        engine.newTopic(topic)->subscribe();
        const std::string me = engine.getUID();
        return recorder.waitFor(
            [&](const State& s) { return s.joinsOf(topic) > joinsBefore && s.member(topic, me) != nullptr; });
    }

    HSWebsocketClient client; // outlives the engine, which holds it
    HSEngine engine{&client};
    ChatRecorder recorder;
};

class TopicChat : public ::testing::Test {
protected:
    void SetUp() override {
        test::SharedService& service = test::sharedService(false);
        ASSERT_NE(service.port, 0) << service.error;
        m_port = service.port;
        m_server.clearFaults();
        m_server.clearReceived();
    }

    // A group name no other test used (the service keeps its topics for the whole program).
    std::string freshGroup() {
        static std::atomic<int> s_counter{0};
        return "grp" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               std::to_string(++s_counter);
    }
    bool signIn(Party& party, const char* user, const char* password) {
        if (party.engine.login("localhost", m_port, "basic", user, password) != 0) return false;
        return party.recorder.waitFor([](const State& s) { return s.logins >= 1; });
    }
    bool signInAnonymously(Party& party, const char* name) {
        const std::string externalInfo = "ext-" + std::string(name);
        if (party.engine.anonymous_login("localhost", m_port, name, externalInfo.c_str()) != 0) return false;
        return party.recorder.waitFor([](const State& s) { return s.logins >= 1; });
    }
    // Waits until the engine's "me" topic is attached; the topic, or null.
    static std::shared_ptr<HSTopic> attachedMe(HSEngine& engine) {
        std::shared_ptr<HSTopic> me;
        const bool attached = test::eventually(
            [&] {
                me = engine.getMeTopic();
                return me && me->isAttached() && !me->description().publicPart.fn.empty();
            },
            qvtest::kPatience);
        return attached ? me : nullptr;
    }
    // Alice and Bob signed in and in `group`, Alice seeing Bob as a member.
    void joinAliceAndBob(Party& alice, Party& bob, const std::string& group) {
        ASSERT_TRUE(signIn(alice, "alice", "alice-pw"));
        ASSERT_TRUE(signIn(bob, "bob", "bob-pw"));
        ASSERT_TRUE(alice.join(group));
        ASSERT_TRUE(bob.join(group));
        const std::string bobId = bob.engine.getUID();
        ASSERT_TRUE(alice.recorder.waitFor([&](const State& s) { return s.member(group, bobId) != nullptr; }));
    }

    chatd::ChatServer& m_server = test::sharedService(false).server;
    int m_port = 0;
    test::LogCapture m_log;
};

TEST_F(TopicChat, NamedSignInSubscribesMeWithTheAccountsCard) {
    Party alice;
    ASSERT_TRUE(signIn(alice, "alice", "alice-pw"));
    auto me = attachedMe(alice.engine);
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->getType(), HSTopic::kTypeMe);
    EXPECT_EQ(me->description().publicPart.fn, "Alice");
    bool subscribedMe = false;
    for (const chatd::ReceivedText& text : m_server.received())
        subscribedMe |= text.text.find("\"sub\"") != std::string::npos &&
                        text.text.find("\"topic\": \"me\"") != std::string::npos &&
                        text.text.find("\"what\": \"desc sub\"") != std::string::npos;
    EXPECT_TRUE(subscribedMe);
}

TEST_F(TopicChat, JoinBringsMembersAndHistoryAndPublishIsAcknowledgedWithSeq) {
    const std::string group = freshGroup();
    Party bob;
    ASSERT_TRUE(signIn(bob, "bob", "bob-pw"));
    ASSERT_TRUE(bob.join(group));
    std::vector<std::string> ids;
    for (const char* text : {"one", "two", "three"})
        ids.push_back(bob.engine.sendMessage(group, text));
    for (const std::string& id : ids)
        ASSERT_FALSE(id.empty());
    ASSERT_TRUE(bob.recorder.waitFor([&](const State& s) {
        for (const std::string& id : ids)
            if (!s.sentWithId(id)) return false;
        return true;
    }));
    State sent = bob.recorder.snapshot();
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(sent.sentWithId(ids[i])->seq, static_cast<int32_t>(i + 1)) << "the service's seq, in order";

    // A later member gets the history, the end of it, and a member list naming both.
    Party alice;
    ASSERT_TRUE(signIn(alice, "alice", "alice-pw"));
    ASSERT_TRUE(alice.join(group));
    const std::string bobId = bob.engine.getUID();
    ASSERT_TRUE(alice.recorder.waitFor([&](const State& s) {
        return s.messagesOn(group).size() == 3 && s.member(group, bobId) && !s.allReceived.empty();
    }));
    State seen = alice.recorder.snapshot();
    auto history = seen.messagesOn(group);
    const char* expected[] = {"one", "two", "three"};
    for (size_t i = 0; i < history.size(); ++i) {
        EXPECT_EQ(history[i].content, expected[i]);
        EXPECT_EQ(history[i].seq, static_cast<int32_t>(i + 1));
        EXPECT_EQ(history[i].from, bobId);
    }
    EXPECT_EQ(seen.member(group, bobId)->name, "Bob");
    bool countedThree = false;
    for (const HSMessagesReceived& received : seen.allReceived)
        countedThree |= received.topicName == group && received.count == 3;
    EXPECT_TRUE(countedThree);

    // Bob hears that alice came: his member list is fetched again and names her.
    const std::string aliceId = alice.engine.getUID();
    EXPECT_TRUE(bob.recorder.waitFor(
        [&](const State& s) { return s.member(group, aliceId) != nullptr && s.membersUpdated >= 1; }));

    // A message of one client reaches the other, from its sender, once.
    const std::string id = alice.engine.sendMessage(group, "hello bob");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(bob.recorder.waitFor([&](const State& s) { return s.messagesOn(group).size() == 1; }));
    ASSERT_TRUE(alice.recorder.waitFor([&](const State& s) { return s.sentWithId(id) != nullptr; }));
    auto received = bob.recorder.snapshot().messagesOn(group);
    EXPECT_EQ(received[0].content, "hello bob");
    EXPECT_EQ(received[0].from, aliceId);
    EXPECT_EQ(received[0].seq, 4);
    EXPECT_EQ(alice.recorder.snapshot().sentWithId(id)->seq, 4);
    EXPECT_EQ(alice.recorder.snapshot().messagesOn(group).size(), 3u) << "no echo of one's own message";
}

TEST_F(TopicChat, DisplayNameChangeReachesTheOtherMembers) {
    const std::string group = freshGroup();
    Party guest;
    Party bob;
    ASSERT_TRUE(signInAnonymously(guest, "Guest"));
    ASSERT_TRUE(signIn(bob, "bob", "bob-pw"));
    ASSERT_TRUE(guest.join(group));
    ASSERT_TRUE(bob.join(group));
    const std::string guestId = guest.engine.getUID();
    ASSERT_TRUE(bob.recorder.waitFor([&](const State& s) {
        const HSGroupMemberInfo* member = s.member(group, guestId);
        return member && member->name == "Guest";
    }));

    m_server.clearReceived();
    guest.engine.changeUserFnName("Renamed Guest");
    EXPECT_TRUE(bob.recorder.waitFor([&](const State& s) {
        const HSGroupMemberInfo* member = s.member(group, guestId);
        return member && member->name == "Renamed Guest";
    }));
    EXPECT_FALSE(guest.recorder.snapshot().hasError(hs::common::HS_ERROR_SET_FN));
    // The renamer tells its group and asks for its members again.
    EXPECT_TRUE(m_server.waitForReceived(
        [&](const std::vector<chatd::ReceivedText>& texts) {
            bool noted = false, asked = false;
            for (const chatd::ReceivedText& text : texts) {
                if (text.uid != guestId || text.text.find(group) == std::string::npos) continue;
                noted |= text.text.find("\"what\": \"fn\"") != std::string::npos;
                asked |= text.text.find("\"get\"") != std::string::npos;
            }
            return noted && asked;
        },
        qvtest::kPatience));
}

TEST_F(TopicChat, DroppedSocketSignsInWithTheTokenAndTheCallerRejoins) {
    const std::string group = freshGroup();
    Party alice;
    ASSERT_TRUE(signIn(alice, "alice", "alice-pw"));
    ASSERT_TRUE(alice.join(group));
    std::weak_ptr<HSTopic> firstMe = alice.engine.getMeTopic();
    ASSERT_FALSE(firstMe.expired());

    m_server.dropConnections();
    ASSERT_TRUE(
        alice.recorder.waitFor([](const State& s) { return s.hasError(hs::common::HS_ERROR_DISCONNECTED); }));
    // Published while the topic is left: kept, with its id, until the topic is joined again.
    const std::string queuedId = alice.engine.sendMessage(group, "sent while away");
    EXPECT_FALSE(queuedId.empty());
    ASSERT_TRUE(alice.recorder.waitFor([](const State& s) { return s.logins >= 2; }));
    EXPECT_EQ(alice.engine.getScheme(), "token");
    auto me = attachedMe(alice.engine);
    ASSERT_NE(me, nullptr);
    EXPECT_TRUE(firstMe.expired()) << "the earlier \"me\" topic is released";
    EXPECT_FALSE(alice.engine.getTopic(group)->isAttached());
    EXPECT_EQ(alice.engine.getTopic(group)->pendingCount(), 1u);

    ASSERT_TRUE(alice.join(group, 1));
    ASSERT_TRUE(alice.recorder.waitFor([&](const State& s) { return s.sentWithId(queuedId) != nullptr; }));
    EXPECT_GE(alice.recorder.snapshot().sentWithId(queuedId)->seq, 1);
    EXPECT_EQ(alice.engine.getTopic(group)->pendingCount(), 0u);
}

TEST_F(TopicChat, LogoutForgetsTopicsAndTheNextSignInJoinsAgain) {
    const std::string group = freshGroup();
    Party alice;
    ASSERT_TRUE(signIn(alice, "alice", "alice-pw"));
    ASSERT_TRUE(alice.join(group));
    alice.engine.logout();
    EXPECT_TRUE(alice.engine.getTopics().empty());
    EXPECT_EQ(alice.engine.getMeTopic(), nullptr);

    ASSERT_EQ(alice.engine.login("localhost", m_port, "basic", "alice", "alice-pw"), 0);
    ASSERT_TRUE(alice.recorder.waitFor([](const State& s) { return s.logins >= 2; }));
    ASSERT_NE(attachedMe(alice.engine), nullptr);
    ASSERT_TRUE(alice.join(group, 1));
    const std::string id = alice.engine.sendMessage(group, "back again");
    EXPECT_TRUE(alice.recorder.waitFor([&](const State& s) { return s.sentWithId(id) != nullptr; }));
}

TEST_F(TopicChat, ThousandMessagesArriveOnceEachInOrder) {
    constexpr int kCount = 1000;
    const std::string group = freshGroup();
    Party alice;
    Party bob;
    ASSERT_NO_FATAL_FAILURE(joinAliceAndBob(alice, bob, group));

    for (int i = 0; i < kCount; ++i)
        ASSERT_FALSE(alice.engine.sendMessage(group, "m" + std::to_string(i)).empty());
    ASSERT_TRUE(bob.recorder.waitFor([&](const State& s) { return s.messagesOn(group).size() >= kCount; },
                                     qvtest::kPatience));
    ASSERT_TRUE(alice.recorder.waitFor([&](const State& s) { return s.sent.size() >= kCount; },
                                       qvtest::kPatience));
    auto received = bob.recorder.snapshot().messagesOn(group);
    ASSERT_EQ(received.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(received[i].content, "m" + std::to_string(i));
        ASSERT_EQ(received[i].seq, i + 1);
    }
    EXPECT_TRUE(alice.recorder.snapshot().errors.empty());
}

// Several messages go out in one writable callback on both ends; a large one is still being
// deflated and drained on later callbacks, and nothing may be written into it meanwhile.
TEST_F(TopicChat, SmallAndLargeMessagesInABurstArriveWholeAndInOrder) {
    constexpr int kCount = 60;
    const std::string group = freshGroup();
    Party alice;
    Party bob;
    ASSERT_NO_FATAL_FAILURE(joinAliceAndBob(alice, bob, group));

    std::mt19937 random(7);
    std::vector<std::string> texts;
    for (int i = 0; i < kCount; ++i) {
        // Every third one several KiB of letters that deflate poorly: more than one output chunk.
        std::string text = "m" + std::to_string(i) + ":";
        const size_t length = i % 3 == 2 ? 4000 : 20;
        while (text.size() < length)
            text += static_cast<char>('a' + random() % 26);
        texts.push_back(text);
        ASSERT_FALSE(alice.engine.sendMessage(group, text).empty());
    }
    ASSERT_TRUE(bob.recorder.waitFor([&](const State& s) { return s.messagesOn(group).size() >= kCount; }));
    ASSERT_TRUE(alice.recorder.waitFor([&](const State& s) { return s.sent.size() >= kCount; }));
    auto received = bob.recorder.snapshot().messagesOn(group);
    ASSERT_EQ(received.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(received[i].content, texts[i]) << "message " << i;
    EXPECT_TRUE(alice.recorder.snapshot().errors.empty());
    EXPECT_TRUE(bob.recorder.snapshot().errors.empty());
}

} // namespace
} // namespace hs::engine

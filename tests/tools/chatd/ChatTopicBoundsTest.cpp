// Topics are counted and reclaimed: an account is a member of at most its bound of groups; past
// the topics' bound the groups that no connection uses and that never held a message are
// forgotten, the longest unused first, and then a new topic is refused (503, one line in the
// log) while the groups with a history keep it; a group with no member and no message is
// forgotten at once. Every subscription to "new" once made a group kept for the service's life.
#include "ChatTestSupport.h"

#include "tools/chatd/ChatServerConfig.h"

#include <memory>
#include <thread>

namespace chatd::test {
namespace {

class ChatTopicBounds : public ChatdTest {
protected:
    void restartWith(size_t maxTopics, size_t maxGroupsPerAccount) {
        m_server.stop();
        m_config.maxTopics = maxTopics;
        m_config.maxGroupsPerAccount = maxGroupsPerAccount;
        m_config.leftAccountKeep = std::chrono::seconds(0);
        Result<int> started = m_server.start(m_config);
        ASSERT_TRUE(started.ok()) << started.error().message;
    }
    static ServerMessage subscribe(ChatClient& client, const std::string& topic) {
        return client.ctrlFor(client.send("sub", json_pack("{s:s}", "topic", topic.c_str())));
    }
    static int leave(ChatClient& client, const std::string& topic) {
        return client
            .ctrlFor(client.send("leave", json_pack("{s:s, s:b}", "topic", topic.c_str(), "unsub", 1)))
            .code();
    }
    static int publish(ChatClient& client, const std::string& topic, const std::string& content) {
        return client
            .ctrlFor(client.send("pub", json_pack("{s:s, s:s, s:b}", "topic", topic.c_str(), "content",
                                                  content.c_str(), "noecho", 1)))
            .code();
    }
    // Waits until the service has let all but `count` connections go.
    void waitForConnections(int count) {
        auto deadline = std::chrono::steady_clock::now() + qvtest::kPatience;
        while (m_server.connectionCount() > count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(m_server.connectionCount(), count);
    }
    int signInWithToken(const std::string& token) {
        ChatClient client(port());
        client.ctrlFor(client.send("hi", json_pack("{s:s}", "ver", "0.15.14")));
        return client
            .ctrlFor(
                client.send("login", json_pack("{s:s, s:s}", "scheme", "token", "secret", token.c_str())))
            .code();
    }
    static void expectRefused(const ServerMessage& answer, const std::string& topic, const char* said) {
        EXPECT_EQ(answer.code(), 503);
        EXPECT_EQ(answer.param("what"), "topic");
        EXPECT_EQ(answer.string("topic"), topic);
        EXPECT_NE(answer.string("text").find(said), std::string::npos) << answer.string("text");
    }
};

TEST_F(ChatTopicBounds, AnAccountIsAMemberOfAtMostItsBoundOfGroups) {
    restartWith(kMaxTopics, 3);
    ChatClient alice(port()), bob(port());
    alice.signInAnonymous("Alice");
    const std::string bobId = bob.signInAnonymous("Bob");
    ASSERT_EQ(subscribe(bob, "grpBobs").code(), 200);
    std::vector<std::string> made;
    for (int i = 0; i < 3; ++i) {
        ServerMessage answer = subscribe(alice, "new");
        ASSERT_EQ(answer.code(), 200);
        made.push_back(answer.string("topic"));
    }
    expectRefused(subscribe(alice, "new"), "new", "at most 3 groups");
    // Joining another's group counts as well; a group of its own and a person are no more.
    expectRefused(subscribe(alice, "grpBobs"), "grpBobs", "at most 3 groups");
    EXPECT_EQ(subscribe(alice, made[0]).code(), 200);
    EXPECT_EQ(subscribe(alice, bobId).code(), 200);
    // Leaving one makes room for another.
    EXPECT_EQ(leave(alice, made[0]), 200);
    EXPECT_EQ(subscribe(alice, "grpBobs").code(), 200);
    expectRefused(subscribe(alice, "new"), "new", "at most 3 groups");
}

TEST_F(ChatTopicBounds, PastTheBoundUnusedGroupsGoFirstThenNewTopicsAreRefused) {
    restartWith(6, 3);
    ServiceLog log;
    auto first = std::make_unique<ChatClient>(port());
    first->signInAnonymous("First");
    for (const char* room : {"grpHistory", "grpFirst1", "grpFirst2"})
        ASSERT_EQ(subscribe(*first, room).code(), 200);
    ASSERT_EQ(publish(*first, "grpHistory", "kept"), 202);
    auto second = std::make_unique<ChatClient>(port());
    second->signInAnonymous("Second");
    const std::string secondToken = second->token();
    for (const char* room : {"grpSecond0", "grpSecond1", "grpSecond2"})
        ASSERT_EQ(subscribe(*second, room).code(), 200);
    ChatClient third(port());
    third.signInAnonymous("Third");
    expectRefused(subscribe(third, "new"), "new", "the topics are at their bound");
    expectRefused(subscribe(third, first->uid()), first->uid(), "the topics are at their bound");
    EXPECT_EQ(ServiceLog::count("chatd: new topics refused"), 1u);

    // Its account is kept for its groups while they stay.
    second.reset();
    waitForConnections(2);
    EXPECT_EQ(signInWithToken(secondToken), 200);
    waitForConnections(2);
    // Used by no connection and never holding a message, they go for new ones; the account kept
    // for them alone is left then, and with a keep of 0 forgotten.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(subscribe(third, "new").code(), 200);
    EXPECT_EQ(signInWithToken(secondToken), 401);

    ChatClient fourth(port());
    fourth.signInAnonymous("Fourth");
    expectRefused(subscribe(fourth, "new"), "new", "the topics are at their bound");
    first.reset();
    waitForConnections(2);
    EXPECT_EQ(subscribe(fourth, "new").code(), 200);
    EXPECT_EQ(subscribe(fourth, "new").code(), 200);
    // A group with a history keeps it, and may still be joined.
    expectRefused(subscribe(fourth, "new"), "new", "the topics are at their bound");
    ChatClient late(port());
    late.signInAnonymous("Late");
    std::vector<ServerMessage> answer = late.join("grpHistory");
    ASSERT_GE(answer.size(), 2u);
    EXPECT_EQ(answer[answer.size() - 2].string("content"), "kept");
}

// With no member and no message a group is gone at once, even one that held messages before; one
// left by its members with a message keeps it for whoever joins.
TEST_F(ChatTopicBounds, AGroupWithNoMemberAndNoMessageIsForgotten) {
    restartWith(2, kMaxGroupsPerAccount);
    ChatClient alice(port()), bob(port());
    alice.signInAnonymous("Alice");
    bob.signInAnonymous("Bob");
    ASSERT_EQ(subscribe(alice, "grpOnce").code(), 200);
    ASSERT_EQ(publish(alice, "grpOnce", "gone"), 202);
    ASSERT_EQ(alice
                  .ctrlFor(alice.send("del", json_pack("{s:s, s:s, s:b, s:[{s:i}]}", "topic", "grpOnce",
                                                       "what", "msg", "hard", 1, "delseq", "low", 1)))
                  .code(),
              200);
    EXPECT_EQ(leave(alice, "grpOnce"), 200);
    ASSERT_EQ(subscribe(alice, "grpKept").code(), 200);
    ASSERT_EQ(publish(alice, "grpKept", "still here"), 202);
    EXPECT_EQ(leave(alice, "grpKept"), 200);

    EXPECT_EQ(subscribe(alice, "new").code(), 200);
    expectRefused(subscribe(alice, "new"), "new", "the topics are at their bound");
    std::vector<ServerMessage> answer = bob.join("grpKept");
    ASSERT_GE(answer.size(), 2u);
    EXPECT_EQ(answer[answer.size() - 2].string("content"), "still here");
}

TEST(ChatTopicSettings, BoundsThatTakeNoTopicAreRefused) {
    struct Case {
        size_t topics;
        size_t groups;
        const char* said;
    };
    for (const Case& c : {Case{0, 1, "at least 1 topic"}, Case{1, 0, "at least 1 group"}}) {
        SCOPED_TRACE(c.said);
        ChatServer server;
        ChatServerConfig config;
        config.maxTopics = c.topics;
        config.maxGroupsPerAccount = c.groups;
        Result<int> refused = server.start(config);
        ASSERT_FALSE(refused.ok());
        EXPECT_NE(refused.error().message.find(c.said), std::string::npos) << refused.error().message;
    }
}

} // namespace
} // namespace chatd::test

// The test hooks of chatd (recording, withheld replies, dropped connections, fragmented texts,
// restart) and permessage-deflate, which the messaging client always offers.
#include "ChatTestSupport.h"

#include <thread>

namespace chatd::test {
namespace {

// Waits for a condition that only the service thread can make true.
bool eventually(const std::function<bool()>& condition) {
    // The condition is tried before the clock is looked at, so one that already holds returns at
    // once, and one that turns true during the last sleep still counts. The steady clock keeps the
    // wait independent of changes to the system time.
    auto deadline = std::chrono::steady_clock::now() + qvtest::kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class ChatHooks : public ChatdTest {
protected:
    // Both overloads return the request's id without waiting for an answer, so that a test can
    // publish and then see that no answer comes. Pass the id to ctrlFor() where the answer is
    // wanted.
    std::string publish(ChatClient& client, const char* content) { return publish(client, "grpA", content); }
    std::string publish(ChatClient& client, const char* topic, const char* content) {
        return client.send("pub",
                           json_pack("{s:s, s:s, s:b}", "topic", topic, "content", content, "noecho", 1));
    }
};

TEST_F(ChatHooks, RecordsEveryReceivedTextWithItsSender) {
    ChatClient alice(port());
    std::string aliceId = alice.signInAnonymous("Alice");
    alice.join("grpA");
    // Waiting for the pub's answer makes sure the service has received all four texts before the
    // recording is read.
    alice.ctrlFor(publish(alice, "recorded"));
    std::vector<ReceivedText> texts = m_server.received();
    // This has to be an ASSERT, because the lines below index up to texts[3].
    ASSERT_EQ(texts.size(), 4u); // hi, acc, sub, pub
    EXPECT_NE(texts[0].text.find("\"hi\""), std::string::npos);
    EXPECT_EQ(texts[1].uid, ""); // the acc arrived before its account existed
    EXPECT_EQ(texts[3].uid, aliceId);
    EXPECT_NE(texts[3].text.find("recorded"), std::string::npos);
    m_server.clearReceived();
    EXPECT_TRUE(m_server.received().empty());
}

TEST_F(ChatHooks, WithheldReplyIsHandledButNotAnswered) {
    ChatClient alice(port()), bob(port());
    alice.signInAnonymous("Alice");
    bob.signInAnonymous("Bob");
    alice.join("grpA");
    bob.join("grpA");
    // Set after both joins, so that the next pub the service receives is the one affected.
    m_server.injectFault("pub", FaultAction::withholdReply);
    std::string withheld = publish(alice, "silent");
    // Bob receiving the content proves that the pub was carried out although its sender hears
    // nothing.
    EXPECT_EQ(bob.until([](const ServerMessage& m) { return m.kind == "data"; }).string("content"), "silent");
    // Silence is shown by order instead of by waiting: the hi follows the pub on the same
    // connection, so if the first ctrl to arrive carries the hi's id, no answer to the pub came
    // before it.
    std::string hi = alice.send("hi", nullptr);
    EXPECT_EQ(alice.until([](const ServerMessage& m) { return m.kind == "ctrl"; }).string("id"), hi)
        << "the pub was answered";
    // The fault was for one request only.
    ServerMessage answered = alice.ctrlFor(publish(alice, "heard"));
    EXPECT_EQ(answered.code(), 202);
    // The withheld pub took seq 1 of the topic; had it been discarded, this one would be 1.
    EXPECT_EQ(answered.intParam("seq"), 2);
}

TEST_F(ChatHooks, DropFaultCutsTheConnectionBeforeTheRequestIsHandled) {
    ChatClient alice(port()), bob(port());
    std::string aliceId = alice.signInAnonymous("Alice");
    bob.signInAnonymous("Bob");
    alice.join("grpA");
    bob.join("grpA");
    m_server.injectFault("pub", FaultAction::dropConnection);
    publish(alice, "lost");
    EXPECT_TRUE(alice.socket().waitClosed(qvtest::kPatience));
    std::vector<ServerMessage> before;
    // The messages passed over while waiting are kept in "before". A pub that had been handled
    // would have reached Bob as data ahead of the notice that Alice went off, so looking through
    // those is enough and no timeout is needed.
    ServerMessage off = bob.until([](const ServerMessage& m) { return m.kind == "pres"; }, &before);
    EXPECT_EQ(off.string("what"), "off");
    EXPECT_EQ(off.string("src"), aliceId);
    for (const ServerMessage& m : before)
        EXPECT_NE(m.kind, "data") << m.text;
}

TEST_F(ChatHooks, DropConnectionsCutsEveryClient) {
    ChatClient alice(port()), bob(port());
    alice.signInAnonymous("Alice");
    bob.signInAnonymous("Bob");
    ASSERT_TRUE(eventually([&] { return m_server.connectionCount() == 2; }));
    m_server.dropConnections();
    EXPECT_TRUE(alice.socket().waitClosed(qvtest::kPatience));
    EXPECT_TRUE(bob.socket().waitClosed(qvtest::kPatience));
    // A client can see its socket closed before the service has taken the connection off its
    // count, so the count is polled.
    EXPECT_TRUE(eventually([&] { return m_server.connectionCount() == 0; }));
    // The service itself goes on.
    ChatClient carol(port());
    EXPECT_EQ(carol.ctrlFor(carol.send("hi", nullptr)).code(), 201);
}

TEST_F(ChatHooks, FragmentsOutgoingTextsIntoFramesOfTheGivenSize) {
    struct Case {
        const char* name;
        bool deflate;
    };
    for (const Case& c : {Case{"plain", false}, Case{"permessage-deflate", true}}) {
        SCOPED_TRACE(c.name);
        WsClientOptions options;
        options.deflate = c.deflate;
        ChatClient client(port(), options);
        ASSERT_TRUE(client.isConnected());
        EXPECT_EQ(client.socket().deflateAccepted(), c.deflate);
        // Set once the connection is open, so the size applies to texts sent on existing
        // connections too.
        m_server.setFragmentSize(16);
        ServerMessage cut = client.ctrlFor(client.send("hi", nullptr));
        EXPECT_EQ(cut.code(), 201);
        EXPECT_EQ(cut.compressed, c.deflate);
        // Compressed pieces form one deflate stream, which libwebsockets may send in fewer frames.
        if (!c.deflate) {
            // The division rounds up, as the last frame may be shorter: a text of 100 bytes gives
            // 115 / 16 = 7 frames, six of 16 bytes and one of 4.
            EXPECT_EQ(static_cast<size_t>(cut.frames), (cut.text.size() + 15) / 16);
        }
        // Size 0 turns the cutting off, and the next answer must come in a single frame again.
        m_server.setFragmentSize(0);
        ServerMessage whole = client.ctrlFor(client.send("hi", nullptr));
        EXPECT_EQ(whole.code(), 201);
        EXPECT_EQ(whole.frames, 1);
        EXPECT_EQ(whole.compressed, c.deflate);
    }
}

TEST_F(ChatHooks, ReassemblesLongRequestsPlainOrCompressed) {
    // Long enough to arrive in many reads and frames, varied enough not to shrink to one chunk.
    std::string content(200000, ' ');
    // A fixed seed gives the same text on every run. The unsigned state wraps around on overflow,
    // which is well defined, and the first step leaves 1103527590, whose remainder by 26 is 22, so
    // the text starts with 'w'. Using letters alone means nothing needs escaping in JSON.
    unsigned state = 1;
    for (char& c : content)
        c = static_cast<char>('a' + (state = state * 1103515245 + 12345) % 26);
    for (bool deflate : {false, true}) {
        SCOPED_TRACE(deflate ? "permessage-deflate" : "plain");
        WsClientOptions options;
        options.deflate = deflate;
        ChatClient alice(port(), options), bob(port(), options);
        ASSERT_EQ(alice.socket().deflateAccepted(), deflate);
        alice.signInAnonymous("Alice");
        bob.signInAnonymous("Bob");
        alice.join("grpLong");
        bob.join("grpLong");
        EXPECT_EQ(alice.ctrlFor(publish(alice, "grpLong", content.c_str())).code(), 202);
        // Comparing the whole content at Bob's end covers both directions: the long text taken in
        // from Alice and sent out again.
        EXPECT_EQ(bob.until([](const ServerMessage& m) { return m.kind == "data"; }).string("content"),
                  content);
        // The request is built by hand because it goes to the socket directly, so it brings its
        // own id, "cut", to wait for. The temporary JsonPtr lives until the end of the full
        // expression, which is long enough for dumpJson to read through the raw pointer.
        alice.socket().sendFragmented(
            dumpJson(JsonPtr(json_pack("{s:{s:s, s:s, s:s}}", "pub", "id", "cut", "topic", "grpLong",
                                       "content", content.c_str()))
                         .get()),
            4096);
        EXPECT_EQ(alice.ctrlFor("cut").code(), 202);
    }
}

TEST_F(ChatHooks, RestartOnTheSamePortKeepsOrForgetsAccounts) {
    int firstPort = port();
    ChatClient alice(port());
    alice.signInAnonymous("Alice");
    std::string token = alice.token();
    // Opens a new connection on each call, since a restart closes the earlier ones, and returns
    // just the code of the login.
    auto tokenLogin = [&] {
        ChatClient client(port());
        return client
            .ctrlFor(
                client.send("login", json_pack("{s:s, s:s}", "scheme", "token", "secret", token.c_str())))
            .code();
    };

    // The restart that keeps state has to come first: the other one forgets the account, and the
    // token could not be accepted afterwards.
    Result<int> kept = m_server.restart(KeepState::yes);
    ASSERT_TRUE(kept.ok()) << kept.error().message;
    EXPECT_EQ(kept.value(), firstPort);
    // Keeping the accounts does not keep the connections.
    EXPECT_TRUE(alice.socket().waitClosed(qvtest::kPatience));
    EXPECT_EQ(tokenLogin(), 200);

    Result<int> fresh = m_server.restart(KeepState::no);
    ASSERT_TRUE(fresh.ok()) << fresh.error().message;
    EXPECT_EQ(fresh.value(), firstPort);
    EXPECT_EQ(tokenLogin(), 401);
}

} // namespace
} // namespace chatd::test

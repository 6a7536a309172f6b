// chatd over TLS (wss) with a throw-away CA made at test start, and its start-up errors.
#include "ChatTestSupport.h"
#include "tests/tools/chatd/support/TestCertificates.h"

namespace chatd::test {
namespace {

class ChatTls : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_certificates = new TestCertificates; }
    static void TearDownTestSuite() {
        delete s_certificates;
        s_certificates = nullptr;
    }
    static TestCertificates* s_certificates;
};

TestCertificates* ChatTls::s_certificates = nullptr;

TEST_F(ChatTls, ServesWssToClientsThatTrustItsAuthorityOnly) {
    ASSERT_TRUE(s_certificates->ok());
    ChatServer server;
    ChatServerConfig config;
    config.certFile = s_certificates->certFile();
    config.keyFile = s_certificates->keyFile();
    Result<int> port = server.start(config);
    ASSERT_TRUE(port.ok()) << port.error().message;

    WsClientOptions trusted;
    trusted.tls = true;
    trusted.caFile = s_certificates->caFile();
    trusted.deflate = true;
    ChatClient client(port.value(), trusted);
    ASSERT_TRUE(client.isConnected()) << client.socket().error();
    std::string uid = client.signInAnonymous("Secure");
    EXPECT_FALSE(uid.empty());
    client.join("grpSecure");
    EXPECT_EQ(
        client.ctrlFor(client.send("pub", json_pack("{s:s, s:s}", "topic", "grpSecure", "content", "x")))
            .code(),
        202);

    struct Case {
        const char* name;
        bool tls;
        std::string caFile;
    };
    const Case refused[] = {
        {"another authority", true, s_certificates->otherCaFile()},
        {"no authority", true, ""},
        {"plain websocket", false, ""},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        WsClientOptions options;
        options.tls = c.tls;
        options.caFile = c.caFile;
        WsTestClient other;
        EXPECT_FALSE(other.connect(port.value(), options));
    }
}

// Requests that come in one TLS record larger than one read: the service pauses reading the
// connection once enough wait, while OpenSSL still holds the rest of the record. Every request is
// answered in order, and the service stops when asked.
TEST_F(ChatTls, ManyRequestsInOneRecordAreAllAnsweredWhileReadingPauses) {
    ASSERT_TRUE(s_certificates->ok());
    ChatServer server;
    ChatServerConfig config;
    config.certFile = s_certificates->certFile();
    config.keyFile = s_certificates->keyFile();
    Result<int> port = server.start(config);
    ASSERT_TRUE(port.ok()) << port.error().message;

    WsClientOptions options;
    options.tls = true;
    options.caFile = s_certificates->caFile();
    const std::string room = "grpEagerSecure";
    ChatClient eager(port.value(), options);
    ASSERT_TRUE(eager.isConnected()) << eager.socket().error();
    eager.signInAnonymous("Eager");
    eager.join(room);

    constexpr int kRequests = 100; // about 8 KB: one record, two reads of the service
    std::string bytes;
    for (int i = 0; i < kRequests; ++i)
        bytes += WsTestClient::textFrame(R"({"get": {"id": "d)" + std::to_string(i) + R"(", "topic": ")" +
                                         room + R"(", "what": "desc"}})");
    ASSERT_LT(bytes.size(), 16384u); // one TLS record
    ASSERT_GT(bytes.size(), 4096u);  // more than the service reads at once
    ASSERT_TRUE(eager.socket().sendBytes(bytes));
    for (int i = 0; i < kRequests; ++i) {
        ServerMessage answer = eager.next();
        ASSERT_EQ(answer.kind, "meta") << "request " << i << ": " << answer.text;
        EXPECT_EQ(answer.string("id"), "d" + std::to_string(i));
    }
    EXPECT_GE(server.waitingRequestsPeak(), kMaxWaitingRequests); // reading did pause
    server.stop();
    EXPECT_FALSE(server.isRunning());
}

TEST_F(ChatTls, StartFailsClearlyOnMissingOrUnpairedFiles) {
    struct Case {
        const char* name;
        std::string cert;
        std::string key;
        const char* mentions;
    };
    const Case cases[] = {
        {"certificate without key", s_certificates->certFile(), "", "together"},
        {"missing key file", s_certificates->certFile(), s_certificates->folder() / "absent.key",
         "absent.key"},
        {"key that is no key", s_certificates->certFile(), s_certificates->caFile(), "TLS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatServer server;
        ChatServerConfig config;
        config.certFile = c.cert;
        config.keyFile = c.key;
        Result<int> port = server.start(config);
        ASSERT_FALSE(port.ok());
        EXPECT_NE(port.error().message.find(c.mentions), std::string::npos) << port.error().message;
        EXPECT_FALSE(server.isRunning());
    }
}

// A service started again on the port it had before is found there by the clients that retry it,
// as soon as that port is free, also while the last run's connections wait out their close; a
// port taken by another leaves the service a free one, rather than no service.
TEST(ChatServerStart, APreferredPortIsTakenWhenFreeElseAFreeOne) {
    ServiceLog log;
    ChatServer first;
    Result<int> port = first.start({});
    ASSERT_TRUE(port.ok());
    {
        ChatClient client(port.value());
        ASSERT_TRUE(client.isConnected());
        first.stop(); // the service closes first, so its side of the connection waits
    }
    ChatServerConfig preferred;
    preferred.port = port.value();
    preferred.orFreePort = true;
    ChatServer again;
    Result<int> same = again.start(preferred);
    ASSERT_TRUE(same.ok()) << same.error().message;
    EXPECT_EQ(same.value(), port.value());

    ChatServer beside; // the port is the one above's now
    Result<int> other = beside.start(preferred);
    ASSERT_TRUE(other.ok()) << other.error().message;
    EXPECT_GT(other.value(), 0);
    EXPECT_NE(other.value(), port.value());
    EXPECT_TRUE(ChatClient(other.value()).isConnected());
    EXPECT_EQ(ServiceLog::count("bind"), 0u) << "no failed bind is logged";
}

TEST(ChatServerStart, RefusesAPortInUseAndADuplicateLogin) {
    ChatServer first;
    Result<int> port = first.start({});
    ASSERT_TRUE(port.ok());
    ChatServer second;
    ChatServerConfig samePort;
    samePort.port = port.value();
    EXPECT_FALSE(second.start(samePort).ok());

    ChatServer third;
    ChatServerConfig twice;
    twice.users = {{"ann", "a", ""}, {"ann", "b", ""}};
    Result<int> refused = third.start(twice);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("ann"), std::string::npos);

    // Bounds that could not hold one answer's next part, or all connections less than one.
    struct Bounds {
        size_t queued;
        size_t held;
        const char* said;
    };
    for (const Bounds& bounds :
         {Bounds{kMinQueuedBytes - 1, kMaxHeldBytes, "what one connection may hold"},
          Bounds{kMinQueuedBytes, kMinQueuedBytes - 1, "what all connections may hold"}}) {
        ChatServer bounded;
        ChatServerConfig config;
        config.maxQueuedBytes = bounds.queued;
        config.maxHeldBytes = bounds.held;
        Result<int> refusedBounds = bounded.start(config);
        ASSERT_FALSE(refusedBounds.ok()) << bounds.said;
        EXPECT_NE(refusedBounds.error().message.find(bounds.said), std::string::npos)
            << refusedBounds.error().message;
    }
    // Account bounds that could not take one account with the largest card, a negative keep, or
    // stored messages that could not hold the largest two.
    struct AccountBounds {
        size_t accounts;
        size_t bytes;
        long long keepSeconds;
        const char* said;
        size_t stored = kMaxStoredBytes;
    };
    for (const AccountBounds& bounds :
         {AccountBounds{0, kMaxAccountBytes, 1, "at least 1 account"},
          AccountBounds{1, kMinAccountBytes - 1, 1, "what all accounts may hold"},
          AccountBounds{1, kMinAccountBytes, -1, "must not be negative"},
          AccountBounds{1, kMinAccountBytes, 0, "what the stored messages may hold", kMinStoredBytes - 1}}) {
        ChatServer bounded;
        ChatServerConfig config;
        config.maxAccounts = bounds.accounts;
        config.maxAccountBytes = bounds.bytes;
        config.leftAccountKeep = std::chrono::seconds(bounds.keepSeconds);
        config.maxStoredBytes = bounds.stored;
        Result<int> refusedBounds = bounded.start(config);
        ASSERT_FALSE(refusedBounds.ok()) << bounds.said;
        EXPECT_NE(refusedBounds.error().message.find(bounds.said), std::string::npos)
            << refusedBounds.error().message;
    }
    // A connection that could not make one account with the largest card, or a text that could
    // not take a moment to arrive.
    struct ConnectionBounds {
        size_t accounts;
        size_t bytes;
        long long partialSeconds;
        const char* said; // nullptr: taken
    };
    for (const ConnectionBounds& bounds :
         {ConnectionBounds{0, kMinAccountBytes, 1, "a connection must be let make at least 1 account"},
          ConnectionBounds{1, kMinAccountBytes - 1, 1, "what the accounts one connection makes may hold"},
          ConnectionBounds{1, kMinAccountBytes, 0, "how long a text may take to arrive must be at least 1 s"},
          ConnectionBounds{1, kMinAccountBytes, 1, nullptr}}) {
        ChatServer bounded;
        ChatServerConfig config;
        config.maxAccountsPerConnection = bounds.accounts;
        config.maxAccountBytesPerConnection = bounds.bytes;
        config.partialTextTimeout = std::chrono::seconds(bounds.partialSeconds);
        Result<int> started = bounded.start(config);
        ASSERT_EQ(started.ok(), bounds.said == nullptr) << (bounds.said ? bounds.said : "taken");
        if (bounds.said) {
            EXPECT_NE(started.error().message.find(bounds.said), std::string::npos)
                << started.error().message;
        }
    }
}

} // namespace
} // namespace chatd::test

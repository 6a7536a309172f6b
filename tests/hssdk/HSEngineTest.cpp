// The connection engine against a real chat service over loopback: sign-in handshakes, failures,
// reconnection after a dropped socket and while the service is away, a refused token's fallback,
// logout and a second sign-in.
#include "HSEngine.h"
#include "HSWebsocketClient.h"
#include "IHSEventHandler.h"
#include "LogCapture.h"
#include "SharedChatService.h"
#include "tests/main/Patience.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hs::engine {
namespace {

using namespace std::chrono_literals;

// Keeps what the notifier delivers; waits for it.
class Recorder : public IHSEventHandler {
public:
    void onHSError(HSError& error) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_errors.push_back(error);
        m_changed.notify_all();
    }
    void onLoginSucceed() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_logins;
        m_changed.notify_all();
    }
    bool waitLogins(int n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, qvtest::kPatience, [&] { return m_logins >= n; });
    }
    // Waits for an error of type; false after the patience ran out.
    bool waitError(hs::common::_HS_ERROR_TYPE type, HSError* found = nullptr) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, qvtest::kPatience, [&] {
            for (const HSError& error : m_errors)
                if (error.type == type) {
                    if (found) *found = error;
                    return true;
                }
            return false;
        });
    }
    int logins() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_logins;
    }
    size_t errorCount(hs::common::_HS_ERROR_TYPE type) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<size_t>(std::count_if(m_errors.begin(), m_errors.end(),
                                                 [&](const HSError& error) { return error.type == type; }));
    }
    // Waits until n errors of type came; false after the patience ran out.
    bool waitErrors(hs::common::_HS_ERROR_TYPE type, size_t n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, qvtest::kPatience, [&] {
            return static_cast<size_t>(
                       std::count_if(m_errors.begin(), m_errors.end(),
                                     [&](const HSError& error) { return error.type == type; })) >= n;
        });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_logins = 0;
    std::vector<HSError> m_errors;
};

using test::eventually;

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        test::SharedService& service = test::sharedService(false);
        ASSERT_NE(service.port, 0) << service.error;
        m_port = service.port;
        m_server.clearFaults();
        m_server.dropConnections();
        ASSERT_TRUE(eventually([&] { return m_server.connectionCount() == 0; }));
        m_server.clearReceived();
        HSWebsocketClient::Timing timing;
        timing.connectRetryMs = 200;
        timing.queueCheckMs = 100;
        // Nothing here tests expiry: no message may expire because the machine is slow.
        timing.sendTimeoutMs = std::chrono::milliseconds(qvtest::kPatience).count();
        m_client.setTiming(timing);
        ASSERT_EQ(m_engine.initialize(nullptr, nullptr), 0);
        m_engine.registerEventHandler(&m_recorder);
    }
    void TearDown() override {
        m_engine.logout();
        m_engine.unregisterEventHandler(&m_recorder);
        m_server.clearFaults(); // the service is the whole program's: a fault not met stays
    }

    // Texts the service received whose text contains part.
    std::vector<std::string> received(const std::string& part) {
        std::vector<std::string> texts;
        for (const chatd::ReceivedText& text : m_server.received())
            if (text.text.find(part) != std::string::npos) texts.push_back(text.text);
        return texts;
    }

    chatd::ChatServer& m_server = test::sharedService(false).server;
    int m_port = 0;
    test::LogCapture m_log;
    HSWebsocketClient m_client;
    HSEngine m_engine{&m_client};
    Recorder m_recorder;
};

TEST_F(Engine, AnonymousSignInSendsTheHandshakeAndSignsIn) {
    ASSERT_EQ(m_engine.anonymous_login("localhost", m_port, "Guest", "ext-info"), 0);
    ASSERT_TRUE(m_recorder.waitLogins(1));
    EXPECT_EQ(m_engine.getIMState(), IM_LOGGED_IN);
    EXPECT_FALSE(m_engine.getUID().empty());
    EXPECT_FALSE(m_engine.getToken().empty());
    EXPECT_EQ(m_engine.loginInProgress(), 0);

    const auto his = received("\"hi\"");
    ASSERT_EQ(his.size(), 1u);
    for (const char* part : {"\"ver\": \"0.15.14\"", "\"ua\": \"Mac OS\"", "\"dev\": \"dev\"", "\"lang\": \"Chinese\""})
        EXPECT_NE(his[0].find(part), std::string::npos) << his[0] << " lacks " << part;
    const auto accs = received("\"acc\"");
    ASSERT_EQ(accs.size(), 1u);
    for (const char* part : {"\"scheme\": \"anonymous\"", "\"user\": \"new\"", "\"fn\": \"Guest\"", "\"zrt\""})
        EXPECT_NE(accs[0].find(part), std::string::npos) << accs[0] << " lacks " << part;
    // A connection is refused while one exists.
    EXPECT_EQ(m_engine.anonymous_login("localhost", m_port, "Other", ""), -1);
}

TEST_F(Engine, NamedSignInSendsUserAndPasswordAndNeverLogsTheToken) {
    ASSERT_EQ(m_engine.login("localhost", m_port, "basic", "alice", "alice-pw"), 0);
    ASSERT_TRUE(m_recorder.waitLogins(1));
    EXPECT_EQ(m_engine.getIMState(), IM_LOGGED_IN);
    const auto logins = received("\"login\"");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_NE(logins[0].find("\"scheme\": \"basic\""), std::string::npos) << logins[0];
    EXPECT_NE(logins[0].find("\"secret\": \"YWxpY2U6YWxpY2UtcHc=\""), std::string::npos) << logins[0];

    const std::string token = m_engine.getToken();
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(test::LogCapture::count(token), 0u);
    EXPECT_EQ(test::LogCapture::count("YWxpY2U6YWxpY2UtcHc="), 0u);
}

TEST_F(Engine, WrongPasswordReportsLoginErrorAndStaysConnected) {
    ASSERT_EQ(m_engine.login("localhost", m_port, "basic", "alice", "wrong"), 0);
    HSError error;
    ASSERT_TRUE(m_recorder.waitError(hs::common::HS_ERROR_LOGIN, &error));
    EXPECT_GE(error.code, 400);
    EXPECT_EQ(m_engine.getIMState(), IM_CONNECTED);
    EXPECT_EQ(m_engine.loginInProgress(), 0);
    EXPECT_EQ(m_recorder.logins(), 0);
}

TEST_F(Engine, DroppedSocketReconnectsAndSignsInWithTheToken) {
    ASSERT_EQ(m_engine.login("localhost", m_port, "basic", "bob", "bob-pw"), 0);
    ASSERT_TRUE(m_recorder.waitLogins(1));
    const std::string token = m_engine.getToken();
    m_server.dropConnections();
    HSError error;
    ASSERT_TRUE(m_recorder.waitError(hs::common::HS_ERROR_DISCONNECTED, &error));
    EXPECT_EQ(error.code, 503);
    EXPECT_EQ(error.reason, "disconnected");
    ASSERT_TRUE(m_recorder.waitLogins(2));
    EXPECT_EQ(m_engine.getIMState(), IM_LOGGED_IN);
    EXPECT_EQ(m_engine.getScheme(), "token");
    const auto logins = received("\"login\"");
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_NE(logins[1].find("\"scheme\": \"token\""), std::string::npos) << logins[1];
    EXPECT_NE(logins[1].find("\"secret\": \"" + token + "\""), std::string::npos) << logins[1];
}

TEST_F(Engine, LogoutLeavesTheEngineReadyForTheNextSignIn) {
    ASSERT_EQ(m_engine.anonymous_login("localhost", m_port, "Guest", ""), 0);
    ASSERT_TRUE(m_recorder.waitLogins(1));
    m_engine.logout();
    EXPECT_EQ(m_engine.getIMState(), IM_DISCONNECTED);
    EXPECT_TRUE(m_engine.getToken().empty());

    // A withheld hi reply must still time out after the logout: the reply table runs again.
    m_engine.pendingReplies().setTimeoutSeconds(1);
    m_server.injectFault("hi", chatd::FaultAction::withholdReply, 1);
    ASSERT_EQ(m_engine.login("localhost", m_port, "basic", "alice", "alice-pw"), 0);
    HSError error;
    ASSERT_TRUE(m_recorder.waitError(hs::common::HS_ERROR_HI, &error));
    EXPECT_EQ(error.code, 504);
    m_engine.logout();
    // The next sign-in's replies must not time out because the machine is slow.
    m_engine.pendingReplies().setTimeoutSeconds(HSConcurrentFuturesMap::kDefaultTimeoutSeconds);

    m_server.clearReceived();
    ASSERT_EQ(m_engine.login("localhost", m_port, "basic", "alice", "alice-pw"), 0);
    ASSERT_TRUE(m_recorder.waitLogins(2));
    // Request ids go on from where they were: never "1" again.
    const auto his = received("\"hi\"");
    ASSERT_EQ(his.size(), 1u);
    EXPECT_EQ(his[0].find("\"id\": \"1\""), std::string::npos) << his[0];
}

// While the chat service is away the library works on the websocket client's schedule alone: an
// attempt every connect-retry period, and nothing in between. The engine used to ask the client
// for a new attempt every 50 ms, two log lines a turn (forty a second, beside the attempts); and
// it still signs in again once the service is back.
TEST_F(Engine, WhileTheServiceIsAwayOnlyTheConnectionAttemptsRun) {
    chatd::ChatServer service;
    chatd::Result<int> port = service.start(chatd::ChatServerConfig{});
    ASSERT_TRUE(port.ok()) << port.error().message;
    HSWebsocketClient::Timing timing;
    timing.connectRetryMs = 500;
    timing.failureReportEvery = 1; // every failed attempt is heard of
    timing.sendTimeoutMs = std::chrono::milliseconds(qvtest::kPatience).count();
    m_client.setTiming(timing);
    ASSERT_EQ(m_engine.anonymous_login("localhost", port.value(), "Guest", "ext-info"), 0);
    ASSERT_TRUE(m_recorder.waitLogins(1));

    service.stop();
    ASSERT_TRUE(m_recorder.waitError(hs::common::HS_ERROR_DISCONNECTED));
    test::LogCapture::clear();
    // Four attempts: two seconds and more of being away.
    ASSERT_TRUE(m_recorder.waitErrors(hs::common::HS_ERROR_CONNECT, 4));
    EXPECT_EQ(test::LogCapture::count("reconnect: "), 0u);
    EXPECT_EQ(test::LogCapture::count("connection has been set already"), 0u);
    EXPECT_EQ(m_engine.getIMState(), IM_RECONNECTING);

    ASSERT_TRUE(service.restart(chatd::KeepState::yes).ok());
    ASSERT_TRUE(m_recorder.waitLogins(2));
    EXPECT_EQ(m_engine.getIMState(), IM_LOGGED_IN);
}

// The texts `service` received that contain every one of `parts`.
size_t receivedWith(const chatd::ChatServer& service, std::initializer_list<const char*> parts) {
    size_t found = 0;
    for (const chatd::ReceivedText& text : service.received())
        found += std::all_of(parts.begin(), parts.end(),
                             [&](const char* part) { return text.text.find(part) != std::string::npos; });
    return found;
}

// A service that started afresh keeps no sign-in tokens, so the token a sign-in without a group
// uses after a lost connection is refused (401). The engine then stayed signed out until the
// caller signed in anew (a guest's chat never came back). It falls back to the caller's own
// sign-in: a new anonymous account with the same name and photo, or the user name and password.
TEST_F(Engine, ARefusedTokenFallsBackToTheCallersOwnSignIn) {
    struct Case {
        const char* name;
        bool named;
        const char* fallback; // what the service receives after the refused token
    };
    const Case cases[] = {{"a guest's anonymous sign-in", false, "\"acc\""},
                          {"a named sign-in", true, "\"scheme\": \"basic\""}};
    chatd::ChatServer service;
    chatd::ChatServerConfig config;
    config.users = {{"carol", "carol-pw", "Carol"}};
    chatd::Result<int> port = service.start(config);
    ASSERT_TRUE(port.ok()) << port.error().message;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = m_recorder.logins();
        ASSERT_EQ(c.named ? m_engine.login("localhost", port.value(), "basic", "carol", "carol-pw")
                          : m_engine.anonymous_login("localhost", port.value(), "Guest", "ext-info"),
                  0);
        ASSERT_TRUE(m_recorder.waitLogins(before + 1));
        const std::string firstUid = m_engine.getUID();

        service.clearReceived();
        ASSERT_TRUE(service.restart(chatd::KeepState::no).ok()); // its tokens are gone
        ASSERT_TRUE(m_recorder.waitLogins(before + 2)) << "not signed in again";
        EXPECT_EQ(m_engine.getIMState(), IM_LOGGED_IN);
        EXPECT_EQ(receivedWith(service, {"\"login\"", "\"scheme\": \"token\""}), 1u);
        EXPECT_EQ(receivedWith(service, {c.fallback}), 1u);
        if (!c.named) {
            EXPECT_EQ(receivedWith(service, {"\"acc\"", "\"fn\": \"Guest\"", "\"ext-info\""}), 1u);
            EXPECT_NE(m_engine.getUID(), firstUid) << "a new account";
        }
        EXPECT_EQ(m_engine.getScheme(), c.named ? "basic" : "anonymous");
        EXPECT_EQ(m_recorder.errorCount(hs::common::HS_ERROR_LOGIN), 0u) << "the refused token reported";
        m_engine.logout();
    }
}

// The caller's own sign-in refused as well is reported once, and nothing more is sent on that
// connection: no loop between the two.
TEST_F(Engine, AFallbackTheServiceRefusesTooIsReportedOnce) {
    chatd::ChatServer service;
    chatd::ChatServerConfig config;
    config.users = {{"carol", "carol-pw", "Carol"}};
    chatd::Result<int> port = service.start(config);
    ASSERT_TRUE(port.ok()) << port.error().message;
    ASSERT_EQ(m_engine.login("localhost", port.value(), "basic", "carol", "carol-pw"), 0);
    ASSERT_TRUE(m_recorder.waitLogins(1));
    // The same service without carol (its state kept: the token still signs her in), then
    // started afresh: carol and her token are unknown there.
    service.stop();
    config.port = port.value();
    config.users.clear();
    ASSERT_TRUE(service.start(config).ok());
    ASSERT_TRUE(m_recorder.waitLogins(2));
    service.clearReceived();
    ASSERT_TRUE(service.restart(chatd::KeepState::no).ok());

    HSError error;
    ASSERT_TRUE(m_recorder.waitError(hs::common::HS_ERROR_LOGIN, &error));
    EXPECT_EQ(error.code, 401);
    EXPECT_EQ(m_recorder.errorCount(hs::common::HS_ERROR_LOGIN), 1u);
    EXPECT_EQ(receivedWith(service, {"\"login\""}), 2u) << "the token, then the password";
    EXPECT_EQ(receivedWith(service, {"\"login\"", "\"scheme\": \"basic\""}), 1u);
    // Connected and idle: the next sign-in comes only with the next connection, and it has no
    // token to try.
    EXPECT_EQ(m_engine.getIMState(), IM_CONNECTED);
    EXPECT_EQ(m_engine.loginInProgress(), 0);
    EXPECT_EQ(m_engine.getScheme(), "basic");
    EXPECT_TRUE(m_engine.getToken().empty());
}

} // namespace
} // namespace hs::engine

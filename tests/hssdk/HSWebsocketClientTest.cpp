// The websocket client against the loopback chat service, over ws and wss: connecting, sending,
// receiving whole texts however they were cut and within the size limit, queue expiry (on
// shortened periods), reconnection after the service drops the connection, certificate checks,
// and the connection settings.
#include "HSWebsocketClient.h"

#include "EventRecorder.h"
#include "HSConcurrentFuturesMap.h"
#include "HSSettings.h"
#include "IHSEventHandler.h"
#include "LogCapture.h"
#include "SharedChatService.h"
#include "MsgClient.h"

#include "tests/main/Patience.h"
#include "tests/tools/chatd/support/TestCertificates.h"
#include "tools/chatd/ChatServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace hs::engine {
namespace {

using namespace std::chrono_literals;
using test::EventRecorder;
using test::LogCapture;

const std::string kPath = std::string(chatd::kChannelsPath) + "?apikey=" + chatd::kDefaultApiKey;

// Short periods so retries happen quickly; messages expire only where a test asks for it, never
// because the machine is slow.
HSWebsocketClient::Timing
quickTiming(int64_t sendTimeoutMs = std::chrono::milliseconds(qvtest::kPatience).count()) {
    HSWebsocketClient::Timing timing;
    timing.connectRetryMs = 200;
    timing.queueCheckMs = 100;
    timing.sendTimeoutMs = sendTimeoutMs;
    return timing;
}

std::shared_ptr<MsgClientHi> hi(const std::string& id) {
    auto message = std::make_shared<MsgClientHi>();
    message->setMsgId(id);
    message->ver = "0.15";
    message->ua = "hssdk-test";
    return message;
}

std::string receivedText(const EventRecorder::Event& event) {
    auto message = std::dynamic_pointer_cast<HSWebsocketMsg>(event.payload);
    return message ? message->text() : std::string();
}

using test::eventually;

using test::SharedService;
using test::sharedService;

class WebsocketClient : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        SharedService& service = sharedService(secure());
        ASSERT_TRUE(service.certificates.ok());
        ASSERT_NE(service.port, 0) << service.error;
        m_port = service.port;
        m_server.clearFaults();
        m_server.setFragmentSize(0);
        m_server.dropConnections();
        ASSERT_TRUE(eventually([&] { return m_server.connectionCount() == 0; }));
        m_server.clearReceived();
        ASSERT_EQ(m_engine.start(), 0);
        m_client.setListener(&m_engine);
        m_client.setTiming(quickTiming());
        m_client.enableSecure(secure());
        if (secure()) m_client.setRootCA(service.certificates.caFile().c_str());
    }
    void TearDown() override {
        m_client.clear();
        m_client.setListener(nullptr);
        // The service is the whole program's: a withheld reply or a fragment size left behind
        // would meet whichever test uses it next.
        m_server.clearFaults();
        m_server.setFragmentSize(0);
    }

    bool secure() const { return GetParam(); }
    int connect() { return m_client.connect("localhost", kPath.c_str(), m_port); }
    // Sends hi with id and returns the text of the reply to it.
    std::string exchange(const std::string& id) {
        const size_t before = m_engine.count(HS_MSG_WS_RECV_MSG);
        m_client.sendMsg(hi(id));
        if (!m_engine.waitFor(HS_MSG_WS_RECV_MSG, before + 1)) return {};
        for (const auto& event : m_engine.events())
            if (event.id == HS_MSG_WS_RECV_MSG &&
                receivedText(event).find("\"id\":\"" + id + "\"") != std::string::npos)
                return receivedText(event);
        return {};
    }

    chatd::ChatServer& m_server = sharedService(secure()).server;
    EventRecorder m_engine;
    HSWebsocketClient m_client; // last: its service thread ends before the listener goes
    int m_port = 0;
};

TEST_P(WebsocketClient, ConnectsSendsAndReceivesReplies) {
    ASSERT_EQ(connect(), 0);
    ASSERT_TRUE(m_engine.waitFor(HS_MSG_WS_CONNECTED, 1));
    EXPECT_EQ(m_client.state(), HS_WS_STATE_ESTABLISHED);
    std::string reply = exchange("1");
    EXPECT_NE(reply.find("\"ctrl\""), std::string::npos) << reply;
    EXPECT_NE(reply.find("\"ver\""), std::string::npos) << reply;
    // Several messages leave in the order they were queued.
    for (const char* id : {"2", "3", "4"})
        m_client.sendMsg(hi(id));
    ASSERT_TRUE(
        m_server.waitForReceived([](const auto& texts) { return texts.size() >= 4; }, qvtest::kPatience));
    auto texts = m_server.received();
    for (size_t i = 1; i < 4; ++i)
        EXPECT_NE(texts[i].text.find("\"id\": \"" + std::to_string(i + 1) + "\""), std::string::npos)
            << texts[i].text;
}

TEST_P(WebsocketClient, FragmentedTextsArriveWhole) {
    ASSERT_EQ(connect(), 0);
    ASSERT_TRUE(m_engine.waitFor(HS_MSG_WS_CONNECTED, 1));
    std::string whole = exchange("1");
    ASSERT_FALSE(whole.empty());
    m_server.setFragmentSize(8);
    std::string cut = exchange("2");
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(cut.front(), '{');
    EXPECT_EQ(cut.back(), '}');
    // The same reply to the same request, apart from its id and time stamp.
    EXPECT_EQ(cut.size(), whole.size()) << whole << "\n" << cut;
    EXPECT_EQ(m_engine.count(HS_MSG_WS_RECV_MSG), 2U);
}

TEST_P(WebsocketClient, ReconnectsAfterTheServiceDropsTheConnection) {
    ASSERT_EQ(connect(), 0);
    ASSERT_TRUE(m_engine.waitFor(HS_MSG_WS_CONNECTED, 1));
    m_server.dropConnections();
    ASSERT_TRUE(m_engine.waitFor(HS_MSG_WS_DISCONNECTED, 1));
    // What the engine does on reconnecting: ask again with the same settings.
    EXPECT_EQ(connect(), 0);
    ASSERT_TRUE(m_engine.waitFor(HS_MSG_WS_CONNECTED, 2));
    EXPECT_EQ(m_engine.count(HS_MSG_WS_DISCONNECTED), 1U);
    EXPECT_FALSE(exchange("7").empty());
}

// The pieces the engine joins on a lost connection: requests the service never answered are
// pending, the client reports the loss exactly once, and the table fails each with 503.
TEST_P(WebsocketClient, UnansweredRequestsFailWith503WhenTheConnectionIsLost) {
    HSConcurrentFuturesMap table;
    m_server.injectFault("hi", chatd::FaultAction::withholdReply, -1);
    ASSERT_EQ(connect(), 0);
    ASSERT_TRUE(m_engine.waitFor(HS_MSG_WS_CONNECTED, 1));
    for (const char* id : {"1", "2", "3"}) {
        auto promise = std::make_unique<HSPromisedReply>(std::make_unique<HiMsgHandler>(&m_engine));
        promise->setMsgId(id);
        table.push(id, std::move(promise));
        m_client.sendMsg(hi(id));
    }
    ASSERT_TRUE(
        m_server.waitForReceived([](const auto& texts) { return texts.size() >= 3; }, qvtest::kPatience));
    m_server.dropConnections();
    ASSERT_TRUE(m_engine.waitFor(HS_MSG_WS_DISCONNECTED, 1));
    table.rejectAndPurgeAll(503, "disconnected");
    ASSERT_TRUE(m_engine.waitFor(HS_MSG_NOTIFIER_ERROR_INFO, 3));
    std::vector<std::string> failed;
    for (const auto& event : m_engine.events()) {
        auto info = std::dynamic_pointer_cast<HSEventErrorInfo>(event.payload);
        if (!info) continue;
        EXPECT_EQ(info->error.code, 503);
        EXPECT_EQ(info->error.reason, "disconnected");
        failed.push_back(info->error.msgId);
    }
    EXPECT_EQ(failed, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(m_engine.count(HS_MSG_WS_RECV_MSG), 0U);
    ASSERT_TRUE(m_engine.waitFor(HS_MSG_WS_CONNECTED, 2)); // the client connects again by itself
    EXPECT_EQ(m_engine.count(HS_MSG_WS_DISCONNECTED), 1U);
}

TEST_P(WebsocketClient, MessagesQueuedBeforeTheConnectionAreReportedTimedOutFirst) {
    m_client.setTiming(quickTiming(15000));
    for (const char* id : {"1", "2", "3"})
        m_client.sendMsg(hi(id));
    ASSERT_EQ(connect(), 0);
    ASSERT_TRUE(m_engine.waitFor(HS_MSG_WS_CONNECTED, 1));
    auto events = m_engine.events();
    ASSERT_GE(events.size(), 4U);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].id, HS_MSG_WS_SEND_MSG_TIMEOUT);
        auto message = std::dynamic_pointer_cast<HSWebsocketMsg>(events[i].payload);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->getMsgId(), std::to_string(i + 1));
    }
    EXPECT_EQ(events[3].id, HS_MSG_WS_CONNECTED);
    EXPECT_EQ(m_client.queueSize(), 0U);
}

TEST_P(WebsocketClient, CloseEndsWithoutADisconnectionEvent) {
    ASSERT_EQ(connect(), 0);
    ASSERT_TRUE(m_engine.waitFor(HS_MSG_WS_CONNECTED, 1));
    m_client.close();
    ASSERT_TRUE(eventually([&] { return m_client.state() == HS_WS_STATE_NOT_CONFIGURED; }));
    ASSERT_TRUE(eventually([&] { return m_server.connectionCount() == 0; }));
    EXPECT_EQ(m_engine.count(HS_MSG_WS_DISCONNECTED), 0U);
}

// A close asked for just as the service drops the connection: the drop's report, handled in the
// same pass, must not turn the close into a reconnection. Rounds at staggered moments, since the
// two meet only when they land together.
TEST_P(WebsocketClient, ACloseAtTheMomentTheServiceDropsTheConnectionStillEndsIt) {
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_EQ(connect(), 0) << "round " << round;
        ASSERT_TRUE(m_engine.waitFor(HS_MSG_WS_CONNECTED, static_cast<size_t>(round) + 1))
            << "round " << round;
        m_server.dropConnections();
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(25 * round);
        while (std::chrono::steady_clock::now() < until) {
        }
        m_client.close();
        ASSERT_TRUE(eventually([&] { return m_client.state() == HS_WS_STATE_NOT_CONFIGURED; }))
            << "round " << round << ": the client went on instead of ending";
        ASSERT_TRUE(eventually([&] { return m_server.connectionCount() == 0; })) << "round " << round;
    }
}

TEST_P(WebsocketClient, SecretsAndTokensAreMaskedInTheLog) {
    LogCapture capture;
    ASSERT_EQ(connect(), 0);
    ASSERT_TRUE(m_engine.waitFor(HS_MSG_WS_CONNECTED, 1));
    auto login = std::make_shared<MsgClientLogin>();
    login->setMsgId("5");
    login->scheme = "token";
    login->secret = "TOPSECRETVALUE";
    m_client.sendMsg(login);
    ASSERT_TRUE(m_server.waitForReceived(
        [](const auto& texts) {
            return !texts.empty() && texts.back().text.find("TOPSECRETVALUE") != std::string::npos;
        },
        qvtest::kPatience));
    // A busy machine may see the frame logged again after a retried send; what matters is that
    // every logged copy is masked.
    EXPECT_EQ(LogCapture::count("TOPSECRETVALUE"), 0U);
    EXPECT_GE(LogCapture::count("sendQueue send msg. size: "), 1U);
    EXPECT_EQ(LogCapture::count(R"("secret": "***")"), LogCapture::count("sendQueue send msg. size: "));
}

INSTANTIATE_TEST_SUITE_P(Transport, WebsocketClient, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "wss" : "ws";
                         });

// Certificates that do not lead to a trusted authority are refused, attempt after attempt.
TEST(WebsocketClientTls, RefusesAServerItCannotVerify) {
    SharedService& service = sharedService(true);
    ASSERT_NE(service.port, 0) << service.error;
    chatd::ChatServer& server = service.server;
    const chatd::test::TestCertificates& certificates = service.certificates;
    server.dropConnections();
    ASSERT_TRUE(eventually([&] { return server.connectionCount() == 0; }));
    server.clearReceived();
    const int port = service.port;
    struct Case {
        const char* name;
        std::string rootCA; // empty: the system store
    };
    const Case cases[] = {{"system store", ""}, {"another authority", certificates.otherCaFile()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        EventRecorder engine;
        ASSERT_EQ(engine.start(), 0);
        HSWebsocketClient client;
        client.setListener(&engine);
        client.setTiming(quickTiming());
        client.enableSecure(true);
        client.setRootCA(c.rootCA.c_str());
        ASSERT_EQ(client.connect("localhost", kPath.c_str(), port), 0);
        EXPECT_TRUE(
            eventually([] { return LogCapture::count("LWS_CALLBACK_CLIENT_CONNECTION_ERROR") >= 2; }));
        EXPECT_EQ(engine.count(HS_MSG_WS_CONNECTED), 0U);
        EXPECT_TRUE(server.received().empty());
        client.clear();
        client.setListener(nullptr);
    }
}

// A failed connection attempt does not leave the client in "connecting": attempts go on at the
// retry period. Nothing listens on port 1 (reported later, from the service loop); a name under
// .invalid never resolves, which libwebsockets reports inside the connect call itself.
TEST(WebsocketClientRetry, FailedAttemptsAreRetried) {
    for (const char* host : {"127.0.0.1", "host.invalid"}) {
        SCOPED_TRACE(host);
        LogCapture capture;
        HSWebsocketClient client;
        client.setTiming(quickTiming());
        ASSERT_EQ(client.connect(host, "/im", 1), 0); // port 1: nothing listens
        EXPECT_TRUE(eventually([] { return LogCapture::count("caller: runloop, state: 1 -> 2") >= 3; }));
        client.clear();
    }
}

// Expiry while no connection can be made: each queued message is reported once its time is up.
TEST(WebsocketClientQueue, QueuedMessagesExpireAfterTheSendTimeOut) {
    EventRecorder engine;
    ASSERT_EQ(engine.start(), 0);
    HSWebsocketClient client;
    client.setListener(&engine);
    client.setTiming(quickTiming(300));
    ASSERT_EQ(client.connect("127.0.0.1", "/im", 1), 0);
    auto queuedAt = std::chrono::steady_clock::now();
    client.sendMsg(hi("1"));
    client.sendMsg(hi("2"));
    ASSERT_TRUE(engine.waitFor(HS_MSG_WS_SEND_MSG_TIMEOUT, 2));
    EXPECT_GE(std::chrono::steady_clock::now() - queuedAt, 300ms);
    EXPECT_EQ(client.queueSize(), 0U);
    std::vector<EventRecorder::Event> events; // besides the reports of the failed attempts
    for (const auto& event : engine.events())
        if (event.id == HS_MSG_WS_SEND_MSG_TIMEOUT) events.push_back(event);
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(std::dynamic_pointer_cast<HSWebsocketMsg>(events[0].payload)->getMsgId(), "1");
    EXPECT_EQ(std::dynamic_pointer_cast<HSWebsocketMsg>(events[1].payload)->getMsgId(), "2");
    client.clear();
    client.setListener(nullptr);
}

TEST(WebsocketClientSettings, ConnectValidatesAndFillsTheSettings) {
    struct Case {
        const char* host;
        const char* path;
        int port;
        bool secure;
        int result;
        const char* storedPath;
        int storedPort;
        int sslFlags;
    };
    const Case cases[] = {
        {"", "/im", 80, false, 5, "", 0, 0},
        {nullptr, "/im", 80, false, 5, "", 0, 0},
        {"localhost", "", 80, false, 5, "", 0, 0},
        {"localhost", "im/v1", 1, false, 0, "/im/v1", 1, 0},
        {"localhost", "/im", 0, false, 0, "/im", 80, 0},
        {"localhost", "/im", 0, true, 0, "/im", 443, LCCSCF_USE_SSL}, // verified: no skips
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host ? c.host : "null") + " " + c.path);
        HSWebsocketClient client;
        client.setTiming(quickTiming());
        client.enableSecure(c.secure);
        EXPECT_EQ(client.connect(c.host, c.path, c.port), c.result);
        if (c.result != 0) {
            EXPECT_EQ(client.state(), HS_WS_STATE_NOT_CONFIGURED);
            continue;
        }
        EXPECT_EQ(client.path(), c.storedPath);
        EXPECT_EQ(client.connectPort(), c.storedPort);
        EXPECT_EQ(client.connectSslFlags(), c.sslFlags);
        EXPECT_EQ(client.connect(c.host, "/other", 9), 0); // already configured: settings stay
        EXPECT_EQ(client.path(), c.storedPath);
        client.clear();
        EXPECT_EQ(client.state(), HS_WS_STATE_NOT_CONFIGURED);
    }
}

// Configuration requested while the service thread is stopping is carried out all the same,
// on one thread or the other, and nobody waits for ever.
TEST(WebsocketClientThreads, ConnectRacingStopCompletes) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        HSWebsocketClient client;
        client.setTiming(quickTiming());
        int result = -1;
        std::thread caller([&] { result = client.connect("127.0.0.1", "/im", 1); });
        client.stop();
        caller.join();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(client.state(), HS_WS_STATE_DISCONNECTED);
        client.clear();
        EXPECT_EQ(client.state(), HS_WS_STATE_NOT_CONFIGURED);
    }
}

TEST(WebsocketClientReceive, FragmentsReachTheListenerAsOneMessage) {
    EventRecorder engine;
    ASSERT_EQ(engine.start(), 0);
    HSWebsocketClient client;
    client.stop(); // the test plays the service thread
    client.setListener(&engine);
    client.onReceive("{\"ctrl\":", 8, false);
    client.onReceive("{\"code\":", 8, false);
    client.onReceive("200}}", 5, true);
    client.onReceive("{}", 2, true);
    ASSERT_TRUE(engine.waitFor(HS_MSG_WS_RECV_MSG, 2));
    auto events = engine.events();
    EXPECT_EQ(receivedText(events[0]), "{\"ctrl\":{\"code\":200}}");
    EXPECT_EQ(receivedText(events[1]), "{}");
    client.setListener(nullptr);
}

// A message is taken up to the size limit, whole or in pieces; one byte more and it is dropped
// with the rest of its pieces and reported once, and the message after it arrives as usual.
TEST(WebsocketClientReceive, MessagesOverTheLimitAreDroppedWithTheirPieces) {
    struct Case {
        const char* name;
        std::vector<size_t> pieces; // sizes; the last piece is final
        bool delivered;
    };
    const Case cases[] = {
        {"the limit, whole", {16}, true},
        {"one byte over, whole", {17}, false},
        {"the limit in pieces", {10, 6}, true},
        {"over the limit in pieces", {10, 7, 5}, false},
        {"over the limit at the first piece", {20, 1}, false},
    };
    HSSettings::setMaxIncomingMessageBytes(16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventRecorder engine;
        ASSERT_EQ(engine.start(), 0);
        HSWebsocketClient client;
        client.stop(); // the test plays the service thread
        client.setListener(&engine);
        for (size_t i = 0; i < c.pieces.size(); ++i)
            client.onReceive(std::string(c.pieces[i], 'x').c_str(), c.pieces[i], i + 1 == c.pieces.size());
        client.onReceive("{}", 2, true);
        ASSERT_TRUE(engine.waitFor(HS_MSG_WS_RECV_MSG, c.delivered ? 2 : 1));
        auto events = engine.events();
        ASSERT_EQ(events.size(), 2U);
        if (c.delivered) {
            size_t total = 0;
            for (size_t piece : c.pieces)
                total += piece;
            EXPECT_EQ(receivedText(events[0]), std::string(total, 'x'));
        } else {
            ASSERT_EQ(events[0].id, HS_MSG_NOTIFIER_ERROR_INFO);
            const HSError& error = std::static_pointer_cast<HSEventErrorInfo>(events[0].payload)->error;
            EXPECT_EQ(error.type, hs::common::HS_ERROR_MESSAGE_TOO_LARGE);
            EXPECT_EQ(error.code, 16);
        }
        EXPECT_EQ(receivedText(events.back()), "{}");
        client.setListener(nullptr);
    }
    HSSettings::setMaxIncomingMessageBytes(0);
    EXPECT_EQ(HSSettings::maxIncomingMessageBytes(), HSSettings::kDefaultMaxIncomingMessageBytes);
}

TEST(WebsocketClientSend, NothingIsQueuedWhileTheServiceThreadIsStopped) {
    LogCapture capture;
    HSWebsocketClient client;
    client.stop();
    EXPECT_FALSE(client.isStarted());
    client.sendMsg(hi("42"));
    EXPECT_EQ(client.queueSize(), 0U);
    EXPECT_EQ(LogCapture::count("sendMsg: thread not start, ignore msgid: 42"), 1U);
    EXPECT_EQ(client.start(), 0);
    EXPECT_EQ(client.start(), 1);
}

} // namespace
} // namespace hs::engine

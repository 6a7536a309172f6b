// The messaging library against peers that misbehave: a message far over the size limit, whole or
// in pieces, compressed or not, relayed into a real session with the chat service; and endpoints
// where no connection can be made (nothing listening, closed, wrongly answered or unanswered
// upgrades, a certificate nobody vouches for). What reaches the application through the
// facade's delegate is checked, on shortened retry periods.
#include "FacadeDelegate.h"
#include "HSEngineManager.h"
#include "HSEngineObjAccess.h"
#include "HSError.h"
#include "HSSettings.h"
#include "HSWebsocketClient.h"
#include "HostilePeer.h"
#include "LogCapture.h"
#include "SharedChatService.h"
#include "hssdk/HSEngineObj.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace hs::engine {
namespace {

using namespace std::chrono_literals;
using Seen = test::FacadeDelegate::Seen;
using test::HostilePeer;

constexpr int64_t kRetryMs = 200;
// Waits that pass return at once; a busy machine under the sanitizers can need this long for the
// relayed 2 MiB message and the sign-in that follows it.
constexpr std::chrono::seconds kPatience{120};

// One facade as the application holds it, with its delegate and history folder, retrying
// connections every kRetryMs.
struct Participant {
    // networkTimeoutSeconds: 1 for the attempts that are never answered. A relayed message of many
    // pieces needs more on a busy machine, and a longer idle hang-up: the relay passes nothing
    // else (not the service's pong) while the client reads the message.
    explicit Participant(int failureReportEvery = 12, unsigned networkTimeoutSeconds = 1,
                         unsigned idleHangupSeconds = 12) {
        HSWebsocketClient::Timing timing;
        timing.connectRetryMs = kRetryMs;
        timing.queueCheckMs = 100;
        timing.networkTimeoutSeconds = networkTimeoutSeconds;
        timing.idleHangupSeconds = idleHangupSeconds;
        timing.failureReportEvery = failureReportEvery;
        HSEngineObjAccess::manager(*facade).websocketClient().setTiming(timing);
        EXPECT_EQ(facade->initialize(dir.path(), "hsconfig"), 0);
        facade->setDelegate(delegate);
    }
    ~Participant() {
        facade->logout();
        facade->close();
    }
    std::vector<std::shared_ptr<::HSError>> errorsOfType(uint64_t type) const {
        std::vector<std::shared_ptr<::HSError>> found;
        for (const auto& error : delegate->seen().errors)
            if (error->type == type) found.push_back(error);
        return found;
    }
    bool waitForErrors(uint64_t type, size_t count,
                       std::chrono::milliseconds patience = std::chrono::seconds(20)) {
        return delegate->waitFor(
            [&](const Seen& seen) {
                size_t n = 0;
                for (const auto& error : seen.errors)
                    n += error->type == type ? 1 : 0;
                return n >= count;
            },
            patience);
    }

    std::shared_ptr<HSEngineObj> facade = HSEngineObj::create();
    std::shared_ptr<test::FacadeDelegate> delegate = std::make_shared<test::FacadeDelegate>();
    test::TempDir dir;
};

std::string freshRoom() {
    static std::atomic<int> s_rooms{0};
    return "grpHostile" + std::to_string(++s_rooms) + "x" + std::to_string(::getpid());
}

bool inHistory(HSEngineObj& facade, const std::string& room, const std::string& content) {
    std::vector<std::shared_ptr<MessageBody>> messages;
    if (facade.getConversationMessage(room, 0, 0, messages) != 0) return false;
    for (const auto& message : messages)
        if (message->content == content) return true;
    return false;
}

// 80 MB of pieces once grew the client to 340 MB: a message over the limit now ends the
// connection with its reason logged and reported as a lost connection, the client signs in
// again by itself, and the history keeps everything it held.
TEST(HostileMessages, AMessageOverTheLimitEndsTheConnectionAndTheClientSignsInAgain) {
    test::SharedService& service = test::sharedService(false);
    ASSERT_NE(service.port, 0) << service.error;
    ASSERT_EQ(HSSettings::maxIncomingMessageBytes(), 1u << 20);
    using Deflate = HostilePeer::Deflate;
    struct Case {
        const char* name;
        std::size_t pieceBytes; // 0: one frame
        bool compressed;
        Deflate deflate; // whether the connection takes up compression
    };
    const Case cases[] = {
        {"one frame", 0, false, Deflate::withheld},
        {"64 KiB pieces", 65536, false, Deflate::withheld},
        {"64 KiB pieces on a compressing connection", 65536, false, Deflate::offered},
        {"compressed, one frame", 0, true, Deflate::offered},
        {"compressed, 256-byte pieces", 256, true, Deflate::offered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        HostilePeer relay(HostilePeer::Mode::relay, service.port, c.deflate);
        Participant ann(12, 10, 240);
        const std::string room = freshRoom();
        ASSERT_EQ(ann.facade->anonymousLogin("127.0.0.1", relay.port(), "Ann", "1001", 2, room), 0);
        ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.logins >= 1; }, kPatience));
        ann.facade->joinNewConversation(room);
        ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return !seen.joined.empty(); }, kPatience));
        const std::string before = ann.facade->sendMessage(0, room, "before");
        ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return !seen.sent.empty(); }, kPatience));
        ASSERT_EQ(relay.deflateAccepted(), c.deflate == Deflate::offered);

        relay.inject(HostilePeer::textFrames(std::string(2u << 20, 'x'), c.pieceBytes, c.compressed));
        // Generous: libwebsockets 4.1 inflates a compressed message one 4 KiB piece per pass of
        // its service loop, which takes long under the sanitizers.
        ASSERT_TRUE(
            ann.delegate->waitFor([](const Seen& seen) { return seen.registers.size() >= 2; }, kPatience));
        EXPECT_EQ(ann.delegate->seen().registers[1], false); // reported as a lost connection
        EXPECT_EQ(
            test::LogCapture::count("longer than 1048576 bytes; it is dropped and the connection closed"),
            1u);
        ASSERT_TRUE(ann.waitForErrors(hs::common::HS_ERROR_DISCONNECTED, 1, kPatience));
        auto lost = ann.errorsOfType(hs::common::HS_ERROR_DISCONNECTED);
        EXPECT_EQ(lost[0]->reason, "disconnected");

        // Signed in again by itself; nothing stored was lost, and the chat goes on.
        ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.logins >= 2; }, kPatience));
        EXPECT_EQ(ann.delegate->seen().received.size(), 0u); // the oversized text reached nobody
        EXPECT_TRUE(inHistory(*ann.facade, room, "before"));
        ann.facade->joinNewConversation(room);
        ASSERT_TRUE(
            ann.delegate->waitFor([](const Seen& seen) { return seen.joined.size() >= 2; }, kPatience));
        ASSERT_FALSE(ann.facade->sendMessage(0, room, "after").empty());
        ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.sent.size() >= 2; }, kPatience));
        EXPECT_TRUE(inHistory(*ann.facade, room, "before"));
        EXPECT_TRUE(inHistory(*ann.facade, room, "after"));
        EXPECT_FALSE(before.empty());
    }
}

// A port nobody listens on: bound, read back and released.
int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// These failed silently, attempt after attempt, for ever. Each failed attempt now reaches the
// delegate (the first of a run, then every Nth: here every 2nd) as a connection error whose code
// tells the step and whose reason says what happened in words, and the attempts go on at the
// retry period (5 s unless shortened, as here).
TEST(HostileEndpoints, EachFailureReachesTheDelegateNamedAndRetriesGoOn) {
    ASSERT_EQ(HSWebsocketClient::Timing{}.connectRetryMs, 5000);
    test::SharedService& tlsService = test::sharedService(true);
    ASSERT_NE(tlsService.port, 0) << tlsService.error;
    struct Case {
        const char* name;
        std::optional<HostilePeer::Mode> peer; // nothing: no hostile peer
        int32_t code;
        const char* reason;
    };
    const Case cases[] = {
        {"nothing listens", std::nullopt, hs::common::HS_CONNECT_UNREACHABLE, "cannot connect to 127.0.0.1:"},
        {"closed during the upgrade", HostilePeer::Mode::closeAtOnce, hs::common::HS_CONNECT_CLOSED,
         "closed the connection before answering the websocket upgrade"},
        {"wrong accept key", HostilePeer::Mode::wrongAcceptKey, hs::common::HS_CONNECT_UPGRADE,
         "holds a wrong Sec-WebSocket-Accept"},
        {"upgrade refused", HostilePeer::Mode::forbidden, hs::common::HS_CONNECT_UPGRADE, "with HTTP 403"},
        {"upgrade never answered", HostilePeer::Mode::neverAnswer, hs::common::HS_CONNECT_TIMEOUT,
         "did not answer within 1 s"},
        {"certificate of an unknown authority", std::nullopt, hs::common::HS_CONNECT_TLS,
         "was refused: unable to get local issuer certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        const bool tls = c.code == hs::common::HS_CONNECT_TLS;
        std::optional<HostilePeer> peer;
        if (c.peer) peer.emplace(*c.peer);
        const int port = tls ? tlsService.port : peer ? peer->port() : closedPort();
        Participant ann(2);
        if (tls) {
            ASSERT_EQ(ann.facade->enableSecure(true), 0);
            ASSERT_EQ(ann.facade->setRootCA(tlsService.certificates.otherCaFile()), 0);
        }
        tlsService.server.clearReceived();
        ASSERT_EQ(
            ann.facade->anonymousLogin(tls ? "localhost" : "127.0.0.1", port, "Ann", "1001", 2, freshRoom()),
            0);

        // Attempts 1, 2 and 4 are reported.
        ASSERT_TRUE(ann.waitForErrors(hs::common::HS_ERROR_CONNECT, 3));
        auto errors = ann.errorsOfType(hs::common::HS_ERROR_CONNECT);
        const char* attempts[] = {"connection attempt 1 failed", "connection attempt 2 failed",
                                  "connection attempt 4 failed"};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(errors[i]->code, c.code);
            EXPECT_NE(errors[i]->reason.find(c.reason), std::string::npos) << errors[i]->reason;
            EXPECT_EQ(errors[i]->reason.find("lib("), std::string::npos) << errors[i]->reason;
            EXPECT_EQ(errors[i]->msg, attempts[i]);
        }
        EXPECT_EQ(ann.delegate->seen().logins, 0);
        if (tls) {
            EXPECT_TRUE(tlsService.server.received().empty());
        }
        if (peer) {
            auto accepted = peer->accepted();
            ASSERT_GE(accepted.size(), 4u);
            // Attempts are spaced, not a storm; the bound is loose because the peer notes an
            // accept only when its thread gets to it, which a busy machine delays unevenly.
            for (size_t i = 1; i < accepted.size(); ++i)
                EXPECT_GE(accepted[i] - accepted[i - 1], std::chrono::milliseconds(kRetryMs / 2));
        }
    }
}

} // namespace
} // namespace hs::engine

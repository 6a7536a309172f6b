// The messaging library against peers that misbehave: a message over the size limit, whole or in
// pieces, compressed or not, relayed into a real session with the chat service; a publication
// just under the service's own limit; and endpoints where no connection can be made (nothing
// listening, closed, wrongly answered or unanswered upgrades, a certificate nobody vouches for).
// What reaches the application through the facade's delegate is checked, on shortened retry
// periods.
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
#include "tests/main/Patience.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace hs::engine {
namespace {

using namespace std::chrono_literals;
using Seen = test::FacadeDelegate::Seen;
using test::HostilePeer;

constexpr int64_t kRetryMs = 200;
using qvtest::kPatience;
// Every network answer may take this long on a busy machine before an attempt counts as failed.
constexpr unsigned kNetworkPatienceSeconds = kPatience.count();

// The compressed cases of an oversized message cost libwebsockets a pass of its service loop per
// inflated piece, which ThreadSanitizer makes long; they run under the address sanitizer.
#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

// One facade as the application holds it, with its delegate and history folder, retrying
// connections every kRetryMs.
struct Participant {
    // networkTimeoutSeconds: 1 for the attempts that are never answered, else what a busy machine
    // may need. A relayed message of many pieces needs a longer idle hang-up: the relay passes
    // nothing else (not the service's pong) while the client reads the message.
    explicit Participant(int failureReportEvery = 12,
                         unsigned networkTimeoutSeconds = kNetworkPatienceSeconds,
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
    bool waitForErrors(uint64_t type, size_t count, std::chrono::milliseconds patience = kPatience) {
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

// 80 MB of pieces once grew the client to 340 MB; ending the connection instead let a service
// that stored such a message break the chat at every reconnection. A message over the limit is
// now read to its end and dropped, with its reason logged and reported as an error; the
// connection stays, and the chat goes on with nothing stored lost.
TEST(HostileMessages, AMessageOverTheLimitIsDroppedAndTheConnectionStays) {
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
    // One byte over the limit takes the path of any longer message, at the least cost.
    const std::string oversized((1u << 20) + 1, 'x');
    const Case cases[] = {
        {"one frame", 0, false, Deflate::withheld},
        {"64 KiB pieces", 65536, false, Deflate::withheld},
        {"64 KiB pieces on a compressing connection", 65536, false, Deflate::offered},
        {"compressed, one frame", 0, true, Deflate::offered},
        {"compressed, 256-byte pieces", 256, true, Deflate::offered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.compressed && kUnderThreadSanitizer) continue;
        test::LogCapture log;
        HostilePeer relay(HostilePeer::Mode::relay, service.port, c.deflate);
        Participant ann(12, kNetworkPatienceSeconds, 240);
        const std::string room = freshRoom();
        ASSERT_EQ(ann.facade->anonymousLogin("127.0.0.1", relay.port(), "Ann", "1001", 2, room), 0);
        ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.logins >= 1; }));
        ann.facade->joinNewConversation(room);
        ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return !seen.joined.empty(); }));
        ASSERT_FALSE(ann.facade->sendMessage(0, room, "before").empty());
        ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return !seen.sent.empty(); }));
        ASSERT_EQ(relay.deflateAccepted(), c.deflate == Deflate::offered);

        relay.inject(HostilePeer::textFrames(oversized, c.pieceBytes, c.compressed));
        // Generous: libwebsockets 4.1 inflates a compressed message one 4 KiB piece per pass of
        // its service loop, which takes long under the sanitizers.
        ASSERT_TRUE(ann.waitForErrors(hs::common::HS_ERROR_MESSAGE_TOO_LARGE, 1));
        const auto dropped = ann.errorsOfType(hs::common::HS_ERROR_MESSAGE_TOO_LARGE);
        EXPECT_EQ(dropped[0]->code, 1 << 20);
        EXPECT_EQ(dropped[0]->reason, "message too large");
        EXPECT_EQ(test::LogCapture::count("longer than 1048576 bytes; it is read to its end and dropped"),
                  1u);

        // The acknowledgement of a later message comes on the same connection, after the rest
        // of the dropped one.
        ASSERT_FALSE(ann.facade->sendMessage(0, room, "after").empty());
        ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.sent.size() >= 2; }));
        const Seen seen = ann.delegate->seen();
        EXPECT_EQ(seen.registers, std::vector<bool>{true}) << "the connection ended";
        EXPECT_EQ(seen.logins, 1);
        EXPECT_EQ(seen.received.size(), 0u); // the oversized text reached nobody
        EXPECT_EQ(ann.errorsOfType(hs::common::HS_ERROR_MESSAGE_TOO_LARGE).size(), 1u);
        EXPECT_TRUE(ann.errorsOfType(hs::common::HS_ERROR_DISCONNECTED).empty());
        EXPECT_TRUE(inHistory(*ann.facade, room, "before"));
        EXPECT_TRUE(inHistory(*ann.facade, room, "after"));
    }
}

// A member list with many photos took longer to arrive on a busy machine than the idle hang-up,
// the service's pong waiting behind it: the library hung up on a service that was sending all
// along, and signed in anew. Here a message comes in pieces a quarter of a second apart for more
// than twice the hang-up, the service's pongs held back meanwhile: the connection stays.
TEST(HostileMessages, AMessageArrivingSlowerThanTheIdleHangUpKeepsTheConnection) {
    constexpr unsigned kIdleHangupSeconds = 3;
    constexpr std::size_t kPieceBytes = 40; // each piece's frame has a header of two bytes
    constexpr std::size_t kPieces = 30;
    test::SharedService& service = test::sharedService(false);
    ASSERT_NE(service.port, 0) << service.error;
    HostilePeer relay(HostilePeer::Mode::relay, service.port, HostilePeer::Deflate::withheld);
    Participant ann(12, kNetworkPatienceSeconds, kIdleHangupSeconds);
    const std::string room = freshRoom();
    ASSERT_EQ(ann.facade->anonymousLogin("127.0.0.1", relay.port(), "Ann", "1001", 2, room), 0);
    ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.logins >= 1; }));
    ann.facade->joinNewConversation(room);
    ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return !seen.joined.empty(); }));

    // An answer to no request, which the library sets aside once it is whole.
    std::string text = R"({"ctrl": {"id": "trickled", "code": 200, "text": "ok"}})";
    text.insert(1, kPieces * kPieceBytes - text.size(), ' ');
    const std::string frames = HostilePeer::textFrames(text, kPieceBytes, false);
    ASSERT_EQ(frames.size(), kPieces * (2 + kPieceBytes));
    relay.withholdPongs(true);
    for (std::size_t piece = 0; piece < kPieces; ++piece) {
        relay.inject(frames.substr(piece * (2 + kPieceBytes), 2 + kPieceBytes));
        std::this_thread::sleep_for(250ms); // a span of time is what this is about
    }
    relay.withholdPongs(false);
    ASSERT_EQ(ann.delegate->seen().registers, std::vector<bool>{true}) << "the library hung up";
    ASSERT_FALSE(ann.facade->sendMessage(0, room, "after").empty());
    ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return !seen.sent.empty(); }));
    const Seen seen = ann.delegate->seen();
    EXPECT_EQ(seen.registers, std::vector<bool>{true}) << "the library hung up";
    EXPECT_EQ(seen.logins, 1);
    EXPECT_TRUE(inHistory(*ann.facade, room, "after"));
}

// The length of the publication that carried `marker`, as the service received it; 0: none did.
std::size_t publicationLength(const chatd::ChatServer& server, const std::string& marker) {
    for (const chatd::ReceivedText& received : server.received())
        if (received.text.find("\"pub\"") != std::string::npos &&
            received.text.find(marker) != std::string::npos)
            return received.text.size();
    return 0;
}

// A publication just under the service's 1 MiB input limit was forwarded in a larger envelope,
// over every member's 1 MiB limit: each member's connection ended, and every reconnection's
// history replay delivered it again, so nobody could chat any more. The service now refuses such
// a publication (the sender's message fails); the others keep their connection and receive
// later messages.
TEST(HostileMessages, APublicationJustUnderTheServicesLimitBreaksNobodysChat) {
    test::SharedService& service = test::sharedService(false);
    ASSERT_NE(service.port, 0) << service.error;
    test::LogCapture log;
    Participant ann;
    Participant bob;
    const std::string room = freshRoom();
    ASSERT_EQ(ann.facade->anonymousLogin("127.0.0.1", service.port, "Ann", "1001", 2, room), 0);
    ASSERT_EQ(bob.facade->anonymousLogin("127.0.0.1", service.port, "Bob", "1002", 2, room), 0);
    for (Participant* member : {&ann, &bob}) {
        ASSERT_TRUE(member->delegate->waitFor([](const Seen& seen) { return seen.logins >= 1; }));
        member->facade->joinNewConversation(room);
        ASSERT_TRUE(member->delegate->waitFor([](const Seen& seen) { return !seen.joined.empty(); }));
    }
    auto bobReceived = [&bob](const std::string& content) {
        return [&bob, content](const Seen& seen) {
            for (const auto& message : seen.received)
                if (message->content == content) return true;
            return false;
        };
    };

    // A probe tells how much the library's publication adds to its content.
    const std::string probe = "probe" + std::string(1000, 'p');
    ASSERT_FALSE(ann.facade->sendMessage(0, room, probe).empty());
    ASSERT_TRUE(bob.delegate->waitFor(bobReceived(probe)));
    const std::size_t envelope = publicationLength(service.server, probe) - probe.size();
    ASSERT_GT(envelope, 0u);

    constexpr std::size_t kJustUnder = (std::size_t{1} << 20) - 1;
    const std::string large = "large" + std::string(kJustUnder - envelope - 5, 'x');
    const std::string largeId = ann.facade->sendMessage(0, room, large);
    ASSERT_FALSE(largeId.empty());
    ASSERT_TRUE(ann.waitForErrors(hs::common::HS_ERROR_PUBLISH, 1));
    EXPECT_EQ(publicationLength(service.server, "large" + std::string(100, 'x')), kJustUnder);
    const auto refused = ann.errorsOfType(hs::common::HS_ERROR_PUBLISH);
    EXPECT_EQ(refused[0]->msgId, largeId);
    EXPECT_EQ(refused[0]->code, 413);

    ASSERT_FALSE(ann.facade->sendMessage(0, room, "after").empty());
    ASSERT_TRUE(bob.delegate->waitFor(bobReceived("after")));
    for (Participant* member : {&ann, &bob}) {
        const Seen seen = member->delegate->seen();
        EXPECT_EQ(std::count(seen.registers.begin(), seen.registers.end(), false), 0) << "a connection ended";
        EXPECT_TRUE(member->errorsOfType(hs::common::HS_ERROR_DISCONNECTED).empty());
        EXPECT_TRUE(inHistory(*member->facade, room, "after"));
    }
    EXPECT_FALSE(inHistory(*bob.facade, room, large));
    for (const auto& message : bob.delegate->seen().received)
        EXPECT_LT(message->content.size(), large.size());
}

// A compressed message that cannot be inflated ends the library's connection, with zlib's reason
// in its log, never leaving it open and mute; the library signs in again and catches up as after
// any cut: what was said around the cut arrives, once.
TEST(HostileMessages, ACompressedMessageThatCannotBeInflatedEndsTheConnectionAndTheLibraryCatchesUp) {
    test::SharedService& service = test::sharedService(false);
    ASSERT_NE(service.port, 0) << service.error;
    test::LogCapture log;
    HostilePeer relay(HostilePeer::Mode::relay, service.port, HostilePeer::Deflate::offered);
    Participant ann;
    Participant bob;
    const std::string room = freshRoom();
    ASSERT_EQ(ann.facade->anonymousLogin("127.0.0.1", relay.port(), "Ann", "1001", 2, room), 0);
    ASSERT_EQ(bob.facade->anonymousLogin("127.0.0.1", service.port, "Bob", "1002", 2, room), 0);
    for (Participant* member : {&ann, &bob}) {
        ASSERT_TRUE(member->delegate->waitFor([](const Seen& seen) { return seen.logins >= 1; }));
        member->facade->joinNewConversation(room);
        ASSERT_TRUE(member->delegate->waitFor([](const Seen& seen) { return !seen.joined.empty(); }));
    }
    ASSERT_TRUE(relay.deflateAccepted());
    auto annReceived = [](const std::string& content) {
        return [content](const Seen& seen) {
            return std::count_if(seen.received.begin(), seen.received.end(),
                                 [&](const auto& message) { return message->content == content; }) == 1;
        };
    };
    ASSERT_FALSE(bob.facade->sendMessage(0, room, "before").empty());
    ASSERT_TRUE(ann.delegate->waitFor(annReceived("before")));

    // Where the service's next message would be: a compressed frame holding a block of a type
    // that does not exist (final, RSV1, text; 4 bytes, unmasked as a server's).
    relay.inject(std::string("\xC1\x04\x06\x00\x00\x00", 6));
    ASSERT_FALSE(bob.facade->sendMessage(0, room, "around the cut").empty());
    ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.logins >= 2; }));
    EXPECT_EQ(test::LogCapture::count("permessage-deflate: inflate failed -3: invalid block type"), 1u);
    EXPECT_EQ(relay.accepted().size(), 2u);
    // As the program does after every sign-in.
    ann.facade->joinNewConversation(room);
    ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.joined.size() >= 2; }));
    ASSERT_TRUE(ann.delegate->waitFor(annReceived("around the cut")));
    ASSERT_FALSE(bob.facade->sendMessage(0, room, "after").empty());
    ASSERT_TRUE(ann.delegate->waitFor(annReceived("after")));
    for (const char* content : {"before", "around the cut", "after"}) {
        EXPECT_TRUE(annReceived(content)(ann.delegate->seen())) << content << ": not once";
        EXPECT_TRUE(inHistory(*ann.facade, room, content)) << content;
    }
}

// A loopback port nobody listens on, for as long as this lives: bound and never listened on, so
// a connection to it is refused. Released at once, the port could be taken meanwhile by any
// program binding port 0 (another test program's service, on a busy machine) or become a
// client's own local port, and the attempts would reach that instead.
class UnlistenedPort {
public:
    UnlistenedPort() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~UnlistenedPort() {
        if (m_fd >= 0) ::close(m_fd);
    }
    UnlistenedPort(const UnlistenedPort&) = delete;
    UnlistenedPort& operator=(const UnlistenedPort&) = delete;
    int port() const { return m_port; } // 0 when no port could be bound

private:
    int m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int m_port = 0;
};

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
    // Only the attempts that are never answered wait for the network's time-out, shortened.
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
        std::optional<UnlistenedPort> nobody;
        if (!tls && !peer) {
            nobody.emplace();
            ASSERT_NE(nobody->port(), 0);
        }
        const int port = tls ? tlsService.port : peer ? peer->port() : nobody->port();
        Participant ann(2, c.code == hs::common::HS_CONNECT_TIMEOUT ? 1 : kNetworkPatienceSeconds);
        if (tls) {
            ASSERT_EQ(ann.facade->enableSecure(true), 0);
            ASSERT_EQ(ann.facade->setRootCA(tlsService.certificates.otherCaFile()), 0);
        }
        tlsService.server.clearReceived();
        const auto started = std::chrono::steady_clock::now();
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
            // A refused certificate names its service and what was wrong, apart, for the user.
            const std::vector<std::string> args =
                tls ? std::vector<std::string>{"localhost:" + std::to_string(port),
                                               "unable to get local issuer certificate"}
                    : std::vector<std::string>{};
            EXPECT_EQ(errors[i]->args, args);
        }
        EXPECT_EQ(ann.delegate->seen().logins, 0);
        if (tls) {
            EXPECT_TRUE(tlsService.server.received().empty());
        }
        if (peer) {
            const auto accepted = peer->accepted();
            const auto elapsed = std::chrono::steady_clock::now() - started;
            ASSERT_GE(accepted.size(), 4u);
            // Attempts are spaced, not a storm: no more came than one per half retry period
            // since the sign-in began. The peer's own accept times are no measure of that: its
            // thread notes an accept when it gets to it, which a busy machine delays unevenly,
            // while a slow machine only lowers this count.
            const auto spaced = elapsed / std::chrono::milliseconds(kRetryMs / 2);
            EXPECT_LE(static_cast<long long>(accepted.size()), 1 + static_cast<long long>(spaced))
                << accepted.size() << " attempts in " << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()
                << " ms";
        }
    }
}

} // namespace
} // namespace hs::engine

// The messaging library against a peer that misbehaves: a message far over the size limit, whole
// or in pieces, compressed or not, relayed into a real session with the chat service. What
// reaches the application through the facade's delegate is checked, on a shortened retry period.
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

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace hs::engine {
namespace {

using namespace std::chrono_literals;
using Seen = test::FacadeDelegate::Seen;
using test::HostilePeer;

constexpr int64_t kRetryMs = 200;

// One facade as the application holds it, with its delegate and history folder, retrying
// connections every kRetryMs.
struct Participant {
    Participant() {
        HSWebsocketClient::Timing timing;
        timing.connectRetryMs = kRetryMs;
        timing.queueCheckMs = 100;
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
    bool waitForErrors(uint64_t type, size_t count) {
        return delegate->waitFor([&](const Seen& seen) {
            size_t n = 0;
            for (const auto& error : seen.errors)
                n += error->type == type ? 1 : 0;
            return n >= count;
        });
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
        Participant ann;
        const std::string room = freshRoom();
        ASSERT_EQ(ann.facade->anonymousLogin("127.0.0.1", relay.port(), "Ann", "1001", 2, room), 0);
        ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.logins >= 1; }));
        ann.facade->joinNewConversation(room);
        ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return !seen.joined.empty(); }));
        const std::string before = ann.facade->sendMessage(0, room, "before");
        ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return !seen.sent.empty(); }));
        ASSERT_EQ(relay.deflateAccepted(), c.deflate == Deflate::offered);

        relay.inject(HostilePeer::textFrames(std::string(2u << 20, 'x'), c.pieceBytes, c.compressed));
        ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.registers.size() >= 2; }));
        EXPECT_EQ(ann.delegate->seen().registers[1], false); // reported as a lost connection
        EXPECT_EQ(
            test::LogCapture::count("longer than 1048576 bytes; it is dropped and the connection closed"),
            1u);
        ASSERT_TRUE(ann.waitForErrors(hs::common::HS_ERROR_DISCONNECTED, 1));
        auto lost = ann.errorsOfType(hs::common::HS_ERROR_DISCONNECTED);
        EXPECT_EQ(lost[0]->reason, "disconnected");

        // Signed in again by itself; nothing stored was lost, and the chat goes on.
        ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.logins >= 2; }));
        EXPECT_EQ(ann.delegate->seen().received.size(), 0u); // the oversized text reached nobody
        EXPECT_TRUE(inHistory(*ann.facade, room, "before"));
        ann.facade->joinNewConversation(room);
        ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.joined.size() >= 2; }));
        ASSERT_FALSE(ann.facade->sendMessage(0, room, "after").empty());
        ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.sent.size() >= 2; }));
        EXPECT_TRUE(inHistory(*ann.facade, room, "before"));
        EXPECT_TRUE(inHistory(*ann.facade, room, "after"));
        EXPECT_FALSE(before.empty());
    }
}

} // namespace
} // namespace hs::engine

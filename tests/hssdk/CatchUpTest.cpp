// The catch-up end to end: a member speaks while the library is away (signed out, or cut by the
// service for reading too slowly), and once the library subscribes again its history (the real
// im.db) holds every message the service still has, in order; what the service no longer had is
// logged once. Against chatd over TLS on loopback, the other member speaking the wire protocol
// itself.
#include "FacadeDelegate.h"
#include "HSEngineObjAccess.h"
#include "HSEngineManager.h"
#include "HSWebsocketClient.h"
#include "LogCapture.h"
#include "SharedChatService.h"
#include "tests/main/Hold.h"
#include "hssdk/HSEngineObj.h"
#include "tests/tools/chatd/support/WireMember.h"
#include "tools/chatd/ChatServerConfig.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hs::engine {
namespace {

using Seen = test::FacadeDelegate::Seen;

// A TLS chat service of its own for a test, with the bounds set, never stopped (see
// SharedService). One per kind of test, made on first use.
test::SharedService& ownService(const std::function<void(chatd::ChatServerConfig&)>& bound) {
    auto* service = new test::SharedService; // deliberately never deleted
    chatd::ChatServerConfig config;
    config.certFile = service->certificates.certFile();
    config.keyFile = service->certificates.keyFile();
    config.recordReceived = false;
    bound(config);
    test::start(*service, config);
    return *service;
}

// A delegate that, once armed, holds the library's event thread in the next news of the member
// list until released (at the latest after the patience), as a busy machine stopping the program
// would.
class HoldingDelegate : public test::FacadeDelegate {
public:
    void onConversationMemberUpdateSuccessed() override {
        if (m_armed) m_hold.wait();
        test::FacadeDelegate::onConversationMemberUpdateSuccessed();
    }
    void onMessageReciveData(std::shared_ptr<MessageBody> message) override {
        const int received = ++m_received;
        const int stage = m_stage;
        if (stage >= 0 && received == m_holdAt[stage]) m_receivedHolds[stage].wait();
        test::FacadeDelegate::onMessageReciveData(std::move(message));
    }
    void arm() { m_armed = true; }
    // Holds likewise in the news of the nth message received from now on; a second call holds a
    // second time, and releases the first hold.
    void armAtReceived(int nth) {
        const int stage = m_stage + 1;
        m_holdAt[stage] = m_received + nth;
        m_stage = stage;
        if (stage > 0) m_receivedHolds[stage - 1].release();
    }
    bool waitHolding() { return m_stage < 0 ? m_hold.waitReached() : m_receivedHolds[m_stage].waitReached(); }
    void release() {
        m_hold.release();
        for (qvtest::Hold& hold : m_receivedHolds)
            hold.release();
    }

private:
    std::atomic<bool> m_armed{false};
    qvtest::Hold m_hold;
    std::atomic<int> m_received{0};
    std::atomic<int> m_stage{-1}; // the last armAtReceived's hold; -1: none
    std::array<std::atomic<int>, 2> m_holdAt{};
    std::array<qvtest::Hold, 2> m_receivedHolds;
};

// The library as the program holds it, over TLS: a facade with its delegate and history folder.
struct Member {
    Member(test::SharedService& service, std::shared_ptr<HoldingDelegate> holding,
           size_t receiveWindowBytes = HSWebsocketClient::kReceiveWindowBytes)
        : Member(service, std::move(holding), {}, nextRoom(), receiveWindowBytes) {}
    // The program on the home homeDir ("": one of its own) in roomName: one run of several.
    Member(test::SharedService& service, std::shared_ptr<HoldingDelegate> holding, const std::string& homeDir,
           std::string roomName, size_t receiveWindowBytes = HSWebsocketClient::kReceiveWindowBytes)
        : room(std::move(roomName)), port(service.port), delegate(std::move(holding)),
          home(homeDir.empty() ? dir.path() : homeDir) {
        HSWebsocketClient::Timing timing;
        timing.connectRetryMs = 200;
        timing.queueCheckMs = 100;
        timing.receiveWindowBytes = receiveWindowBytes;
        HSEngineObjAccess::manager(*facade).websocketClient().setTiming(timing);
        EXPECT_EQ(facade->initialize(home, "hsconfig"), 0);
        facade->setDelegate(delegate);
        EXPECT_EQ(facade->enableSecure(true), 0);
        EXPECT_EQ(facade->setRootCA(service.certificates.caFile()), 0);
    }
    ~Member() {
        delegate->release();
        facade->logout();
        facade->close();
    }
    void signIn() {
        const int logins = delegate->seen().logins;
        ASSERT_EQ(facade->anonymousLogin("localhost", port, "Lena", "1001", 2, room), 0);
        ASSERT_TRUE(delegate->waitFor([&](const Seen& seen) { return seen.logins > logins; }));
    }
    // As the program does after every sign-in.
    void join() {
        const size_t joins = delegate->seen().joined.size();
        facade->joinNewConversation(room);
        ASSERT_TRUE(delegate->waitFor([&](const Seen& seen) { return seen.joined.size() > joins; }));
    }
    bool received(const std::string& content) {
        return delegate->waitFor([&](const Seen& seen) {
            for (const auto& message : seen.received)
                if (message->content == content) return true;
            return false;
        });
    }
    // The history's contents, in its order.
    std::vector<std::string> history() {
        std::vector<std::shared_ptr<MessageBody>> rows;
        EXPECT_EQ(facade->getConversationMessage(room, 0, 0, rows), 0);
        std::vector<std::string> contents;
        for (const auto& row : rows)
            contents.push_back(row->content);
        return contents;
    }
    int cuts() {
        const Seen seen = delegate->seen();
        return static_cast<int>(std::count(seen.registers.begin(), seen.registers.end(), false));
    }

    static std::string nextRoom() {
        return "grpCatchUp" + std::to_string(++s_rooms) + "x" + std::to_string(::getpid());
    }

    test::TempDir dir; // unused when the home is given
    const std::string room;
    int port;
    std::shared_ptr<HoldingDelegate> delegate;
    const std::string home;
    std::shared_ptr<HSEngineObj> facade = HSEngineObj::create();

private:
    static inline std::atomic<int> s_rooms{0};
};

// The other member, speaking the wire protocol over TLS.
class Speaker : public chatd::test::WireMember {
public:
    Speaker(test::SharedService& service, const std::string& room)
        : WireMember(service.port, "Sam", room, "0", tls(service), qvtest::kPatience) {
        if (!joined()) ADD_FAILURE() << "the speaker could not join: " << error();
    }

private:
    static chatd::test::WsClientOptions tls(test::SharedService& service) {
        return chatd::test::WsClientOptions::trusting(service.certificates.caFile());
    }
};

// A line of about bytes: its number, then letters that deflate hardly shrinks, since the
// library and the service compress what they send.
std::string line(const char* what, int n, size_t bytes) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string text = std::string(what) + " " + std::to_string(n) + " ";
    uint32_t state = 2654435761u * static_cast<uint32_t>(n + 1);
    while (text.size() < bytes) {
        state = state * 1664525u + 1013904223u;
        text.push_back(kLetters[(state >> 24) % (sizeof(kLetters) - 1)]);
    }
    return text;
}

// Lines said while the library was signed out: its next subscription asked for the newest 48
// only, and the rest never reached its history. Now all of them are fetched, a page at a time,
// oldest first, so the history holds them in the order they were said.
TEST(CatchUp, WhatWasSaidWhileSignedOutReachesTheHistoryWholeAndInOrder) {
    constexpr int kLines = 150;
    test::SharedService& service = test::sharedService(true);
    ASSERT_NE(service.port, 0) << service.error;
    test::LogCapture log;
    Member lena(service, std::make_shared<HoldingDelegate>());
    ASSERT_NO_FATAL_FAILURE(lena.signIn());
    ASSERT_NO_FATAL_FAILURE(lena.join());
    Speaker sam(service, lena.room);
    ASSERT_TRUE(sam.say(lena.room, "before"));
    ASSERT_TRUE(lena.received("before"));

    lena.facade->logout();
    std::vector<std::string> expected{"before"};
    for (int n = 1; n <= kLines; ++n) {
        expected.push_back(line("away", n, 64));
        ASSERT_TRUE(sam.say(lena.room, expected.back())) << n;
    }
    ASSERT_NO_FATAL_FAILURE(lena.signIn());
    ASSERT_NO_FATAL_FAILURE(lena.join());
    ASSERT_TRUE(lena.received(expected.back()));
    const std::vector<std::string> stored = lena.history();
    EXPECT_EQ(stored.size(), expected.size());
    EXPECT_TRUE(stored == expected) << "not in the order said";
    EXPECT_TRUE(test::LogCapture::warningsWith({lena.room, "no longer had"}).empty())
        << "nothing was missing, so no loss is told";
}

// Lines said live while a catch-up ran went into the history ahead of older lines of its gap,
// and a quit before it ended took their seq, or that of a line the user sent meanwhile, as held:
// the rest of the gap was never fetched. Here the library is held inside the gap's 200th line
// while the member says more and the user one line, and the program quits inside its 1,000th;
// started again on the same home, it holds every line once, the member's in the order said.
TEST(CatchUp, LinesSaidDuringACatchUpWaitTheirTurnAndAQuitMidwayLeavesTheRestOwed) {
    constexpr int kGap = 3000;
    constexpr int kLive = 20;
    test::SharedService& service = test::sharedService(true);
    ASSERT_NE(service.port, 0) << service.error;
    test::TempDir home;
    const std::string room = Member::nextRoom();
    std::vector<std::string> expected{"before"};
    auto holding = std::make_shared<HoldingDelegate>();
    auto lena = std::make_unique<Member>(service, holding, home.path(), room);
    ASSERT_NO_FATAL_FAILURE(lena->signIn());
    ASSERT_NO_FATAL_FAILURE(lena->join());
    Speaker sam(service, room);
    ASSERT_TRUE(sam.say(room, expected.back()));
    ASSERT_TRUE(lena->received(expected.back()));

    lena->facade->logout();
    for (int n = 1; n <= kGap; ++n) {
        expected.push_back(line("away", n, 64));
        ASSERT_TRUE(sam.say(room, expected.back())) << n;
    }
    holding->armAtReceived(200);
    ASSERT_NO_FATAL_FAILURE(lena->signIn());
    lena->facade->joinNewConversation(room); // its news waits behind the hold
    ASSERT_TRUE(holding->waitHolding());
    for (int n = 1; n <= kLive; ++n) {
        expected.push_back(line("live", n, 64));
        ASSERT_TRUE(sam.say(room, expected.back())) << n;
    }
    // The user's own line is stored as it is sent, numbered past the whole gap.
    const std::string own = "said by Lena during the catch-up";
    ASSERT_FALSE(lena->facade->sendMessage(HSEngineObj::kTextMessage, room, own).empty());
    holding->armAtReceived(800);
    ASSERT_TRUE(holding->waitHolding());
    lena.reset(); // the program quits, the catch-up not yet done

    Member again(service, std::make_shared<HoldingDelegate>(), home.path(), room);
    ASSERT_NO_FATAL_FAILURE(again.signIn());
    ASSERT_NO_FATAL_FAILURE(again.join());
    EXPECT_TRUE(again.received(expected.back())) << "the last line never came";
    std::vector<std::string> stored = again.history();
    EXPECT_EQ(std::count(stored.begin(), stored.end(), own), 1) << "the user's own line is kept once";
    stored.erase(std::remove(stored.begin(), stored.end(), own), stored.end());
    const auto firstLive = std::find(stored.begin(), stored.end(), line("live", 1, 64));
    const auto gapAfterLive = std::count_if(
        firstLive, stored.end(), [](const std::string& text) { return text.rfind("away", 0) == 0; });
    std::printf("[ figure   ] %zu of %zu lines stored, %td of the gap's after the first live one\n",
                stored.size(), expected.size(), gapAfterLive);
    EXPECT_EQ(stored.size(), expected.size());
    EXPECT_TRUE(stored == expected) << "not every line once, in the order said";
    // What this start showed: the rest of the conversation, in the order said.
    const Seen seen = again.delegate->seen();
    auto at = expected.begin();
    for (const auto& message : seen.received) {
        const auto found = std::find(at, expected.end(), message->content);
        ASSERT_NE(found, expected.end()) << "shown out of order: " << message->content.substr(0, 12);
        at = found + 1;
    }
}

// Stopped past its receive window (a busy machine stopping the program), the library let the
// service's bound for it fill, and the service cut it: "cut for reading too slowly". Its next
// subscription asked for the newest 48 only: the rest never reached its history, with no notice
// (1,335 of 2,000 in the field). Here it is held before the first line comes, so its history has
// nothing of the room yet: what it is owed is everything since it joined. The whole gap is now
// fetched, a page at a time and within the receive window, so the catch-up is not cut again.
TEST(CatchUp, ALibraryCutForReadingTooSlowlyFetchesEverythingItMissed) {
    constexpr size_t kLineBytes = 100 * 1000;
    constexpr size_t kWindow = 1024 * 1024;
    constexpr int kMostLines = 2000; // loopback's socket buffers take tens of MB first
    static test::SharedService& service = ownService([](chatd::ChatServerConfig& config) {
        config.maxQueuedBytes = chatd::kMinQueuedBytes; // 4 MiB: cut after a few MB unread
    });
    ASSERT_NE(service.port, 0) << service.error;
    auto holding = std::make_shared<HoldingDelegate>();
    Member lena(service, holding, kWindow);
    ASSERT_NO_FATAL_FAILURE(lena.signIn());
    ASSERT_NO_FATAL_FAILURE(lena.join());
    holding->arm();
    Speaker sam(service, lena.room); // his arrival brings Lena a new member list
    ASSERT_TRUE(holding->waitHolding());
    const size_t cutsBefore = service.server.cutCount();

    // Said until the service has cut the library, and more than a page after that.
    std::vector<std::string> expected;
    int extra = 60;
    for (int n = 1; n <= kMostLines && extra > 0; ++n) {
        expected.push_back(line("while held", n, kLineBytes));
        ASSERT_TRUE(sam.say(lena.room, expected.back())) << n;
        if (service.server.cutCount() > cutsBefore) --extra;
    }
    ASSERT_GT(service.server.cutCount(), cutsBefore) << "the service never cut the held library";
    holding->release();

    ASSERT_TRUE(lena.delegate->waitFor([](const Seen& seen) { return seen.logins >= 2; }));
    ASSERT_NO_FATAL_FAILURE(lena.join());
    ASSERT_TRUE(lena.received(expected.back()));
    const std::vector<std::string> stored = lena.history();
    std::printf("[ figure   ] %zu of %zu lines stored after %zu cut(s)\n", stored.size(), expected.size(),
                service.server.cutCount() - cutsBefore);
    EXPECT_EQ(stored.size(), expected.size());
    EXPECT_TRUE(stored == expected) << "not in the order said";
    EXPECT_EQ(lena.cuts(), 1) << "the catch-up itself was cut";
    EXPECT_EQ(service.server.cutCount() - cutsBefore, 1u);
}

// The service keeps only so much (here 2 MiB for all its rooms) and drops its oldest messages
// past it: what it no longer had is logged once, with how many and where, and everything it
// still had reaches the history, in order.
TEST(CatchUp, WhatTheServiceNoLongerHadIsLoggedOnceAndTheRestIsStored) {
    constexpr int kLines = 200;
    constexpr size_t kLineBytes = 20 * 1000; // about a hundred fit in the service's bound
    static test::SharedService& service =
        ownService([](chatd::ChatServerConfig& config) { config.maxStoredBytes = chatd::kMinStoredBytes; });
    ASSERT_NE(service.port, 0) << service.error;
    test::LogCapture log;
    Member lena(service, std::make_shared<HoldingDelegate>());
    ASSERT_NO_FATAL_FAILURE(lena.signIn());
    ASSERT_NO_FATAL_FAILURE(lena.join());
    Speaker sam(service, lena.room);
    ASSERT_TRUE(sam.say(lena.room, "first")); // seq 1
    ASSERT_TRUE(lena.received("first"));

    lena.facade->logout();
    std::vector<std::string> said;
    for (int n = 1; n <= kLines; ++n) { // seqs 2 .. kLines + 1
        said.push_back(line("away", n, kLineBytes));
        ASSERT_TRUE(sam.say(lena.room, said.back())) << n;
    }
    ASSERT_NO_FATAL_FAILURE(lena.signIn());
    ASSERT_NO_FATAL_FAILURE(lena.join());
    ASSERT_TRUE(lena.received(said.back()));

    const std::vector<std::string> losses = test::LogCapture::warningsWith({lena.room, "no longer had"});
    ASSERT_EQ(losses.size(), 1u) << "the loss is told once";
    int missing = 0, first = 0, last = 0;
    const std::string expectedStart = "catchUp: topic " + lena.room + ", the service no longer had ";
    ASSERT_EQ(losses[0].rfind(expectedStart, 0), 0u) << losses[0];
    ASSERT_EQ(std::sscanf(losses[0].c_str() + expectedStart.size(), "%d of the messages %d-%d", &missing,
                          &first, &last),
              3)
        << losses[0];
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, kLines + 1);
    // The bound dropped the oldest, and kept more than a page.
    ASSERT_GT(missing, 0);
    ASSERT_LT(missing, kLines - 48);
    std::vector<std::string> expected{"first"};
    expected.insert(expected.end(), said.begin() + missing, said.end());
    const std::vector<std::string> stored = lena.history();
    EXPECT_EQ(stored.size(), expected.size());
    EXPECT_TRUE(stored == expected) << "not what the service held, in order";
}

// Each run of the program may come with a new chat service, which numbers the room's messages
// from 1 again. The second run took the member's new lines for the first run's of the same seq:
// none was stored or shown, with no word anywhere. Two runs on one home, a new service between
// them; in each the member speaks before the library comes, then they speak in turn.
TEST(CatchUp, ASecondRunWithANewServiceKeepsEveryLineOfBothRuns) {
    constexpr int kEarly = 3;
    constexpr int kLines = 10;
    test::TempDir home;
    const std::string room = Member::nextRoom();
    std::vector<std::string> expected;
    for (const char* run : {"run 1", "run 2"}) {
        SCOPED_TRACE(run);
        test::SharedService& service = ownService([](chatd::ChatServerConfig&) {});
        ASSERT_NE(service.port, 0) << service.error;
        // The member speaks first: the library's catch-up starts in the new numbering.
        Speaker sam(service, room);
        for (int n = 1; n <= kEarly; ++n) {
            expected.push_back(std::string(run) + ", Sam early " + std::to_string(n));
            ASSERT_TRUE(sam.say(room, expected.back()));
        }
        Member lena(service, std::make_shared<HoldingDelegate>(), home.path(), room);
        ASSERT_NO_FATAL_FAILURE(lena.signIn());
        ASSERT_NO_FATAL_FAILURE(lena.join());
        ASSERT_TRUE(lena.received(expected.back())) << expected.back() << " was not shown";
        for (int n = 1; n <= kLines; ++n) {
            const std::string said = std::string(run) + ", Sam " + std::to_string(n);
            ASSERT_TRUE(sam.say(room, said));
            ASSERT_TRUE(lena.received(said)) << said << " was not shown";
            expected.push_back(said);
            if (n % 5 != 0) continue;
            const std::string own = std::string(run) + ", Lena " + std::to_string(n);
            const size_t sent = lena.delegate->seen().sent.size();
            ASSERT_FALSE(lena.facade->sendMessage(HSEngineObj::kTextMessage, room, own).empty());
            ASSERT_TRUE(lena.delegate->waitFor([&](const Seen& seen) { return seen.sent.size() > sent; }));
            expected.push_back(own);
        }
        const std::vector<std::string> stored = lena.history();
        std::printf("[ figure   ] %s: %zu of %zu lines stored\n", run, stored.size(), expected.size());
        EXPECT_TRUE(stored == expected) << "not every line of the runs so far, in order";
    }
}

} // namespace
} // namespace hs::engine

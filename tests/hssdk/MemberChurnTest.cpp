// Member churn end to end: members joining a meeting one after another on the chat service. Each
// arrival makes every member's library ask for the member list again, so the lists grow with the
// meeting. The library's console share (standard error, which the program points at its process
// log) must cost each arrival a bounded amount however long the list, while the messages of the
// meeting keep arriving and being stored.
#include "FacadeDelegate.h"
#include "HSEngineObjAccess.h"
#include "HSLog.h"
#include "HSWebsocketClient.h"
#include "SharedChatService.h"
#include "tests/main/Hold.h"
#include "tools/chatd/ChatServer.h"
#include "tools/chatd/ChatServerConfig.h"
#include "hssdk/HSEngineObj.h"
#include "tests/tools/chatd/support/WireMember.h"
#include "tests/tools/chatd/support/WsTestClient.h"

#include <jansson.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hs::engine {
namespace {

using Seen = test::FacadeDelegate::Seen;

// Enough that the lists of the later arrivals are long: unbounded, the console share of one
// arrival grows with the list (about 100 bytes a member).
constexpr int kArrivals = 300;
// What one arrival may cost the console, both members' libraries together, whatever the list.
constexpr long kConsoleBytesPerArrival = 16000;

// A member that speaks the wire protocol itself; a refused connection is a failure of the test.
class ArrivingMember : public chatd::test::WireMember {
public:
    ArrivingMember(int port, const std::string& name, const std::string& room, const std::string& photo = "0",
                   const chatd::test::WsClientOptions& options = {})
        : WireMember(port, name, room, photo, options, qvtest::kPatience) {
        if (!connected()) ADD_FAILURE() << error();
    }
};

// A member as the program holds it: a facade with its delegate and history folder.
struct MeetingMember {
    MeetingMember(std::string displayName, std::string externalInfo, std::string roomName,
                  std::shared_ptr<test::FacadeDelegate> facadeDelegate = std::make_shared<test::FacadeDelegate>(),
                  size_t receiveWindowBytes = HSWebsocketClient::kReceiveWindowBytes,
                  unsigned idleHangupSeconds = static_cast<unsigned>(qvtest::kPatience.count()))
        : name(std::move(displayName)), external(std::move(externalInfo)), room(std::move(roomName)),
          delegate(std::move(facadeDelegate)) {
        HSWebsocketClient::Timing timing;
        timing.receiveWindowBytes = receiveWindowBytes;
        timing.connectRetryMs = 200;
        timing.queueCheckMs = 100;
        // The service answers slowly while it sends long lists to many members under the
        // sanitizers; its pong waits behind them.
        timing.idleHangupSeconds = idleHangupSeconds;
        HSEngineObjAccess::manager(*facade).websocketClient().setTiming(timing);
        EXPECT_EQ(facade->initialize(dir.path(), "hsconfig"), 0);
        facade->setDelegate(delegate);
    }
    ~MeetingMember() {
        facade->logout();
        facade->close();
    }
    void join(int port) {
        ASSERT_EQ(facade->anonymousLogin("localhost", port, name, external, 2, room), 0);
        ASSERT_TRUE(delegate->waitFor([](const Seen& seen) { return seen.logins >= 1; }));
        facade->joinNewConversation(room);
        ASSERT_TRUE(delegate->waitFor([](const Seen& seen) { return !seen.joined.empty(); }));
    }
    // Whether every one of contents was received.
    bool receives(const std::vector<std::string>& contents) {
        return delegate->waitFor([&](const Seen& seen) {
            for (const std::string& content : contents) {
                bool found = false;
                for (const auto& message : seen.received)
                    found = found || message->content == content;
                if (!found) return false;
            }
            return true;
        });
    }
    // How many of contents the history holds.
    size_t stored(const std::vector<std::string>& contents) {
        std::vector<std::shared_ptr<MessageBody>> rows;
        EXPECT_EQ(facade->getConversationMessage(room, 0, 0, rows), 0);
        size_t found = 0;
        for (const std::string& content : contents)
            for (const auto& row : rows)
                if (row->content == content) {
                    ++found;
                    break;
                }
        return found;
    }

    std::string name;
    std::string external;
    std::string room;
    std::shared_ptr<HSEngineObj> facade = HSEngineObj::create();
    std::shared_ptr<test::FacadeDelegate> delegate;
    test::TempDir dir;
};

// For its life, the library's lines go as in the program: collection on, and its console share
// to the standard printer, which writes to a file of the test (whatever an earlier test of this
// process left installed). Afterwards collection is off and the printer writes to standard error.
class ConsoleAsInTheProgram {
public:
    explicit ConsoleAsInTheProgram(const std::string& path) : m_file(std::fopen(path.c_str(), "w")) {
        EXPECT_NE(m_file, nullptr) << path;
        hs_set_log_file(m_file);
        HSLog::enable_log_collection(HS_LOG_COLLECTION_DISABLED);
        hs_set_log_handler(hs_logv_out);
        HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
    }
    ~ConsoleAsInTheProgram() {
        HSLog::enable_log_collection(HS_LOG_COLLECTION_DISABLED);
        hs_set_log_file(nullptr);
        if (m_file) std::fclose(m_file);
    }
    long size() {
        if (!m_file) return 0;
        std::fflush(m_file);
        return std::ftell(m_file);
    }

private:
    FILE* m_file;
};

// 300 members arriving one after another (the field saw 3,000 in 10 s) made each library write
// every member of every list to the console, and every received text whole: 354 MB of process
// log in 65 s, which filled the disk until the history kept nothing. The console now gets a
// digest, and a member speaking all along is heard and stored throughout.
TEST(MemberChurn, EachArrivalCostsTheConsoleABoundedAmountAndEveryMessageIsStored) {
    // A service of its own, stopped at the end: the hundreds of members it is left with are no
    // other test's business.
    chatd::ChatServer service;
    chatd::ChatServerConfig config;
    config.recordReceived = false;
    const auto started = service.start(config);
    ASSERT_TRUE(started.ok()) << started.error().message;
    const int port = started.value();
    const std::string room = "grpChurn" + std::to_string(::getpid());
    test::TempDir consoleDir;
    ConsoleAsInTheProgram console(consoleDir.path() + "/console.log");

    MeetingMember listener("Lena", "1001", room);
    MeetingMember speaker("Sam", "1002", room);
    listener.join(port);
    speaker.join(port);

    const long before = console.size();
    std::vector<std::string> said;
    for (int arrival = 1; arrival <= kArrivals; ++arrival) {
        ArrivingMember member(port, "Visitor " + std::to_string(arrival), room);
        ASSERT_TRUE(member.joined()) << arrival;
        if (arrival % 25 == 0) {
            said.push_back("said while members arrive " + std::to_string(arrival));
            const std::string id = speaker.facade->sendMessage(0, room, said.back());
            EXPECT_FALSE(id.empty()) << said.back();
        }
    }
    ASSERT_TRUE(listener.receives(said));
    ASSERT_TRUE(
        test::eventually([&] { return listener.facade->getConversationMemberCount(room) == kArrivals + 2; }));
    const long written = console.size() - before;
    EXPECT_LT(written, kConsoleBytesPerArrival * kArrivals) << written / kArrivals << " bytes an arrival";
    EXPECT_EQ(listener.stored(said), said.size());
}

// Members whose photos are near the profile cap arriving while the library is in the chat: each
// arrival makes it ask for the whole member list, which soon passed what the service let a
// connection hold, queued whole. So the library was cut at each list, signed in again, was cut
// again, and lost messages sent meanwhile (46 of 81 cuts, 18 of 55 messages stored, with 100
// arrivals against 64 MiB). The service now writes a long answer as it is read. Scaled down to
// stay quick: a bound of 4 MiB, which the list passes at the fifth arrival.
TEST(MemberChurn, ArrivalsWithLargePhotosNeverCutTheLibraryAndEveryMessageIsStored) {
    constexpr int kLargeArrivals = 8;
    const std::string photo(1000 * 1000, '7');
    chatd::ChatServer service;
    chatd::ChatServerConfig config;
    config.recordReceived = false;
    config.maxQueuedBytes = chatd::kMinQueuedBytes;
    static_assert(chatd::kMinQueuedBytes == 4 * chatd::kMaxMessageBytes);
    const auto started = service.start(config);
    ASSERT_TRUE(started.ok()) << started.error().message;
    const int port = started.value();
    const std::string room = "grpLargePhotos" + std::to_string(::getpid());

    MeetingMember listener("Lena", "1001", room);
    listener.join(port);
    ArrivingMember speaker(port, "Sam", room);
    ASSERT_TRUE(speaker.joined());
    std::vector<std::unique_ptr<ArrivingMember>> arrived; // they stay, reading nothing more
    std::vector<std::string> said;
    for (int arrival = 1; arrival <= kLargeArrivals; ++arrival) {
        arrived.push_back(
            std::make_unique<ArrivingMember>(port, "Visitor " + std::to_string(arrival), room, photo));
        EXPECT_TRUE(arrived.back()->joined()) << arrival;
        said.push_back("said while members with large photos arrive " + std::to_string(arrival));
        ASSERT_TRUE(speaker.say(room, said.back())) << said.back();
    }
    EXPECT_TRUE(listener.receives(said));
    const test::FacadeDelegate::Seen seen = listener.delegate->seen();
    const size_t stored = listener.stored(said);
    std::cout << "[ figure   ] " << service.cutCount() << " connections cut, " << seen.logins
              << " sign-ins of the library, " << stored << " of " << said.size() << " messages stored\n";
    EXPECT_EQ(stored, said.size());
    EXPECT_EQ(seen.logins, 1) << "the library signed in again";
    EXPECT_EQ(std::count(seen.registers.begin(), seen.registers.end(), false), 0) << "the library was cut";
    EXPECT_EQ(service.cutCount(), 0u);
    EXPECT_TRUE(test::eventually(
        [&] { return listener.facade->getConversationMemberCount(room) == kLargeArrivals + 2; }));
}

// A delegate that holds the library's event thread in the delivery of the message "hold" until
// released (at the latest after the patience), as a slow handler would.
class HoldingDelegate : public test::FacadeDelegate {
public:
    void onMessageReciveData(std::shared_ptr<MessageBody> message) override {
        if (message->content == "hold") m_hold.wait();
        test::FacadeDelegate::onMessageReciveData(std::move(message));
    }
    bool waitHolding() { return m_hold.waitReached(); }
    void release() { m_hold.release(); }

private:
    qvtest::Hold m_hold;
};

// Lena's library with a receive window of 1 MiB in a room whose member lists (five members with
// photos of 400 KB) are longer than it; her event thread is then held in the delivery of a
// message while lists are asked for and another member speaks, until reading pauses.
class HeldListener {
public:
    static constexpr size_t kWindow = 1024 * 1024;
    // The longest text the service sends: a longer list comes in parts of at most this.
    static constexpr size_t kTextBytes = chatd::kMaxMessageBytes;

    explicit HeldListener(unsigned idleHangupSeconds)
        : listener("Lena", "1001", room, delegate, kWindow, idleHangupSeconds) {
        tls.tls = true;
        tls.caFile = service.certificates.caFile();
    }
    ~HeldListener() { delegate->release(); }

    void joinAndHoldWhileListsArrive() {
        constexpr int kLargeArrivals = 5;
        constexpr size_t kPhotoBytes = 400 * 1000;
        constexpr int kListsAsked = 6;
        static_assert(kLargeArrivals * kPhotoBytes > kWindow, "each list is longer than the window");
        ASSERT_NE(service.port, 0) << service.error;
        ASSERT_EQ(listener.facade->enableSecure(true), 0);
        ASSERT_EQ(listener.facade->setRootCA(service.certificates.caFile()), 0);
        listener.join(service.port);
        speaker = std::make_unique<ArrivingMember>(service.port, "Sam", room, "0", tls);
        ASSERT_TRUE(speaker->joined());
        const std::string photo(kPhotoBytes, '7');
        for (int arrival = 1; arrival <= kLargeArrivals; ++arrival) {
            arrived.push_back(std::make_unique<ArrivingMember>(service.port, "Visitor " + std::to_string(arrival),
                                                               room, photo, tls));
            ASSERT_TRUE(arrived.back()->joined()) << arrival;
        }
        ASSERT_TRUE(test::eventually(
            [&] { return listener.facade->getConversationMemberCount(room) == kLargeArrivals + 2; }));
        const uint64_t pausesBefore = client().receiveCounters().pauses;

        ASSERT_TRUE(speaker->say(room, "hold"));
        ASSERT_TRUE(delegate->waitHolding());
        for (int list = 1; list <= kListsAsked; ++list) {
            ASSERT_EQ(listener.facade->refreshConversationMemberList(), 0);
            said.push_back("said while the library is busy " + std::to_string(list));
            ASSERT_TRUE(speaker->say(room, said.back())) << said.back();
        }
        // Far more than the window is asked for while the delivery to the delegate is held.
        ASSERT_TRUE(test::eventually([&] { return client().receiveCounters().pauses > pausesBefore; }))
            << client().receiveCounters().waitingBytes << " bytes waiting, never paused";
    }
    HSWebsocketClient& client() { return HSEngineObjAccess::manager(*listener.facade).websocketClient(); }
    int cuts() {
        const test::FacadeDelegate::Seen seen = delegate->seen();
        return static_cast<int>(std::count(seen.registers.begin(), seen.registers.end(), false));
    }

    test::SharedService& service = test::sharedService(true);
    const std::string room = "grpWindow" + std::to_string(++s_rooms) + "x" + std::to_string(::getpid());
    chatd::test::WsClientOptions tls;
    std::shared_ptr<HoldingDelegate> delegate = std::make_shared<HoldingDelegate>();
    MeetingMember listener;
    std::unique_ptr<ArrivingMember> speaker;
    std::vector<std::unique_ptr<ArrivingMember>> arrived; // they stay
    std::vector<std::string> said;

private:
    static inline int s_rooms = 0;
};

// 100 members with photos of 1 MB joining 0.2 s apart took the program to 919 MB: every list the
// service sent was read at once and queued whole ahead of the library's busy event thread. Texts
// not yet worked through are now held to a window; past it the library stops reading and the
// service keeps the rest. Here lists longer than a window of 1 MiB are asked for while the event
// thread is held: reading pauses, what waits never passes the window by more than one text, and
// once the thread goes on every list is worked through and every message stored.
TEST(MemberChurn, ListsArrivingWhileTheLibraryIsBusyWaitAtTheServiceAndEveryMessageIsStored) {
    HeldListener meeting(static_cast<unsigned>(qvtest::kPatience.count()));
    ASSERT_NO_FATAL_FAILURE(meeting.joinAndHoldWhileListsArrive());
    HSWebsocketClient& client = meeting.client();
    // Reading paused once more than the window waited. What waits now may be less: the engine's
    // own thread works on while only the delivery to the delegate is held.
    const HSWebsocketClient::ReceiveCounters whileHeld = client.receiveCounters();
    EXPECT_GT(whileHeld.peakWaitingBytes, HeldListener::kWindow);
    EXPECT_LE(whileHeld.peakWaitingBytes, HeldListener::kWindow + HeldListener::kTextBytes);

    meeting.delegate->release();
    EXPECT_TRUE(meeting.listener.receives(meeting.said));
    EXPECT_EQ(meeting.listener.stored(meeting.said), meeting.said.size());
    // Every text is let go once worked through; never more waited than the window and one text.
    EXPECT_TRUE(test::eventually([&] { return client.receiveCounters().waitingBytes == 0; }))
        << client.receiveCounters().waitingBytes << " bytes still counted";
    const HSWebsocketClient::ReceiveCounters counters = client.receiveCounters();
    EXPECT_LE(counters.peakWaitingBytes, HeldListener::kWindow + HeldListener::kTextBytes);
    std::cout << "[ figure   ] " << counters.pauses << " pauses, at most " << counters.peakWaitingBytes
              << " bytes waiting for a window of " << HeldListener::kWindow << "\n";
    EXPECT_EQ(meeting.delegate->seen().logins, 1) << "the library signed in again";
    EXPECT_EQ(meeting.cuts(), 0) << "the library was cut";
}

// The idle hang-up waits for the service's answer to a ping, which a paused reader leaves unread
// behind the texts it chose not to read: over a long list the library hung up on a service that
// was there all along, and lost what the service held for it. Paused for several times its idle
// hang-up, it stays connected and every message is stored.
TEST(MemberChurn, AReaderPausedLongerThanTheIdleHangUpStaysConnected) {
    constexpr unsigned kIdleHangupSeconds = 4;
    HeldListener meeting(kIdleHangupSeconds);
    ASSERT_NO_FATAL_FAILURE(meeting.joinAndHoldWhileListsArrive());
    // A span of time is what this is about: the hang-up is due after kIdleHangupSeconds of silence.
    std::this_thread::sleep_for(std::chrono::seconds(3 * kIdleHangupSeconds));
    // Asked of the transport: the held event thread could not tell the delegate yet.
    EXPECT_EQ(meeting.client().state(), HS_WS_STATE_ESTABLISHED) << "the paused library hung up";

    meeting.delegate->release();
    EXPECT_TRUE(meeting.listener.receives(meeting.said));
    EXPECT_EQ(meeting.listener.stored(meeting.said), meeting.said.size());
    EXPECT_EQ(meeting.delegate->seen().logins, 1) << "the library signed in again";
    EXPECT_EQ(meeting.cuts(), 0) << "the library was cut";
}

} // namespace
} // namespace hs::engine

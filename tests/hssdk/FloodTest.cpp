// A member's flood of long messages end to end, over TLS to the loopback chat service: while
// the history's writer is behind, what the library has taken and not yet written stays within
// the history queue's bound, its event thread takes no more texts, and its reading pauses, so
// the flood waits in the service; once the writer goes on, every message is stored whole and
// delivered once, in order.
#include "FacadeDelegate.h"
#include "HSEngineManager.h"
#include "HSEngineObjAccess.h"
#include "HSSqlite.h"
#include "HSWebsocketClient.h"
#include "LogCapture.h"
#include "SharedChatService.h"
#include "hssdk/HSEngineObj.h"
#include "tests/main/Hold.h"
#include "tests/tools/chatd/support/WireMember.h"
#include "tests/tools/chatd/support/WsTestClient.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hs::engine {
namespace {

using Seen = test::FacadeDelegate::Seen;

// Message n of a flood, `bytes` long; every one differs from its first characters on.
std::string floodText(int n, size_t bytes) {
    std::string text = "flood " + std::to_string(n) + " ";
    text.resize(bytes, static_cast<char>('a' + n % 26));
    return text;
}

class Flood : public ::testing::Test {
protected:
    // Small bounds, so that a short flood passes them many times over while the log, which every
    // test of this program shares, takes little of it.
    static constexpr size_t kWindow = 128 * 1024;       // the receive window
    static constexpr size_t kHistoryQueue = 128 * 1024; // the history queue's texts
    static constexpr size_t kTextBytes = 32 * 1024;
    static constexpr int kMessages = 40; // 1.25 MiB: ten times either bound

    void SetUp() override {
        ASSERT_NE(m_service.port, 0) << m_service.error;
        HSWebsocketClient::Timing timing;
        timing.receiveWindowBytes = kWindow;
        timing.connectRetryMs = 200;
        timing.queueCheckMs = 100;
        // Reading stays paused while the writer is held; the service's pong waits behind it.
        timing.idleHangupSeconds = static_cast<unsigned>(qvtest::kPatience.count());
        manager().websocketClient().setTiming(timing);
        ASSERT_EQ(m_facade->initialize(m_dir.path(), "hsconfig"), 0);
        m_facade->setDelegate(m_delegate);
        ASSERT_EQ(m_facade->enableSecure(true), 0);
        ASSERT_EQ(m_facade->setRootCA(m_service.certificates.caFile()), 0);
        ASSERT_EQ(m_facade->anonymousLogin("localhost", m_service.port, "Lena", "1001", 2, m_room), 0);
        ASSERT_TRUE(m_delegate->waitFor([](const Seen& seen) { return seen.logins >= 1; }));
        m_facade->joinNewConversation(m_room);
        ASSERT_TRUE(m_delegate->waitFor([](const Seen& seen) { return !seen.joined.empty(); }));
        manager().sqlite().setQueueBytes(kHistoryQueue);
    }
    void TearDown() override {
        m_hold.release();
        m_facade->logout();
        m_facade->close();
    }

    HSEngineManager& manager() { return HSEngineObjAccess::manager(*m_facade); }
    chatd::test::WsClientOptions tls() const {
        return chatd::test::WsClientOptions::trusting(m_service.certificates.caFile());
    }

    test::SharedService& m_service = test::sharedService(true);
    const std::string m_room = "grpFlood" + std::to_string(::getpid());
    test::TempDir m_dir;
    std::shared_ptr<HSEngineObj> m_facade = HSEngineObj::create();
    std::shared_ptr<test::FacadeDelegate> m_delegate = std::make_shared<test::FacadeDelegate>();
    qvtest::Hold m_hold; // whoever is about to write the history's queued messages
};

// 2,000 messages of 200 KB took the program past 2.5 GB: the library took every text the socket
// gave it and queued each whole for the history's writer (up to 4,096 of them, whatever their
// length) ahead of a writer that fell behind. The queue is now bounded by its texts' bytes too:
// the event thread waits for the writer, takes no more texts, and reading pauses.
TEST_F(Flood, AHistoryWriterBehindHoldsTheLibrarysReadingBackAndEveryMessageIsStored) {
    HSSqlite& history = manager().sqlite();
    HSWebsocketClient& client = manager().websocketClient();
    history.setMessageWriteGate(m_hold.gate());
    chatd::test::WireMember speaker(m_service.port, "Sam", m_room, "0", tls(), qvtest::kPatience);
    ASSERT_TRUE(speaker.joined()) << speaker.error();
    std::vector<std::string> said;
    for (int n = 0; n < kMessages; ++n) {
        said.push_back(floodText(n, kTextBytes));
        ASSERT_TRUE(speaker.say(m_room, said.back())) << n; // the service took it
    }
    // Held back: the event thread waits for room in the history's queue, so the texts it has not
    // taken fill the receive window and reading pauses. Unbounded, the queue took every message
    // while reading went on.
    const size_t everything = kMessages * kTextBytes;
    ASSERT_TRUE(test::eventually([&] {
        return client.receiveCounters().pauses > 0 || history.queueCounters().queuedBytes >= everything;
    }));
    const HSSqlite::QueueCounters whileHeld = history.queueCounters();
    const HSWebsocketClient::ReceiveCounters readWhileHeld = client.receiveCounters();
    EXPECT_GT(whileHeld.waits, 0u) << "the event thread never waited for the writer";
    EXPECT_GT(readWhileHeld.pauses, 0u) << "reading never paused";
    // One message more than the bound at most: it goes in while the queue holds less.
    EXPECT_LE(whileHeld.peakQueuedBytes, kHistoryQueue + kTextBytes + 1024);
    EXPECT_LE(readWhileHeld.peakWaitingBytes, kWindow + kTextBytes + 1024);

    m_hold.release();
    ASSERT_TRUE(m_delegate->waitFor([&](const Seen& seen) { return seen.received.size() >= said.size(); }));
    const Seen seen = m_delegate->seen();
    ASSERT_EQ(seen.received.size(), said.size()) << "a message was delivered twice";
    for (size_t n = 0; n < said.size(); ++n)
        EXPECT_EQ(seen.received[n]->content, said[n]) << n;
    std::vector<std::shared_ptr<MessageBody>> rows;
    ASSERT_EQ(m_facade->getConversationMessage(m_room, 0, 0, rows), 0);
    ASSERT_EQ(rows.size(), said.size());
    for (size_t n = 0; n < said.size(); ++n)
        EXPECT_EQ(rows[n]->content, said[n]) << n;
    EXPECT_EQ(seen.logins, 1) << "the library signed in again";
    EXPECT_EQ(std::count(seen.registers.begin(), seen.registers.end(), false), 0) << "the library was cut";
    const HSSqlite::QueueCounters after = history.queueCounters();
    EXPECT_LE(after.peakQueuedBytes, kHistoryQueue + kTextBytes + 1024);
    std::cout << "[ figure   ] history queue at most " << after.peakQueuedBytes << " bytes for a bound of "
              << kHistoryQueue << " (" << after.waits << " waits); reading paused "
              << client.receiveCounters().pauses << " times\n";
}

} // namespace
} // namespace hs::engine

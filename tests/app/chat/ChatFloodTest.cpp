// The meeting chat under a member's flood of long messages, through a loopback chatd: what the
// messaging wrapper has posted to the main thread for its listeners stays within its delivery
// window while the main thread is busy, the library waiting meanwhile, and every message comes
// once the main thread takes them; a sign-out while the library waits for the main thread
// returns at once; and the chat window reads the stored history a page at a time, to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/chat/ChatEngineSignIn.h"
#include "app/chat/ChatPageViewController.h"
#include "app/chat/ChatRows.h"
#include "app/chat/ChatServices.h"
#include "app/chat/HSManager.h"
#include "app/core/StateHolders.h"
#include "platform/foundation/RunLoop.h"
#include "tests/app/chat/ChatServiceFixture.h"
#include "tests/app/core/CoreFixture.h"
#include "tests/app/core/LogCapture.h"
#include "tests/main/Patience.h"

namespace {

// The received messages the hub delivers, on the main thread, in order.
class Heard : public HSDelegate {
public:
    void onMessageReciveData(std::shared_ptr<MessageBody> message) override {
        if (message) contents.push_back(message->content);
    }
    std::vector<std::string> contents;
};

// Waits in real time, without turning the main run loop (a main thread busy elsewhere), until
// `done` holds; false after the patience.
template <typename Done> bool whileMainIsBusy(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + qvtest::kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Message n of a flood, `bytes` long; every one differs from its first characters on.
std::string floodText(int n, std::size_t bytes) {
    std::string text = "flood " + std::to_string(n) + " ";
    text.resize(bytes, static_cast<char>('a' + n % 26));
    return text;
}

class ChatFlood : public coretest::CoreTest {
protected:
    // Small, so that the flood passes the window many times over while the messaging log, which
    // every test of this program shares (and some read), takes little of it.
    static constexpr std::size_t kWindow = 32 * 1024; // the delivery window
    static constexpr std::size_t kTextBytes = 8 * 1024;
    static constexpr int kMessages = 40; // 320 KiB: ten times the window

    void SetUp() override {
        CoreTest::SetUp();
        m_services = ChatServices::create(m_chat->wrapper);
        m_chat->wrapper->deliveries().setWindowBytes(kWindow);
        m_chat->wrapper->hub()->addHSDelegate(m_heard);
        m_group = chattest::signInToNewGroup(*m_chat, m_bob, "grpFlood");
        ASSERT_FALSE(m_group.empty());
    }
    void TearDown() override {
        m_services.reset();
        m_chat.reset();
        CoreTest::TearDown();
    }

    // Bob floods the group while the main thread takes nothing, until the library waits for it
    // (or, unbounded, until every message waits on the main queue). The waits it caused.
    std::uint64_t floodWhileMainIsBusy() {
        DeliveryWindow& deliveries = m_chat->wrapper->deliveries();
        const std::uint64_t waitsBefore = deliveries.counters().waits;
        for (int n = 0; n < kMessages; ++n) {
            m_said.push_back(floodText(n, kTextBytes));
            EXPECT_FALSE(m_bob.facade->sendMessage(0, m_group, m_said.back()).empty()) << n;
        }
        EXPECT_TRUE(whileMainIsBusy([&] {
            const DeliveryWindow::Counters counters = deliveries.counters();
            return counters.waits > waitsBefore || counters.waitingBytes >= kMessages * kTextBytes;
        }));
        return deliveries.counters().waits - waitsBefore;
    }
    // Bob floods while the main thread is busy, then `signOut` signs the application out.
    void signOutWhileTheLibraryWaits(const std::function<void(ChatServices&)>& signOut);
    bool toldStuck() {
        for (const std::string& line : m_log.messages())
            if (line.find("has taken none of the") != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<chattest::StartedWrapper> m_chat = std::make_unique<chattest::StartedWrapper>();
    std::shared_ptr<ChatServices> m_services;
    std::shared_ptr<Heard> m_heard = std::make_shared<Heard>();
    std::string m_group;
    chattest::OtherParticipant m_bob{"Bob"};
    std::vector<std::string> m_said;
    coretest::LogCapture m_log;
};

// 2,000 messages of 200 KB took the program past 2.5 GB: the wrapper posted every message to
// the main queue as it came, however far behind the main thread was. The posts now wait for room
// in the delivery window: the library's thread waits, and the rest of the flood with it.
TEST_F(ChatFlood, AFloodWaitsInTheLibraryWhileTheMainThreadIsBusyAndEveryMessageComes) {
    EXPECT_GT(floodWhileMainIsBusy(), 0u) << "the library never waited for the main thread";
    const DeliveryWindow::Counters whileBusy = m_chat->wrapper->deliveries().counters();
    // One event more than the window at most: it goes while less waits.
    EXPECT_LE(whileBusy.peakWaitingBytes, kWindow + kTextBytes + 1024);
    EXPECT_TRUE(m_heard->contents.empty()) << "delivered while the main thread took nothing";

    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return m_heard->contents.size() >= m_said.size(); },
                                             qvtest::kPatienceMs));
    EXPECT_EQ(m_heard->contents, m_said) << "lost, repeated or out of order";
    EXPECT_EQ(m_chat->wrapper->getHSEngine().getConversationMessageCount(m_group), kMessages);
    // The last message may still wait for the hub's other listeners: its bytes count until the
    // last of its deliveries has run.
    DeliveryWindow& deliveries = m_chat->wrapper->deliveries();
    EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return deliveries.counters().waitingBytes == 0; },
                                             qvtest::kPatienceMs))
        << deliveries.counters().waitingBytes << " bytes never taken";
    const DeliveryWindow::Counters after = deliveries.counters();
    EXPECT_LE(after.peakWaitingBytes, kWindow + kTextBytes + 1024);
    EXPECT_FALSE(toldStuck());
}

// A sign-out waits for the library's event thread to end, from the main thread: with that thread
// waiting for the main thread to take its events, it would wait for the patience (and then post
// on, saying so). Each of the application's sign-outs lets the library go first: the chat
// services' (the call's end) and the chat sign-in's (a new meeting's chat).
void ChatFlood::signOutWhileTheLibraryWaits(const std::function<void(ChatServices&)>& signOut) {
    ASSERT_GT(floodWhileMainIsBusy(), 0u) << "the library never waited for the main thread";
    signOut(*m_services);
    EXPECT_FALSE(toldStuck()) << "the sign-out waited for the library, which waited for it";
    // What was posted before still reaches the listeners.
    pf::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(m_heard->contents.empty());
    EXPECT_EQ(m_chat->wrapper->deliveries().counters().waitingBytes, 0u);
}

TEST_F(ChatFlood, TheCallsEndSignsOutAtOnceWhileTheLibraryWaitsForTheMainThread) {
    signOutWhileTheLibraryWaits([](ChatServices& services) { services.logout(); });
}

TEST_F(ChatFlood, ANewMeetingsSignInSignsOutAtOnceWhileTheLibraryWaitsForTheMainThread) {
    signOutWhileTheLibraryWaits([](ChatServices& services) { services.signInFacade()->logout(); });
}

// A read of the whole history held it twice beside the rows (the library's records and their
// models) and kept the history's lock for the whole of it, which held back the storing of every
// message that arrived meanwhile. It now goes a page at a time, to the end of the table as it
// stands when it begins: pages of a few messages where it does not know the texts' lengths, and
// pages of about kHistoryPageBytes over the messages the rows already show (whose texts never
// change), so a long history of short lines takes one page, not thousands, each of them a wait
// for the history's lock.
TEST_F(ChatFlood, TheWindowReadsTheHistoryAPageAtATimeToItsEnd) {
    HSEngineObj& engine = m_chat->wrapper->getHSEngine();
    constexpr int kPageRows = ChatPageViewController::kHistoryPageRows;
    constexpr int kStored = 2 * kPageRows + 3;
    std::vector<std::string> stored;
    for (int n = 0; n < kStored; ++n) {
        stored.push_back("stored " + std::to_string(n));
        (void)engine.sendMessage(HSEngineObj::kTextMessage, m_group,
                                 stored.back()); // stored before it returns
    }
    struct Read {
        std::vector<std::size_t> pages;
        std::vector<std::string> texts;
        std::shared_ptr<const chatRows::RowSet> rows;
    };
    // A read again as the window makes one, over the rows `shown`; `meanwhile` runs after its
    // first page.
    auto readOver = [&](const std::string& group, const chatRows::RowSet* shown,
                        const std::function<void()>& meanwhile) {
        Read read;
        chatRows::RowBuilder builder({false, "0", "0", engine.getUserInfo()->userId}, shown);
        ChatPageViewController::HistorySpan span;
        const int result = ChatPageViewController::readHistory(
            engine, group, ChatPageViewController::Reach::again, shown,
            [&](ChatPageViewController::HistoryPage& page) {
                read.pages.push_back(page.size());
                for (const auto& message : page)
                    read.texts.push_back(message->content);
                builder.add(page);
                if (read.pages.size() == 1 && meanwhile) meanwhile();
            },
            span);
        EXPECT_EQ(result, 0);
        read.rows = builder.finish(span.first);
        return read;
    };

    // Nothing shown yet: the newest (all of these), back from the end the table had when the
    // read began, in pages of kHistoryPageRows; what is stored meanwhile comes with the next.
    const Read first = readOver(m_group, nullptr, [&] {
        (void)engine.sendMessage(HSEngineObj::kTextMessage, m_group, "stored while reading");
    });
    EXPECT_EQ(first.texts, stored);
    ASSERT_FALSE(first.pages.empty());
    EXPECT_LE(*std::max_element(first.pages.begin(), first.pages.end()), static_cast<std::size_t>(kPageRows));
    EXPECT_EQ(first.pages.size(), (stored.size() + kPageRows - 1) / kPageRows);
    stored.push_back("stored while reading");

    // Over the rows shown: one page for them all, then pages of kHistoryPageRows for the new.
    stored.push_back("stored after the first read");
    (void)engine.sendMessage(HSEngineObj::kTextMessage, m_group, stored.back());
    const Read second = readOver(m_group, first.rows.get(), nullptr);
    EXPECT_EQ(second.texts, stored);
    EXPECT_EQ(second.pages, (std::vector<std::size_t>{stored.size() - 2, 2}));

    // The rows of another conversation tell nothing of this one's texts: pages of a few again.
    auto elsewhere = std::make_shared<chatRows::RowSet>(*second.rows);
    for (chatRows::RowSource& source : elsewhere->sources)
        source.groupId = "grpElsewhere";
    const Read third = readOver(m_group, elsewhere.get(), nullptr);
    EXPECT_EQ(third.texts, stored);
    EXPECT_LE(*std::max_element(third.pages.begin(), third.pages.end()), static_cast<std::size_t>(kPageRows));

    // An empty conversation is the facade's error, as a read of the whole of it is.
    int taken = 0;
    ChatPageViewController::HistorySpan span;
    EXPECT_NE(ChatPageViewController::readHistory(
                  engine, m_group + "Empty", ChatPageViewController::Reach::again, nullptr,
                  [&](ChatPageViewController::HistoryPage&) { ++taken; }, span),
              0);
    EXPECT_EQ(taken, 0);
}

} // namespace

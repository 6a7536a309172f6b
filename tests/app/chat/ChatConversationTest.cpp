// The chat window with a joined conversation: the application's wrapper signed in to a loopback
// chatd as a guest without conference user information (both own ids "0") and joined to a
// meeting group, and Bob, another participant with a facade of his own. The rows come from the
// stored history (sides and private headers), a flood of Bob's messages shows every row in
// order and leaves nothing unread, the member picker lists Bob from the facade, Return sends as
// the permission allows, only a publish error reloads the rows, a read that begins after the
// window closed marks nothing read, renames are read once for a burst, on a worker, and only
// while the window shows, and the display's settling (the console's, after each command) never
// waits on a read that only the main thread can start, at the live console under a flood too.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

#include "app/bridge/kpsdk.h"
#include "app/chat/ChatPageWindowC.h"
#include "app/chat/ChatRows.h"
#include "app/chat/ChatServices.h"
#include "app/chat/MessageCells.h"
#include "app/chat/PeoplePopover.h"
#include "app/core/LanguageTool.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/windowCenter.h"
#include "app/widgets/WidgetsArea.h"
#include "platform/kpsdk/KPEngineProbe.h"
#include "platform/ui/Application.h"
#include "platform/ui/Automation.h"
#include "platform/ui/ProgressIndicator.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/app/bridge/NullChatServices.h"
#include "tests/app/chat/ChatRows.h"
#include "tests/app/chat/ChatServiceFixture.h"
#include "tests/app/core/CoreFixture.h"
#include "tests/app/core/LogCapture.h"
#include "tests/main/Hold.h"
#include "tests/main/Patience.h"
#include "tests/platform/ui/TypedConsole.h"

namespace {

// The window's history reads, through the facade, counted with the thread they ran on.
class HistoryReads {
public:
    // Installs the count on `page`, reading through `facade` as the window does.
    void countOn(ChatPageViewController& page, std::shared_ptr<HSEngineObj> facade) {
        page.setHistoryReader(
            [counts = m_counts, facade, main = std::this_thread::get_id()](
                const std::string& group, ChatPageViewController::Reach reach, const chatRows::RowSet* shown,
                const ChatPageViewController::PageTaker& take, ChatPageViewController::HistorySpan& span) {
                {
                    std::lock_guard<std::mutex> lock(counts->mutex);
                    ++counts->all;
                    if (std::this_thread::get_id() == main) ++counts->onMain;
                }
                return ChatPageViewController::readHistory(*facade, group, reach, shown, take, span);
            });
    }
    int all() const {
        std::lock_guard<std::mutex> lock(m_counts->mutex);
        return m_counts->all;
    }
    int onMain() const {
        std::lock_guard<std::mutex> lock(m_counts->mutex);
        return m_counts->onMain;
    }

private:
    struct Counts {
        std::mutex mutex;
        int all = 0;    // mutex
        int onMain = 0; // mutex
    };
    std::shared_ptr<Counts> m_counts = std::make_shared<Counts>(); // shared with the reader
};

// How long the main thread left a task posted to it every 5 ms waiting, at worst: the longest
// time it did not answer (a console command typed meanwhile waited as long). A measure, printed;
// not a timing the tests assert.
class StallProbe {
public:
    StallProbe() {
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_stop) {
                pf::dispatchMain([longest = m_longestUs, posted = Clock::now()] {
                    const long long waited =
                        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - posted).count();
                    long long seen = longest->load();
                    while (waited > seen && !longest->compare_exchange_weak(seen, waited)) {
                    }
                });
                // Pacing only: nothing here waits for an event.
                m_stopped.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_stop; });
            }
        });
    }
    ~StallProbe() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_stopped.notify_all();
        m_thread.join();
    }
    double longestMs() const { return static_cast<double>(m_longestUs->load()) / 1e3; }

private:
    using Clock = std::chrono::steady_clock;
    std::shared_ptr<std::atomic<long long>> m_longestUs = std::make_shared<std::atomic<long long>>(0);
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false; // m_mutex
    std::thread m_thread;
};

// The renames that reach the chat listeners, counted on the main thread.
class RenamesHeard : public HSDelegate {
public:
    void onGroupMemberNameUpdated(std::shared_ptr<HSGroupMemberInfo>) override { ++count; }
    int count = 0;
};

// The acknowledgements of sent messages that reach the chat listeners, counted on the main thread.
class AcknowledgementsHeard : public HSDelegate {
public:
    void onMessageSendSucceed(std::shared_ptr<MessageState>) override { ++count; }
    int count = 0;
};

// The in-call view's badge as it hears each message: the unread count it would show then.
class BadgeCount : public ChatMessageListener {
public:
    BadgeCount(std::shared_ptr<ChatServices> services, std::string group)
        : m_services(std::move(services)), m_group(std::move(group)) {}
    void onMessageReciveData(const ChatMessagePreview&) override {
        ++heard;
        shown = m_services->getConversationUnreadMessageCount(m_group);
    }
    int heard = 0;
    int shown = 0;

private:
    std::shared_ptr<ChatServices> m_services;
    std::string m_group;
};

class ChatConversation : public coretest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        if (m_realClock) pf::RunLoop::main().useRealClock();
        LanguageTool::setUserlanguage("en");
        registerWidgetsArea();
        ChatPageWindowC::registerScene();
        m_services = ChatServices::create(m_chat->wrapper);
        seam::registerHandler<ChatServicesSeam>(m_services);

        m_group = chattest::signInToNewGroup(*m_chat, m_bob, "grpWindow");
        ASSERT_FALSE(m_group.empty());

        m_services->showChatWindow(m_group, [] {});
        m_services->refreshChatWindow();
        auto window = pf::ui::automation::findWindow("chatWindow");
        ASSERT_NE(window, nullptr);
        m_page = std::dynamic_pointer_cast<ChatPageViewController>(window->contentViewController());
        ASSERT_NE(m_page, nullptr);
        settle(); // the opening reads on a worker
    }
    void TearDown() override {
        m_page.reset();
        m_services.reset();
        m_chat.reset();
        CoreTest::TearDown();
    }

    static KPEngineProbe& probe() { return kpsdk::shared().getKPEngine()->probe(); }
    // The row showing `text`, once the window shows it; -1 when it never does.
    int waitForRow(const std::string& text) { return chattest::waitForRow(*m_page, text); }
    std::shared_ptr<MessageCell> cell(int row) const { return chattest::cellAt(*m_page, row); }
    // Types `text` into the input and presses Return, as a person does.
    void send(const std::string& text) {
        ASSERT_TRUE(pf::ui::automation::type("inputView", text).ok());
        ASSERT_TRUE(pf::ui::automation::pressKeyNamed("return").ok());
    }
    // Opens the member picker and lets the member list arrive. A message from Bob then travels
    // behind whatever member news the service had sent, so none arrives later.
    void openMemberPicker() {
        ASSERT_TRUE(pf::ui::automation::click("choosePeopleBtn").ok());
        auto people = m_page->peopleVc();
        ASSERT_TRUE(
            pf::RunLoop::main().runUntil([&] { return people->members.size() >= 2; }, qvtest::kPatienceMs));
        ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "members sent").empty());
        ASSERT_GE(waitForRow("members sent"), 0);
        pf::RunLoop::main().runUntilIdle();
    }
    static std::string text(const char* key) { return LanguageTool::localizedString(key, "InfoPlist"); }
    // Whether every row shows `name` and the table draws them all.
    bool allRowsNamed(const std::string& name, std::size_t rows) {
        const auto& shown = m_page->messages();
        return shown.size() == rows && m_page->mainTab()->numberOfRows() == static_cast<int>(rows) &&
               std::all_of(shown.begin(), shown.end(), [&](const auto& row) { return row->name == name; });
    }
    // Lets the posted work, the workers' reads and what they post back run out: a read's rows
    // come back to the main thread, whose showing them has a worker mark them read (two rounds).
    static void settle() {
        for (int round = 0; round < 2; ++round) {
            pf::RunLoop::main().runUntilIdle();
            pf::waitForGlobalIdle();
        }
        pf::RunLoop::main().runUntilIdle();
    }
    // The rows a read of the stored history from scratch gives, as the window would build them.
    std::vector<std::shared_ptr<MessageModel>> freshRows() {
        HSEngineObj& app = m_chat->wrapper->getHSEngine();
        std::vector<std::shared_ptr<MessageBody>> stored;
        EXPECT_EQ(app.getConversationMessage(m_group, 0, 0, stored), 0);
        return chatRows::rowsFrom(stored, {false, "0", "0", app.getUserInfo()->userId});
    }
    // Whether the window shows the newest rows of a read from scratch (all of them when the
    // window holds as many), field by field and in order.
    bool showsFreshRows() {
        const auto fresh = freshRows();
        const auto& shown = m_page->messages();
        if (shown.size() > fresh.size() || shown.empty() != fresh.empty() ||
            m_page->mainTab()->numberOfRows() != static_cast<int>(shown.size()))
            return false;
        const std::size_t skipped = fresh.size() - shown.size();
        if (skipped > 0 && !m_page->hasEarlierMessages()) return false;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const MessageModel& row = *fresh[skipped + i];
            if (shown[i]->content != row.content || shown[i]->seq != row.seq || shown[i]->name != row.name ||
                shown[i]->type != row.type)
                return false;
        }
        return true;
    }
    // Scrolls the window's table back, as a person at the console does, until its first row is
    // the conversation's first message; how many scrolls brought earlier rows.
    int scrollBackToTheStart() {
        int pages = 0;
        for (int scrolls = 0; m_page->hasEarlierMessages() && scrolls < 1000; ++scrolls) {
            const std::size_t before = m_page->messages().size();
            EXPECT_TRUE(pf::ui::automation::scroll("mainTab", pf::ui::automation::ScrollMove::top).ok());
            settle();
            pages += m_page->messages().size() > before ? 1 : 0;
        }
        return pages;
    }

    bool m_realClock = false; // as a person at the live console meets the window, from the start
    std::unique_ptr<chattest::StartedWrapper> m_chat = std::make_unique<chattest::StartedWrapper>();
    std::shared_ptr<ChatServices> m_services;
    std::string m_group;
    chattest::OtherParticipant m_bob{"Bob"};
    std::shared_ptr<ChatPageViewController> m_page;
    coretest::LogCapture m_log;
};

TEST_F(ChatConversation, TheMemberPickerListsTheOthersAndAPrivateMessageReachesTheChosenOne) {
    auto people = m_page->peopleVc();
    ASSERT_TRUE(pf::ui::automation::click("choosePeopleBtn").ok());
    EXPECT_TRUE(m_page->peoplePopover()->isShown());
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return people->members.size() >= 2; }, qvtest::kPatienceMs));
    EXPECT_TRUE(people->waitView()->isHidden());
    ASSERT_EQ(people->members.size(), 2u); // everybody, then Bob; not the user
    EXPECT_EQ(people->members[0]->name, text("chat.all"));
    EXPECT_EQ(people->members[1]->name, "Bob");
    EXPECT_EQ(people->members[1]->hsuserId, m_bob.userId());

    ASSERT_TRUE(people->tab()->clickRow(1));
    EXPECT_EQ(m_page->chooseId(), m_bob.userId());
    EXPECT_EQ(m_page->chooseName()->stringValue(), "Bob");
    EXPECT_FALSE(m_page->peoplePopover()->isShown());

    send("just for you");
    auto received = m_bob.waitForText("just for you");
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->type, 1u); // private
    EXPECT_EQ(m_page->inputView()->string(), "");
    const int own = waitForRow("just for you");
    ASSERT_GE(own, 0);
    ASSERT_NE(std::dynamic_pointer_cast<MessageRightCell>(cell(own)), nullptr);
    // Own private header: "sent to", the receiver in blue, "privately" in orange.
    auto runs = cell(own)->name()->attributedStringValue().runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, text("chat.send2"));
    EXPECT_EQ(runs[0].attributes.foregroundColor,
              pf::ui::Color::rgb(161.0 / 255, 161.0 / 255, 161.0 / 255, 1));
    EXPECT_EQ(runs[1].text, "Bob");
    EXPECT_EQ(runs[1].attributes.foregroundColor, pf::ui::Color::rgb(67.0 / 255, 129.0 / 255, 1, 1));
    EXPECT_EQ(runs[2].text, text("chat.privateMsg"));
    EXPECT_EQ(runs[2].attributes.foregroundColor, pf::ui::Color::rgb(1, 174.0 / 255, 0, 1));
}

TEST_F(ChatConversation, AnEmptiedMemberSearchShowsEverybodyAndTheMembersAgain) {
    openMemberPicker();
    auto people = m_page->peopleVc();
    ASSERT_TRUE(pf::ui::automation::type("searchFd", "bo").ok());
    ASSERT_EQ(people->members.size(), 1u);
    EXPECT_EQ(people->members[0]->name, "Bob");
    ASSERT_TRUE(people->searchFd()->deleteBackward());
    ASSERT_TRUE(people->searchFd()->deleteBackward());
    // Emptied, the search reads the members again, on a worker.
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return people->members.size() == 2; }, qvtest::kPatienceMs));
    EXPECT_EQ(people->members[0]->name, text("chat.all"));
    EXPECT_EQ(people->members[1]->name, "Bob");
    EXPECT_EQ(people->tab()->numberOfRows(), 2);
}

TEST_F(ChatConversation, OthersMessagesAreLeftRowsWithTheSendersNameAndPrivateOnesAreMarked) {
    HSEngineObj& app = m_chat->wrapper->getHSEngine();
    const std::string annId = app.getUserInfo()->userId;
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "hello all").empty());
    const int open = waitForRow("hello all");
    ASSERT_GE(open, 0);
    // The first message of a private conversation waits for its subscription: no id yet.
    (void)m_bob.facade->sendMessage(0, annId, "between us");
    const int secret = waitForRow("between us");
    ASSERT_GE(secret, 0);

    auto publicCell = std::dynamic_pointer_cast<MessageLeftCell>(cell(open));
    ASSERT_NE(publicCell, nullptr);
    EXPECT_EQ(publicCell->name()->stringValue(), "Bob");
    EXPECT_EQ(publicCell->content()->stringValue(), "hello all");
    EXPECT_FALSE(publicCell->time()->stringValue().empty());
    auto privateCell = std::dynamic_pointer_cast<MessageLeftCell>(cell(secret));
    ASSERT_NE(privateCell, nullptr);
    auto runs = privateCell->name()->attributedStringValue().runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "Bob");
    EXPECT_EQ(runs[0].attributes.foregroundColor,
              pf::ui::Color::rgb(161.0 / 255, 161.0 / 255, 161.0 / 255, 1));
    EXPECT_EQ(runs[1].text, text("chat.privateMsg"));
    // Read while the window shows them (marked once shown, off the main thread): nothing waits unread.
    settle();
    EXPECT_EQ(app.getConversationUnreadMessageCount(m_group), 0);

    // Another window's closing leaves the rows.
    const std::size_t rows = m_page->messages().size();
    auto other = pf::ui::Window::create({10, 10, 200, 100});
    other->makeKeyAndOrderFront();
    other->close();
    EXPECT_EQ(m_page->messages().size(), rows);
    EXPECT_EQ(m_page->mainTab()->numberOfRows(), static_cast<int>(rows));
}

TEST_F(ChatConversation, AFloodOfMessagesShowsTheNewestRowsInOrderEveryOneBackAndLeavesNothingUnread) {
    // Bob sends faster than the window reads its history: reads run on a worker, overlap with
    // arrivals and are done again after the last one. The window follows the newest, keeping
    // kRowsKept of them at most (the first read, of a conversation it found empty, took the
    // newest kPageRows); the earlier ones come back as the person scrolls back.
    constexpr int kMessages = 300;
    constexpr auto kPage = static_cast<std::size_t>(ChatPageViewController::kPageRows);
    constexpr auto kKept = static_cast<std::size_t>(ChatPageViewController::kRowsKept);
    for (int i = 0; i < kMessages; ++i)
        ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "flood " + std::to_string(i)).empty());
    ASSERT_GE(waitForRow("flood " + std::to_string(kMessages - 1)), 0);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !m_page->readsPending(); }, qvtest::kPatienceMs));

    // What a reading from scratch shows, field by field and in the same order.
    HSEngineObj& app = m_chat->wrapper->getHSEngine();
    std::vector<std::shared_ptr<MessageBody>> stored;
    ASSERT_EQ(app.getConversationMessage(m_group, 0, 0, stored), 0);
    const auto fresh = chatRows::rowsFrom(stored, {false, "0", "0", app.getUserInfo()->userId});
    ASSERT_EQ(fresh.size(), static_cast<std::size_t>(kMessages));
    auto sameAsFresh = [&](std::size_t skipped) {
        const auto& shown = m_page->messages();
        ASSERT_EQ(shown.size() + skipped, fresh.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(i);
            const MessageModel& row = *fresh[skipped + i];
            EXPECT_EQ(shown[i]->content, "flood " + std::to_string(skipped + i));
            EXPECT_EQ(shown[i]->content, row.content);
            EXPECT_EQ(shown[i]->seq, row.seq);
            EXPECT_EQ(shown[i]->name, row.name);
            EXPECT_EQ(shown[i]->time, row.time);
            EXPECT_EQ(shown[i]->type, row.type);
        }
        EXPECT_EQ(m_page->mainTab()->numberOfRows(), static_cast<int>(shown.size()));
    };
    const std::size_t shown = m_page->messages().size();
    ASSERT_GE(shown, kPage);
    ASSERT_LE(shown, kKept);
    sameAsFresh(kMessages - shown);
    auto last = std::dynamic_pointer_cast<MessageLeftCell>(cell(static_cast<int>(shown) - 1));
    ASSERT_NE(last, nullptr) << "the table scrolled to the last row";
    EXPECT_EQ(last->content()->stringValue(), "flood " + std::to_string(kMessages - 1));
    settle(); // what the window shows is marked read off the main thread
    EXPECT_EQ(app.getConversationUnreadMessageCount(m_group), 0);

    EXPECT_EQ(scrollBackToTheStart(), static_cast<int>((kMessages - shown + kPage - 1) / kPage))
        << "pages of " << kPage;
    sameAsFresh(0);
}

TEST_F(ChatConversation, ReturnSendsAsThePermissionAllows) {
    openMemberPicker();
    ASSERT_TRUE(m_page->peopleVc()->tab()->clickRow(1)); // Bob stays chosen throughout
    struct Case {
        const char* name;
        int option; // the meeting's chat permission
        const char* text;
        bool sent;
        std::uint64_t type; // as Bob receives it: 1 private, 0 to the group
    };
    const Case cases[] = {
        {"all muted keeps the text", 0, "muted words", false, 0},
        {"public and private goes to the chosen member", 1, "private words", true, 1},
        {"public only goes to the group", 2, "public words", true, 0},
        {"blanks only are a message too", 2, "   ", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe().programResult("getInConfChatOptions", c.option);
        const std::size_t rows = m_page->messages().size();
        send(c.text);
        if (!c.sent) {
            EXPECT_EQ(m_page->inputView()->string(), c.text);
            EXPECT_EQ(m_page->messages().size(), rows);
            m_page->inputView()->setString("");
            continue;
        }
        EXPECT_EQ(m_page->inputView()->string(), "");
        // Reloaded by the worker's read: the library stores a message before it goes out.
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return m_page->messages().size() == rows + 1; },
                                                 qvtest::kPatienceMs));
        EXPECT_EQ(m_page->messages().back()->content, c.text);
        EXPECT_EQ(m_page->messages().back()->type, 0);
        auto received = m_bob.waitForText(c.text);
        ASSERT_NE(received, nullptr);
        EXPECT_EQ(received->type, c.type);
    }
    // What went out afterwards arrived, so the muted text would have too.
    for (const auto& received : chattest::sharedService(chattest::ServiceKind::plain).server.received())
        EXPECT_EQ(received.text.find("muted words"), std::string::npos) << "sent although all were muted";
}

TEST_F(ChatConversation, OnlyAPublishErrorReloadsTheRowsOtherErrorsAreOnlyLogged) {
    // Not shown: a received message leaves the rows as they are.
    m_page->setIsVisible(false);
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "while hidden").empty());
    ASSERT_TRUE(pf::RunLoop::main().runUntil(
        [&] { return m_chat->wrapper->getHSEngine().getConversationUnreadMessageCount(m_group) == 1; },
        qvtest::kPatienceMs));
    pf::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(m_page->messages().empty());

    struct Case {
        std::uint64_t type;
        bool reloads;
    };
    for (const Case& c : {Case{3, false}, Case{7, true}}) {
        SCOPED_TRACE(c.type);
        auto error = std::make_shared<HSError>();
        error->type = c.type;
        error->reason = "failure " + std::to_string(c.type);
        m_page->onHSError(error);
        EXPECT_EQ(m_page->messages().size(), c.reloads ? 1u : 0u);
        bool logged = false;
        for (const auto& line : m_log.messages())
            logged = logged || line.find("IM on error:" + error->reason) != std::string::npos;
        EXPECT_TRUE(logged);
    }
}

// A send and its acknowledgement refresh the rows through the worker's read, as a received
// message does: nothing of the history is read on the main thread, and the rows that arrive are
// those a read from scratch gives, in its order.
TEST_F(ChatConversation, ASendAndItsAcknowledgementRefreshTheRowsThroughTheWorkersRead) {
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "from bob").empty());
    ASSERT_GE(waitForRow("from bob"), 0);
    pf::RunLoop::main().runUntilIdle();
    const std::size_t before = m_page->messages().size();
    auto acknowledged = std::make_shared<AcknowledgementsHeard>();
    m_chat->wrapper->hub()->addHSDelegate(acknowledged); // after the window: told after it

    // What Return does, without turning the run loop (which would apply the worker's rows).
    m_page->inputView()->setString("from ann");
    m_page->addMessage("from ann");
    EXPECT_EQ(m_page->inputView()->string(), "");
    EXPECT_EQ(m_page->messages().size(), before) << "the rows were read on the main thread";
    ASSERT_GE(waitForRow("from ann"), 0);
    // The acknowledgement's read brings the sequence number the service gave. The library
    // stores the delivery before it tells, so the send's own read may show it already: the
    // window hides only once it has heard the acknowledgement and every read asked for is in.
    // An acknowledgement heard after the hiding reads the history (and marks it read) as it must,
    // and would take the next message with it.
    EXPECT_TRUE(pf::RunLoop::main().runUntil(
        [&] { return acknowledged->count == 1 && showsFreshRows() && !m_page->readsPending(); },
        qvtest::kPatienceMs));

    // Stored while the window is hidden, so no received message reads it; the acknowledgement does.
    m_page->setIsVisible(false);
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "while hidden").empty());
    ASSERT_TRUE(pf::RunLoop::main().runUntil(
        [&] { return m_chat->wrapper->getHSEngine().getConversationUnreadMessageCount(m_group) == 1; },
        qvtest::kPatienceMs));
    pf::RunLoop::main().runUntilIdle();
    const std::size_t shown = m_page->messages().size();
    m_page->onMessageSendSucceed(std::make_shared<MessageState>());
    EXPECT_EQ(m_page->messages().size(), shown) << "the rows were read on the main thread";
    ASSERT_GE(waitForRow("while hidden"), 0);
    pf::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(showsFreshRows());
}

// The history's read marks the conversation read. A read asked for while the window showed that
// begins only after the window closed would mark read what came meanwhile, which nobody saw: it
// reads nothing, and both messages wait unread for the window's next opening.
TEST_F(ChatConversation, AReadThatBeginsAfterTheWindowClosedMarksNothingRead) {
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "before").empty());
    ASSERT_GE(waitForRow("before"), 0);
    settle();
    HSEngineObj& app = m_chat->wrapper->getHSEngine();
    ASSERT_EQ(app.getConversationUnreadMessageCount(m_group), 0);

    qvtest::Hold hold; // the window's background reads, as each begins
    m_page->setBackgroundReadStart(hold.gate());
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "as it closes").empty());
    // Heard while the window shows: its read is asked for, and held.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return hold.reached(); }, qvtest::kPatienceMs));
    m_page->view()->window()->close();
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "while closed").empty());
    ASSERT_TRUE(pf::RunLoop::main().runUntil(
        [&] { return app.getConversationUnreadMessageCount(m_group) == 2; }, qvtest::kPatienceMs));
    hold.release();
    settle();
    EXPECT_EQ(app.getConversationUnreadMessageCount(m_group), 2) << "marked read though nobody saw them";
    EXPECT_TRUE(m_page->messages().empty());

    // The next opening reads them.
    m_services->showChatWindow(m_group, [] {});
    m_services->refreshChatWindow();
    settle();
    EXPECT_EQ(m_page->messages().size(), 3u);
    EXPECT_EQ(app.getConversationUnreadMessageCount(m_group), 0);
}

// A read takes the history a page at a time. One still under way when the window closes never
// shows what it took: only what the window showed is marked read, and the rest waits unread, in
// the history and in the badge's count, for the next opening.
TEST_F(ChatConversation, APagedReadUnderWayWhenTheWindowClosesMarksReadOnlyWhatTheWindowShowed) {
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "before").empty());
    ASSERT_GE(waitForRow("before"), 0);
    settle();
    HSEngineObj& app = m_chat->wrapper->getHSEngine();
    ASSERT_EQ(app.getConversationUnreadMessageCount(m_group), 0);

    qvtest::Hold start;     // the window's background reads, as each begins
    qvtest::Hold firstPage; // and once each has taken its first page
    m_page->setBackgroundReadStart(start.gate());
    m_page->setHistoryReader([facade = m_chat->wrapper->hs_engine(), gate = firstPage.gate()](
                                 const std::string& group, ChatPageViewController::Reach reach,
                                 const chatRows::RowSet* shown, const ChatPageViewController::PageTaker& take,
                                 ChatPageViewController::HistorySpan& span) {
        bool first = true;
        return ChatPageViewController::readHistory(
            *facade, group, reach, shown,
            [&](ChatPageViewController::HistoryPage& page) {
                take(page);
                if (std::exchange(first, false)) gate();
            },
            span);
    });
    constexpr int kMessages = 3 * ChatPageViewController::kHistoryPageRows;
    for (int i = 0; i < kMessages; ++i)
        ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "line " + std::to_string(i)).empty());
    // The first message's read begins once every message is stored, so it has pages to read.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return start.reached(); }, qvtest::kPatienceMs));
    ASSERT_TRUE(pf::RunLoop::main().runUntil(
        [&] { return app.getConversationUnreadMessageCount(m_group) == kMessages; }, qvtest::kPatienceMs));
    start.release();
    ASSERT_TRUE(firstPage.waitReached());
    m_page->view()->window()->close();
    firstPage.release();
    settle();
    EXPECT_TRUE(m_page->messages().empty());
    EXPECT_EQ(app.getConversationUnreadMessageCount(m_group), kMessages) << "marked read though never shown";
    EXPECT_EQ(m_services->getConversationUnreadMessageCount(m_group), kMessages)
        << "the badge leaves them out";

    // The next opening shows them, and then they are read.
    m_services->showChatWindow(m_group, [] {});
    m_services->refreshChatWindow();
    settle();
    EXPECT_EQ(m_page->messages().size(), static_cast<std::size_t>(kMessages + 1));
    EXPECT_EQ(app.getConversationUnreadMessageCount(m_group), 0);
    EXPECT_EQ(m_services->getConversationUnreadMessageCount(m_group), 0);
}

// The in-call view's badge asks the unread count for each message while the window is closed.
// Counting the history each time waited for its writer and went over every unread row, so a burst
// cost the square of its length and held the main thread: the count is kept as messages come.
// Here another connection holds the history's write lock all along: the main thread never waits
// for the history, and the count follows every message.
TEST_F(ChatConversation, TheUnreadCountFollowsABurstIntoTheClosedWindowWithoutWaitingForTheHistory) {
    m_page->view()->window()->close();
    settle();
    auto badge = std::make_shared<BadgeCount>(m_services, m_group);
    m_services->addListener(badge);

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((chattest::messagingHome() / "log" / "im.db").c_str(), &raw), SQLITE_OK);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> writer(raw, sqlite3_close);
    ASSERT_EQ(sqlite3_exec(writer.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    constexpr int kMessages = 20;
    for (int i = 0; i < kMessages; ++i)
        ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "burst " + std::to_string(i)).empty());
    EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return badge->heard == kMessages; }, qvtest::kPatienceMs));
    EXPECT_EQ(badge->shown, kMessages);
    ASSERT_EQ(sqlite3_exec(writer.get(), "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
}

// The messages that reach the chat listeners, counted on the main thread.
class MessagesHeard : public HSDelegate {
public:
    void onMessageReciveData(std::shared_ptr<MessageBody>) override { ++count; }
    int count = 0;
};

// What the window shows comes off the unread count as it shows it; the history's marking follows
// on a worker, and the in-call view's badge may read the count before that marking lands: it
// counted the last line shown as unread then ("Chat（2）" where one was due). Here the workers
// are held from the window's read on, so the marking waits: the count is right all along, and
// stays right once the marking lands.
TEST_F(ChatConversation, TheBadgeLeavesOutWhatTheWindowShowedWhileTheHistorysMarkingWaits) {
    auto badge = std::make_shared<BadgeCount>(m_services, m_group);
    m_services->addListener(badge);
    HSEngineObj& app = m_chat->wrapper->getHSEngine();
    qvtest::Hold workers;
    auto holding = std::make_shared<std::atomic<bool>>(false);
    m_page->setBackgroundReadStart([holding, gate = workers.gate()] {
        constexpr int kPoolAtMost = 4; // the workers the pool may start: every one is held
        if (!holding->exchange(true))
            for (int i = 0; i < kPoolAtMost; ++i)
                pf::dispatchGlobal(gate);
    });
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "seen").empty());
    ASSERT_GE(waitForRow("seen"), 0);
    EXPECT_EQ(m_services->getConversationUnreadMessageCount(m_group), 0) << "shown, and counted";

    m_page->view()->window()->close();
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "while closed").empty());
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return badge->heard == 2; }, qvtest::kPatienceMs));
    EXPECT_EQ(badge->shown, 1) << "the line the window showed counted too";
    EXPECT_EQ(app.getConversationUnreadMessageCount(m_group), 2) << "the marking did not wait";

    workers.release();
    settle();
    EXPECT_EQ(app.getConversationUnreadMessageCount(m_group), 1);
    EXPECT_EQ(m_services->getConversationUnreadMessageCount(m_group), 1) << "taken off twice";
}

// Opening the window on a long conversation read every message on the main thread and built a
// row for each: seconds of a silent console at 200,000. It reads the newest kPageRows on a
// worker; a scroll to the first row reads the page before it, placed above the rows shown with
// the person's place kept, and so on to the first message: every one can be brought into view,
// in order. Back at the last row, a read again follows the newest once more, kRowsKept of them.
TEST_F(ChatConversation, AnOpeningReadsTheNewestPageOnAWorkerAndScrollingBackBringsEveryEarlierOne) {
    m_page->view()->window()->close();
    constexpr int kPage = ChatPageViewController::kPageRows;
    constexpr int kMessages = 2 * kPage + 17;
    auto line = [](int i) { return "line " + std::to_string(i); };
    for (int i = 0; i < kMessages; ++i)
        ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, line(i)).empty());
    HSEngineObj& app = m_chat->wrapper->getHSEngine();
    ASSERT_TRUE(pf::RunLoop::main().runUntil(
        [&] { return app.getConversationUnreadMessageCount(m_group) == kMessages; }, qvtest::kPatienceMs));
    HistoryReads reads;
    reads.countOn(*m_page, m_chat->wrapper->hs_engine());

    m_services->showChatWindow(m_group, [] {});
    m_services->refreshChatWindow();
    EXPECT_TRUE(m_page->messages().empty()) << "read on the main thread";
    settle();
    EXPECT_EQ(reads.onMain(), 0);
    ASSERT_EQ(m_page->messages().size(), static_cast<std::size_t>(kPage));
    for (int i = 0; i < kPage; ++i)
        EXPECT_EQ(m_page->messages()[static_cast<std::size_t>(i)]->content, line(kMessages - kPage + i));
    EXPECT_TRUE(m_page->hasEarlierMessages());
    EXPECT_EQ(app.getConversationUnreadMessageCount(m_group), 0) << "the opening marks read up to the newest";
    EXPECT_EQ(m_services->getConversationUnreadMessageCount(m_group), 0);

    // At its top, the table gets the page before; the row the person saw first stays first.
    ASSERT_TRUE(pf::ui::automation::scroll("mainTab", pf::ui::automation::ScrollMove::top).ok());
    settle();
    ASSERT_EQ(m_page->messages().size(), static_cast<std::size_t>(2 * kPage));
    const std::vector<int> visible = m_page->mainTab()->visibleRows();
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(m_page->messages()[static_cast<std::size_t>(visible.front())]->content,
              line(kMessages - kPage));
    EXPECT_EQ(scrollBackToTheStart(), 1);
    ASSERT_EQ(m_page->messages().size(), static_cast<std::size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i)
        EXPECT_EQ(m_page->messages()[static_cast<std::size_t>(i)]->content, line(i));
    EXPECT_FALSE(m_page->hasEarlierMessages());
    EXPECT_EQ(reads.onMain(), 0);

    // Back at the last row, the window follows the newest again.
    ASSERT_TRUE(pf::ui::automation::scroll("mainTab", pf::ui::automation::ScrollMove::bottom).ok());
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "after the scroll").empty());
    ASSERT_GE(waitForRow("after the scroll"), 0);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !m_page->readsPending(); }, qvtest::kPatienceMs));
    EXPECT_EQ(m_page->messages().size(), static_cast<std::size_t>(ChatPageViewController::kRowsKept));
    EXPECT_EQ(m_page->messages().back()->content, "after the scroll");
    EXPECT_TRUE(showsFreshRows());
}

// Reading back lost the place at every message that came: each read again scrolled the table to
// the newest row and kept only the newest kRowsKept, so in a busy meeting the earlier
// conversation could not be read while it went on; and "scroll up N" stopped at the first row
// loaded. Scrolled back, the first row in view and every row loaded stay, after one message and
// after a burst; one scroll goes all the way back; a rename reaches every row loaded; at the last
// row the view follows again.
TEST_F(ChatConversation, ReadingBackKeepsThePlaceAndTheRowsWhileMessagesArriveBelow) {
    constexpr int kLines = 600;
    constexpr int kMore = 50;
    auto line = [](int i) {
        char text[16];
        std::snprintf(text, sizeof text, "L%05d", i);
        return std::string(text);
    };
    for (int i = 0; i < kLines; ++i)
        ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, line(i)).empty());
    ASSERT_GE(waitForRow(line(kLines - 1)), 0);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !m_page->readsPending(); }, qvtest::kPatienceMs));
    settle();
    auto firstShown = [&] {
        const std::vector<int> visible = m_page->mainTab()->visibleRows();
        const auto& rows = m_page->messages();
        return visible.empty() || static_cast<std::size_t>(visible.front()) >= rows.size()
                   ? std::string()
                   : rows[static_cast<std::size_t>(visible.front())]->content;
    };
    // Every row loaded, in order, from the first to the newest `last`.
    auto rowsInOrderUpTo = [&](int last) {
        const auto& rows = m_page->messages();
        if (rows.empty() || rows.back()->content != line(last)) return false;
        const int first = last + 1 - static_cast<int>(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->content != line(first + static_cast<int>(i))) return false;
        return true;
    };

    ASSERT_TRUE(pf::ui::automation::scroll("mainTab", pf::ui::automation::ScrollMove::up, 8).ok());
    settle();
    const std::string place = firstShown();
    const std::string firstLoaded = m_page->messages().front()->content;
    const std::size_t loaded = m_page->messages().size();
    ASSERT_NE(place, "");
    ASSERT_NE(place, line(kLines - 1));

    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, line(kLines)).empty());
    ASSERT_GE(waitForRow(line(kLines)), 0);
    settle();
    EXPECT_EQ(firstShown(), place) << "one message moved the place";
    EXPECT_EQ(m_page->messages().size(), loaded + 1);
    EXPECT_EQ(m_page->messages().front()->content, firstLoaded);

    // A burst: reads overlap with arrivals; the place holds at every turn of the main loop.
    std::vector<std::string> moved;
    for (int i = kLines + 1; i < kLines + kMore; ++i)
        ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, line(i)).empty());
    ASSERT_TRUE(pf::RunLoop::main().runUntil(
        [&] {
            if (firstShown() != place) moved.push_back(firstShown());
            return !m_page->readsPending() && m_page->messages().back()->content == line(kLines + kMore - 1);
        },
        qvtest::kPatienceMs));
    settle();
    EXPECT_TRUE(moved.empty()) << "the place moved to " << moved.front();
    EXPECT_EQ(firstShown(), place);
    EXPECT_EQ(m_page->messages().size(), loaded + kMore);
    EXPECT_TRUE(rowsInOrderUpTo(kLines + kMore - 1));

    // One scroll far enough back reads its way to the first line.
    ASSERT_TRUE(pf::ui::automation::scroll("mainTab", pf::ui::automation::ScrollMove::up, 1000).ok());
    settle();
    EXPECT_EQ(firstShown(), line(0));
    EXPECT_FALSE(m_page->hasEarlierMessages());
    EXPECT_TRUE(rowsInOrderUpTo(kLines + kMore - 1));

    // A rename reads every row loaded again: each carries the new name, the place kept.
    m_bob.facade->changeUserDisplayName("Robert");
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return m_page->readsPending(); }, qvtest::kPatienceMs));
    pf::RunLoop::main().advance(ChatPageViewController::kNamesReadDelayMs);
    EXPECT_TRUE(pf::RunLoop::main().runUntil(
        [&] { return !m_page->readsPending() && allRowsNamed("Robert", kLines + kMore); },
        qvtest::kPatienceMs));
    EXPECT_EQ(firstShown(), line(0));

    // Back at the last row, the view follows the newest again, kRowsKept of them.
    ASSERT_TRUE(pf::ui::automation::scroll("mainTab", pf::ui::automation::ScrollMove::bottom).ok());
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, line(kLines + kMore)).empty());
    ASSERT_GE(waitForRow(line(kLines + kMore)), 0);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !m_page->readsPending(); }, qvtest::kPatienceMs));
    settle();
    EXPECT_EQ(m_page->messages().size(), static_cast<std::size_t>(ChatPageViewController::kRowsKept));
    EXPECT_TRUE(rowsInOrderUpTo(kLines + kMore));
    EXPECT_TRUE(allRowsNamed("Robert", ChatPageViewController::kRowsKept));
    const std::vector<int> visible = m_page->mainTab()->visibleRows();
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible.back(), static_cast<int>(m_page->messages().size()) - 1) << "the view stayed back";
}

// A message heard while a read is under way asks for one more read, which starts only once the
// earlier read's rows are applied on the main thread. The display settling in between (a command
// typed at the console) waits for both while the main thread goes on: it settles with every row
// shown, well within its minute.
TEST_F(ChatConversation, ASettleBetweenAReadUnderWayAndTheOneAskedAfterItEndsWithEveryRow) {
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "before").empty());
    ASSERT_GE(waitForRow("before"), 0);
    settle();
    auto heard = std::make_shared<MessagesHeard>();
    m_chat->wrapper->hub()->addHSDelegate(heard); // after the window: told after it

    qvtest::Hold hold; // the window's background reads, as each begins
    m_page->setBackgroundReadStart(hold.gate());
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "under way").empty());
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return hold.reached(); }, qvtest::kPatienceMs));
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "asked after").empty());
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return heard->count == 2; }, qvtest::kPatienceMs));
    ASSERT_TRUE(m_page->readsPending());

    // The held read goes on only once the settling waits for it, so its rows arrive meanwhile.
    bool waited = false;
    const bool settled = pf::ui::automation::settle([&] {
        waited = true;
        hold.release();
    });
    EXPECT_TRUE(waited);
    EXPECT_TRUE(settled) << "the settling waited out its ceiling";
    EXPECT_FALSE(m_page->readsPending());
    ASSERT_EQ(m_page->messages().size(), 3u);
    EXPECT_EQ(m_page->messages().back()->content, "asked after");
    EXPECT_TRUE(showsFreshRows());
}

// The window reads, sends and hears through what its chat services gave it: a fake of the seam
// registered meanwhile (as a test's) does not send it to the program's own library.
TEST_F(ChatConversation, AFakeSeamRegisteredLaterDoesNotSendTheWindowToTheProgramsLibrary) {
    seam::registerHandler<ChatServicesSeam>(std::make_shared<bridgetest::NullChatServices>());
    send("still through the given facade");
    auto received = m_bob.waitForText("still through the given facade");
    ASSERT_NE(received, nullptr);
    ASSERT_GE(waitForRow("still through the given facade"), 0);
    // And it still hears the given wrapper's hub.
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "heard through the given hub").empty());
    ASSERT_GE(waitForRow("heard through the given hub"), 0);
}

// A member list that renames many members has the library report each rename, and every report
// made the window read the whole history again, on the main thread, shown or not. The renames that
// reach the window together now share one read, on a worker, whose rows carry the new names.
TEST_F(ChatConversation, ABurstOfRenamesIsReadOnceOnAWorkerAndTheRowsCarryTheNewNames) {
    constexpr int kMessages = 2000;
    constexpr int kRenames = 6000; // Bob's own, through the service, and others' the library reports
    // The history first, with the window not reading at each message.
    m_page->setIsVisible(false);
    for (int i = 0; i < kMessages; ++i)
        ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "line " + std::to_string(i)).empty());
    HSEngineObj& app = m_chat->wrapper->getHSEngine();
    ASSERT_TRUE(pf::RunLoop::main().runUntil(
        [&] { return app.getConversationUnreadMessageCount(m_group) == kMessages; }, qvtest::kPatienceMs));
    m_services->showChatWindow(m_group, [] {});
    m_services->refreshChatWindow();
    settle();
    constexpr int kShown = ChatPageViewController::kPageRows; // the newest
    ASSERT_TRUE(allRowsNamed("Bob", kShown));

    auto heard = std::make_shared<RenamesHeard>();
    m_chat->wrapper->hub()->addHSDelegate(heard); // after the window: told after it
    HistoryReads reads;
    reads.countOn(*m_page, m_chat->wrapper->hs_engine());
    m_bob.facade->changeUserDisplayName("Robert");
    // The others' renames as the library reports a list's: from its event thread, one each,
    // faster than the main thread takes them; they wait for it together.
    std::thread library([hub = m_chat->wrapper->hub()] {
        for (int i = 1; i < kRenames; ++i) {
            auto member = std::make_shared<HSGroupMemberInfo>();
            member->hsuserId = "usrMember" + std::to_string(i);
            member->name = "Member " + std::to_string(i) + " renamed";
            hub->delegates().send(
                [member](HSDelegate& listener) { listener.onGroupMemberNameUpdated(member); });
        }
    });
    library.join(); // it only posts
    StallProbe stalls;
    // Every rename heard (the window hears each before this listener), then the delay they share.
    const bool heardAll =
        pf::RunLoop::main().runUntil([&] { return heard->count == kRenames; }, qvtest::kPatienceMs);
    pf::RunLoop::main().advance(ChatPageViewController::kNamesReadDelayMs);
    const bool named =
        heardAll &&
        pf::RunLoop::main().runUntil(
            [&] { return !m_page->readsPending() && allRowsNamed("Robert", kShown); }, qvtest::kPatienceMs);
    settle();
    const double longest = stalls.longestMs();
    std::printf("[ figure   ] longest main-thread stall through %d renames over %d messages: %.1f ms, "
                "%d history reads (%d on the main thread)\n",
                kRenames, kMessages, longest, reads.all(), reads.onMain());
    RecordProperty("longestStallMs", static_cast<int>(longest));
    ASSERT_TRUE(named) << heard->count << " renames heard";
    EXPECT_EQ(reads.onMain(), 0) << "history reads on the main thread";
    // One for the burst; Bob's own rename, which comes through the service, may come after it.
    EXPECT_GE(reads.all(), 1);
    EXPECT_LE(reads.all(), 2) << "history reads for " << kRenames << " renames";
    EXPECT_TRUE(allRowsNamed("Robert", kShown));
    auto last = std::dynamic_pointer_cast<MessageLeftCell>(cell(kShown - 1));
    ASSERT_NE(last, nullptr) << "the table scrolled to the last row";
    EXPECT_EQ(last->name()->stringValue(), "Robert");
}

// Renames that come within the delay of the first share one read, which comes once the delay
// has passed on the main loop's clock; a later rename has a read of its own, after its delay.
TEST_F(ChatConversation, RenamesWithinTheDelayShareOneReadAfterIt) {
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "before the renames").empty());
    ASSERT_GE(waitForRow("before the renames"), 0);
    settle();
    HistoryReads reads;
    reads.countOn(*m_page, m_chat->wrapper->hs_engine());
    auto rename = [&](int i) { // as the hub delivers the library's report
        auto member = std::make_shared<HSGroupMemberInfo>();
        member->hsuserId = "usrMember1";
        member->name = "Member " + std::to_string(i);
        m_page->onGroupMemberNameUpdated(member);
        settle();
    };
    constexpr std::int64_t kDelay = ChatPageViewController::kNamesReadDelayMs;
    constexpr std::int64_t kStep = kDelay / 5;
    rename(0);
    for (int i = 1; i < 5; ++i) {
        pf::RunLoop::main().advance(kStep);
        rename(i);
    }
    pf::RunLoop::main().advance(kDelay - 4 * kStep - 1);
    settle();
    EXPECT_EQ(reads.all(), 0) << "history reads before the delay passed";
    EXPECT_TRUE(m_page->readsPending());
    pf::RunLoop::main().advance(1);
    settle();
    EXPECT_EQ(reads.all(), 1) << "five renames within the delay";
    EXPECT_FALSE(m_page->readsPending());

    rename(5);
    pf::RunLoop::main().advance(kDelay - 1);
    settle();
    EXPECT_EQ(reads.all(), 1);
    pf::RunLoop::main().advance(1);
    settle();
    EXPECT_EQ(reads.all(), 2);
    EXPECT_EQ(reads.onMain(), 0);
}

// Nobody sees a hidden window's rows: a rename then reads nothing, and the window reads once when
// it shows again (a closed one, at its opening's own read).
TEST_F(ChatConversation, RenamesWhileTheWindowIsHiddenAreReadOnceWhenItShowsAgain) {
    ASSERT_FALSE(m_bob.facade->sendMessage(0, m_group, "before the renames").empty());
    ASSERT_GE(waitForRow("before the renames"), 0);
    settle();
    ASSERT_TRUE(allRowsNamed("Bob", 1));
    auto heard = std::make_shared<RenamesHeard>();
    m_chat->wrapper->hub()->addHSDelegate(heard);
    HistoryReads reads;
    reads.countOn(*m_page, m_chat->wrapper->hs_engine());
    auto window = m_page->view()->window();
    ASSERT_NE(window, nullptr);
    auto renameBob = [&](const char* name) {
        const int before = heard->count;
        m_bob.facade->changeUserDisplayName(name);
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return heard->count > before; }, qvtest::kPatienceMs));
        settle();
    };

    window->orderOut(); // off screen, its rows kept
    renameBob("Robert");
    EXPECT_EQ(reads.all(), 0) << "history reads while hidden";
    EXPECT_TRUE(allRowsNamed("Bob", 1)) << "nobody sees them until the window shows";
    window->orderFront();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return allRowsNamed("Robert", 1); }, qvtest::kPatienceMs));
    settle();
    EXPECT_EQ(reads.all(), 1);

    window->close(); // its rows emptied
    renameBob("Bobby");
    EXPECT_EQ(reads.all(), 1) << "history reads while closed";
    m_services->showChatWindow(m_group, [] {});
    m_services->refreshChatWindow();
    settle();
    EXPECT_TRUE(allRowsNamed("Bobby", 1));
    EXPECT_EQ(reads.all(), 2) << "the opening's read, and no other";
    EXPECT_EQ(reads.onMain(), 0);
}

// The window as a person at the live console meets it: the real clock, a command typed every
// 100 ms.
class ChatAtTheConsole : public ChatConversation {
protected:
    ChatAtTheConsole() { m_realClock = true; }
};

// Bob sends 2,000 messages as fast as he can into the open window while a person types at the
// console: every line is answered while the messages arrive (the display's settling never waits
// for a read that only the console's own thread can start), and at the end the window shows every
// message. How long the longest answer took is printed; the benchmark holds it to its goal.
TEST_F(ChatAtTheConsole, AFloodIntoTheOpenWindowLeavesEveryLineAnsweredAndEveryMessageShown) {
    constexpr int kMessages = 2000;
    std::thread flood([bob = m_bob.facade, group = m_group] {
        for (int i = 0; i < kMessages; ++i)
            (void)bob->sendMessage(0, group, "flood " + std::to_string(i));
    });
    const auto run = pftest::TypedConsole::run(
        "show", std::chrono::milliseconds(100),
        [&] {
            const auto& shown = m_page->messages();
            return !m_page->readsPending() && !shown.empty() &&
                   shown.back()->content == "flood " + std::to_string(kMessages - 1);
        },
        qvtest::kPatience);
    flood.join();
    std::printf(
        "[ figure   ] %zu lines typed every 100 ms during a flood of %d messages: longest answer %.1f ms\n",
        run.typed, kMessages, run.longestMs());
    RecordProperty("longestAnswerMs", static_cast<int>(run.longestMs()));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.done) << "the window never showed every message";
    EXPECT_TRUE(run.allAnswered()) << run.answersMs.size() << " of " << run.typed << " lines answered";
    // Far above any answer a busy machine gives, and below the settling's minute, which an answer
    // took whenever the console waited on itself.
    EXPECT_LT(run.longestMs(), 30'000.0) << "the console waited on itself";
    settle();
    EXPECT_TRUE(showsFreshRows());
    EXPECT_GE(m_page->messages().size(), static_cast<std::size_t>(ChatPageViewController::kPageRows));
    EXPECT_LE(m_page->messages().size(), static_cast<std::size_t>(ChatPageViewController::kRowsKept));
}

} // namespace

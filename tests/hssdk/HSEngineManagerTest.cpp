// The engine manager's bookkeeping on a real im.db in a temporary folder, with its events raised
// directly (as the notifier would): received messages stored once and passed to every handler,
// send results on their rows, a lost connection reported as lost, and private messages that wait,
// per conversation, for their conversation's subscription.
#include "HSEngine.h"
#include "HSEngineManager.h"
#include "HistoryFixture.h"
#include "LogCapture.h"
#include "SharedChatService.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hs::engine {
namespace {

constexpr const char* kRoom = "grpRoom";

// Keeps what reaches a handler. The engine's own workers may report too (a request timing out),
// hence the lock.
class Handler : public IHSEventHandler {
public:
    std::function<void(HSError&)> duringError; // runs inside onHSError

    void onHSError(HSError& error) override {
        if (duringError) duringError(error);
        std::lock_guard<std::mutex> lock(m_mutex);
        errors.push_back(error);
    }
    void onRegister(bool connected) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        registers.push_back(connected);
    }
    void onMessageReciveData(HSMessageBody& message) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        received.push_back(message);
    }
    void onMessageNotSupported(HSMessageBody& message) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        unsupported.push_back(message);
    }
    void onMessageSendSucceed(HSMessageSendBlock& block) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        sent.push_back(block);
    }
    void onJoinConversationSucceed(HSConversationInfo& info) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        joined.push_back(info.id);
    }
    void onGroupMemberNameUpdated(HSGroupMemberInfo& member) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        renamed.push_back(member);
        renamedOn = std::this_thread::get_id();
    }

    std::mutex m_mutex;
    std::vector<HSError> errors;
    std::vector<bool> registers;
    std::vector<HSMessageBody> received;
    std::vector<HSMessageBody> unsupported;
    std::vector<HSMessageSendBlock> sent;
    std::vector<std::string> joined;
    std::vector<HSGroupMemberInfo> renamed;
    std::thread::id renamedOn;
};

class WhiteboardHandler : public IHSWBEventHandler {
public:
    void onMessageReciveData(HSMessageBody& message) override { received.push_back(message); }
    std::vector<HSMessageBody> received;
};

HSMessageBody incoming(int32_t seq, const std::string& content, const std::string& from = "usrBob") {
    HSMessageBody body;
    body.groupId = kRoom;
    body.seq = seq;
    body.content = content;
    body.from = from;
    body.time = "2026-12-13T20:00:00.000Z";
    body.status = HS_MESSAGE_STATUS_UNREAD;
    body.type = HS_MESSAGE_TYPE_PUBLIC;
    body.msgId = "0";
    return body;
}

std::string text(const std::string& data, int version = 1, const char* type = "txt") {
    return R"({"data": ")" + data + R"(", "data_version": )" + std::to_string(version) + R"(, "type": ")" +
           type + R"("})";
}

class Manager : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_manager.initialize(m_dir.path().c_str(), nullptr), 0);
        ASSERT_TRUE(m_manager.sqlite().im_sqlite_open());
        ASSERT_EQ(m_manager.joinNewConversation(kRoom), 0);
        HSGroupMemberInfo bob{kRoom, "Bob", "usrBob", "1002", "", 1};
        m_manager.onConversationSubsInfo(bob);
    }
    void TearDown() override {
        m_manager.unregisterEventHandler(nullptr);
        m_manager.logout();
        m_manager.release();
    }
    HSMessageBody row(int num) {
        HSMessageBody body;
        EXPECT_EQ(m_manager.sqlite().im_get_msg(kRoom, num, body), 0);
        return body;
    }

    test::LogCapture m_log;
    test::TempDir m_dir;
    HSEngineManager m_manager;
    Handler m_first;
    Handler m_second;
};

TEST_F(Manager, ReceivedTextIsStoredOnceAndReachesEveryHandler) {
    m_manager.registerEventHandler(&m_first);
    m_manager.registerEventHandler(&m_second);
    HSMessageBody message = incoming(5, text("hi"));
    m_manager.onMessageReciveData(message);

    EXPECT_EQ(m_manager.getConversationMessageCount(kRoom), 1);
    EXPECT_EQ(m_manager.getConversationUnreadMessageCount(kRoom), 1);
    for (Handler* handler : {&m_first, &m_second}) {
        ASSERT_EQ(handler->received.size(), 1u);
        EXPECT_TRUE(handler->unsupported.empty());
        const HSMessageBody& got = handler->received[0];
        EXPECT_EQ(got.content, "hi");
        EXPECT_EQ(got.name, "Bob");
        EXPECT_EQ(got.external_info, "1002");
        EXPECT_EQ(got.seq, 5);
    }
    EXPECT_EQ(row(1).content, "hi");
    EXPECT_EQ(row(1).status, HS_MESSAGE_STATUS_UNREAD);

    // The same message again: already stored, so no handler takes it as new.
    m_manager.onMessageReciveData(message);
    EXPECT_EQ(m_manager.getConversationMessageCount(kRoom), 1);
    EXPECT_EQ(m_first.received.size(), 1u);
    EXPECT_EQ(m_first.unsupported.size(), 1u);
    EXPECT_EQ(m_second.unsupported.size(), 1u);
}

TEST_F(Manager, SenderWithoutConferenceIdIsNamedByItsOwnId) {
    // Members without a conference-side id all carry "0": the name must be the sender's own.
    HSGroupMemberInfo carol{kRoom, "Carol", "usrCarol", "0", "", 1};
    HSGroupMemberInfo dave{kRoom, "Dave", "usrDave", "0", "", 1};
    m_manager.onConversationSubsInfo(carol);
    m_manager.onConversationSubsInfo(dave);
    m_manager.registerEventHandler(&m_first);
    HSMessageBody message = incoming(7, text("from carol"), "usrCarol");
    m_manager.onMessageReciveData(message);
    ASSERT_EQ(m_first.received.size(), 1u);
    EXPECT_EQ(m_first.received[0].name, "Carol");
    EXPECT_EQ(m_first.received[0].external_info, "0");
}

// A member list is stored by the history's member writer, behind the event thread; a rename it
// finds still reaches the handlers on the event thread, as every other event does.
TEST_F(Manager, ARenameFoundByAMemberListReachesHandlersOnTheEventThread) {
    m_manager.registerEventHandler(&m_first);
    std::mutex mutex;
    std::thread::id eventThread;
    m_first.duringError = [&](HSError&) {
        std::lock_guard<std::mutex> lock(mutex);
        eventThread = std::this_thread::get_id();
    };
    m_manager.engine().postMsg(HS_MSG_NOTIFIER_ERROR_INFO, std::make_shared<HSEventErrorInfo>());
    HSGroupMemberInfo robert{kRoom, "Robert", "usrBob", "1002", "", 1};
    m_manager.onConversationSubsInfo(robert); // Bob, stored by SetUp, renamed
    ASSERT_TRUE(test::eventually([&] {
        std::lock_guard<std::mutex> lock(m_first.m_mutex);
        return !m_first.renamed.empty();
    }));
    std::lock_guard<std::mutex> lock(m_first.m_mutex);
    ASSERT_EQ(m_first.renamed.size(), 1u);
    EXPECT_EQ(m_first.renamed[0].name, "Robert");
    EXPECT_EQ(m_first.renamed[0].hsuserId, "usrBob");
    std::lock_guard<std::mutex> thread(mutex);
    EXPECT_EQ(m_first.renamedOn, eventThread);
    EXPECT_NE(eventThread, std::thread::id());
}

TEST_F(Manager, ReceivedTextIsStoredWithoutAnyHandler) {
    HSMessageBody message = incoming(3, text("kept"));
    m_manager.onMessageReciveData(message);
    EXPECT_EQ(m_manager.getConversationMessageCount(kRoom), 1);
    EXPECT_EQ(row(1).content, "kept");
}

// The history read for callers across the library's boundary hands out a sequence the caller
// gives back to the library to destroy; it holds what the plain read fills in.
TEST_F(Manager, HandedOutHistoryHoldsTheRowsUntilGivenBack) {
    for (int32_t seq : {3, 4}) {
        HSMessageBody message = incoming(seq, text("row " + std::to_string(seq)));
        m_manager.onMessageReciveData(message);
    }
    std::vector<HSMessageBody> plain;
    ASSERT_EQ(m_manager.getConversationMessage(kRoom, 0, 0, plain), 0);
    std::vector<HSMessageBody>* handedOut = nullptr;
    ASSERT_EQ(m_manager.getWinConversationMessage(kRoom, 0, 0, &handedOut), 0);
    ASSERT_NE(handedOut, nullptr);
    ASSERT_EQ(handedOut->size(), 2u);
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ((*handedOut)[i].content, plain[i].content);
        EXPECT_EQ((*handedOut)[i].seq, plain[i].seq);
    }
    m_manager.destroyVectorHSMessageBody(handedOut);
    m_manager.destroyVectorHSMessageBody(nullptr);
    EXPECT_EQ(m_manager.getWinConversationMessage(kRoom, 0, 0, nullptr), 2);
}

// A history that is not open keeps nothing; the texts still reach the handlers as received
// (they were dropped as "not supported"), since the handlers are the only ones left to show them.
TEST_F(Manager, ReceivedTextsReachHandlersWhenTheHistoryCannotKeepThem) {
    m_manager.registerEventHandler(&m_first);
    m_manager.sqlite().im_sqlite_close();
    for (int32_t seq : {5, 6}) {
        HSMessageBody message = incoming(seq, text("unkept " + std::to_string(seq)));
        m_manager.onMessageReciveData(message);
    }
    ASSERT_EQ(m_first.received.size(), 2u);
    EXPECT_EQ(m_first.received[1].content, "unkept 6");
    EXPECT_TRUE(m_first.unsupported.empty());
    // What is no readable text stays unsupported.
    HSMessageBody plain = incoming(7, "plain words");
    m_manager.onMessageReciveData(plain);
    EXPECT_EQ(m_first.unsupported.size(), 1u);
    // A copy the service sends again (a catch-up's page overlapping what came live) is told
    // apart without the history too.
    HSMessageBody again = incoming(5, text("unkept 5"));
    m_manager.onMessageReciveData(again);
    EXPECT_EQ(m_first.received.size(), 2u);
    EXPECT_EQ(m_first.unsupported.size(), 2u);
    ASSERT_TRUE(m_manager.sqlite().im_sqlite_open());
}

TEST_F(Manager, ContentsThatAreNoReadableTextAreNotStored) {
    WhiteboardHandler board;
    m_manager.registerEventHandler(&m_first);
    m_manager.registerWBEventHandler(&board);
    struct Case {
        std::string content;
        const char* whiteboard;
    }; // whiteboard: payload it sees, or null
    const Case cases[] = {{"plain words", nullptr},
                          {text("newer", 2), nullptr},
                          {text("strokes", 1, "wb"), "strokes"},
                          {R"({"type": 1, "data": "x"})", nullptr}};
    int32_t seq = 10;
    size_t boards = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        HSMessageBody message = incoming(++seq, c.content);
        m_manager.onMessageReciveData(message);
        ASSERT_FALSE(m_first.unsupported.empty());
        EXPECT_EQ(m_first.unsupported.back().content, c.content);
        if (c.whiteboard) {
            ASSERT_EQ(board.received.size(), ++boards);
            EXPECT_EQ(board.received.back().content, c.whiteboard);
        }
    }
    EXPECT_TRUE(m_first.received.empty());
    EXPECT_EQ(board.received.size(), 1u);
    EXPECT_EQ(m_manager.getConversationMessageCount(kRoom), 0);
    m_manager.unregisterWBEventHandler(nullptr);
}

TEST_F(Manager, LostConnectionReachesHandlersAsLost) {
    m_manager.registerEventHandler(&m_first);
    m_manager.onRegister(false);
    m_manager.onRegister(true);
    EXPECT_EQ(m_first.registers, (std::vector<bool>{false, true}));
}

TEST_F(Manager, HandlerRegistrationKeepsOrderAndNullClearsAll) {
    EXPECT_EQ(m_manager.registerEventHandler(nullptr), 0);
    m_manager.registerEventHandler(&m_first);
    m_manager.registerEventHandler(&m_second);
    m_manager.registerEventHandler(&m_first);
    m_manager.onRegister(true);
    EXPECT_EQ(m_first.registers.size(), 2u); // registered twice, told twice
    m_manager.unregisterEventHandler(&m_first);
    m_manager.onRegister(true);
    EXPECT_EQ(m_first.registers.size(), 2u);
    EXPECT_EQ(m_second.registers.size(), 2u);
    m_manager.unregisterEventHandler(nullptr);
    m_manager.onRegister(true);
    EXPECT_EQ(m_second.registers.size(), 2u);
}

TEST_F(Manager, SentMessageRowFollowsAcknowledgementAndFailure) {
    m_manager.registerEventHandler(&m_first);
    const std::string delivered = m_manager.sendMessage(HS_MESSAGE_CATEGORY_TEXT, kRoom, "first");
    const std::string refused = m_manager.sendMessage(HS_MESSAGE_CATEGORY_TEXT, kRoom, "second");
    ASSERT_FALSE(delivered.empty());
    ASSERT_FALSE(refused.empty());
    EXPECT_NE(delivered, refused);
    for (int num : {1, 2}) {
        SCOPED_TRACE(num);
        EXPECT_EQ(row(num).status, HS_MESSAGE_STATUS_SENDING);
        EXPECT_EQ(row(num).seq, 0);
    }
    EXPECT_EQ(row(1).msgId, delivered);
    EXPECT_EQ(row(1).content, "first"); // stored as the content JSON, read back as its text

    HSMessageSendBlock block{delivered, 0, 41};
    m_manager.onMessageSendSucceed(block);
    ASSERT_EQ(m_first.sent.size(), 1u);
    EXPECT_EQ(m_first.sent[0].uuId, 1);
    EXPECT_EQ(row(1).status, HS_MESSAGE_STATUS_READ);
    EXPECT_EQ(row(1).seq, 41);

    // The failure is on the row before any handler hears of it.
    int statusDuringError = -1;
    m_first.duringError = [&](HSError&) { statusDuringError = row(2).status; };
    HSError error;
    error.type = hs::common::HS_ERROR_PUBLISH;
    error.msgId = refused;
    error.code = 500;
    m_manager.onHSError(error);
    EXPECT_EQ(statusDuringError, HS_MESSAGE_STATUS_FAILED);
    EXPECT_EQ(row(1).status, HS_MESSAGE_STATUS_READ);
}

// Acknowledgements that arrive together are written in one transaction: each handler hears of
// them in order, and only once the rows are committed (a second connection already sees them).
TEST_F(Manager, AcknowledgementsArrivingTogetherReachHandlersInOrderOnceDurable) {
    std::vector<std::string> ids;
    for (const char* content : {"one", "two", "three"})
        ids.push_back(m_manager.sendMessage(HS_MESSAGE_CATEGORY_TEXT, kRoom, content));
    test::RawDb raw(m_dir.path() + "/im.db");
    struct Seen {
        std::string msgId;
        int32_t uuId;
        std::vector<std::string> committed; // status and seq of the row, read on another connection
    };
    std::vector<Seen> seen;
    struct Recorder : IHSEventHandler {
        std::function<void(HSMessageSendBlock&)> onSent;
        void onMessageSendSucceed(HSMessageSendBlock& block) override { onSent(block); }
    } recorder;
    recorder.onSent = [&](HSMessageSendBlock& block) {
        seen.push_back({block.msgId, block.uuId,
                        raw.column("SELECT status || '/' || seq FROM \"grpRoom\" WHERE msgId = '" + block.msgId +
                                   "';")});
    };
    m_manager.registerEventHandler(&recorder);
    std::vector<HSMessageSendBlock> blocks;
    for (size_t i = 0; i < ids.size(); ++i)
        blocks.push_back(HSMessageSendBlock{ids[i], 0, static_cast<int32_t>(51 + i)});
    m_manager.onMessagesSendSucceed(blocks);

    ASSERT_EQ(seen.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].msgId, ids[i]);
        EXPECT_EQ(seen[i].uuId, static_cast<int32_t>(i + 1));
        EXPECT_EQ(seen[i].committed, std::vector<std::string>{"0/" + std::to_string(51 + i)});
    }
}

// When the transaction carrying a group of acknowledgements does not commit, no handler is told
// of a delivery the history does not hold: every message of the group is reported failed.
TEST_F(Manager, AcknowledgementsWhoseWriteFailsAreReportedAsFailedSends) {
    m_manager.registerEventHandler(&m_first);
    const std::string first = m_manager.sendMessage(HS_MESSAGE_CATEGORY_TEXT, kRoom, "first");
    const std::string second = m_manager.sendMessage(HS_MESSAGE_CATEGORY_TEXT, kRoom, "second");
    ASSERT_EQ(row(2).status, HS_MESSAGE_STATUS_SENDING); // both rows written
    test::RawDb raw(m_dir.path() + "/im.db");
    // As a full disk would: the statement fails and takes the whole transaction with it.
    raw.exec("CREATE TRIGGER refuse BEFORE UPDATE OF status ON \"grpRoom\" "
             "BEGIN SELECT RAISE(ROLLBACK, 'disk full'); END;");
    std::vector<HSMessageSendBlock> blocks{{first, 0, 61}, {second, 0, 62}};
    m_manager.onMessagesSendSucceed(blocks);

    EXPECT_TRUE(m_first.sent.empty());
    // The failed write itself is reported as well, apart, through the engine's thread.
    std::vector<HSError> publish;
    {
        std::lock_guard<std::mutex> lock(m_first.m_mutex);
        for (const HSError& error : m_first.errors)
            if (error.type == hs::common::HS_ERROR_PUBLISH) publish.push_back(error);
    }
    ASSERT_EQ(publish.size(), 2u);
    const std::string expected[] = {first, second};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(publish[i].msgId, expected[i]);
        EXPECT_EQ(publish[i].code, 500);
        EXPECT_EQ(publish[i].reason, "storage");
        EXPECT_EQ(row(static_cast<int>(i) + 1).status, HS_MESSAGE_STATUS_SENDING);
    }
}

TEST_F(Manager, MessagesThatCannotBeSentAreNeitherStoredNorSent) {
    struct Case {
        int category;
        const char* conversation;
    };
    const Case cases[] = {{HS_MESSAGE_CATEGORY_TEXT, "room42"},
                          {HS_MESSAGE_CATEGORY_TEXT, ""},
                          {2, kRoom},
                          {-1, kRoom},
                          {HS_MESSAGE_CATEGORY_WHITEBOARD, kRoom}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.conversation) + " " + std::to_string(c.category));
        const std::string id =
            m_manager.sendMessage(static_cast<_HS_MESSAGE_CATEGORY>(c.category), c.conversation, "x");
        // A whiteboard message is published but never stored.
        EXPECT_EQ(id.empty(), c.category != HS_MESSAGE_CATEGORY_WHITEBOARD);
    }
    EXPECT_EQ(m_manager.getConversationMessageCount(kRoom), 0);
}

TEST_F(Manager, PrivateMessagesWaitForTheirOwnConversation) {
    m_manager.registerEventHandler(&m_first);
    EXPECT_EQ(m_manager.sendMessage(HS_MESSAGE_CATEGORY_TEXT, "usrCarol", "one"), "");
    EXPECT_EQ(m_manager.sendMessage(HS_MESSAGE_CATEGORY_TEXT, "usrCarol", "two"), "");
    EXPECT_EQ(m_manager.sendMessage(HS_MESSAGE_CATEGORY_TEXT, "usrDave", "three"), "");
    EXPECT_EQ(m_manager.pendingPrivateCount("usrCarol"), 2u);
    EXPECT_EQ(m_manager.pendingPrivateCount("usrDave"), 1u);
    for (int num : {1, 2, 3}) {
        SCOPED_TRACE(num);
        EXPECT_EQ(row(num).status, HS_MESSAGE_STATUS_SENDING);
        EXPECT_EQ(row(num).msgId, "0");
        EXPECT_EQ(row(num).type, HS_MESSAGE_TYPE_PRIVATE);
    }

    HSConversationInfo carol{"", "usrCarol", 1, true};
    m_manager.onJoinConversationSucceed(carol);
    EXPECT_EQ(m_manager.pendingPrivateCount("usrCarol"), 0u);
    EXPECT_EQ(m_manager.pendingPrivateCount("usrDave"), 1u);
    const std::string one = row(1).msgId;
    const std::string two = row(2).msgId;
    EXPECT_NE(one, "0");
    EXPECT_NE(two, "0");
    EXPECT_NE(one, two);
    EXPECT_EQ(row(3).msgId, "0");
    EXPECT_TRUE(m_first.joined.empty()); // a private subscription is no joined meeting

    // A second confirmation publishes nothing again.
    m_manager.onJoinConversationSucceed(carol);
    EXPECT_EQ(row(1).msgId, one);
    EXPECT_EQ(row(2).msgId, two);

    // A refused subscription fails its conversation's waiting messages, and only those.
    HSError refused;
    refused.type = hs::common::HS_ERROR_SUBSCRIBE;
    refused.code = 404;
    refused.topic = "usrDave";
    m_manager.onHSError(refused);
    EXPECT_EQ(m_manager.pendingPrivateCount("usrDave"), 0u);
    EXPECT_EQ(row(3).status, HS_MESSAGE_STATUS_FAILED);
    EXPECT_EQ(row(1).status, HS_MESSAGE_STATUS_SENDING); // still awaiting its acknowledgement
    ASSERT_EQ(m_first.errors.size(), 1u);
    EXPECT_EQ(m_first.errors[0].type, hs::common::HS_ERROR_SUBSCRIBE);
}

TEST_F(Manager, TwoRoomsJoinedOneAfterTheOtherEachKeepOnlyTheirOwnMessages) {
    constexpr const char* kSecond = "grpSecondRoom";
    m_manager.registerEventHandler(&m_first);
    auto receive = [&](const char* room, int32_t seq) {
        HSMessageBody message = incoming(seq, text(std::string(room) + " " + std::to_string(seq)));
        message.groupId = room;
        m_manager.onMessageReciveData(message);
    };
    for (int32_t seq : {1, 2, 3})
        receive(kRoom, seq);
    ASSERT_EQ(m_manager.joinNewConversation(kSecond), 0);
    // The second room's messages, and the first room's replayed (and one new) behind them.
    for (int32_t seq : {1, 2})
        receive(kSecond, seq);
    for (int32_t seq : {1, 2, 3, 4})
        receive(kRoom, seq);
    receive(kSecond, 3);

    struct Case {
        const char* room;
        int count;
    };
    for (const Case& c : {Case{kRoom, 4}, Case{kSecond, 3}}) {
        SCOPED_TRACE(c.room);
        std::vector<HSMessageBody> page;
        ASSERT_EQ(m_manager.getConversationMessage(c.room, 0, 0, page), 0);
        ASSERT_EQ(static_cast<int>(page.size()), c.count);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(page[i].num, i + 1);
            EXPECT_EQ(page[i].seq, i + 1);
            EXPECT_EQ(page[i].groupId, c.room);
            EXPECT_EQ(page[i].content, std::string(c.room) + " " + std::to_string(i + 1));
        }
    }
    EXPECT_EQ(m_first.received.size(), 7u);
    EXPECT_EQ(m_first.unsupported.size(), 3u); // the replayed ones
}

} // namespace
} // namespace hs::engine

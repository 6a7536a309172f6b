// The history against a chat service that numbers a topic anew: the seq a subscription follows
// from, and the rows held when the service's creation time of the topic changes. On a real
// im.db in a temporary folder.
#include "HistoryFixture.h"

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace hs::engine {
namespace {

using test::HistoryTest;
using test::publicMessage;
using test::RawDb;

// A line the user sent, as its acknowledgement leaves it: the request's id, the service's seq.
HSMessageBody ownLine(const std::string& group, int seq, const std::string& msgId) {
    HSMessageBody line = publicMessage(group, test::textContent("mine"), HS_MESSAGE_STATUS_READ, seq);
    line.msgId = msgId;
    return line;
}

// The user's lines are stored as they are sent, and may be numbered past a gap still owed: what a
// subscription follows from is the highest seq received, and theirs only where nothing was.
TEST_F(HistoryTest, TheHighestSeqHeldIsThatOfTheMessagesReceived) {
    m_store.im_set_conversationId("grpGap"); // the table the rows stored go to
    for (int seq : {1, 2, 3})
        store(publicMessage("grpGap", "hi", HS_MESSAGE_STATUS_UNREAD, seq));
    store(ownLine("grpGap", 3022, "7"));
    m_store.im_set_conversationId("grpAlone");
    store(ownLine("grpAlone", 4, "8"));
    store(ownLine("grpAlone", 0, "9")); // not acknowledged
    struct Case {
        const char* topic;
        std::pair<int32_t, int32_t> range;
    };
    const Case cases[] = {{"grpGap", {1, 3}}, {"grpAlone", {4, 4}}, {"grpNeverSeen", {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic);
        EXPECT_EQ(m_store.im_get_seq_range(c.topic), c.range);
    }
}

// A topic holding seqs 1..3 (two received, the user's own last) hears the service's creation
// time and newest seq. Another creation time moves nothing on its word alone: what the history
// holds is to be compared with the service's messages from the first (the catch-up is recorded
// owed from 0). A newest below what is held (the service lost what came after it) keeps the rows
// past it apart, their place and text kept, their seqs below 1.
TEST_F(HistoryTest, WhatTheServiceTellsOfATopicSetsWhereItsNumberingIsInDoubt) {
    struct Case {
        const char* name;
        const char* recorded; // the creation time recorded before; nullptr: none (an older file)
        const char* created;
        int32_t newest;
        int32_t from;                       // what the history answers
        std::vector<int> seqs;              // of the rows afterwards, in their order
        std::optional<int32_t> resumePoint; // where the next subscription starts
    };
    const std::vector<int> kept{1, 2, 3};
    const Case cases[] = {
        {"first record", nullptr, "2026-12-16T10:00:00.000Z", 3, 0, kept, 2},
        {"same creation", "2026-12-16T10:00:00.000Z", "2026-12-16T10:00:00.000Z", 0, 0, kept, 2},
        {"new creation", "2026-12-16T10:00:00.000Z", "2026-12-16T11:00:00.000Z", 5, 1, kept, 0},
        {"new creation, nothing said yet", "2026-12-16T10:00:00.000Z", "2026-12-16T11:00:00.000Z", 0, 1, kept,
         0},
        {"same creation, newest below held",
         "2026-12-16T10:00:00.000Z",
         "2026-12-16T10:00:00.000Z",
         1,
         2,
         {1, -2, -1},
         1},
        {"older file, newest below held", nullptr, "2026-12-16T11:00:00.000Z", 2, 3, {1, 2, -1}, 2},
        {"older file, newest not told", nullptr, "2026-12-16T11:00:00.000Z", 0, 0, kept, 2},
        {"older file, newest past held", nullptr, "2026-12-16T11:00:00.000Z", 4, 0, kept, 2},
    };
    int topics = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string group = "grpRoom" + std::to_string(++topics);
        m_store.im_set_conversationId(group); // the table the rows stored go to
        for (int seq : {1, 2})
            store(publicMessage(group, "before " + std::to_string(seq), HS_MESSAGE_STATUS_UNREAD, seq));
        store(ownLine(group, 3, "1"));
        RawDb(dbPath()).exec("DROP TABLE IF EXISTS im_topic_created"); // as an older build leaves it
        if (c.recorded) {
            EXPECT_EQ(m_store.im_note_topic_created(group, c.recorded, 3), 0);
        }

        EXPECT_EQ(m_store.im_note_topic_created(group, c.created, c.newest), c.from);
        EXPECT_EQ(m_store.im_note_topic_created(group, c.created, c.newest), 0) << "told once";
        EXPECT_EQ(m_store.im_get_resume_point(group), c.resumePoint);
        std::vector<HSMessageBody> rows;
        ASSERT_EQ(m_store.im_get_request_grp_msg(group, 0, 0, rows), HS_SQLITE_OK);
        std::vector<int> seqs;
        for (const HSMessageBody& row : rows)
            seqs.push_back(row.seq);
        EXPECT_EQ(seqs, c.seqs);
    }
}

// A received message is the one held only with the sender, time and text of the row of its seq
// (the user's own row, stored as it was sent: its sender and text). Another message there means
// the service numbers the topic anew from that seq: the rows held from there are kept apart, and
// one of them fetched again is that row, which takes its seq again; nothing is stored twice.
TEST_F(HistoryTest, ASeqHeldWithAnotherSenderTimeOrTextIsNumberedAnewFromThere) {
    struct Case {
        const char* name;
        const char* from;
        const char* time;
        const char* text;
        int result;
        std::vector<std::pair<int, std::string>> rows; // seq and text, in the rows' order
    };
    const char* const kTime = "2026-12-13T10:00:00Z"; // publicMessage's
    using Rows = std::vector<std::pair<int, std::string>>;
    const Rows held{{1, "one"}, {2, "two"}, {3, "three"}, {4, "mine"}};
    const Case cases[] = {
        {"the same message", "usrSender", kTime, "two", HS_SQLITE_EXISTS, held},
        {"another sender",
         "usrOther",
         kTime,
         "two",
         HS_SQLITE_NUMBERED_ANEW,
         {{1, "one"}, {-3, "two"}, {-2, "three"}, {-1, "mine"}, {2, "two"}}},
        {"another time",
         "usrSender",
         "2026-12-13T11:00:00Z",
         "two",
         HS_SQLITE_NUMBERED_ANEW,
         {{1, "one"}, {-3, "two"}, {-2, "three"}, {-1, "mine"}, {2, "two"}}},
        {"another text",
         "usrSender",
         kTime,
         "deux",
         HS_SQLITE_NUMBERED_ANEW,
         {{1, "one"}, {-3, "two"}, {-2, "three"}, {-1, "mine"}, {2, "deux"}}},
    };
    ASSERT_TRUE(m_store.im_record_own_account("usrMe"));
    int topics = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string group = "grpSeq" + std::to_string(++topics);
        m_store.im_set_conversationId(group);
        int seq = 0;
        for (const char* text : {"one", "two", "three"})
            store(publicMessage(group, text, HS_MESSAGE_STATUS_UNREAD, ++seq));
        HSMessageBody own = ownLine(group, 4, "1");
        own.from = "usrMe";
        store(own);
        HSMessageBody again = publicMessage(group, c.text, HS_MESSAGE_STATUS_UNREAD, 2);
        again.from = c.from;
        again.time = c.time;
        EXPECT_EQ(m_store.im_queue_received_message(again), c.result);
        m_store.im_flush();
        // The service's copies of what the history held past seq 2 (the own line as it sends it
        // back: its text, at the service's time): the rows held, wherever they are now.
        HSMessageBody three = publicMessage(group, "three", HS_MESSAGE_STATUS_UNREAD, 3);
        HSMessageBody mine = publicMessage(group, "mine", HS_MESSAGE_STATUS_UNREAD, 4);
        mine.from = "usrMe";
        mine.time = "2026-12-13T10:00:07.123Z";
        EXPECT_EQ(m_store.im_queue_received_message(three), HS_SQLITE_EXISTS);
        EXPECT_EQ(m_store.im_queue_received_message(mine), HS_SQLITE_EXISTS);
        m_store.im_flush();
        std::vector<HSMessageBody> rows;
        ASSERT_EQ(m_store.im_get_request_grp_msg(group, 0, 0, rows), HS_SQLITE_OK);
        Rows seen;
        for (const HSMessageBody& row : rows)
            seen.emplace_back(row.seq, row.content);
        Rows expected = c.rows;
        for (auto& [rowSeq, text] : expected)
            if (text == "three" || text == "mine") rowSeq = text == "three" ? 3 : 4; // fetched again
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(m_store.im_get_seq_range(group), std::make_pair(1, 3));
    }
}

// A service that lost its accounts (killed and started on an older store) signs the user in as
// a new account, and a line sent while it was away comes back from that one: it is the user's
// own row, held at its seq or kept apart, not another message. Taken for one, it numbered the
// topic anew and the line was stored and shown twice.
TEST_F(HistoryTest, TheUsersOwnLineSentBackFromAnotherOfItsAccountsIsTheRowHeld) {
    const std::string group = "grpOwnAgain";
    ASSERT_TRUE(m_store.im_record_own_account("usrMe"));
    ASSERT_TRUE(m_store.im_record_own_account("usrMeAgain"));
    m_store.im_set_conversationId(group);
    store(publicMessage(group, "one", HS_MESSAGE_STATUS_UNREAD, 1));
    HSMessageBody own = ownLine(group, 2, "1");
    own.from = "usrMe";
    store(own);
    const auto sentBack = [&](int seq) {
        HSMessageBody copy = publicMessage(group, "mine", HS_MESSAGE_STATUS_UNREAD, seq);
        copy.from = "usrMeAgain";
        copy.time = "2026-12-13T10:00:07.123Z";
        return m_store.im_queue_received_message(copy);
    };
    const auto rows = [&] {
        m_store.im_flush();
        std::vector<HSMessageBody> read;
        EXPECT_EQ(m_store.im_get_request_grp_msg(group, 0, 0, read), HS_SQLITE_OK);
        std::vector<std::pair<int, std::string>> seen;
        for (const HSMessageBody& row : read)
            seen.emplace_back(row.seq, row.content);
        return seen;
    };
    using Rows = std::vector<std::pair<int, std::string>>;

    EXPECT_EQ(sentBack(2), HS_SQLITE_EXISTS);
    EXPECT_EQ(rows(), (Rows{{1, "one"}, {2, "mine"}}));

    // Another sender's line at seq 2 keeps the own row apart; its copy at seq 3 is that row.
    HSMessageBody other = publicMessage(group, "deux", HS_MESSAGE_STATUS_UNREAD, 2);
    other.from = "usrOther";
    EXPECT_EQ(m_store.im_queue_received_message(other), HS_SQLITE_NUMBERED_ANEW);
    EXPECT_EQ(sentBack(3), HS_SQLITE_EXISTS);
    EXPECT_EQ(rows(), (Rows{{1, "one"}, {3, "mine"}, {2, "deux"}}));
}

// The service took the user's line but its answer was lost (the row failed or still sending):
// its copy, from any of the user's accounts and held nowhere else, is that row, which takes the
// seq and is delivered. The rows at seq 0 are no rows kept apart: the search of those matched
// them by text, restored the seq and left the row failed, and took a message of the same sender,
// time and text for a row still sending. A line held at its seq (said before) is no copy.
TEST_F(HistoryTest, TheServicesCopyOfTheUsersRowStillSendingOrFailedIsThatRowDelivered) {
    const std::string group = "grpLostAnswer";
    ASSERT_TRUE(m_store.im_record_own_account("usrMe"));
    ASSERT_TRUE(m_store.im_record_own_account("usrMeAgain"));
    m_store.im_set_conversationId(group);
    struct Row {
        const char* text;
        const char* from;
        int status;
        int seq;
        const char* msgId;
    };
    const Row held[] = {
        {"hi", "usrSender", HS_MESSAGE_STATUS_READ, 1, "0"},
        {"ok", "usrMe", HS_MESSAGE_STATUS_READ, 2, "1"},           // said and delivered
        {"ok", "usrMe", HS_MESSAGE_STATUS_FAILED, 0, "2"},         // said again, its answer lost
        {"later", "usrMe", HS_MESSAGE_STATUS_SENDING, 0, "3"},     // answer not come yet
        {"never", "usrMe", HS_MESSAGE_STATUS_FAILED, 0, "0"},      // never handed to the service
        {"bench", "usrSender", HS_MESSAGE_STATUS_SENDING, 0, "4"}, // sent from no account of the user's
    };
    for (const Row& row : held) {
        HSMessageBody body = ownLine(group, row.seq, row.msgId);
        body.content = row.msgId == std::string("0") && row.status == HS_MESSAGE_STATUS_READ
                           ? row.text
                           : test::textContent(row.text);
        body.from = row.from;
        body.status = row.status;
        store(body);
    }
    struct Copy {
        const char* text;
        const char* from;
        int seq;
        int result;
        int32_t num; // the row delivered
    };
    const Copy copies[] = {
        {"ok", "usrMeAgain", 2, HS_SQLITE_EXISTS, 0},  // the first "ok", fetched again
        {"ok", "usrMeAgain", 4, HS_SQLITE_OWN_ROW, 3}, // the second, from another of the accounts
        {"later", "usrMe", 5, HS_SQLITE_OWN_ROW, 4},   // still sending
        {"never", "usrMe", 6, HS_SQLITE_OK, 0},        // no row of it was handed to the service
        {"ok", "usrOther", 7, HS_SQLITE_OK, 0},        // another member's
        {"bench", "usrSender", 8, HS_SQLITE_OK, 0},    // the sent row's sender, time and text
    };
    for (const Copy& c : copies) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.seq));
        HSMessageBody copy = publicMessage(group, c.text, HS_MESSAGE_STATUS_UNREAD, c.seq);
        copy.from = c.from;
        if (c.from == std::string("usrSender")) copy.time = "2026-12-13T10:00:00Z"; // the sent row's
        HSOwnCopy own;
        EXPECT_EQ(m_store.im_queue_received_message(copy, &own), c.result);
        EXPECT_EQ(own.num, c.num);
        if (c.num != 0) {
            EXPECT_EQ(own.msgId, held[c.num - 1].msgId);
        }
    }
    m_store.im_flush();
    std::vector<HSMessageBody> rows;
    ASSERT_EQ(m_store.im_get_request_grp_msg(group, 0, 0, rows, HSSqlite::ReadMark::keepUnread),
              HS_SQLITE_OK);
    std::vector<std::tuple<std::string, int, int>> seen; // text, seq, status
    for (const HSMessageBody& row : rows)
        seen.emplace_back(row.content, row.seq, row.status);
    EXPECT_EQ(seen, (std::vector<std::tuple<std::string, int, int>>{{"hi", 1, 0},
                                                                    {"ok", 2, 0},
                                                                    {"ok", 4, 0},
                                                                    {"later", 5, 0},
                                                                    {"never", 0, 3},
                                                                    {"bench", 0, 2},
                                                                    {"never", 6, 1},
                                                                    {"ok", 7, 1},
                                                                    {"bench", 8, 1}}));
}

// A second numbering anew moves the rows of every numbering before it further down, still
// apart and in order.
TEST_F(HistoryTest, NumberingsAnewStayApartAndInOrder) {
    const std::string group = "grpAgain";
    const char* const creations[] = {"2026-12-16T10:00:00.000Z", "2026-12-16T11:00:00.000Z",
                                     "2026-12-16T12:00:00.000Z"};
    for (const char* created : creations) {
        SCOPED_TRACE(created);
        m_store.im_note_topic_created(group, created, 0);
        const int anew = created == creations[0] ? HS_SQLITE_OK : HS_SQLITE_NUMBERED_ANEW;
        ASSERT_EQ(
            m_store.im_queue_received_message(publicMessage(group, created, HS_MESSAGE_STATUS_UNREAD, 1)),
            anew);
        // Seq 2 is found held by another message, or already kept apart by the write of seq 1.
        const int second =
            m_store.im_queue_received_message(publicMessage(group, created, HS_MESSAGE_STATUS_UNREAD, 2));
        ASSERT_TRUE(second == HS_SQLITE_OK || second == anew) << second;
        m_store.im_flush();
    }
    std::vector<HSMessageBody> rows;
    ASSERT_EQ(m_store.im_get_request_grp_msg(group, 0, 0, rows), HS_SQLITE_OK);
    std::vector<int> seqs;
    for (const HSMessageBody& row : rows)
        seqs.push_back(row.seq);
    EXPECT_EQ(seqs, (std::vector<int>{-5, -4, -2, -1, 1, 2}));
    EXPECT_EQ(m_store.im_get_seq_range(group), std::make_pair(1, 2));
}

} // namespace
} // namespace hs::engine

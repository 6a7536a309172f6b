// The history against a chat service that numbers a topic anew: the seq a subscription follows
// from, and the rows held when the service's creation time of the topic changes. On a real
// im.db in a temporary folder.
#include "HistoryFixture.h"

#include <algorithm>
#include <string>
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
// time and newest seq. Numbered anew, its rows keep their place and text with seqs below 1, and
// the new numbering's 1..3 are stored as new messages after them.
TEST_F(HistoryTest, ATopicNumberedAnewKeepsItsRowsApartFromTheNewNumbers) {
    struct Case {
        const char* name;
        const char* recorded; // the creation time recorded before; nullptr: none (an older file)
        const char* created;
        int32_t newest;
        bool restarted;
    };
    const Case cases[] = {
        {"first record", nullptr, "2026-12-16T10:00:00.000Z", 3, false},
        {"same creation", "2026-12-16T10:00:00.000Z", "2026-12-16T10:00:00.000Z", 0, false},
        {"new creation", "2026-12-16T10:00:00.000Z", "2026-12-16T11:00:00.000Z", 5, true},
        {"new creation, nothing said yet", "2026-12-16T10:00:00.000Z", "2026-12-16T11:00:00.000Z", 0, true},
        {"older file, newest below held", nullptr, "2026-12-16T11:00:00.000Z", 2, true},
        {"older file, newest not told", nullptr, "2026-12-16T11:00:00.000Z", 0, false},
        {"older file, newest past held", nullptr, "2026-12-16T11:00:00.000Z", 4, false},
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
            EXPECT_FALSE(m_store.im_note_topic_created(group, c.recorded, 3));
        }

        EXPECT_EQ(m_store.im_note_topic_created(group, c.created, c.newest), c.restarted);
        EXPECT_FALSE(m_store.im_note_topic_created(group, c.created, c.newest)) << "told once";
        EXPECT_EQ(m_store.im_get_seq_range(group), c.restarted ? std::make_pair(0, 0) : std::make_pair(1, 2));
        for (int seq : {1, 2, 3}) {
            const int result = m_store.im_queue_received_message(
                publicMessage(group, "after " + std::to_string(seq), HS_MESSAGE_STATUS_UNREAD, seq));
            EXPECT_EQ(result, c.restarted ? HS_SQLITE_OK : HS_SQLITE_EXISTS) << seq;
        }
        m_store.im_flush();
        std::vector<HSMessageBody> rows;
        ASSERT_EQ(m_store.im_get_request_grp_msg(group, 0, 0, rows), HS_SQLITE_OK);
        std::vector<std::pair<int, std::string>> seen;
        for (const HSMessageBody& row : rows)
            seen.emplace_back(row.seq, row.content.substr(0, 6));
        using Seen = std::vector<std::pair<int, std::string>>;
        const std::string own = "mine";
        const Seen expected = c.restarted ? Seen{{-3, "before"}, {-2, "before"}, {-1, own},
                                                 {1, "after "},  {2, "after "},  {3, "after "}}
                                          : Seen{{1, "before"}, {2, "before"}, {3, own}};
        EXPECT_EQ(seen, expected);
    }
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
        for (int seq : {1, 2})
            ASSERT_EQ(m_store.im_queue_received_message(
                          publicMessage(group, created, HS_MESSAGE_STATUS_UNREAD, seq)),
                      HS_SQLITE_OK);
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

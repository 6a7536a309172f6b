// The history store's message tables on real im.db files: paging by position, the content kinds
// a read shows or hides, send results, mark-read and unread counts, duplicates, and an older
// file written with the original statements.
#include "HistoryFixture.h"
#include "tests/main/Patience.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace hs::engine::test {
namespace {

std::vector<int> numbers(const std::vector<HSMessageBody>& messages) {
    std::vector<int> result;
    for (const HSMessageBody& message : messages)
        result.push_back(message.num);
    return result;
}

// Both ends are included, so range(21, 30) gives ten numbers, and a last below first gives an
// empty list.
std::vector<int> range(int first, int last) {
    std::vector<int> result;
    for (int i = first; i <= last; ++i)
        result.push_back(i);
    return result;
}

// The fresh table numbers its rows from 1, so row i holds "m" followed by i. The cases fit a
// window that starts at max(1, seq - length + 1) and runs for length rows. A window that would
// start below 1 is moved up rather than cut short: {5, 10} returns 1 to 10, not 1 to 5. One that
// runs past the end returns just what is there: {101, 2} covers 100 and 101 and returns row 100.
TEST_F(HistoryTest, PageIsTheRowsEndingAtSeq) {
    for (int i = 1; i <= 100; ++i)
        store(publicMessage(kGroup, textContent("m" + std::to_string(i))));
    struct Case {
        int seq, length;
        std::vector<int> expected;
    };
    // Length 0 asks for the whole table, whereas a negative length gives an empty page. Even the
    // empty pages for {3, -1} and {150, 10} report HS_SQLITE_OK, because the table has rows.
    const Case cases[] = {
        {30, 10, range(21, 30)}, {5, 10, range(1, 10)}, {0, 0, range(1, 100)}, {100, 48, range(53, 100)},
        {50, 50, range(1, 50)},  {-7, 3, range(1, 3)},  {3, -1, {}},           {150, 10, {}},
        {101, 2, {100}},         {1, 1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seq " << c.seq << " length " << c.length);
        // The page starts with a stale entry, so the comparison below also proves that a read
        // replaces what the caller's vector held, even when the result is empty.
        std::vector<HSMessageBody> page{publicMessage(kGroup, "left over")};
        EXPECT_EQ(m_store.im_get_request_grp_msg(kGroup, c.seq, c.length, page), HS_SQLITE_OK);
        EXPECT_EQ(numbers(page), c.expected);
        if (!page.empty()) {
            // The stored content is the wrapped form made by textContent. A page hands back the
            // bare text, which is why it compares equal to "m30" and the like.
            EXPECT_EQ(page.front().content, "m" + std::to_string(page.front().num));
        }
    }
    std::vector<HSMessageBody> page;
    // HS_SQLITE_NO_DATA is for a table that is missing or has no rows, unlike the empty windows
    // above. The second table is made through another connection and has only a num column, so the
    // read must notice that it is empty without relying on the usual columns.
    EXPECT_EQ(m_store.im_get_request_grp_msg("grpNothingHere", 0, 0, page), HS_SQLITE_NO_DATA);
    RawDb(dbPath()).exec("CREATE TABLE grpEmpty (num INTEGER)");
    EXPECT_EQ(m_store.im_get_request_grp_msg("grpEmpty", 10, 10, page), HS_SQLITE_NO_DATA);
}

// The rows get the numbers 1 to 8 in the order they are stored, and the expectations below refer
// to them by number: 1 is between strangers, 2 and 3 concern the current user, 4, 5 and 7 are
// kinds a page hides, 6 and 8 are shown.
TEST_F(HistoryTest, ReadsShowTextsAndHideOtherKinds) {
    // A private row of two other users first: the whole-table read must skip it and go on.
    HSMessageBody foreign = publicMessage(kGroup, textContent("between others"));
    foreign.type = HS_MESSAGE_TYPE_PRIVATE;
    foreign.from = "usrX";
    foreign.receiveId = "usrY";
    store(foreign);
    HSMessageBody toMe = foreign;
    toMe.content = textContent("for me");
    toMe.receiveId = "usrMe";
    store(toMe);
    // Sender and addressee are still two other users here. Only the external id "1001" ties the
    // row to the current user, so a filter that compared user ids alone would hide it.
    HSMessageBody fromMeWithId = foreign;
    fromMeWithId.content = textContent("from me by external id");
    fromMeWithId.external_info = "1001";
    store(fromMeWithId);
    store(publicMessage(kGroup, textContent("board", 1, "wb")));
    store(publicMessage(kGroup, textContent("newer", 2)));
    store(publicMessage(kGroup, "plain 'text' as received"));
    store(publicMessage(kGroup, R"({"type": 7, "data": "x"})"));
    store(publicMessage(kGroup, R"({"type": "txt", "data_version": 1})"));

    std::vector<HSMessageBody> page;
    ASSERT_EQ(m_store.im_get_request_grp_msg(kGroup, 0, 0, page), HS_SQLITE_OK);
    // Hidden rows leave gaps in the numbers, and a page is not renumbered to close them. Callers
    // must take positions from num and not from the index in the vector.
    EXPECT_EQ(numbers(page), (std::vector<int>{2, 3, 6, 8}));
    ASSERT_EQ(page.size(), 4U);
    EXPECT_EQ(page[0].content, "for me");
    EXPECT_EQ(page[1].content, "from me by external id");
    EXPECT_EQ(page[2].content, "plain 'text' as received");
    EXPECT_EQ(page[3].content, R"({"type": "txt", "data_version": 1})")
        << "a text without data stays as stored";

    struct Case {
        int num;
        int result;
        std::string content;
    };
    // Reading one row of a hidden kind reports HS_SQLITE_NO_DATA but still fills the output with
    // the number and the content as stored. The result code, not an empty body, tells the caller
    // that the row is not to be shown.
    const Case one[] = {{2, HS_SQLITE_OK, "for me"},
                        {4, HS_SQLITE_NO_DATA, textContent("board", 1, "wb")},
                        {5, HS_SQLITE_NO_DATA, textContent("newer", 2)},
                        {7, HS_SQLITE_NO_DATA, R"({"type": 7, "data": "x"})"}};
    for (const Case& c : one) {
        SCOPED_TRACE(c.num);
        HSMessageBody out;
        EXPECT_EQ(m_store.im_get_msg(kGroup, c.num, out), c.result);
        EXPECT_EQ(out.num, c.num);
        EXPECT_EQ(out.content, c.content);
    }
    // A number without a row still returns HS_SQLITE_OK and leaves the output as it was. A caller
    // that must know whether the row exists has to look at the body, for example at its num, and
    // not just at the result.
    HSMessageBody untouched = publicMessage(kGroup, "unchanged");
    EXPECT_EQ(m_store.im_get_msg(kGroup, 99, untouched), HS_SQLITE_OK);
    EXPECT_EQ(untouched.content, "unchanged");

    HSMessageBody last;
    EXPECT_EQ(m_store.im_get_last_msg(kGroup, last), HS_SQLITE_OK);
    EXPECT_EQ(last.num, 8);
    store(publicMessage(kGroup, textContent("board", 1, "wb")));
    EXPECT_EQ(m_store.im_get_last_msg(kGroup, last), HS_SQLITE_OK);
    EXPECT_EQ(last.content, textContent("board", 1, "wb")) << "the last message shows other kinds as stored";
    // The last-message read tells two unshown kinds apart: the "wb" content at version 1 is
    // returned as stored, while the text at version 2 is refused. A missing table gives a third
    // result, HS_SQLITE_NO_DATA.
    store(publicMessage(kGroup, textContent("newer", 2)));
    EXPECT_EQ(m_store.im_get_last_msg(kGroup, last), HS_SQLITE_REFUSED);
    EXPECT_EQ(m_store.im_get_last_msg("grpNothingHere", last), HS_SQLITE_NO_DATA);
}

// The message table has no column for the addressee's name, so a read must find it among the
// conversation's members by receiveId. "usrZ" shows that a member whose external id is "0" is
// still found, and "usrGone" that an unknown addressee gives an empty name, not an error.
TEST_F(HistoryTest, PrivateRowsNameTheirAddressee) {
    m_store.im_insert_member(HSGroupMemberInfo{kGroup, "Yan", "usrY", "2002", "", 1});
    m_store.im_insert_member(HSGroupMemberInfo{kGroup, "Zoe", "usrZ", "0", "", 1});
    m_store.im_insert_member(HSGroupMemberInfo{kGroup, "Me", "usrMe", "1001", "", 1});
    struct Case {
        const char* receiveId;
        const char* receiveName;
    };
    const Case cases[] = {{"usrY", "Yan"}, {"usrZ", "Zoe"}, {"usrGone", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.receiveId);
        HSMessageBody message = publicMessage(kGroup, textContent("psst"));
        message.type = HS_MESSAGE_TYPE_PRIVATE;
        message.from = "usrMe";
        message.external_info = "1001";
        message.receiveId = c.receiveId;
        int32_t num = store(message);
        HSMessageBody out;
        ASSERT_EQ(m_store.im_get_msg(kGroup, num, out), HS_SQLITE_OK);
        EXPECT_EQ(out.receiveName, c.receiveName);
        std::vector<HSMessageBody> page;
        // Ending at num with length 1 selects just the row stored in this round. The name is
        // checked through both the single read and the page read so that the two stay in
        // agreement.
        ASSERT_EQ(m_store.im_get_request_grp_msg(kGroup, num, 1, page), HS_SQLITE_OK);
        ASSERT_EQ(page.size(), 1U);
        EXPECT_EQ(page[0].receiveName, c.receiveName);
    }
}

TEST_F(HistoryTest, SendResultsMoveTheStatus) {
    // An acknowledgement for an id no row carries changes nothing.
    const int32_t received =
        store(publicMessage(kGroup, textContent("received"), HS_MESSAGE_STATUS_UNREAD, 1));
    // Rows that have no request id yet hold "0" in msgId, as the received row shows below with
    // "1/1/0". An acknowledgement for "0" must leave such rows alone, or it would mark unrelated
    // messages delivered.
    m_store.im_update_send_msg_status("0", 0, 3, HS_MESSAGE_STATUS_READ);
    HSMessageBody sent = publicMessage(kGroup, textContent("hello"), HS_MESSAGE_STATUS_SENDING);
    const int32_t delivered = store(sent);
    const int32_t rejected = store(sent);
    const int32_t unsent = store(sent);
    RawDb raw(dbPath());
    // Each row is summed up as status/seq/msgId, read through a separate connection so that the
    // file is checked and not the store's own view. In the status place 0 is read, 1 unread, 2
    // sending and 3 failed.
    auto row = [&](int32_t num) {
        return raw
            .column("SELECT status || '/' || seq || '/' || msgId FROM grpMeeting1 WHERE num = " +
                    std::to_string(num))
            .at(0);
    };
    EXPECT_EQ(row(delivered), "2/0/0");
    EXPECT_EQ(row(received), "1/1/0");

    // The update works in two steps. With a row number it ties the request id to that row, here
    // "5" to delivered; later calls pass 0 as the number and find the row by the id alone. Without
    // the first step the acknowledgement would have no row to match.
    m_store.im_update_send_msg_status("5", delivered, 0, HS_MESSAGE_STATUS_SENDING);
    m_store.im_update_send_msg_status("6", rejected, 0, HS_MESSAGE_STATUS_SENDING);
    EXPECT_EQ(row(delivered), "2/0/5");
    // The acknowledgement brings the service's seq along with the new status, so the row goes from
    // "2/0/5" to "0/77/5" and keeps its id.
    m_store.im_update_send_msg_status("5", 0, 77, HS_MESSAGE_STATUS_READ);
    EXPECT_EQ(row(delivered), "0/77/5");
    EXPECT_EQ(m_store.im_request_msg_uuid("5"), delivered);
    // A failure comes with seq -1, which must not reach the row: its seq stays 0, the value of a
    // message that was not acknowledged.
    m_store.im_update_send_msg_status("6", 0, -1, HS_MESSAGE_STATUS_FAILED);
    EXPECT_EQ(row(rejected), "3/0/6");
    // A message that failed before it got a request id is addressed by its row number with an
    // empty id. The status changes, and msgId keeps its "0" instead of being overwritten with the
    // empty text.
    m_store.im_update_send_msg_status("", unsent, 0, HS_MESSAGE_STATUS_FAILED);
    EXPECT_EQ(row(unsent), "3/0/0");
    EXPECT_EQ(m_store.im_request_msg_uuid("404"), 0);

    // Request ids start again at "1" in every process: a later message with an old id must not
    // fail, or re-number, the delivered row that carries it.
    const int32_t again = store(sent);
    m_store.im_update_send_msg_status("5", again, 0, HS_MESSAGE_STATUS_SENDING);
    // Two rows now carry "5". The failure must land on the one still being sent: again becomes
    // "3/0/5" while delivered stays "0/77/5".
    m_store.im_update_send_msg_status("5", 0, -1, HS_MESSAGE_STATUS_FAILED);
    EXPECT_EQ(row(delivered), "0/77/5");
    EXPECT_EQ(row(again), "3/0/5");
    EXPECT_EQ(m_store.im_request_msg_uuid("5"), again) << "the newest row with the id";
}

// An acknowledgement goes to the newest row awaiting its id, whether that row is already in the
// file or still queued (then it is stored delivered as it is written): an older row with the
// same id from an earlier process keeps its state, and each delivery names its own row.
TEST_F(HistoryTest, DeliveriesGoToTheNewestRowAwaitingTheirIdQueuedOrWritten) {
    HSMessageBody sent = publicMessage(kGroup, textContent("hello"), HS_MESSAGE_STATUS_SENDING);
    sent.msgId = "5";
    const int32_t older = store(sent); // an earlier process's row, still awaiting "5"
    sent.msgId = "7";
    const int32_t written = store(sent);
    // These two messages are only queued, so no row number is known for them yet. "5" is now
    // carried both by the oldest row in the file and by a newer message in the queue, which is the
    // case where the choice matters.
    for (const char* id : {"5", "6"}) {
        sent.msgId = id;
        ASSERT_EQ(m_store.im_queue_sent_message(sent), HS_SQLITE_OK);
    }
    // The entries mix queued and written rows on purpose, and "404" matches neither. The vector is
    // also the way back: the call fills in outcome and num on each entry.
    std::vector<HSSentDelivery> deliveries = {{"5", 81}, {"7", 82}, {"6", 83}, {"404", 84}};
    m_store.im_deliver_sent_messages(deliveries);

    RawDb raw(dbPath());
    auto row = [&](int32_t num) {
        return raw.column("SELECT status || '/' || seq || '/' || msgId FROM grpMeeting1 WHERE num = " +
                          std::to_string(num))
            .at(0);
    };
    // Queued messages take the next numbers in the order they were queued, so with older at 1 and
    // written at 2 they become 3 and 4.
    const int32_t queued5 = written + 1, queued6 = written + 2;
    EXPECT_EQ(row(older), "2/0/5") << "not the newest row with the id";
    EXPECT_EQ(row(written), "0/82/7");
    EXPECT_EQ(row(queued5), "0/81/5");
    EXPECT_EQ(row(queued6), "0/83/6");
    // An id that matches no row still ends with the outcome written, but with num 0. Since rows
    // count from 1, a caller can tell by num whether a row was changed.
    const int32_t expectedNums[] = {queued5, written, queued6, 0};
    for (size_t i = 0; i < deliveries.size(); ++i) {
        SCOPED_TRACE(deliveries[i].msgId);
        EXPECT_EQ(deliveries[i].outcome, HSSentDelivery::Outcome::written);
        EXPECT_EQ(deliveries[i].num, expectedNums[i]);
    }
}

// Commits append to the write-ahead log; once it passes a thousand frames it is copied back into
// the file (by the store's writer thread, beside the commits), so the log does not grow without
// end and the file holds the rows.
TEST_F(HistoryTest, TheWriteAheadLogIsCopiedBackIntoTheFile) {
    store(publicMessage(kGroup, textContent("first"), HS_MESSAGE_STATUS_SENDING));
    // This measures the main database file alone. In write-ahead mode new commits go to the
    // separate log, so the main file grows only when the log is copied back into it.
    const auto fileSize = [&] { return std::filesystem::file_size(dbPath()); };
    const auto before = fileSize();
    // Passing a thousand frames in 400 commits takes more than 2.5 frames per commit on average.
    // Storing the rows in one transaction would write far fewer frames, and the copy might not
    // start.
    for (int i = 0; i < 400; ++i) // each its own commit: well over a thousand frames
        store(publicMessage(kGroup, textContent("message " + std::to_string(i)), HS_MESSAGE_STATUS_SENDING));
    // The copy runs on another thread, so the test polls for it. The deadline only bounds the
    // wait; if the file has not grown by then, the check after the loop fails.
    const auto deadline = std::chrono::steady_clock::now() + qvtest::kPatience;
    while (fileSize() <= before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(fileSize(), before) << "the log was copied back";
    EXPECT_EQ(m_store.im_get_table_count(kGroup), 401);
}

// With the default read mark, fetching rows 1 and 2 marks the unread rows outside that page too.
// Row 11 is an own message still being sent; it counts neither as unread before nor as read after.
TEST_F(HistoryTest, ReadingAPageMarksTheWholeTableRead) {
    for (int i = 0; i < 10; ++i)
        store(publicMessage(kGroup, textContent("in"), HS_MESSAGE_STATUS_UNREAD, i + 1));
    store(publicMessage(kGroup, textContent("mine"), HS_MESSAGE_STATUS_SENDING));
    EXPECT_EQ(m_store.im_get_unread_msg_count(kGroup), 10);
    std::vector<HSMessageBody> page;
    ASSERT_EQ(m_store.im_get_request_grp_msg(kGroup, 2, 2, page), HS_SQLITE_OK);
    EXPECT_EQ(m_store.im_get_unread_msg_count(kGroup), 0);
    RawDb raw(dbPath());
    EXPECT_EQ(raw.column("SELECT count(*) FROM grpMeeting1 WHERE status = 1").at(0), "0");
    EXPECT_EQ(raw.column("SELECT status FROM grpMeeting1 WHERE num = 11").at(0), "2")
        << "own rows keep theirs";

    store(publicMessage(kGroup, textContent("late"), HS_MESSAGE_STATUS_UNREAD, 11));
    EXPECT_EQ(m_store.im_get_unread_msg_count(kGroup), 1);
    // This marks the conversation read without fetching a page, as needed when a message arrives
    // while its conversation is already on screen.
    m_store.im_update_msg_status(kGroup);
    EXPECT_EQ(m_store.im_get_unread_msg_count(kGroup), 0);

    // Rows another connection writes (an unread row early in the table) are seen and marked.
    raw.exec("UPDATE grpMeeting1 SET status = 1 WHERE num IN (1, 4)");
    EXPECT_EQ(m_store.im_get_unread_msg_count(kGroup), 2);
    // The page holds just row 12, while the rows made unread are 1 and 4. A store that kept a
    // remembered position or count, and looked only at newer rows, would miss them.
    ASSERT_EQ(m_store.im_get_request_grp_msg(kGroup, 12, 1, page), HS_SQLITE_OK);
    EXPECT_EQ(m_store.im_get_unread_msg_count(kGroup), 0);
    EXPECT_EQ(raw.column("SELECT count(*) FROM grpMeeting1 WHERE status = 1").at(0), "0");
    EXPECT_EQ(m_store.im_get_unread_msg_count("grpNothingHere"), 0);
}

// A reader that shows the rows in pages reads them keeping them unread and marks read, up to a
// position, what it showed: the rows after it stay unread, whatever was read of them. What a
// marking will mark is counted beforehand, between the last position marked and the next.
TEST_F(HistoryTest, APageKeptUnreadStaysUnreadUntilMarkedUpToAPosition) {
    // The layout the tables below rely on: rows 1 to 10 are unread, row 11 is an own message being
    // sent and row 12 is unread, which makes eleven unread among twelve.
    for (int i = 0; i < 10; ++i)
        store(publicMessage(kGroup, textContent("in"), HS_MESSAGE_STATUS_UNREAD, i + 1));
    store(publicMessage(kGroup, textContent("mine"), HS_MESSAGE_STATUS_SENDING));
    store(publicMessage(kGroup, textContent("in"), HS_MESSAGE_STATUS_UNREAD, 11));
    std::vector<HSMessageBody> page;
    ASSERT_EQ(m_store.im_get_request_grp_msg(kGroup, 12, 12, page, HSSqlite::ReadMark::keepUnread), HS_SQLITE_OK);
    ASSERT_EQ(page.size(), 12u);
    EXPECT_EQ(page.front().status, HS_MESSAGE_STATUS_UNREAD) << "the page tells the row as stored";
    EXPECT_EQ(m_store.im_get_unread_msg_count(kGroup), 11);
    // What a marking would mark, counted between two positions beforehand.
    struct Between {
        int after;
        int upTo;
        int unread;
    };
    // The lower bound is left out and the upper one included: after 3 up to 10 covers rows 4 to
    // 10, so seven. Equal or reversed bounds give 0, an upper bound past the end is harmless, and
    // 10 to 11 gives 0 because row 11 is an own message.
    for (const Between& b : {Between{0, 12, 11}, Between{0, 0, 0}, Between{3, 3, 0}, Between{3, 10, 7},
                             Between{10, 11, 0}, Between{11, 12, 1}, Between{5, 3, 0}, Between{0, 100, 11}}) {
        SCOPED_TRACE(std::to_string(b.after) + ".." + std::to_string(b.upTo));
        EXPECT_EQ(m_store.im_get_unread_msg_count_between(kGroup, b.after, b.upTo), b.unread);
    }
    EXPECT_EQ(m_store.im_get_unread_msg_count_between("grpNothingHere", 0, 5), 0);

    struct Case {
        int upTo;
        int marked;
        int unreadAfter;
    };
    // The cases run in order on the same rows, each starting from what the one before left. The
    // result counts only rows newly marked: up to 3 marks three, and repeating it marks none. Up
    // to 11 then marks 4 to 10, so seven, leaving row 12 as the last unread one.
    const Case cases[] = {{0, 0, 11}, {3, 3, 8}, {3, 0, 8}, {11, 7, 1}, {12, 1, 0}, {100, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upTo);
        EXPECT_EQ(m_store.im_mark_read_up_to(kGroup, c.upTo), c.marked);
        EXPECT_EQ(m_store.im_get_unread_msg_count(kGroup), c.unreadAfter);
        // The counting between positions must follow the markings as well; over the whole table it
        // has to equal the plain unread count after each step.
        EXPECT_EQ(m_store.im_get_unread_msg_count_between(kGroup, 0, 12), c.unreadAfter);
    }
    RawDb raw(dbPath());
    EXPECT_EQ(raw.column("SELECT status FROM grpMeeting1 WHERE num = 11").at(0), "2") << "own rows keep theirs";
    EXPECT_EQ(m_store.im_mark_read_up_to("grpNothingHere", 5), 0);
}

TEST_F(HistoryTest, AReceivedMessageIsStoredOnce) {
    struct Case {
        const char* what;
        int type;
        int seq;
        const char* from;
        const char* receiveId;
        int result;
    };
    // Applied in order on one table.
    const Case cases[] = {
        {"public", HS_MESSAGE_TYPE_PUBLIC, 5, "usrA", kGroup, HS_SQLITE_OK},
        {"same public again", HS_MESSAGE_TYPE_PUBLIC, 5, "usrA", kGroup, HS_SQLITE_EXISTS},
        {"own unacknowledged", HS_MESSAGE_TYPE_PUBLIC, 0, "usrMe", kGroup, HS_SQLITE_OK},
        {"own unacknowledged again", HS_MESSAGE_TYPE_PUBLIC, 0, "usrMe", kGroup, HS_SQLITE_OK},
        {"private", HS_MESSAGE_TYPE_PRIVATE, 9, "usrA", "usrMe", HS_SQLITE_OK},
        {"private, same addressee", HS_MESSAGE_TYPE_PRIVATE, 9, "usrC", "usrMe", HS_SQLITE_EXISTS},
        {"private, same sender", HS_MESSAGE_TYPE_PRIVATE, 9, "usrA", "usrD", HS_SQLITE_EXISTS},
        {"private, other pair", HS_MESSAGE_TYPE_PRIVATE, 9, "usrC", "usrD", HS_SQLITE_OK},
    };
    // A public message is a duplicate when its seq is already there. A private one also needs the
    // same sender or the same addressee, so seq 9 from "usrC" to "usrD" is new although seq 9
    // exists. Seq 0 means not yet acknowledged and is not compared, or a second unsent message
    // would be lost.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HSMessageBody message = publicMessage(kGroup, "hi", HS_MESSAGE_STATUS_UNREAD, c.seq);
        message.type = c.type;
        message.from = c.from;
        message.receiveId = c.receiveId;
        EXPECT_EQ(m_store.im_insert_message(message), c.result);
    }
    // Eight messages were offered and three were duplicates, which leaves five rows. The copied
    // row further down relies on this count, as the own message takes number 6 and the copy 7.
    EXPECT_EQ(m_store.im_get_table_count(kGroup), 5);

    // The service echoes an own message back once it is delivered: found by the seq it got.
    const int32_t own = store(publicMessage(kGroup, textContent("mine"), HS_MESSAGE_STATUS_SENDING));
    m_store.im_update_send_msg_status("9", own, 0, HS_MESSAGE_STATUS_SENDING);
    m_store.im_update_send_msg_status("9", 0, 77, HS_MESSAGE_STATUS_READ);
    // The content here is plain while the stored row holds the wrapped form, so the match cannot
    // come from comparing texts. It rests on seq 77, which the row received from the
    // acknowledgement just above.
    EXPECT_EQ(m_store.im_insert_message(publicMessage(kGroup, "mine", HS_MESSAGE_STATUS_UNREAD, 77)),
              HS_SQLITE_EXISTS);
    // A row another connection wrote counts as well.
    RawDb(dbPath()).exec(
        "INSERT INTO grpMeeting1 SELECT 7, groupId, 500, content, userId, time, status, type, "
        "receiveId, name, msgId, category, externalInfo FROM grpMeeting1 WHERE num = 1");
    HSMessageBody copy = publicMessage(kGroup, "hi", HS_MESSAGE_STATUS_UNREAD, 500);
    copy.from = "usrA"; // the row copied: the public one above
    EXPECT_EQ(m_store.im_insert_message(copy), HS_SQLITE_EXISTS);
    // Five rows from the table of cases, the own message and the copied row make seven; neither
    // refused duplicate added one.
    EXPECT_EQ(m_store.im_get_table_count(kGroup), 7);
}

// Received messages are checked on a read snapshot that several checks share until the next
// commit: neither our own commits nor another connection's rows may slip past it.
TEST_F(HistoryTest, QueuedReceivedMessagesAreCheckedAcrossCommitsAndConnections) {
    auto queue = [&](int seq) { return m_store.im_queue_received_message(publicMessage(kGroup, "hi", 1, seq)); };
    EXPECT_EQ(queue(600), HS_SQLITE_OK);
    EXPECT_EQ(queue(600), HS_SQLITE_EXISTS) << "queued";
    // Until here the duplicate was found among the queued messages. The flush moves the message
    // into the file, so the next check has to find it there, and a snapshot opened before the
    // commit would not show it.
    m_store.im_flush();
    EXPECT_EQ(queue(600), HS_SQLITE_EXISTS) << "committed";
    EXPECT_EQ(queue(602), HS_SQLITE_OK); // a check after the commit: its snapshot stays open
    // Another connection writes seq 601 while that snapshot may still be open.
    RawDb(dbPath()).exec("INSERT INTO grpMeeting1 SELECT (SELECT max(rowid) FROM grpMeeting1) + 1, groupId, 601, "
                         "content, userId, time, status, type, receiveId, name, msgId, category, externalInfo "
                         "FROM grpMeeting1 WHERE num = 1");
    // Whether the other connection's row is already visible to this check depends on timing, so
    // both answers are accepted. What must hold is tested after the flush: seq 601 is found, and
    // it is in the table once.
    EXPECT_NE(queue(601), HS_SQLITE_FAILED); // queued or found: written at most once either way
    m_store.im_flush();
    EXPECT_EQ(queue(601), HS_SQLITE_EXISTS);
    EXPECT_EQ(queue(602), HS_SQLITE_EXISTS);
    std::vector<HSMessageBody> page;
    ASSERT_EQ(m_store.im_get_request_grp_msg(kGroup, 0, 0, page), HS_SQLITE_OK);
    std::vector<int> seqs;
    for (const HSMessageBody& message : page)
        seqs.push_back(message.seq);
    // The numbers given to 601 and 602 depend on when the queue was written, so the seqs are
    // sorted first. The comparison then checks that there are exactly three rows, each seq once.
    std::sort(seqs.begin(), seqs.end());
    EXPECT_EQ(seqs, (std::vector<int>{600, 601, 602}));
}

// What a topic's next subscription asks to follow: the ends of the seqs the file holds of that
// topic, in the table where its received messages are kept, whatever else the table holds.
TEST_F(HistoryTest, TheSeqRangeOfATopicIsWhatTheFileHoldsOfIt) {
    // The seqs are stored out of order, so the range has to come from the smallest and largest
    // value and not from the first and last row.
    for (int seq : {9, 5, 7})
        store(publicMessage(kGroup, "hi", HS_MESSAGE_STATUS_UNREAD, seq));
    store(publicMessage(kGroup, textContent("mine"), HS_MESSAGE_STATUS_SENDING)); // seq 0: not acknowledged
    // This row lies in the group's table with seq 3, below the group's own 5. It must count for
    // "usrPeer" only: included in the group's range it would turn {5, 9} into {3, 9}. The
    // unacknowledged row with seq 0 is left out for the same reason.
    HSMessageBody fromPeer = publicMessage("usrPeer", "psst", HS_MESSAGE_STATUS_UNREAD, 3);
    fromPeer.type = HS_MESSAGE_TYPE_PRIVATE; // kept among the current conversation's rows
    ASSERT_EQ(m_store.im_queue_received_message(fromPeer), HS_SQLITE_OK);
    ASSERT_EQ(m_store.im_queue_received_message(publicMessage("grpOther", "elsewhere", 1, 11)), HS_SQLITE_OK);
    // Both messages above are only queued. The flush writes them first, because the range
    // describes what the file holds.
    m_store.im_flush();
    struct Case {
        const char* topic;
        std::pair<int32_t, int32_t> range;
    };
    // A topic without rows gives {0, 0}, whether a group without a table or a user without
    // messages. As 0 is not a seq of an acknowledged message, it cannot be mistaken for a real
    // range.
    const Case cases[] = {{kGroup, {5, 9}},
                          {"usrPeer", {3, 3}},
                          {"grpOther", {11, 11}},
                          {"grpNeverSeen", {0, 0}},
                          {"usrNeverSeen", {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic);
        EXPECT_EQ(m_store.im_get_seq_range(c.topic), c.range);
    }
    m_store.im_sqlite_close();
    EXPECT_EQ(m_store.im_get_seq_range(kGroup), std::make_pair(0, 0)) << "closed";
}

TEST_F(HistoryTest, TwoThreadsNeverShareANumber) {
    // The same store from two threads, then two stores (two connections) on the one file.
    HSSqlite second(&m_owner);
    // The folder has to be set before opening, and the conversation chosen before messages are
    // stored. The second store then has its own connection to the same file.
    second.im_storage_init(m_dir.path());
    ASSERT_TRUE(second.im_sqlite_open());
    second.im_set_conversationId(kGroup);
    struct Case {
        const char* what;
        HSSqlite* stores[2];
    };
    const Case cases[] = {{"one store", {&m_store, &m_store}}, {"two stores", {&m_store, &second}}};
    constexpr int kPerThread = 40;
    int stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each thread appends only to its own list, and the lists are read after both joins, so
        // they need no lock.
        std::vector<int32_t> given[2];
        auto writer = [&](int thread) {
            HSSqlite& store = *c.stores[thread];
            for (int i = 0; i < kPerThread; ++i) {
                int32_t num = 0;
                HSMessageBody message = publicMessage(kGroup, textContent("t" + std::to_string(thread)));
                // A number is recorded only when the insert succeeded, so a failed insert shows up
                // as a shortfall in the comparison after the joins.
                if (store.im_insert_message(message, &num) == HS_SQLITE_OK) given[thread].push_back(num);
                std::vector<HSMessageBody> page; // a reader in between, as the chat window is
                store.im_get_request_grp_msg(kGroup, num, 48, page);
            }
        };
        std::thread first(writer, 0);
        std::thread other(writer, 1);
        first.join();
        other.join();
        std::vector<int32_t> all = given[0];
        all.insert(all.end(), given[1].begin(), given[1].end());
        std::sort(all.begin(), all.end());
        // Comparing the sorted numbers with an unbroken range catches doubled numbers, gaps and
        // failed inserts at once. The first case must yield 1 to 80 and the second 81 to 160,
        // since both use the same table.
        EXPECT_EQ(all, range(stored + 1, stored + 2 * kPerThread));
        stored += 2 * kPerThread;
    }
    RawDb raw(dbPath());
    EXPECT_EQ(raw.column("SELECT count(DISTINCT num) FROM grpMeeting1").at(0), std::to_string(stored));
    // The number a row carries must also be its rowid, whichever connection wrote it.
    EXPECT_EQ(raw.column("SELECT count(*) FROM grpMeeting1 WHERE num <> rowid").at(0), "0");
    second.im_sqlite_close();
}

// Members are kept in a table of their own beside the messages, so dropping the conversation's
// messages leaves its member count at 1. Numbering starts over afterwards, so a row number kept
// from before the drop may then name a different message.
TEST_F(HistoryTest, DroppingATableKeepsItsMembers) {
    store(publicMessage(kGroup, textContent("x")));
    m_store.im_insert_member(HSGroupMemberInfo{kGroup, "A", "usrA", "0", "", 1});
    EXPECT_EQ(m_store.im_delete_table(kGroup), HS_SQLITE_OK);
    EXPECT_EQ(m_store.im_get_table_count(kGroup), 0);
    EXPECT_EQ(m_store.im_get_member_count(kGroup), 1);
    EXPECT_EQ(m_store.im_delete_table(kGroup), HS_SQLITE_OK) << "a missing table drops quietly";
    EXPECT_EQ(store(publicMessage(kGroup, textContent("again"))), 1) << "a new table counts from 1";
}

TEST_F(HistoryTest, OpenCloseAndPageLength) {
    EXPECT_FALSE(m_store.im_sqlite_open()) << "already open";
    m_store.im_sqlite_close();
    std::vector<HSMessageBody> page;
    // Closed: every operation fails cleanly.
    EXPECT_EQ(m_store.im_insert_message(publicMessage(kGroup, "x")), HS_SQLITE_FAILED);
    EXPECT_EQ(m_store.im_get_request_grp_msg(kGroup, 0, 0, page), HS_SQLITE_NO_DATA);
    EXPECT_EQ(m_store.im_get_table_count(kGroup), 0);
    EXPECT_EQ(m_store.im_insert_member(HSGroupMemberInfo{kGroup, "A", "usrA", "0", "", 1}), HS_SQLITE_FAILED);
    EXPECT_EQ(m_store.im_get_request_external_info("usrA"), "0");
    EXPECT_TRUE(m_store.im_sqlite_open());

    HSSqlite uninitialised(nullptr);
    EXPECT_FALSE(uninitialised.im_sqlite_open()) << "no folder, no file";

    struct Case {
        int length, result;
    };
    // Lengths from 1 to 50 are accepted with result 0; the values just outside, 0 and 51, and a
    // negative one give 3.
    for (const Case& c : {Case{1, 0}, Case{50, 0}, Case{0, 3}, Case{51, 3}, Case{-1, 3}}) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(m_store.im_set_page_num(c.length), c.result);
    }
}

// Statements exactly as older versions wrote the file: single-quoted names, integers as quoted
// text, quotes in the content doubled.
TEST_F(HistoryTest, OpensAFileWrittenByTheOriginalStatements) {
    // The store is closed first, and the inner block ends the raw connection before the store
    // opens again, so it meets the old tables as an existing file.
    m_store.im_sqlite_close();
    {
        RawDb old(dbPath());
        old.exec(
            "CREATE TABLE IF NOT EXISTS 'grpOld' (num                 INTEGER,groupId             TEXT NOT "
            "NULL,seq                 INTEGER,content             TEXT NOT NULL,userId              TEXT NOT "
            "NULL,time                TEXT NOT NULL,status              INTEGER,type                "
            "INTEGER,receiveId           TEXT NOT NULL,name                TEXT NOT NULL,msgId               "
            "TEXT NOT NULL,category            INTEGER,externalInfo        TEXT NOT NULL);");
        // The numeric values are written as quoted text, but the INTEGER columns convert them on
        // insert, so they are stored as integers. The seqs are 11 to 13, which keeps them distinct
        // from the row numbers 1 to 3 in the checks below.
        for (int i = 1; i <= 3; ++i) {
            old.exec(
                "INSERT INTO 'grpOld'(num, groupId, seq, content, userId, time, status, type, receiveId, "
                "name, msgId, category, externalInfo) VALUES('" +
                std::to_string(i) + "','grpOld','" + std::to_string(10 + i) + "','it''s " +
                std::to_string(i) + "','usrA','2026-01-01T00:00:00Z','1','0','grpOld','A','0','0','0');");
        }
        old.exec(
            "CREATE TABLE IF NOT EXISTS 'membergrpOld' (groupId             TEXT NOT NULL,name               "
            " "
            "TEXT NOT NULL,hsuserId            TEXT NOT NULL,kpuserId            TEXT NOT NULL,imageUrl    "
            "        TEXT NOT NULL,online              INTEGER);");
        old.exec("INSERT INTO 'membergrpOld'(groupId, name, hsuserId, kpuserId, imageUrl, online) "
                 "VALUES('grpOld','A','usrA','2002', '','1');");
    }
    ASSERT_TRUE(m_store.im_sqlite_open());
    m_store.im_set_conversationId("grpOld");
    EXPECT_EQ(m_store.im_get_table_count("grpOld"), 3);
    EXPECT_EQ(m_store.im_get_unread_msg_count("grpOld"), 3);
    EXPECT_EQ(m_store.im_get_member_count("grpOld"), 1);
    EXPECT_EQ(m_store.im_get_request_external_info("usrA"), "2002");
    // Numbering continues after the highest old number, so the new message becomes 4. The page
    // ending at 4 with length 2 then spans one old and one new row, and reading it marks the three
    // old unread rows.
    EXPECT_EQ(store(publicMessage("grpOld", textContent("new"))), 4);
    std::vector<HSMessageBody> page;
    ASSERT_EQ(m_store.im_get_request_grp_msg("grpOld", 4, 2, page), HS_SQLITE_OK);
    EXPECT_EQ(numbers(page), (std::vector<int>{3, 4}));
    EXPECT_EQ(page[0].content, "it's 3");
    EXPECT_EQ(page[0].seq, 13);
    EXPECT_EQ(page[1].content, "new");
    EXPECT_EQ(m_store.im_get_unread_msg_count("grpOld"), 0);

    // Tables the store creates have the same columns as the old ones.
    store(publicMessage("grpOld", "x"));
    m_store.im_set_conversationId("grpFresh");
    store(publicMessage("grpFresh", "x"));
    m_store.im_insert_member(HSGroupMemberInfo{"grpFresh", "A", "usrA", "0", "", 1});
    RawDb raw(dbPath());
    // The layout joins name, type and not-null flag of the columns into one text, so a difference
    // in any of them, or in their order, fails the comparison. The name notnull is quoted because
    // SQLite also has it as a keyword.
    const char* layout =
        "SELECT group_concat(name || ' ' || type || ' ' || \"notnull\", ',') FROM pragma_table_info";
    EXPECT_EQ(raw.column(std::string(layout) + "('grpFresh')"),
              raw.column(std::string(layout) + "('grpOld')"));
    EXPECT_EQ(raw.column(std::string(layout) + "('membergrpFresh')"),
              raw.column(std::string(layout) + "('membergrpOld')"));
    // Equal declared types do not show how values are held, so the storage classes are compared
    // too. The new table has one row, and LIMIT 1 brings the old one down to one as well, so that
    // the two result lists can be equal.
    EXPECT_EQ(raw.column("SELECT typeof(num) || typeof(seq) || typeof(status) FROM grpFresh"),
              raw.column("SELECT typeof(num) || typeof(seq) || typeof(status) FROM grpOld LIMIT 1"));
}

} // namespace
} // namespace hs::engine::test

// The history file itself: its mode, the indexes older files are given when they open (which
// older statements still read), group-committed writes read back in order, received messages in
// their own conversation's table, and two processes writing one file.
#include "HistoryFixture.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace hs::engine::test {
namespace {

const char* kOldTable =
    "CREATE TABLE IF NOT EXISTS 'grpOld' (num                 INTEGER,groupId             TEXT NOT "
    "NULL,seq                 INTEGER,content             TEXT NOT NULL,userId              TEXT NOT "
    "NULL,time                TEXT NOT NULL,status              INTEGER,type                "
    "INTEGER,receiveId           TEXT NOT NULL,name                TEXT NOT NULL,msgId               "
    "TEXT NOT NULL,category            INTEGER,externalInfo        TEXT NOT NULL);";

// An insert as older builds wrote it: every value a quoted literal.
std::string oldInsert(int num, int seq, const std::string& content, int status, const std::string& msgId) {
    return "INSERT INTO 'grpOld'(num, groupId, seq, content, userId, time, status, type, receiveId, name, "
           "msgId, category, externalInfo) VALUES('" +
           std::to_string(num) + "','grpOld','" + std::to_string(seq) + "','" + content +
           "','usrA','2026-01-01T00:00:00Z','" + std::to_string(status) + "','0','grpOld','A','" + msgId +
           "','0','0');";
}

TEST_F(HistoryTest, NewFilesAreReadableByTheirOwnerOnly) {
    store(publicMessage(kGroup, textContent("secret"))); // the log files exist while open
    for (const char* suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        struct stat info {};
        ASSERT_EQ(::stat((dbPath() + suffix).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

TEST_F(HistoryTest, AnOlderFileGetsItsIndexesAndOlderStatementsStillReadTheNewOne) {
    m_store.im_sqlite_close();
    {
        RawDb old(dbPath());
        old.exec(kOldTable);
        for (int i = 1; i <= 5; ++i)
            old.exec(oldInsert(i, 10 + i, "it''s " + std::to_string(i), 1, std::to_string(i)));
    }
    ASSERT_TRUE(m_store.im_sqlite_open());
    RawDb raw(dbPath());
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'grpOld' "
                         "ORDER BY name"),
              (std::vector<std::string>{"idx_groupId_seq_grpOld", "idx_msgId_grpOld", "idx_unread_grpOld"}));

    // The store reads the older rows as before, and adds its own.
    m_store.im_set_conversationId("grpOld");
    EXPECT_EQ(m_store.im_get_unread_msg_count("grpOld"), 5);
    EXPECT_EQ(m_store.im_request_msg_uuid("4"), 4);
    EXPECT_EQ(m_store.im_insert_message(publicMessage("grpOld", "again", 1, 13)), HS_SQLITE_EXISTS);
    EXPECT_EQ(store(publicMessage("grpOld", textContent("new"))), 6);
    std::vector<HSMessageBody> page;
    ASSERT_EQ(m_store.im_get_request_grp_msg("grpOld", 6, 3, page), HS_SQLITE_OK);
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[0].content, "it's 4");
    EXPECT_EQ(page[2].content, "new");
    EXPECT_EQ(m_store.im_get_unread_msg_count("grpOld"), 0);

    // An older build's statements on the new file: its page, its count, its write.
    raw.exec(oldInsert(7, 99, "from an older build", 1, "0"));
    EXPECT_EQ(raw.column("SELECT num FROM 'grpOld' Limit 2 Offset 4;"), (std::vector<std::string>{"5", "6"}));
    EXPECT_EQ(raw.column("SELECT count(*) FROM 'grpOld' where status = 1;"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(raw.column("PRAGMA integrity_check;"), (std::vector<std::string>{"ok"}));
    EXPECT_EQ(m_store.im_get_unread_msg_count("grpOld"), 1);
}

TEST_F(HistoryTest, QueuedWritesAreReadBackInOrderAndAcknowledgedOnce) {
    constexpr int kCount = 200;
    for (int i = 1; i <= kCount; ++i) {
        HSMessageBody message = publicMessage(kGroup, textContent("m" + std::to_string(i)), HS_MESSAGE_STATUS_SENDING);
        message.msgId = std::to_string(i);
        ASSERT_EQ(m_store.im_queue_sent_message(message), HS_SQLITE_OK);
        // A received message waiting in the queue is already a duplicate for the next one.
        EXPECT_EQ(m_store.im_queue_received_message(publicMessage(kGroup, "r", HS_MESSAGE_STATUS_UNREAD, i)),
                  HS_SQLITE_OK);
        EXPECT_EQ(m_store.im_queue_received_message(publicMessage(kGroup, "r", HS_MESSAGE_STATUS_UNREAD, i)),
                  HS_SQLITE_EXISTS);
    }
    // Every read waits for what was queued before it.
    EXPECT_EQ(m_store.im_get_table_count(kGroup), 2 * kCount);
    for (int i = 1; i <= kCount; ++i)
        m_store.im_update_send_msg_status(std::to_string(i), 0, 1000 + i, HS_MESSAGE_STATUS_READ);
    RawDb raw(dbPath());
    EXPECT_EQ(raw.column("SELECT count(*) FROM grpMeeting1 WHERE status = 0 AND seq > 1000").at(0),
              std::to_string(kCount));
    EXPECT_EQ(raw.column("SELECT count(*) FROM grpMeeting1 WHERE num <> rowid").at(0), "0");
    EXPECT_EQ(raw.column("SELECT group_concat(content, '') FROM (SELECT content FROM grpMeeting1 "
                         "WHERE rowid <= 4 ORDER BY rowid)")
                  .at(0),
              textContent("m1") + "r" + textContent("m2") + "r");
    EXPECT_EQ(m_store.im_request_msg_uuid(std::to_string(kCount)), 2 * kCount - 1);
}

TEST_F(HistoryTest, AReceivedMessageGoesToItsOwnConversationsTable) {
    m_store.im_set_conversationId("grpSecond");
    struct Case {
        const char* what;
        const char* groupId;
        int type;
        const char* table; // where it must land
    };
    const Case cases[] = {
        {"public, of the earlier conversation", "grpFirst", HS_MESSAGE_TYPE_PUBLIC, "grpFirst"},
        {"public, of the current one", "grpSecond", HS_MESSAGE_TYPE_PUBLIC, "grpSecond"},
        {"private: kept with the current conversation", "usrPeer", HS_MESSAGE_TYPE_PRIVATE, "grpSecond"},
    };
    int seq = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HSMessageBody message = publicMessage(c.groupId, "hello", HS_MESSAGE_STATUS_UNREAD, ++seq);
        message.type = c.type;
        ASSERT_EQ(m_store.im_queue_received_message(message), HS_SQLITE_OK);
        const int before = m_store.im_get_table_count(c.table);
        EXPECT_EQ(m_store.im_queue_received_message(message), HS_SQLITE_EXISTS);
        EXPECT_EQ(m_store.im_get_table_count(c.table), before);
        HSMessageBody last;
        ASSERT_EQ(m_store.im_get_last_msg(c.table, last), HS_SQLITE_OK);
        EXPECT_EQ(last.seq, seq);
    }
    EXPECT_EQ(m_store.im_get_table_count("grpFirst"), 1);
    EXPECT_EQ(m_store.im_get_table_count("grpSecond"), 2);
    EXPECT_EQ(m_store.im_get_table_count("usrPeer"), 0);
}

int runWriter(const std::string& dir, const char* tag, int count, pid_t& pid) {
    const std::string countText = std::to_string(count);
    std::vector<char*> argv = {const_cast<char*>(HSSDK_HISTORY_WRITER), const_cast<char*>(dir.c_str()),
                               const_cast<char*>(tag), const_cast<char*>(countText.c_str()), nullptr};
    return posix_spawn(&pid, HSSDK_HISTORY_WRITER, nullptr, nullptr, argv.data(), environ);
}

TEST_F(HistoryTest, TwoProcessesWritingOneFileLoseAndRepeatNothing) {
    m_store.im_sqlite_close();
    constexpr int kCount = 400;
    pid_t pids[2] = {};
    ASSERT_EQ(runWriter(m_dir.path(), "A", kCount, pids[0]), 0);
    ASSERT_EQ(runWriter(m_dir.path(), "B", kCount, pids[1]), 0);
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    RawDb raw(dbPath());
    // Both writers' sent messages, and each received message once.
    EXPECT_EQ(raw.column("SELECT count(*) FROM grpShared WHERE seq = 0").at(0), std::to_string(2 * kCount));
    EXPECT_EQ(raw.column("SELECT count(*) FROM grpShared WHERE seq <> 0").at(0), std::to_string(kCount));
    EXPECT_EQ(raw.column("SELECT count(DISTINCT seq) FROM grpShared WHERE seq <> 0").at(0),
              std::to_string(kCount));
    EXPECT_EQ(raw.column("SELECT count(DISTINCT content) FROM grpShared WHERE seq = 0").at(0),
              std::to_string(2 * kCount));
    // Numbered 1..n without gaps or repeats.
    EXPECT_EQ(raw.column("SELECT count(*) FROM grpShared WHERE num <> rowid").at(0), "0");
    EXPECT_EQ(raw.column("SELECT max(num) - count(DISTINCT num) FROM grpShared").at(0), "0");
    ASSERT_TRUE(m_store.im_sqlite_open());
}

} // namespace
} // namespace hs::engine::test

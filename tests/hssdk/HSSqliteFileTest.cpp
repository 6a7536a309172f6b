// The history file itself: its mode, the indexes older files are given when they open (which
// older statements still read), group-committed writes read back in order, received messages in
// their own conversation's table, two processes writing one file, and the files it cannot use:
// damaged ones kept aside for a new history, one it can only read left alone, and writes that
// fail reported.
#include "HSSqliteFile.h"
#include "HistoryFixture.h"
#include "ReadOnlyFile.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
        // The index of the rows kept apart as the build before made it, with the user's rows at
        // seq 0 in it: dropped.
        old.exec("CREATE INDEX idx_apart_grpOld ON grpOld(groupId, userId, time) WHERE seq < 1;");
    }
    ASSERT_TRUE(m_store.im_sqlite_open());
    RawDb raw(dbPath());
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'grpOld' "
                         "ORDER BY name"),
              (std::vector<std::string>{"idx_groupId_seq_grpOld", "idx_kept_apart_grpOld", "idx_msgId_grpOld",
                                        "idx_unread_grpOld"}));

    // The store reads the older rows as before, and adds its own.
    m_store.im_set_conversationId("grpOld");
    EXPECT_EQ(m_store.im_get_unread_msg_count("grpOld"), 5);
    EXPECT_EQ(m_store.im_request_msg_uuid("4"), 4);
    HSMessageBody again = publicMessage("grpOld", "it's 3", 1, 13); // the row of seq 13, fetched again
    again.from = "usrA";
    EXPECT_EQ(m_store.im_insert_message(again), HS_SQLITE_EXISTS);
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

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The files of dir kept aside from "im.db", by name.
std::vector<std::string> keptAside(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("im.db.corrupt-", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A history of 300 messages of a few hundred bytes each, closed (its log copied back), and the
// page that holds the top of its message table.
int64_t fillAndClose(HSSqlite& store, const std::string& path) {
    for (int i = 1; i <= 300; ++i)
        EXPECT_EQ(store.im_insert_message(
                      publicMessage("grpMeeting1", textContent(std::string(200, 'x') + std::to_string(i)))),
                  HS_SQLITE_OK);
    store.im_sqlite_close();
    RawDb raw(path);
    return std::stoll(raw.column("SELECT rootpage FROM sqlite_master WHERE name = 'grpMeeting1'").at(0));
}

TEST_F(HistoryTest, ADamagedFileIsKeptAsideWholeAndANewHistoryStarts) {
    const int64_t root = fillAndClose(m_store, dbPath());
    const std::string sound = readBytes(dbPath());
    ASSERT_GT(sound.size(), 16u * 4096);
    auto overwrite = [](std::string bytes, size_t at, size_t length) {
        return bytes.replace(at, length, std::string(length, '\xab'));
    };
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> spoil;
        bool damaged;
        std::string wal; // an "im.db-wal" beside it; "" none
    };
    std::string garbage;
    for (int i = 0; i < 8192; ++i)
        garbage += static_cast<char>(i * 7 % 251);
    const Case cases[] = {
        {"sound: opened with its rows", [](const std::string& bytes) { return bytes; }, false, ""},
        {"garbage, with a log", [&](const std::string&) { return garbage; }, true, garbage.substr(0, 1000)},
        {"truncated", [](const std::string& bytes) { return bytes.substr(0, bytes.size() * 3 / 5); }, true,
         ""},
        {"cut inside its first page", [](const std::string& bytes) { return bytes.substr(0, 1500); }, true,
         ""},
        {"a damaged page of the message table",
         [&](const std::string& bytes) {
             return overwrite(bytes, static_cast<size_t>(root - 1) * 4096, 4096);
         },
         true, ""},
        {"a damaged schema", [&](const std::string& bytes) { return overwrite(bytes, 100, 3996); }, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HistoryDir dir;
        const std::string file = dir.path() + "/im.db";
        const std::string spoiled = c.spoil(sound);
        writeBytes(file, spoiled);
        if (!c.wal.empty()) writeBytes(file + "-wal", c.wal);
        LogCapture errors(16);
        {
            HSSqlite store(&m_owner);
            store.im_storage_init(dir.path());
            ASSERT_TRUE(store.im_sqlite_open()) << store.lastOpenFailure();
            EXPECT_EQ(store.lastOpenFailure(), "");
            store.im_set_conversationId(kGroup);
            EXPECT_EQ(store.im_get_table_count(kGroup), c.damaged ? 0 : 300);
            EXPECT_EQ(store.im_insert_message(publicMessage(kGroup, textContent("after"))), HS_SQLITE_OK);
            HSMessageBody last;
            ASSERT_EQ(store.im_get_last_msg(kGroup, last), HS_SQLITE_OK);
            EXPECT_EQ(last.content, "after");
            EXPECT_EQ(last.num, c.damaged ? 1 : 301);
        }
        const auto aside = keptAside(dir.path());
        if (!c.damaged) {
            EXPECT_TRUE(aside.empty());
            continue;
        }
        // The whole file as it was (and its log), under a name that says when.
        ASSERT_FALSE(aside.empty());
        EXPECT_TRUE(matches(aside[0], R"(im\.db\.corrupt-[0-9]{8}-[0-9]{6})")) << aside[0];
        EXPECT_EQ(readBytes(dir.path() + "/" + aside[0]), spoiled);
        for (const std::string& name : aside)
            EXPECT_EQ(name.rfind(aside[0], 0), 0u) << name; // its journal files, by SQLite's names
        if (!c.wal.empty()) {
            EXPECT_EQ(readBytes(dir.path() + "/" + aside[0] + "-wal"), c.wal);
        }
        EXPECT_EQ(
            LogCapture::count("kept it as " + dir.path() + "/" + aside[0] + " and started a new history"),
            1u);
    }
}

// A file damaged at every start leaves no more than a few copies: the newest, each with its
// journal files; nothing else of the folder goes, however its name begins. Each copy is named
// once, to be told to the person.
TEST_F(HistoryTest, ADamagedFileKeptAsideAgainAndAgainLeavesTheThreeNewestCopies) {
    m_store.im_sqlite_close();
    const std::string dir = m_dir.path();
    HistoryDir elsewhere;
    writeBytes(elsewhere.path() + "/outside", "not ours");
    // An old copy with its log, and names that are no copy of im.db's.
    writeBytes(dir + "/im.db.corrupt-20000101-000000", "old");
    writeBytes(dir + "/im.db.corrupt-20000101-000000-wal", "old log"); // goes with it
    writeBytes(dir + "/im.db.corrupt-notes.txt", "a person's notes");
    writeBytes(dir + "/other.db.corrupt-20000101-000000", "another file's");
    std::filesystem::create_directory(dir + "/im.db.corrupt-19990101-000000");
    std::filesystem::create_symlink(elsewhere.path() + "/outside", dir + "/im.db.corrupt-19980101-000000");
    std::vector<std::string> named;
    for (int start = 1; start <= 5; ++start) {
        SCOPED_TRACE(start);
        writeBytes(dbPath(), std::string(8192, static_cast<char>('\x11' * start)));
        ASSERT_TRUE(m_store.im_sqlite_open()) << m_store.lastOpenFailure();
        const std::string copy = m_store.takeKeptAside();
        EXPECT_EQ(copy.rfind(dir + "/im.db.corrupt-", 0), 0u) << copy;
        EXPECT_EQ(m_store.takeKeptAside(), ""); // once
        named.push_back(std::filesystem::path(copy).filename().string());
        m_store.im_sqlite_close();
    }
    // The three newest, each with the journal files it was kept with, and the names of others.
    const std::vector<std::string> newest(named.end() - kKeptAsideCopies, named.end());
    for (const std::string& name : newest) {
        EXPECT_EQ(readBytes(dir + "/" + name).size(), 8192u) << name;
    }
    std::vector<std::string> others;
    for (const std::string& name : keptAside(dir)) {
        const bool ofNewest = std::any_of(newest.begin(), newest.end(), [&](const std::string& copy) {
            return name == copy || name == copy + "-wal" || name == copy + "-shm" ||
                   name == copy + "-journal";
        });
        if (!ofNewest) others.push_back(name);
    }
    EXPECT_EQ(others, (std::vector<std::string>{"im.db.corrupt-19980101-000000", // a link: not followed
                                                "im.db.corrupt-19990101-000000", // a folder
                                                "im.db.corrupt-notes.txt"}));
    EXPECT_TRUE(std::filesystem::exists(dir + "/other.db.corrupt-20000101-000000"));
    EXPECT_EQ(readBytes(elsewhere.path() + "/outside"), "not ours");
}

// Copies were ordered by the stamps in their names and the first beyond three removed: with
// three copies stamped later than now (a clock set back, a restored machine, a move westwards),
// the copy just made went at once while the person was told it was kept. It stays now, and the
// copies kept longest ago go, by when they were kept, whatever their names say.
TEST_F(HistoryTest, TheCopyJustKeptStaysWhenEarlierCopiesAreNamedInTheFuture) {
    m_store.im_sqlite_close();
    const std::string dir = m_dir.path();
    const auto now = std::filesystem::file_time_type::clock::now();
    using std::chrono::hours;
    struct Earlier {
        const char* name;
        std::filesystem::file_time_type keptAt;
    };
    struct Case {
        const char* what;
        std::vector<Earlier> earlier;
        std::vector<std::string> stay; // of the earlier copies, beside the new one
    };
    const Case cases[] = {
        {"a clock set back: named and kept in the future",
         {{"im.db.corrupt-20990101-000000", now + hours(24 * 365 * 70)},
          {"im.db.corrupt-20990102-000000", now + hours(24 * 365 * 70 + 24)},
          {"im.db.corrupt-20990103-000000", now + hours(24 * 365 * 70 + 48)}},
         {"im.db.corrupt-20990102-000000", "im.db.corrupt-20990103-000000"}},
        {"names that disagree with when the copies were kept",
         {{"im.db.corrupt-20990101-000000", now - hours(1)},
          {"im.db.corrupt-20990102-000000", now - hours(2)},
          {"im.db.corrupt-20990103-000000", now - hours(3)}},
         {"im.db.corrupt-20990101-000000", "im.db.corrupt-20990102-000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : keptAside(dir))
            std::filesystem::remove(dir + "/" + name);
        for (const Earlier& copy : c.earlier) {
            writeBytes(dir + "/" + copy.name, "an earlier damaged history");
            std::filesystem::last_write_time(dir + "/" + copy.name, copy.keptAt);
        }
        writeBytes(dbPath(), std::string(8192, '\x5a'));
        ASSERT_TRUE(m_store.im_sqlite_open()) << m_store.lastOpenFailure();
        const std::string copy = m_store.takeKeptAside();
        m_store.im_sqlite_close();

        ASSERT_FALSE(copy.empty());
        EXPECT_TRUE(std::filesystem::is_regular_file(copy)) << copy << " is named but gone";
        EXPECT_TRUE(readBytes(copy) == std::string(8192, '\x5a')) << copy << " holds other bytes";
        std::vector<std::string> expected = c.stay;
        expected.push_back(std::filesystem::path(copy).filename().string());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keptAside(dir), expected);
    }
}

// A symbolic link of the history's name whose target is missing: the history made where it
// leads is its owner's alone, as one made under the name itself.
TEST_F(HistoryTest, ADanglingLinkAtTheNameLeadsToAHistoryOnlyItsOwnerReads) {
    m_store.im_sqlite_close();
    std::filesystem::remove(dbPath());
    for (const char* suffix : {"-wal", "-shm"})
        std::filesystem::remove(dbPath() + suffix);
    HistoryDir elsewhere;
    const std::string target = elsewhere.path() + "/history.db";
    std::filesystem::create_symlink(target, dbPath());
    const mode_t umaskBefore = ::umask(022); // a common umask, which SQLite's default mode keeps
    const bool opened = m_store.im_sqlite_open();
    ::umask(umaskBefore);
    ASSERT_TRUE(opened) << m_store.lastOpenFailure();
    store(publicMessage(kGroup, textContent("kept where the link leads")));
    for (const char* suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        struct stat info {};
        ASSERT_EQ(::stat((target + suffix).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dbPath()));
    EXPECT_EQ(m_store.im_get_table_count(kGroup), 1);
}

// A symbolic link of the history's name that leads to a file that is no history (a person's text
// file): the link was moved aside, yet the open said the copy "was kept aside but is gone" and
// kept no history for the run. The link itself is what is kept aside, the log says so and that
// what it leads to is left as it was, and a new history starts at the name.
TEST_F(HistoryTest, ALinkToAFileThatIsNoHistoryIsKeptAsideAndANewHistoryStarts) {
    m_store.im_sqlite_close();
    std::filesystem::remove(dbPath());
    for (const char* suffix : {"-wal", "-shm"})
        std::filesystem::remove(dbPath() + suffix);
    HistoryDir elsewhere;
    const std::string target = elsewhere.path() + "/notes.txt";
    const std::string notes(8192, 'n'); // a page and more of what no database holds
    writeBytes(target, notes);
    std::filesystem::create_symlink(target, dbPath());
    LogCapture errors(16);

    ASSERT_TRUE(m_store.im_sqlite_open()) << m_store.lastOpenFailure();
    const std::string copy = m_store.takeKeptAside();
    EXPECT_EQ(store(publicMessage(kGroup, textContent("kept"))), 1);
    EXPECT_EQ(m_store.im_get_table_count(kGroup), 1);

    EXPECT_EQ(readBytes(target), notes);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dbPath())));
    ASSERT_EQ(keptAside(m_dir.path()).size(), 1u);
    EXPECT_EQ(copy, m_dir.path() + "/" + keptAside(m_dir.path())[0]);
    ASSERT_TRUE(std::filesystem::is_symlink(copy));
    EXPECT_EQ(std::filesystem::read_symlink(copy).string(), target);
    EXPECT_EQ(LogCapture::count("is gone"), 0u);
    EXPECT_EQ(LogCapture::count(dbPath() + " (a symbolic link to " + target + "): "), 1u);
    EXPECT_EQ(LogCapture::count("; kept the link as " + copy + " (" + target +
                                " is left as it was) and started a new history"),
              1u);
}

// A file this process can only read is not a history it can keep anything in: the open says so
// and leaves the file as it was, rather than open it and lose every message written to it.
TEST_F(HistoryTest, AFileThatCanOnlyBeReadIsLeftAsItWasAndTheOpenSaysWhy) {
    fillAndClose(m_store, dbPath());
    const std::string before = readBytes(dbPath());
    {
        ReadOnlyFile readOnly(dbPath());
        EXPECT_FALSE(m_store.im_sqlite_open());
        EXPECT_EQ(m_store.lastOpenFailure(),
                  dbPath() + ": the file can only be read, so nothing can be kept in it");
    }
    EXPECT_EQ(m_store.im_queue_received_message(publicMessage(kGroup, "lost", HS_MESSAGE_STATUS_UNREAD, 7)),
              HS_SQLITE_FAILED);
    EXPECT_TRUE(keptAside(m_dir.path()).empty());
    EXPECT_EQ(readBytes(dbPath()), before);
    // Writable again, it opens with every row.
    ASSERT_TRUE(m_store.im_sqlite_open());
    EXPECT_EQ(m_store.im_get_table_count(kGroup), 300);
}

// Writes that fail once the file is open (here a trigger refuses them, as a full disk would) are
// told to the owner once per open, with the file and SQLite's words; the rows are not there.
TEST_F(HistoryTest, WritesThatFailAreToldToTheOwnerOncePerOpen) {
    store(publicMessage(kGroup, textContent("kept")));
    {
        RawDb raw(dbPath());
        raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON grpMeeting1 "
                 "BEGIN SELECT RAISE(ROLLBACK, 'disk full'); END;");
    }
    for (int seq = 1; seq <= 3; ++seq)
        EXPECT_EQ(
            m_store.im_queue_received_message(publicMessage(kGroup, "lost", HS_MESSAGE_STATUS_UNREAD, seq)),
            HS_SQLITE_OK); // queued: the write comes later
    HSMessageBody sent = publicMessage(kGroup, textContent("mine"), HS_MESSAGE_STATUS_SENDING);
    EXPECT_EQ(m_store.im_queue_sent_message(sent), HS_SQLITE_OK);
    EXPECT_EQ(m_store.im_get_table_count(kGroup), 1);
    EXPECT_EQ(m_store.im_insert_message(sent), HS_SQLITE_FAILED);
    // Told by whichever thread wrote first: the store's writer or this one.
    ASSERT_TRUE(m_owner.waitForWriteFailures(1));
    EXPECT_EQ(m_owner.writeFailures(), (std::vector<std::string>{dbPath() + ": disk full"}));

    m_store.im_sqlite_close();
    ASSERT_TRUE(m_store.im_sqlite_open());
    EXPECT_EQ(m_store.im_insert_message(sent), HS_SQLITE_FAILED);
    ASSERT_TRUE(m_owner.waitForWriteFailures(2));
    EXPECT_EQ(m_owner.writeFailures().size(), 2u);
    EXPECT_TRUE(keptAside(m_dir.path()).empty()); // refused, not damaged
}

// A file past the size that is read back whole at open has only its schema read there; damage
// that a write meets later is reported, and the file is kept aside when it closes, so the next
// meeting starts a new history instead of failing again.
TEST_F(HistoryTest, ALargeFileWhoseDamageAWriteMeetsIsKeptAsideAtTheClose) {
    m_store.im_sqlite_close();
    std::string root;
    {
        RawDb raw(dbPath());
        // The message table as the store makes it, with its indexes, and rows of 1 MiB past the
        // size checked at open.
        raw.exec("CREATE TABLE grpMeeting1 (num INTEGER, groupId TEXT NOT NULL, seq INTEGER, content TEXT "
                 "NOT NULL, userId TEXT NOT NULL, time TEXT NOT NULL, status INTEGER, type INTEGER, "
                 "receiveId TEXT NOT NULL, name TEXT NOT NULL, msgId TEXT NOT NULL, category INTEGER, "
                 "externalInfo TEXT NOT NULL);");
        raw.exec("CREATE INDEX idx_msgId_grpMeeting1 ON grpMeeting1(msgId); CREATE INDEX "
                 "idx_groupId_seq_grpMeeting1 ON grpMeeting1(groupId, seq); CREATE INDEX "
                 "idx_unread_grpMeeting1 ON grpMeeting1(status) WHERE status = 1;");
        raw.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string((kCheckedAtOpenBytes >> 20) + 1) +
                 ") INSERT INTO grpMeeting1 SELECT i, 'grpMeeting1', i, zeroblob(1048576), 'usrA', 't', 0, "
                 "0, 'grpMeeting1', 'A', '0', 0, '0' FROM n;");
        root = raw.column("SELECT rootpage FROM sqlite_master WHERE name = 'grpMeeting1'").at(0);
    }
    std::string bytes = readBytes(dbPath());
    ASSERT_GT(bytes.size(), static_cast<size_t>(kCheckedAtOpenBytes));
    bytes.replace((std::stoul(root) - 1) * 4096, 4096, std::string(4096, '\xab'));
    writeBytes(dbPath(), bytes);

    ASSERT_TRUE(m_store.im_sqlite_open()) << m_store.lastOpenFailure();
    EXPECT_EQ(m_store.im_insert_message(publicMessage(kGroup, textContent("after"))), HS_SQLITE_FAILED);
    ASSERT_TRUE(m_owner.waitForWriteFailures(1));
    ASSERT_EQ(m_owner.writeFailures().size(), 1u);
    EXPECT_EQ(m_owner.writeFailures()[0], dbPath() + ": database disk image is malformed");
    m_store.im_sqlite_close();
    const auto aside = keptAside(m_dir.path()); // with its log files, as the close left them
    ASSERT_FALSE(aside.empty());
    for (const std::string& name : aside)
        EXPECT_EQ(name.rfind(aside[0], 0), 0u) << name;
    EXPECT_EQ(readBytes(m_dir.path() + "/" + aside[0]).size(), bytes.size());

    ASSERT_TRUE(m_store.im_sqlite_open());
    EXPECT_EQ(store(publicMessage(kGroup, textContent("new"))), 1);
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

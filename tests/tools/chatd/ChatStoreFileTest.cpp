// A service given a store file keeps its topics and their members' public cards across runs:
// started again on the file, however the last run ended, it goes on with each room's numbering,
// gives a newcomer the lines of the runs before with their senders' names, as a deployed service
// does. A file it cannot read stops the start, the file left as it was; so does an older
// conversation file it is to take in.
#include "ChatTestSupport.h"

#include "tests/platform/foundation/TempFolder.h"
#include "tools/chatd/ChatServerConfig.h"
#include "tools/chatd/TopicFile.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace chatd::test {
namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `sql` on the file with a connection of the test's own; "" or SQLite's reason.
std::string runSql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    std::string reason = rc == SQLITE_OK ? "" : message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    sqlite3_close_v2(db);
    return reason;
}

// The first column of the first row `sql` gives, as text ("" for none).
std::string queryText(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return value;
}

// Writes over the first page of the file's free list, as a failing disk might: a page no read of
// the rooms touches, and the first write that takes a free page fails.
void damageFreeList(const std::string& file) {
    std::fstream store(file, std::ios::binary | std::ios::in | std::ios::out);
    unsigned char header[36] = {};
    store.read(reinterpret_cast<char*>(header), sizeof header);
    const unsigned pageSize = header[16] << 8 | header[17];
    const unsigned trunk = header[32] << 24 | header[33] << 16 | header[34] << 8 | header[35];
    ASSERT_GT(trunk, 1u) << "no free page";
    store.seekp(static_cast<std::streamoff>(trunk - 1) * (pageSize == 1 ? 65536 : pageSize));
    store.write(std::string(64, '\xff').data(), 64);
    ASSERT_TRUE(store.good());
}

class ChatStoreFile : public ChatdTest {
protected:
    void SetUp() override { m_config.storeFile = (m_folder / "chatd.db").string(); }
    // A store a service made and left: a room "grpA" with the line "kept". Its bytes ("" when it
    // could not be made).
    std::string makeStore() {
        ChatServer server;
        if (!server.start(m_config).ok()) return "";
        ChatClient ann(server.port());
        ann.signInAnonymous("Ann");
        ann.join("grpA");
        if (publish(ann, "grpA", "kept") != 1) return "";
        server.stop();
        return contents(m_config.storeFile);
    }

    pftest::TempFolder m_folder;
};

// A new service numbered every room from 1 again: the members' copies took its first lines for
// ones they held and dropped them, and a newcomer saw nothing of what was said before. Each run
// here is a service of its own on the same file.
TEST_F(ChatStoreFile, EachRunGoesOnWithTheNumberingAndServesTheEarlierLines) {
    std::vector<std::string> said;
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        ChatServer server;
        Result<int> port = server.start(m_config);
        ASSERT_TRUE(port.ok()) << port.error().message;
        ChatClient member(port.value());
        ASSERT_FALSE(member.signInAnonymous("Member " + std::to_string(run)).empty());
        std::vector<std::string> caughtUp;
        for (const ServerMessage& message : member.join("grpMeeting1001"))
            if (message.kind == "data") caughtUp.push_back(message.string("content"));
        EXPECT_EQ(caughtUp, said);
        said.push_back("line of run " + std::to_string(run));
        EXPECT_EQ(publish(member, "grpMeeting1001", said.back()), run);
        server.stop();
        EXPECT_FALSE(server.storeError()) << server.storeError()->message;
    }
}

// What is read back is what was written: a group's name, numbering, deletions count and members'
// marks, a person-to-person topic one side has left, and texts that JSON must escape.
TEST(TopicFile, WhatIsReadBackIsWhatWasWritten) {
    TopicStore store;
    Topic& group = store.group("grpRoom");
    group.fn = "Weekly \"review\"";
    Subscriber& ann = store.join(group, "usrAnn");
    store.join(group, "usrBob");
    for (const char* line : {"first\nline", "drop me", "\u00e9t\u00e9 \\ \t"})
        store.append(group, "usrAnn", jsonStringPart(line));
    ASSERT_EQ(store.erase(group, {{2, 3}}), 1);
    group.clearId = 1;
    ann.read = 3;
    ann.recv = 3;
    Topic& personal = store.personal("usrAnn", "usrCid");
    store.append(personal, "usrCid", jsonStringPart("hi"));
    store.leave(personal, "usrAnn");
    const std::string text = topicsText(store);

    TopicStore again;
    Result<void> read = readTopics(text, again);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(topicsText(again), text);
    const Topic* room = again.find("grpRoom");
    ASSERT_TRUE(room);
    EXPECT_EQ(room->seq, 3);
    EXPECT_EQ(room->messages.size(), 2u);
    EXPECT_EQ(*room->messages.back().content, *jsonStringPart("\u00e9t\u00e9 \\ \t"));
    EXPECT_EQ(room->members.at("usrAnn").read, 3);
    EXPECT_EQ(again.storedBytes(), store.storedBytes());
    EXPECT_EQ(again.topicsOf("usrBob").size(), 1u);
    EXPECT_EQ(again.resolve("usrCid", "usrAnn"), again.find(personal.key));
}

// The conversation file of earlier versions (chatd.json) is taken into a new store once: its
// rooms go on with their numbering, and it is renamed, so that a store removed to start afresh
// does not bring them back; a store that exists already is what counts.
TEST_F(ChatStoreFile, AnOlderFileIsTakenIntoANewStoreOnce) {
    m_config.importFile = (m_folder / "chatd.json").string();
    TopicStore older;
    Topic& room = older.group("grpMeeting1001");
    older.join(room, "usrAnn");
    for (const char* line : {"one", "two"})
        older.append(room, "usrAnn", jsonStringPart(line));
    const std::string text = topicsText(older);
    m_folder.write("chatd.json", text);
    auto linesOnJoining = [](int port) {
        ChatClient member(port);
        member.signInAnonymous("Member");
        std::vector<std::string> lines;
        for (const ServerMessage& message : member.join("grpMeeting1001"))
            if (message.kind == "data") lines.push_back(message.string("content"));
        return lines;
    };
    {
        ChatServer server;
        Result<int> port = server.start(m_config);
        ASSERT_TRUE(port.ok()) << port.error().message;
        EXPECT_FALSE(std::filesystem::exists(m_config.importFile));
        EXPECT_EQ(contents(m_config.importFile + ".imported"), text);
        EXPECT_EQ(linesOnJoining(port.value()), (std::vector<std::string>{"one", "two"}));
        ChatClient member(port.value());
        member.signInAnonymous("Speaker");
        member.join("grpMeeting1001");
        EXPECT_EQ(publish(member, "grpMeeting1001", "three"), 3);
    }
    // Put back, as a person restoring a copy might: the store is what counts now.
    m_folder.write("chatd.json", text);
    ChatServer server;
    Result<int> port = server.start(m_config);
    ASSERT_TRUE(port.ok()) << port.error().message;
    EXPECT_EQ(linesOnJoining(port.value()), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(contents(m_config.importFile), text);
}

// A file the service cannot make sense of is no empty store: starting empty would write over it
// and lose every conversation it holds. The start fails, saying what to do, whether the file is
// the store or an older conversation file to be taken into a new store; neither is touched.
TEST_F(ChatStoreFile, AnOlderFileItCannotReadStopsTheStartAndIsLeftAsItWas) {
    m_config.importFile = (m_folder / "chatd.json").string();
    const std::string group = R"("key":"grpA","kind":"group","fn":"A","created":"t","updated":"t")";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"cut short", R"({"topics":[{)" + group},
        {"no list", R"({"rooms":[]})"},
        {"no group name", R"({"topics":[{"key":"A","kind":"group","fn":"A","created":"t","updated":"t",)"
                          R"("seq":0,"clearId":0,"members":[],"messages":[]}]})"},
        {"a negative seq",
         R"({"topics":[{)" + group + R"(,"seq":-1,"clearId":0,"members":[],"messages":[]}]})"},
        {"a message past the seq", R"({"topics":[{)" + group +
                                       R"(,"seq":1,"clearId":0,"members":[],)"
                                       R"("messages":[{"seq":2,"from":"usrA","ts":"t","content":"x"}]}]})"},
        {"messages out of order",
         R"({"topics":[{)" + group +
             R"(,"seq":2,"clearId":0,"members":[],)"
             R"("messages":[{"seq":2,"from":"usrA","ts":"t"},{"seq":1,"from":"usrA","ts":"t"}]}]})"},
        {"a member twice",
         R"({"topics":[{)" + group +
             R"(,"seq":0,"clearId":0,"members":[)"
             R"({"user":"usrA","created":"t","updated":"t","read":0,"recv":0},)"
             R"({"user":"usrA","created":"t","updated":"t","read":0,"recv":0}],"messages":[]}]})"},
        {"a stranger in a personal topic",
         R"({"topics":[{"key":"p2p:usrA:usrB","kind":"personal","fn":"","created":"t","updated":"t",)"
         R"("seq":0,"clearId":0,"members":[{"user":"usrC","created":"t","updated":"t","read":0,"recv":0}],)"
         R"("messages":[]}]})"},
        // Its key was cut past its end: the exception ended the service.
        {"a personal key shorter than its prefix",
         R"({"topics":[{"key":"p2p","kind":"personal","fn":"","created":"t","updated":"t",)"
         R"("seq":0,"clearId":0,"members":[],"messages":[]}]})"},
        {"a topic twice", R"({"topics":[{)" + group +
                              R"(,"seq":0,"clearId":0,"members":[],"messages":[]},{)" + group +
                              R"(,"seq":0,"clearId":0,"members":[],"messages":[]}]})"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        m_folder.write("chatd.json", text);
        ChatServer server;
        Result<int> port = server.start(m_config);
        ASSERT_FALSE(port.ok());
        EXPECT_NE(port.error().message.find(m_config.importFile), std::string::npos) << port.error().message;
        EXPECT_NE(port.error().message.find("move it aside"), std::string::npos) << port.error().message;
        server.stop();
        EXPECT_EQ(contents(m_config.importFile), text);
    }
}

// The same of the store itself: what is not a store of this service (an older file given as the
// store, another program's database, another version's), or one holding what the service never
// writes (each made from a sound store by one change), is no empty store either.
TEST_F(ChatStoreFile, AStoreItCannotReadStopsTheStartAndIsLeftAsItWas) {
    {
        ChatServer server;
        ASSERT_TRUE(server.start(m_config).ok());
        ChatClient ann(server.port()), bob(server.port());
        ann.signInAnonymous("Ann");
        const std::string bobId = bob.signInAnonymous("Bob");
        ann.join("grpA");
        ASSERT_EQ(publish(ann, "grpA", "kept"), 1);
        ann.join(bobId);
        ASSERT_EQ(publish(ann, bobId, "between us"), 1);
    }
    const std::string sound = contents(m_config.storeFile);
    const std::string other = (m_folder / "other.db").string();
    ASSERT_EQ(runSql(other, "CREATE TABLE notes(text TEXT)"), "");
    struct Case {
        const char* name;
        std::string bytes; // the file as it stands, or a change of the sound store
        const char* sql;
    };
    const Case cases[] = {
        {"an older conversation file", R"({"topics":[]})", nullptr},
        {"a text cut short", "SQLite format 3", nullptr},
        {"another program's database", contents(other), nullptr},
        {"another version's store", sound, "PRAGMA user_version = 2"},
        {"a message numbered below 1", sound, "UPDATE messages SET seq = 0 WHERE topic = 'grpA'"},
        {"a content that is no JSON string", sound,
         "UPDATE messages SET content = 'kept' WHERE topic = 'grpA'"},
        {"a negative seq", sound, "UPDATE topics SET seq = -1 WHERE key = 'grpA'"},
        {"a seq past the integers", sound, "UPDATE topics SET seq = 2147483648 WHERE key = 'grpA'"},
        {"a seq that is no integer", sound, "UPDATE topics SET seq = 'one' WHERE key = 'grpA'"},
        {"a member of no topic", sound, "UPDATE members SET topic = 'grpGone' WHERE topic = 'grpA'"},
        {"a member that is no user", sound, "UPDATE members SET user = 'ann' WHERE topic = 'grpA'"},
        {"a kind it does not know", sound, "UPDATE topics SET kind = 'channel' WHERE key = 'grpA'"},
        {"a stranger in a personal topic", sound,
         "UPDATE members SET user = 'usrStranger' WHERE topic LIKE 'p2p:%' AND user = ("
         "SELECT min(user) FROM members WHERE topic LIKE 'p2p:%')"},
        {"a name that is no text", sound, "UPDATE topics SET fn = x'41' WHERE key = 'grpA'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.write("chatd.db", c.bytes);
        if (c.sql) {
            ASSERT_EQ(runSql(m_config.storeFile, c.sql), "");
        }
        const std::string before = contents(m_config.storeFile);
        ChatServer server;
        Result<int> port = server.start(m_config);
        ASSERT_FALSE(port.ok());
        EXPECT_NE(port.error().message.find(m_config.storeFile), std::string::npos) << port.error().message;
        EXPECT_NE(port.error().message.find("move it aside"), std::string::npos) << port.error().message;
        server.stop();
        EXPECT_EQ(contents(m_config.storeFile), before);
    }
}

// A second service on the file wrote a room's row over the first's with its own numbering, 0,
// below the lines the first had kept: every later start was refused, with advice (move it aside)
// that lost every room. Such a room, or one whose members' marks passed its numbering, goes on
// after the highest seq it shows, every line kept under its seq; the numbering is written back,
// and the log says so.
TEST_F(ChatStoreFile, ARoomNumberedBelowItsLinesGoesOnAfterThemWithEveryLineKept) {
    struct Case {
        const char* name;
        const char* sql;
        std::vector<long long> kept;
        int next;
    };
    const Case cases[] = {
        {"the numbering a second service wrote", "UPDATE topics SET seq = 0", {1, 2, 3}, 4},
        {"a line past the numbering", "UPDATE messages SET seq = 7 WHERE seq = 3", {1, 2, 7}, 8},
        {"a member's mark past the numbering",
         "UPDATE topics SET seq = 1; UPDATE members SET read = 5",
         {1, 2, 3},
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_config.storeFile);
        {
            ChatServer server;
            ASSERT_TRUE(server.start(m_config).ok());
            ChatClient ann(server.port());
            ann.signInAnonymous("Ann");
            ann.join("grpMeeting1001");
            for (const char* line : {"one", "two", "three"})
                ASSERT_GT(publish(ann, "grpMeeting1001", line), 0);
        }
        ASSERT_EQ(runSql(m_config.storeFile, c.sql), "");
        ServiceLog log;
        ChatServer server;
        Result<int> port = server.start(m_config);
        EXPECT_TRUE(port.ok()) << port.error().message;
        if (!port.ok()) continue;
        EXPECT_EQ(ServiceLog::count("topic \"grpMeeting1001\" was numbered"), 1u);
        EXPECT_EQ(queryText(m_config.storeFile, "SELECT seq FROM topics"), std::to_string(c.next - 1));
        ChatClient bob(port.value());
        bob.signInAnonymous("Bob");
        std::vector<long long> kept;
        for (const ServerMessage& message : bob.join("grpMeeting1001"))
            if (message.kind == "data") kept.push_back(message.integer("seq"));
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(publish(bob, "grpMeeting1001", "after"), c.next);
        server.stop();
        EXPECT_FALSE(server.storeError());
    }
}

// What a store holds beside its rows was not looked at: a trigger added to it (deleting each
// message as it is written) ran, so every line was answered and none kept; and a page the start
// does not read (here the free list's) was found damaged only at the first write that needed it,
// which stopped the service mid-meeting, at every run. A store holding anything this service does
// not make, or its tables made otherwise, or pages that fail SQLite's check, stops the start, and
// is left as it was.
TEST_F(ChatStoreFile, WhatWouldRunOrFailAtItsWritesStopsTheStartAndIsLeftAsItWas) {
    const std::string sound = makeStore();
    ASSERT_FALSE(sound.empty());
    struct Case {
        const char* name;
        const char* sql;
        const char* reason;
    };
    const Case cases[] = {
        {"a trigger",
         "CREATE TRIGGER gone AFTER INSERT ON messages BEGIN DELETE FROM messages WHERE rowid = new.rowid; "
         "END",
         "holds what this service does not make, which would run or fail at its writes: trigger \"gone\""},
        {"a view", "CREATE VIEW recent AS SELECT * FROM messages", "view \"recent\""},
        {"a table", "CREATE TABLE notes(text TEXT UNIQUE)", "table \"notes\"; drop that"},
        {"an index", "CREATE INDEX bySender ON messages(sender)", "index \"bySender\""},
        {"its own table made otherwise",
         "DROP TABLE accounts; CREATE TABLE accounts(user TEXT PRIMARY KEY NOT NULL, fn TEXT NOT NULL "
         "CHECK(length(fn) < 3),"
         " photo_data TEXT NOT NULL, photo_type TEXT NOT NULL, created TEXT NOT NULL, updated TEXT NOT NULL) "
         "WITHOUT ROWID",
         "does not hold this service's tables as it makes them: table \"accounts\""},
        {"its own table missing", "DROP TABLE accounts",
         "does not hold this service's tables as it makes them: table \"accounts\""},
        // Free pages: the rows of many lines deleted; then the first page of the free list damaged.
        {"a damaged page it does not read",
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) INSERT INTO messages"
         " SELECT 'grpA', 100 + i, 'usrA', 't', '\"' || hex(randomblob(1000)) || '\"' FROM n;"
         " DELETE FROM messages WHERE seq > 100",
         "is damaged (SQLite's check of its pages: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.write("chatd.db", sound);
        ASSERT_EQ(runSql(m_config.storeFile, c.sql), "");
        if (std::string(c.reason).find("damaged") != std::string::npos) damageFreeList(m_config.storeFile);
        const std::string before = contents(m_config.storeFile);
        ChatServer server;
        Result<int> port = server.start(m_config);
        EXPECT_FALSE(port.ok()) << "it started";
        if (port.ok()) continue;
        EXPECT_NE(port.error().message.find("chatd: the store " + m_config.storeFile + " "),
                  std::string::npos)
            << port.error().message;
        EXPECT_NE(port.error().message.find(c.reason), std::string::npos) << port.error().message;
        EXPECT_NE(port.error().message.find("move it aside"), std::string::npos) << port.error().message;
        server.stop();
        EXPECT_TRUE(contents(m_config.storeFile) == before) << "the store was written";
    }
}

// A hard link at chatd.db-shm or -wal (to a file elsewhere) was written through: the other file
// was overwritten. So would a store under a second name be, whose write-ahead log beside one name
// the other does not see. These and a symbolic link beside the store (which SQLite will not open)
// stop the start with what to do instead; moving the store aside would only lose its rooms.
// Nothing is written, the other file least of all. A symbolic link as the store is followed.
TEST_F(ChatStoreFile, ANameLeadingToAnotherFileStopsTheStartAndNothingIsWrittenThroughIt) {
    const std::string sound = makeStore();
    ASSERT_FALSE(sound.empty());
    const std::filesystem::path folder = std::filesystem::canonical(m_folder.path());
    const std::filesystem::path store = folder / "chatd.db";
    const std::string notes(20000, 'n');
    const std::filesystem::path elsewhere = folder / "notes.txt";
    struct Case {
        const char* name;
        const char* hardLink;     // made to the notes, in the folder
        const char* symbolicLink; // made to the notes, in the folder
        const char* reason;       // "": the start goes on
    };
    const Case cases[] = {
        {"a hard link as the index", "chatd.db-shm", nullptr, "chatd.db-shm has 2 names (hard links)"},
        {"a hard link as the log", "chatd.db-wal", nullptr, "chatd.db-wal has 2 names (hard links)"},
        {"a hard link as the journal", "chatd.db-journal", nullptr,
         "chatd.db-journal has 2 names (hard links)"},
        {"a symbolic link as the log", nullptr, "chatd.db-wal", "chatd.db-wal is a symbolic link"},
        {"the store under a second name", nullptr, nullptr, "chatd.db has 2 names (hard links)"},
        {"the store through a symbolic link", nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(store);
        m_folder.write("chatd.db", sound);
        m_folder.write("notes.txt", notes);
        if (c.hardLink) std::filesystem::create_hard_link(elsewhere, folder / c.hardLink);
        if (c.symbolicLink) std::filesystem::create_symlink(elsewhere, folder / c.symbolicLink);
        const std::string name = c.name;
        if (name == "the store under a second name")
            std::filesystem::create_hard_link(store, folder / "copy.db");
        ChatServerConfig config = m_config;
        if (name == "the store through a symbolic link") {
            std::filesystem::create_symlink(store, folder / "link.db");
            config.storeFile = (folder / "link.db").string();
        }
        ChatServer server;
        Result<int> port = server.start(config);
        if (!*c.reason) {
            ASSERT_TRUE(port.ok()) << port.error().message;
            ChatClient ann(port.value());
            ann.signInAnonymous("Ann");
            std::vector<std::string> kept;
            for (const ServerMessage& message : ann.join("grpA"))
                if (message.kind == "data") kept.push_back(message.string("content"));
            EXPECT_EQ(kept, std::vector<std::string>{"kept"});
        } else {
            EXPECT_FALSE(port.ok()) << "it started";
            const std::string said = port.ok() ? "" : port.error().message;
            EXPECT_NE(said.find((folder / "").string() + c.reason), std::string::npos) << said;
            EXPECT_EQ(said.find("move it aside"), std::string::npos) << said;
            EXPECT_TRUE(contents(store.string()) == sound) << "the store was written";
        }
        server.stop();
        EXPECT_TRUE(contents(elsewhere.string()) == notes) << "the other file was written";
        for (const char* other : {"chatd.db-shm", "chatd.db-wal", "chatd.db-journal", "copy.db", "link.db"})
            std::filesystem::remove(folder / other);
    }
}

// A named pipe at the store's path hung the start for good (its open waited for a writer), and a
// file of any size was read whole. Anything but a regular file (or a link to one), or a file past
// what a store of the service's bounds holds, stops the start at once with a reason, whether it
// is the store, a file SQLite keeps beside it or an older file to take in; it is left as it was.
TEST_F(ChatStoreFile, WhatIsNoRegularFileOrTooLargeStopsTheStartAtOnce) {
    m_config.maxStoredBytes = kMinStoredBytes;
    m_config.maxAccountBytes = kMinAccountBytes;
    const auto bound = 4 * (static_cast<std::uintmax_t>(kMinStoredBytes) + kMinAccountBytes);
    m_config.importFile = (m_folder / "chatd.json").string();
    struct Case {
        const char* name;
        const char* file; // in the folder
        const char* kind; // "pipe", "folder", "large"
        const char* reason;
    };
    const Case cases[] = {
        {"a named pipe as the store", "chatd.db", "pipe", "is a named pipe, not a regular file"},
        {"a named pipe beside it", "chatd.db-wal", "pipe", "is a named pipe, not a regular file"},
        {"a named pipe as the older file", "chatd.json", "pipe", "is a named pipe, not a regular file"},
        {"a folder as the store", "chatd.db", "folder", "is a folder, not a regular file"},
        {"a store past the bound", "chatd.db", "large", "more than the"},
        {"an older file past the bound", "chatd.json", "large", "more than the"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = m_folder / c.file;
        if (std::string(c.kind) == "pipe") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
        if (std::string(c.kind) == "folder") std::filesystem::create_directory(path);
        if (std::string(c.kind) == "large") {
            m_folder.write(c.file, "");
            std::filesystem::resize_file(path, bound + 1);
        }
        ChatServer server;
        Result<int> port = server.start(m_config);
        ASSERT_FALSE(port.ok());
        EXPECT_NE(port.error().message.find(path.string() + " "), std::string::npos) << port.error().message;
        EXPECT_NE(port.error().message.find(c.reason), std::string::npos) << port.error().message;
        server.stop();
        using Type = std::filesystem::file_type;
        const std::string kind = c.kind;
        EXPECT_EQ(std::filesystem::status(path).type(), kind == "pipe"     ? Type::fifo
                                                        : kind == "folder" ? Type::directory
                                                                           : Type::regular);
        std::filesystem::remove_all(m_folder.path());
        std::filesystem::create_directory(m_folder.path());
    }
}

// A service that cannot make its store (the home's folder is not there yet) refuses to start
// rather than answer what it could not keep. Once it can, what it answers is in the file at once,
// not at its stop; the file is readable by its owner only, and nothing else is left beside it.
TEST_F(ChatStoreFile, WhatItAnswersIsInTheFileAtOnce) {
    const std::filesystem::path home = m_folder / "home";
    m_config.storeFile = (home / "chatd.db").string();
    Result<int> refused = m_server.start(m_config);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find(m_config.storeFile + " cannot be made"), std::string::npos)
        << refused.error().message;

    std::filesystem::create_directories(home);
    ASSERT_TRUE(m_server.start(m_config).ok());
    ChatClient member(port());
    member.signInAnonymous("Member");
    member.join("grpRoom");
    ASSERT_EQ(publish(member, "grpRoom", "kept"), 1);
    EXPECT_EQ(
        queryText(m_config.storeFile, "SELECT content FROM messages WHERE topic = 'grpRoom' AND seq = 1"),
        "\"kept\"");
    m_server.stop();
    ASSERT_FALSE(m_server.storeError()) << m_server.storeError()->message;
    EXPECT_EQ(std::filesystem::status(m_config.storeFile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home), {}), 1); // no journal left
}

// Accounts were not kept: the lines a member said in an earlier run came back with no sender's
// name, and its entry in the member list had no card. The public cards (name, photo reference)
// of the topics' members are kept with the rooms, through any number of runs; nothing secret
// (password, token, private comment) is, nor the card of an account in no topic.
TEST_F(ChatStoreFile, MembersOfAnEarlierRunKeepTheirCards) {
    m_config.users.push_back({"alice", "wonder land", "Alice"});
    std::string annId, token, stranger;
    {
        ChatServer server;
        ASSERT_TRUE(server.start(m_config).ok());
        ChatClient ann(server.port()), passer(server.port());
        annId = ann.signInAnonymous("Ann Example", "zrt-4711");
        token = ann.token();
        stranger = passer.signInAnonymous("Passer-by");
        ann.join("grpMeeting1001");
        ASSERT_EQ(publish(ann, "grpMeeting1001", "said in the first run"), 1);
        const std::string cards =
            "SELECT group_concat(fn) FROM accounts WHERE user IN ('" + annId + "', '" + stranger + "')";
        EXPECT_EQ(queryText(m_config.storeFile, cards), "Ann Example");
        server.stop();
    }
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE(run);
        ChatServer server;
        ASSERT_TRUE(server.start(m_config).ok());
        ChatClient newcomer(server.port());
        newcomer.signInAnonymous("Newcomer " + std::to_string(run));
        std::string from, fn, photo;
        for (const ServerMessage& message : newcomer.join("grpMeeting1001")) {
            if (message.kind == "data") from = message.string("from");
            const json_t* members = message.kind == "meta" ? message.member("sub") : nullptr;
            size_t index = 0;
            const json_t* member = nullptr;
            json_array_foreach(members, index, member) {
                std::string uid;
                readString(member, "user", uid);
                if (uid != annId) continue;
                const json_t* card = json_object_get(member, "public");
                readString(card, "fn", fn);
                readString(json_object_get(card, "photo"), "data", photo);
            }
        }
        EXPECT_EQ(from, annId);
        EXPECT_EQ(fn, "Ann Example");
        EXPECT_EQ(photo, "zrt-4711");
        server.stop();
    }
    const std::string file = contents(m_config.storeFile);
    for (const std::string& secret : {token, std::string("wonder land")})
        EXPECT_EQ(file.find(secret), std::string::npos) << secret;
}

// A member who left the room (or whose client went with its run) had its card dropped with its
// last membership while its lines stayed: whoever joined later caught up on them under no name.
// The card is kept, in the file and in the room's member list, as long as one of its lines is,
// and goes with its last line once the bound on stored messages drops it.
TEST_F(ChatStoreFile, ASenderWhoLeftKeepsItsCardAsLongAsOneOfItsLinesIsKept) {
    m_config.leftAccountKeep = std::chrono::seconds(0); // forgotten at once once nothing keeps it
    m_config.maxStoredBytes = kMinStoredBytes;
    const std::string room = "grpMeeting1001";
    const std::string cardOf = "SELECT fn || '/' || photo_data FROM accounts WHERE user = '";
    std::string annId, token;
    {
        ChatServer server;
        ASSERT_TRUE(server.start(m_config).ok());
        ChatClient ann(server.port());
        annId = ann.signInAnonymous("Ann Example", "4711");
        token = ann.token();
        ann.join(room);
        ASSERT_EQ(publish(ann, room, "said before leaving"), 1);
        ASSERT_EQ(
            ann.ctrlFor(ann.send("leave", json_pack("{s:s, s:b}", "topic", room.c_str(), "unsub", 1))).code(),
            200);
        EXPECT_EQ(queryText(m_config.storeFile, cardOf + annId + "'"), "Ann Example/4711");
        server.stop();
    }
    // Whose each line is, and the cards the member list gives: as a newcomer of the next run is told.
    struct Told {
        std::vector<std::string> senders;
        std::map<std::string, std::string> cards; // by uid: fn, with the photo data after a '/'
    };
    auto newcomerIsTold = [&](ChatClient& newcomer) {
        Told told;
        for (const ServerMessage& message : newcomer.join(room)) {
            if (message.kind == "data") told.senders.push_back(message.string("from"));
            const json_t* members = message.kind == "meta" ? message.member("sub") : nullptr;
            size_t index = 0;
            const json_t* member = nullptr;
            json_array_foreach(members, index, member) {
                std::string uid, fn, photo;
                readString(member, "user", uid);
                const json_t* card = json_object_get(member, "public");
                readString(card, "fn", fn);
                readString(json_object_get(card, "photo"), "data", photo);
                told.cards[uid] = fn + "/" + photo;
            }
        }
        return told;
    };
    ASSERT_TRUE(m_server.start(m_config).ok());
    ChatClient newcomer(port());
    const std::string newcomerId = newcomer.signInAnonymous("Newcomer");
    Told told = newcomerIsTold(newcomer);
    EXPECT_EQ(told.senders, std::vector<std::string>{annId});
    EXPECT_EQ(told.cards[annId], "Ann Example/4711") << "the sender of a line is not named";

    // The bound drops her line for the newcomer's long ones: nothing keeps her card now.
    for (int i = 2; i <= 5; ++i)
        ASSERT_EQ(publish(newcomer, room, std::string(600 * 1000, 'n') + std::to_string(i)), i);
    ASSERT_EQ(storedSeqs(room), (std::vector<long long>{3, 4, 5}));
    EXPECT_EQ(queryText(m_config.storeFile, "SELECT count(*) FROM accounts WHERE user = '" + annId + "'"),
              "0");
    ChatClient later(port());
    later.signInAnonymous("Later");
    told = newcomerIsTold(later);
    EXPECT_EQ(told.cards.count(annId), 0u);
    EXPECT_EQ(told.cards.count(newcomerId), 1u);
    const std::string file = contents(m_config.storeFile);
    EXPECT_EQ(file.find(token), std::string::npos);
}

// A numbering at the largest integer (which a store file can hold) wrapped at the next message,
// undefined behaviour that ended the service. The topic takes no more messages, nor deletions
// past the largest count, and says so; the other topics go on.
TEST_F(ChatStoreFile, ANumberingAtItsEndTakesNoMore) {
    {
        ChatServer server;
        ASSERT_TRUE(server.start(m_config).ok());
        ChatClient member(server.port());
        member.signInAnonymous("Member");
        member.join("grpFull");
        ASSERT_EQ(publish(member, "grpFull", "last"), 1);
    }
    ASSERT_EQ(runSql(m_config.storeFile, "UPDATE topics SET seq = 2147483647, clear_id = 2147483647;"
                                         "UPDATE messages SET seq = 2147483647"),
              "");
    ASSERT_TRUE(m_server.start(m_config).ok());
    ChatClient member(port());
    member.signInAnonymous("Member");
    member.join("grpFull");
    ServerMessage refused = member.ctrlFor(member.send(
        "pub", json_pack("{s:s, s:s, s:b}", "topic", "grpFull", "content", "one more", "noecho", 1)));
    EXPECT_EQ(refused.code(), 503) << refused.text;
    ServerMessage kept =
        member.ctrlFor(member.send("del", json_pack("{s:s, s:s, s:[{s:i}]}", "topic", "grpFull", "what",
                                                    "msg", "delseq", "low", INT_MAX - 1)));
    EXPECT_EQ(kept.code(), 503) << kept.text;
    member.join("grpOther");
    EXPECT_EQ(publish(member, "grpOther", "elsewhere"), 1);
    EXPECT_EQ(storedSeqs("grpFull"), std::vector<long long>{INT_MAX});
}

// A pass whose changes cannot reach the file (another program holds it past the service's
// patience) is answered to nobody: the service stops, saying why, rather than acknowledge a line
// that the next start would not have and would number again.
TEST_F(ChatStoreFile, APassItCannotWriteIsNeverAnswered) {
    ASSERT_TRUE(m_server.start(m_config).ok());
    ChatClient member(port());
    member.signInAnonymous("Member");
    member.join("grpRoom");
    ASSERT_EQ(publish(member, "grpRoom", "kept"), 1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_config.storeFile.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    ServerMessage answer = member.ctrlFor(
        member.send("pub", json_pack("{s:s, s:s, s:b}", "topic", "grpRoom", "content", "lost", "noecho", 1)));
    EXPECT_FALSE(answer) << answer.text;
    EXPECT_TRUE(m_server.hasFailed());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(other);
    m_server.stop();
    ASSERT_TRUE(m_server.storeError());
    EXPECT_NE(m_server.storeError()->message.find(m_config.storeFile), std::string::npos);

    ASSERT_TRUE(m_server.restart(KeepState::no).ok());
    EXPECT_EQ(storedSeqs("grpRoom"), std::vector<long long>{1});
    ChatClient again(port());
    again.signInAnonymous("Again");
    again.join("grpRoom");
    EXPECT_EQ(publish(again, "grpRoom", "next"), 2);
}

} // namespace
} // namespace chatd::test

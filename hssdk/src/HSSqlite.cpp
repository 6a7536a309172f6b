// The chat history store: opening and closing im.db, and the message tables' reads, counts,
// mark-read and drop. Message writes (group commit) are in HSSqliteWrites.cpp, the member
// tables in HSSqliteMembers.cpp.
#include "HSSqlite.h"

#include "HSSqliteFile.h"
#include "HSSqliteRows.h"
#include "JsonHelpers.h"
#include "LogCore.h"
#include "Portability.h"
#include "SqliteStatement.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>

namespace hs::engine {

namespace {

// The store logs without a tag, at message level here; errors go through ms_error.
void ms_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ms_message(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    hs_logv(nullptr, HS_LOG_LEVEL_MESSAGE, format, arguments);
    va_end(arguments);
}

// The message columns, then the rowid (column 13), which tells a row stored before the own
// accounts were recorded.
const std::string kSelectMessage = std::string("SELECT ") + kMessageColumns + ", rowid FROM ";
constexpr int kRowidColumn = 13;

// The history file as messages name it: its path, and what a link there leads to.
std::string namedInMessages(const std::string& path, const std::string& linkTarget) {
    return linkTarget.empty() ? path : path + " (a symbolic link to " + linkTarget + ")";
}

// Whether path is a symbolic link whose target does not exist.
bool isDanglingLink(const std::string& path) {
    struct stat link {};
    struct stat target {};
    return ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && ::stat(path.c_str(), &target) != 0 &&
           errno == ENOENT;
}

// What a stored content is, once decoded for reading.
enum class ContentKind {
    plain,     // not a JSON object with "type": shown as stored
    text,      // a text of a version we read: shown as its "data"
    newerText, // a text of a later data_version
    other,     // another kind (a whiteboard payload) or a "type" that is no string
};

ContentKind decodeContent(std::string& content) {
    // Only an object can be anything but plain text; the layout this library writes is read
    // without building a JSON tree, anything else by the JSON library.
    if (content.empty() || content[0] != '{') {
        const size_t first = content.find_first_not_of(" \t\n\r");
        if (first == std::string::npos || content[first] != '{') return ContentKind::plain;
    }
    {
        std::string data, kind;
        int64_t version = 0;
        if (readCanonicalContent(content, data, version, kind)) {
            if (kind != "txt") return ContentKind::other;
            if (version > HSSqlite::txt_version) return ContentKind::newerText;
            content = std::move(data);
            return ContentKind::text;
        }
    }
    json_error_t error;
    json::JsonPtr root = json::parse(content, error);
    if (!root || !json_is_object(root.get())) return ContentKind::plain;
    const json_t* type = json_object_get(root.get(), "type");
    if (!type) return ContentKind::plain;
    if (!json_is_string(type) || std::string(json_string_value(type)) != "txt") return ContentKind::other;
    // An absent or non-integer version counts as 0, like the receiving side does.
    if (json_integer_value(json_object_get(root.get(), "data_version")) > HSSqlite::txt_version)
        return ContentKind::newerText;
    // A text without a string "data" is shown as stored rather than emptied.
    const json_t* data = json_object_get(root.get(), "data");
    if (json_is_string(data)) content.assign(json_string_value(data), json_string_length(data));
    return ContentKind::text;
}

} // namespace

void HSSqlite::Closer::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

HSSqlite::HSSqlite(HSSqliteOwner* owner) : m_owner(owner) {}

HSSqlite::~HSSqlite() {
    bool opened = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        opened = m_opened;
    }
    if (opened) im_sqlite_close();
}

void HSSqlite::im_set_conversationId(const std::string& id) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_conversationId = id;
}

std::string HSSqlite::im_get_conversationId() {
    return currentConversation();
}

std::string HSSqlite::currentConversation() {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_conversationId;
}

int HSSqlite::im_storage_init(const std::string& dir) {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dir = dir;
        m_dbPath = dir + "/im.db";
        path = m_dbPath;
    }
    // The connection is shared by the caller's and the engine's threads; our mutex already
    // serialises it, and serialized mode keeps SQLite safe as well. Configuring only works
    // before the library is initialised, so a refusal here is harmless.
    if (sqlite3_threadsafe() != 1) sqlite3_config(SQLITE_CONFIG_SERIALIZED);
    ms_message("%s() db path: %s.", "im_storage_init", path.c_str());
    return sqlite3_initialize();
}

bool HSSqlite::im_sqlite_open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_openFailure.clear();
    if (m_opened) {
        ms_message("%s() path: sqlite is opening", "im_sqlite_open");
        return false;
    }
    // Without a folder SQLite would open a temporary file and the history would be lost on close.
    if (m_dbPath.empty()) {
        m_openFailure = "no folder was given for the chat history";
        ms_error("%s() sqlite open fail: no folder given", "im_sqlite_open");
        return false;
    }
    std::unique_ptr<sqlite3, Closer> db;
    if (!openFileLocked(db)) return false;
    // Every sent message costs a write at publish and another at its acknowledgement; with the
    // rollback journal each waited for disk syncs and the history, not the network, set the pace
    // of a conversation. A write-ahead log survives a crash of the program; only a power cut can
    // take the last few rows, which the service still holds.
    if (sqlite3_exec(db.get(), "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                     nullptr) != SQLITE_OK)
        ms_message("%s() write-ahead log not available: %s", "im_sqlite_open", sqlite3_errmsg(db.get()));
    // Instead of checkpointing inside a commit: each batch does it after its commit.
    sqlite3_wal_hook(db.get(), &HSSqlite::walWritten, this);
    m_walFrames = 0;
    m_db = std::move(db);
    m_opened = true;
    m_damaged = false;
    m_writeFailureReported = false;
    m_indexedTables.clear();
    forgetTablesApart();
    m_dataVersion = -1; // data_version counts per connection
    m_memberReads.forget();
    indexMessageTablesLocked();
    loadOwnAccountsLocked();
    {
        std::lock_guard<std::mutex> check(m_checkMutex);
        openCheckConnection();
    }
    openCheckpointConnection();
    startWriter();
    ms_message("%s() path: %s sqlite open ok", "im_sqlite_open", m_dbPath.c_str());
    return true;
}

bool HSSqlite::openFileLocked(std::unique_ptr<sqlite3, Closer>& db) {
    // A damaged file is kept aside once; a new file found damaged too is not looked at again.
    for (bool keptAside = false;; keptAside = true) {
        // The history holds chat contents: a new file is made readable by its owner only, and
        // SQLite gives its write-ahead log and shared-memory files the same mode.
        int fd = ::open(m_dbPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // A symbolic link whose target is missing: SQLite would make the target with its
        // default mode. The link is followed as SQLite follows it (the person's own folder holds
        // it, perhaps to keep the history elsewhere), and the file made there is the owner's.
        if (fd < 0 && errno == EEXIST && isDanglingLink(m_dbPath))
            fd = ::open(m_dbPath.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
        // What a link at the name leads to is what SQLite opens: the messages say so, since
        // the file they speak of is not at the name.
        const std::string linkTarget = symbolicLinkTarget(m_dbPath);
        const std::string named = namedInMessages(m_dbPath, linkTarget);
        sqlite3* raw = nullptr;
        // m_mutex serialises every use of the connection, so SQLite need not lock it again on
        // each call (a page read makes over six hundred).
        int rc = sqlite3_open_v2(m_dbPath.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        db.reset(raw); // closed on every path, even a failed open
        if (rc != SQLITE_OK) {
            m_openFailure = named + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
            ms_error("%s() sqlite open fail: %s", "im_sqlite_open", m_openFailure.c_str());
            return false;
        }
        // Two library objects may share one file; a write waits for the other's instead of failing.
        sqlite3_busy_timeout(db.get(), 5000);
        const HistoryFileCheck check = checkHistoryFile(db.get());
        if (check.state == HistoryFileState::sound) return true;
        m_openFailure = named + ": " + check.why;
        if (check.state != HistoryFileState::damaged || keptAside) {
            ms_error("%s() sqlite open fail: %s", "im_sqlite_open", m_openFailure.c_str());
            db.reset();
            return false;
        }
        // Nothing of ours may hold the file while it moves; closing copies no log into it.
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        db.reset();
        std::string error;
        const std::string aside = keepHistoryAside(m_dbPath, error);
        if (aside.empty()) {
            m_openFailure += "; " + error;
            ms_error("%s() sqlite open fail: %s", "im_sqlite_open", m_openFailure.c_str());
            return false;
        }
        if (linkTarget.empty())
            ms_error("%s() %s; kept it as %s and started a new history", "im_sqlite_open", m_openFailure.c_str(),
                     aside.c_str());
        else // the link went aside; the file it leads to is not ours to move
            ms_error("%s() %s; kept the link as %s (%s is left as it was) and started a new history",
                     "im_sqlite_open", m_openFailure.c_str(), aside.c_str(), linkTarget.c_str());
        m_openFailure.clear();
        m_keptAside = aside;
    }
}

bool HSSqlite::isOpen() {
    // Without m_mutex: every received message asks, and a long read of the history holds it.
    return m_opened.load();
}

void HSSqlite::openCheckpointConnection() {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(m_dbPath.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (rc != SQLITE_OK ||
        sqlite3_exec(db.get(), "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The committing threads then checkpoint themselves, as they can.
        ms_message("%s() no connection for checkpoints: %s", "im_sqlite_open",
                   raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        return;
    }
    m_checkpointDb = std::move(db);
}

std::string HSSqlite::lastOpenFailure() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openFailure;
}

std::string HSSqlite::takeKeptAside() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_keptAside, std::string());
}

void HSSqlite::openCheckConnection() {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(m_dbPath.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (rc != SQLITE_OK) {
        // The checks then run on the writing connection, as they can.
        ms_message("%s() no second connection for the checks: %s", "im_sqlite_open",
                   raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        return;
    }
    sqlite3_busy_timeout(db.get(), 5000);
    m_checkStatements.clear();
    m_checkSnapshot = false;
    m_checkDb = std::move(db);
}

void HSSqlite::im_sqlite_close() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_opened) {
            ms_error("%s() sqlite close fail", "im_sqlite_close");
            return;
        }
    }
    stopWriter(); // writes what is queued first
    im_flush_member_lists(); // none is taken any more
    {
        std::lock_guard<std::mutex> check(m_checkMutex);
        endCheckSnapshotLocked();
        m_checkStatements.clear();
        m_checkDb.reset();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_checkpointDb.reset(); // the writer has stopped; the last connection to close checkpoints
    m_statements.clear();
    // A damaged file goes aside with its log as it is, rather than have the log copied into it.
    if (m_damaged) sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    int rc = sqlite3_close_v2(m_db.release());
    m_opened = false;
    m_indexedTables.clear();
    forgetTablesApart();
    m_memberReads.forget();
    ms_message("%s() ret: %d", "im_sqlite_close", rc);
    if (!m_damaged) return;
    // Met by a write this time: the next open starts a new history rather than fail again.
    m_damaged = false;
    const std::string linkTarget = symbolicLinkTarget(m_dbPath);
    const std::string named = namedInMessages(m_dbPath, linkTarget);
    std::string error;
    const std::string aside = keepHistoryAside(m_dbPath, error);
    if (aside.empty()) {
        ms_error("%s() %s is damaged; %s", "im_sqlite_close", named.c_str(), error.c_str());
        return;
    }
    ms_error("%s() %s is damaged; kept %s as %s", "im_sqlite_close", named.c_str(),
             linkTarget.empty() ? "it" : "the link", aside.c_str());
    m_keptAside = aside;
}

int HSSqlite::im_request_msg_uuid(const std::string& msgId) {
    flush();
    std::lock_guard<std::mutex> lock(m_mutex);
    // The newest row with the id, found through the msgId index.
    SqliteStatement statement(m_statements, m_db.get(),
                              "SELECT num FROM " + quoteIdentifier(currentConversation()) +
                                  " WHERE msgId = ? ORDER BY rowid DESC LIMIT 1;");
    if (!statement.ok()) {
        ms_message("%s() not found msg: %s.", "im_request_msg_uuid", msgId.c_str());
        return 0;
    }
    statement.bind(1, msgId);
    return statement.step() == SQLITE_ROW ? statement.columnInt(0) : 0;
}

bool HSSqlite::im_isexist_msg(const std::string& groupId, int seq, const std::string& receiveId, int type,
                              const std::string& userId) {
    flush();
    std::lock_guard<std::mutex> lock(m_mutex);
    return existsMessageLocked(currentConversation(), groupId, seq, receiveId, type, userId);
}

bool HSSqlite::existsMessageLocked(const std::string& table, const std::string& groupId, int seq,
                                   const std::string& receiveId, int type, const std::string& userId) {
    return existsMessage(m_statements, m_db.get(), table, groupId, seq, receiveId, type, userId);
}

bool HSSqlite::existsMessage(StatementCache& statements, sqlite3* db, const std::string& table,
                             const std::string& groupId, int seq, const std::string& receiveId, int type,
                             const std::string& userId) {
    const bool isPrivate = type == HS_MESSAGE_TYPE_PRIVATE;
    // Through the (groupId, seq) index. A private message is the same when its addressee or its
    // sender matches.
    SqliteStatement statement(statements, db,
                              "SELECT 1 FROM " + quoteIdentifier(table) + " WHERE groupId = ? AND seq = ?" +
                                  (isPrivate ? " AND (receiveId = ? OR userId = ?)" : "") + " LIMIT 1;");
    statement.bind(1, groupId).bind(2, seq);
    if (isPrivate) statement.bind(3, receiveId).bind(4, userId);
    return statement.ok() && statement.step() == SQLITE_ROW; // no table, no message
}

int HSSqlite::im_set_page_num(int n) {
    if (n < 1 || n > 50) return HS_SQLITE_REFUSED;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pageNum = n;
    return HS_SQLITE_OK;
}

int HSSqlite::im_delete_table(const std::string& table) {
    flush();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statements.clear(); // statements on the table would hold it
    bool dropped = false;
    sqliteExec(m_db.get(), "DROP TABLE IF EXISTS " + quoteIdentifier(table) + ";", &dropped);
    afterCommitLocked(); // the checks must not find the dropped rows
    if (!dropped) return HS_SQLITE_DROP_FAILED;
    m_indexedTables.erase(table);
    forgetRecordedTableLocked(table);
    forgetTablesApart();
    ms_message("%s() delete TABLE: %s ok", "im_delete_table", table.c_str());
    return HS_SQLITE_OK;
}

int HSSqlite::im_get_request_grp_msg(const std::string& table, int seq, int length,
                                     std::vector<HSMessageBody>& out) {
    return im_get_request_grp_msg(table, seq, length, out, ReadMark::markRead);
}

int HSSqlite::im_get_request_grp_msg(const std::string& table, int seq, int length,
                                     std::vector<HSMessageBody>& out, ReadMark mark) {
    out.clear();
    seq = std::max(seq, 0);
    length = std::max(length, 0);
    if (seq < length) seq = length;
    const HSUserInfo own = ownUser(); // asked before locking: the owner takes its own locks
    flush();
    std::lock_guard<std::mutex> lock(m_mutex);
    const AccountRecord accounts = accountRecord(table); // as the rows read below stand
    // Positions seq - length + 1 .. seq: the rowid range, found through the table's own b-tree,
    // so a page costs the same at any table size (an OFFSET would walk every earlier row).
    std::string sql = kSelectMessage + quoteIdentifier(table);
    sql += seq == 0 ? " ORDER BY rowid;" : " WHERE rowid > ? AND rowid <= ? ORDER BY rowid;";
    uint64_t started = hs_get_cur_time_ms();
    SqliteStatement statement(m_statements, m_db.get(), sql);
    ms_message("%s(): completed in %i ms", "im_get_request_grp_msg",
               static_cast<int>(hs_get_cur_time_ms() - started));
    if (!statement.ok()) return HS_SQLITE_NO_DATA;
    if (seq != 0) statement.bind(1, seq - length).bind(2, seq);
    // The first step opens the page's one read transaction; the other lookups below run inside
    // it while the statement is active. The table's unread rows are marked read after the
    // page, through their index, and the page shows them as marked.
    int rc = statement.step();
    if (rc != SQLITE_ROW && !hasRowsLocked(table)) return HS_SQLITE_NO_DATA;
    const bool unread = mark == ReadMark::markRead && hasUnreadLocked(table);
    for (; rc == SQLITE_ROW; rc = statement.step()) {
        HSMessageBody message = readMessageRow(statement);
        ContentKind kind = decodeContent(message.content);
        if (kind == ContentKind::newerText || kind == ContentKind::other) continue;
        message.senderAccount =
            accounts.senderAccount(sqlite3_column_int64(statement.get(), kRowidColumn), message.from);
        if (unread && message.status == HS_MESSAGE_STATUS_UNREAD) message.status = HS_MESSAGE_STATUS_READ;
        if (message.type == HS_MESSAGE_TYPE_PUBLIC) {
            out.push_back(std::move(message));
        } else if (message.type == HS_MESSAGE_TYPE_PRIVATE) {
            const std::string addressee = externalInfoLocked(message.receiveId);
            if (!concernsUser(message, addressee, own)) continue;
            message.receiveName = memberNameLocked(message.receiveId);
            out.push_back(std::move(message));
        }
        if (length > 0 && static_cast<int>(out.size()) >= length) break;
    }
    statement.reset();
    if (unread) markReadLocked(table);
    return HS_SQLITE_OK;
}

int HSSqlite::im_get_msg(const std::string& table, int num, HSMessageBody& out) {
    flush();
    std::lock_guard<std::mutex> lock(m_mutex);
    const AccountRecord accounts = accountRecord(table); // as the rows read below stand
    // A row's num is its rowid, so the row is found through the table's b-tree; a file where
    // that does not hold is searched by num.
    SqliteStatement byRowid(m_statements, m_db.get(),
                            kSelectMessage + quoteIdentifier(table) + " WHERE rowid = ? AND num = ?;");
    if (!byRowid.ok()) {
        ms_error("%s() Error in request grp: %s.\n", "im_get_msg", table.c_str());
        return HS_SQLITE_NO_DATA;
    }
    byRowid.bind(1, num).bind(2, num);
    const bool atRowid = byRowid.step() == SQLITE_ROW;
    byRowid.reset();
    SqliteStatement statement(m_statements, m_db.get(),
                              kSelectMessage + quoteIdentifier(table) +
                                  (atRowid ? " WHERE num = ? AND rowid = ?;" : " WHERE num = ? ORDER BY rowid;"));
    if (!statement.ok()) return HS_SQLITE_NO_DATA;
    statement.bind(1, num);
    if (atRowid) statement.bind(2, num);
    while (statement.step() == SQLITE_ROW) {
        out = readMessageRow(statement);
        out.senderAccount =
            accounts.senderAccount(sqlite3_column_int64(statement.get(), kRowidColumn), out.from);
        ContentKind kind = decodeContent(out.content);
        // Only a text is decoded, so out now holds the row as stored.
        if (kind == ContentKind::newerText || kind == ContentKind::other) return HS_SQLITE_NO_DATA;
        out.receiveName = receiveNameLocked(out);
    }
    return HS_SQLITE_OK;
}

int HSSqlite::im_get_last_msg(const std::string& table, HSMessageBody& out) {
    flush();
    std::lock_guard<std::mutex> lock(m_mutex);
    const AccountRecord accounts = accountRecord(table); // as the rows read below stand
    SqliteStatement statement(m_statements, m_db.get(),
                              kSelectMessage + quoteIdentifier(table) + " ORDER BY rowid DESC LIMIT 1;");
    if (!statement.ok()) return HS_SQLITE_NO_DATA; // no table
    if (statement.step() != SQLITE_ROW) {
        ms_error("%s() Error in request grp: %s.\n", "im_get_last_msg", table.c_str());
        return HS_SQLITE_NO_DATA;
    }
    out = readMessageRow(statement);
    out.senderAccount = accounts.senderAccount(sqlite3_column_int64(statement.get(), kRowidColumn), out.from);
    // Unlike the page read, a content of another kind comes back as stored.
    if (decodeContent(out.content) == ContentKind::newerText) return HS_SQLITE_REFUSED;
    out.receiveName = receiveNameLocked(out);
    return HS_SQLITE_OK;
}

int HSSqlite::im_get_table_count(const std::string& table) {
    flush(); // what was queued before is in the last commit
    // Rows are only ever appended, each numbered by its position: the highest rowid is the
    // count, read from the b-tree's end where count(*) would walk every row. Read beside the
    // writers, on the checks' connection: a member list being written holds the writing one
    // for a long while, and the chat window asks before each of its reads.
    const std::string sql = "SELECT ifnull(max(rowid), 0) FROM " + quoteIdentifier(table) + ";";
    std::unique_lock<std::mutex> check(m_checkMutex);
    endCheckSnapshotLocked(); // the last commit, not the checks' older snapshot
    if (m_checkDb) {
        SqliteStatement statement(m_checkStatements, m_checkDb.get(), sql);
        return statement.ok() && statement.step() == SQLITE_ROW ? statement.columnInt(0) : 0;
    }
    check.unlock(); // m_mutex comes first in the lock order
    std::lock_guard<std::mutex> lock(m_mutex);
    return countLocked(sql);
}

int HSSqlite::im_get_unread_msg_count(const std::string& table) {
    flush();
    std::lock_guard<std::mutex> lock(m_mutex);
    return countLocked("SELECT count(*) FROM " + quoteIdentifier(table) + " WHERE status = 1;"); // unread index
}

int HSSqlite::im_get_unread_msg_count_between(const std::string& table, int after, int upTo) {
    if (after >= upTo) return 0;
    flush();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Through the unread index, whose entries carry the rowid: as many steps as unread rows.
    SqliteStatement statement(m_statements, m_db.get(),
                              "SELECT count(*) FROM " + quoteIdentifier(table) +
                                  " WHERE status = 1 AND rowid > ? AND rowid <= ?;");
    if (!statement.ok()) return 0; // no such table: none unread
    statement.bind(1, after).bind(2, upTo);
    return statement.step() == SQLITE_ROW ? statement.columnInt(0) : 0;
}

int HSSqlite::im_get_member_count(const std::string& conversationId) {
    im_flush_member_lists();
    flush();
    std::lock_guard<std::mutex> lock(m_mutex);
    return countLocked("SELECT count(*) FROM " + quoteIdentifier("member" + conversationId) + ";");
}

std::pair<int32_t, int32_t> HSSqlite::im_get_seq_range(const std::string& topic) {
    // As im_queue_received_message places a received message.
    const std::string table = topic.rfind("grp", 0) == 0 ? topic : currentConversation();
    const std::string quoted = quoteIdentifier(table);
    // Each end read from the (groupId, seq) index: only the user's own rows at the top are
    // passed by (received rows carry no message id of ours).
    const std::string sql = "SELECT (SELECT ifnull(min(seq), 0) FROM " + quoted +
                            " WHERE groupId = ?1 AND seq > 0), ifnull((SELECT seq FROM " + quoted +
                            " WHERE groupId = ?1 AND seq > 0 AND msgId = ?2 ORDER BY seq DESC LIMIT 1), "
                            "(SELECT ifnull(max(seq), 0) FROM " + quoted + " WHERE groupId = ?1 AND seq > 0));";
    auto read = [&](StatementCache& statements, sqlite3* db) -> std::pair<int32_t, int32_t> {
        if (!db) return {0, 0};
        SqliteStatement statement(statements, db, sql);
        statement.bind(1, topic).bind(2, kNoMessageId);
        if (!statement.ok() || statement.step() != SQLITE_ROW) return {0, 0}; // no table: none held
        return {statement.columnInt(0), statement.columnInt(1)};
    };
    // The caller may be the main thread or the engine's: the last commit is read on the checks'
    // connection rather than waiting for the writes queued.
    std::unique_lock<std::mutex> check(m_checkMutex);
    endCheckSnapshotLocked();
    if (m_checkDb) return read(m_checkStatements, m_checkDb.get());
    check.unlock(); // m_mutex comes first in the lock order
    std::lock_guard<std::mutex> lock(m_mutex);
    return read(m_statements, m_db.get());
}

void HSSqlite::im_update_msg_status(const std::string& table) {
    flush();
    std::lock_guard<std::mutex> lock(m_mutex);
    markReadLocked(table);
}

int HSSqlite::im_mark_read_up_to(const std::string& table, int num) {
    // Rows are numbered as they are written, so the rows up to num are written already and
    // nothing queued is waited for; the unread rows are found through their index.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) return 0;
    SqliteStatement statement(m_statements, m_db.get(),
                              "UPDATE " + quoteIdentifier(table) + " SET status = 0 WHERE status = 1 AND rowid <= ?;");
    if (!statement.ok()) return 0; // no such table: nothing to mark
    statement.bind(1, num);
    if (!statement.run()) {
        ms_error("%s() error: %s", "im_mark_read_up_to", statement.errorMessage().c_str());
        return -1;
    }
    return sqlite3_changes(m_db.get());
}

int HSSqlite::countLocked(const std::string& sql) {
    SqliteStatement statement(m_statements, m_db.get(), sql);
    return statement.ok() && statement.step() == SQLITE_ROW ? statement.columnInt(0) : 0;
}

bool HSSqlite::hasRowsLocked(const std::string& table) {
    SqliteStatement statement(m_statements, m_db.get(), "SELECT 1 FROM " + quoteIdentifier(table) + " LIMIT 1;");
    return statement.ok() && statement.step() == SQLITE_ROW;
}

bool HSSqlite::hasUnreadLocked(const std::string& table) {
    SqliteStatement statement(m_statements, m_db.get(),
                              "SELECT 1 FROM " + quoteIdentifier(table) + " WHERE status = 1 LIMIT 1;");
    return statement.ok() && statement.step() == SQLITE_ROW;
}

void HSSqlite::markReadLocked(const std::string& table) {
    SqliteStatement statement(m_statements, m_db.get(),
                              "UPDATE " + quoteIdentifier(table) + " SET status = 0 WHERE status = 1;");
    if (!statement.ok() || !statement.run())
        ms_error("%s() error: %s", "im_update_msg_status", statement.errorMessage().c_str());
}

HSUserInfo HSSqlite::ownUser() {
    return m_owner ? m_owner->getUserInfo() : HSUserInfo{};
}

} // namespace hs::engine

// The chat history store: opening and closing im.db, and the message tables (insert, send
// results, reads, counts, mark-read, drop). The member tables are in HSSqliteMembers.cpp.
#include "HSSqlite.h"

#include "HSSqliteRows.h"
#include "JsonHelpers.h"
#include "LogCore.h"
#include "Portability.h"
#include "SqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdarg>
#include <limits>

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

// The rowid that stands for "no such row" in the facts kept per table.
constexpr int64_t kNoRow = std::numeric_limits<int64_t>::max();

// The message table's columns in file order; the reads address them by position.
const std::string kMessageColumns =
    "num, groupId, seq, content, userId, time, status, type, receiveId, name, msgId, category, externalInfo";

std::string createMessageTable(const std::string& table) {
    return "CREATE TABLE IF NOT EXISTS " + quoteIdentifier(table) + " (" +
           columnDefinitions({{"num", "INTEGER"},
                              {"groupId", "TEXT NOT NULL"},
                              {"seq", "INTEGER"},
                              {"content", "TEXT NOT NULL"},
                              {"userId", "TEXT NOT NULL"},
                              {"time", "TEXT NOT NULL"},
                              {"status", "INTEGER"},
                              {"type", "INTEGER"},
                              {"receiveId", "TEXT NOT NULL"},
                              {"name", "TEXT NOT NULL"},
                              {"msgId", "TEXT NOT NULL"},
                              {"category", "INTEGER"},
                              {"externalInfo", "TEXT NOT NULL"}}) +
           ");";
}

// What a stored content is, once decoded for reading.
enum class ContentKind {
    plain,     // not a JSON object with "type": shown as stored
    text,      // a text of a version we read: shown as its "data"
    newerText, // a text of a later data_version
    other,     // another kind (a whiteboard payload) or a "type" that is no string
};

ContentKind decodeContent(std::string& content) {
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

HSSqlite::~HSSqlite() = default;

void HSSqlite::im_set_conversationId(const std::string& id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_conversationId = id;
}

std::string HSSqlite::im_get_conversationId() {
    std::lock_guard<std::mutex> lock(m_mutex);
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
    // The connection is shared by the caller's and the notifier's threads; our mutex already
    // serialises it, and serialized mode keeps SQLite safe as well. Configuring only works
    // before the library is initialised, so a refusal here is harmless.
    if (sqlite3_threadsafe() != 1) sqlite3_config(SQLITE_CONFIG_SERIALIZED);
    ms_message("%s() db path: %s.", "im_storage_init", path.c_str());
    return sqlite3_initialize();
}

bool HSSqlite::im_sqlite_open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_opened) {
        ms_message("%s() path: sqlite is opening", "im_sqlite_open");
        return false;
    }
    // Without a folder SQLite would open a temporary file and the history would be lost on close.
    if (m_dbPath.empty()) {
        ms_error("%s() sqlite open fail: no folder given", "im_sqlite_open");
        return false;
    }
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(m_dbPath.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, Closer> db(raw); // closed on every path, even a failed open
    if (rc != SQLITE_OK) {
        ms_error("%s() sqlite open fail: %s", "im_sqlite_open",
                 raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        return false;
    }
    // Two library objects may share one file; a write waits for the other's instead of failing.
    sqlite3_busy_timeout(db.get(), 5000);
    // Every sent message costs a write at publish and another at its acknowledgement; with the
    // rollback journal each waited for disk syncs and the history, not the network, set the pace
    // of a conversation. A write-ahead log survives a crash of the program; only a power cut can
    // take the last few rows, which the service still holds.
    if (sqlite3_exec(db.get(), "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                     nullptr) != SQLITE_OK)
        ms_message("%s() write-ahead log not available: %s", "im_sqlite_open", sqlite3_errmsg(db.get()));
    m_db = std::move(db);
    m_opened = true;
    m_tables.clear();
    m_dataVersion = -1;
    ms_message("%s() path: %s sqlite open ok", "im_sqlite_open", m_dbPath.c_str());
    return true;
}

void HSSqlite::im_sqlite_close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_opened) {
        ms_error("%s() sqlite close fail", "im_sqlite_close");
        return;
    }
    int rc = sqlite3_close_v2(m_db.release()); // every statement is finalized by now
    m_opened = false;
    m_tables.clear();
    ms_message("%s() ret: %d", "im_sqlite_close", rc);
}

int HSSqlite::im_request_msg_uuid(const std::string& msgId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SqliteStatement statement(m_db.get(), "SELECT num FROM " + quoteIdentifier(m_conversationId) +
                                              " WHERE msgId = ? ORDER BY rowid DESC LIMIT 1;");
    if (!statement.ok()) {
        ms_message("%s() not found msg: %s.", "im_request_msg_uuid", msgId.c_str());
        return 0;
    }
    statement.bind(1, msgId);
    return statement.step() == SQLITE_ROW ? statement.columnInt(0) : 0;
}

int HSSqlite::im_update_send_msg_status(const std::string& msgId, int num, int seq, int32_t status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string table = quoteIdentifier(m_conversationId);
    // By number: the row at that position, found through the rowid; num must agree as well.
    // By message id: the newest row that still awaits its acknowledgement. Request ids start
    // again at "1" in every process, so an older row with the same id is another message; and
    // searching back from the end finds the row among the last few instead of scanning all.
    const std::string newestAwaiting = "rowid = (SELECT rowid FROM " + table +
                                       " WHERE msgId = ? AND status = 2 ORDER BY rowid DESC LIMIT 1)";
    const bool delivered = status == HS_MESSAGE_STATUS_READ;
    const bool byNum = !delivered && (status == HS_MESSAGE_STATUS_SENDING || num != 0);
    std::string sql;
    if (delivered)
        sql = "UPDATE " + table + " SET status = 0,seq = ? WHERE " + newestAwaiting + ";";
    else if (status == HS_MESSAGE_STATUS_SENDING)
        sql = "UPDATE " + table + " SET msgId = ? WHERE rowid = ? AND num = ?;";
    else if (byNum)
        sql = "UPDATE " + table + " SET status = 3 WHERE rowid = ? AND num = ?;";
    else
        sql = "UPDATE " + table + " SET status = 3 WHERE " + newestAwaiting + ";";
    SqliteStatement statement(m_db.get(), sql);
    if (delivered)
        statement.bind(1, seq).bind(2, msgId);
    else if (status == HS_MESSAGE_STATUS_SENDING)
        statement.bind(1, msgId).bind(2, num).bind(3, num);
    else if (byNum)
        statement.bind(1, num).bind(2, num);
    else
        statement.bind(1, msgId);
    if (!statement.ok() || !statement.run()) {
        ms_error("%s() error: %s", "im_update_send_msg_status", statement.errorMessage().c_str());
        return 0;
    }
    // A delivered message now carries its seq: an echo of it must be found as stored.
    if (delivered && sqlite3_changes(m_db.get()) > 0) {
        TableFacts& facts = factsLocked(m_conversationId);
        if (facts.seqsLoaded) facts.seqs.insert(seq);
    }
    return 0;
}

int HSSqlite::im_insert_message(HSMessageBody body, int32_t* storedNum) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return insertMessageLocked(body, storedNum);
}

int HSSqlite::insertMessageLocked(const HSMessageBody& body, int32_t* storedNum) {
    const std::string& table = m_conversationId;
    // One write transaction around count and insert: two threads (or two connections to the
    // file) can never both count the same number.
    SqliteTransaction transaction(m_db.get());
    if (!transaction.began()) {
        ms_error("Error in insert %s: %s.\n", table.c_str(), transaction.error().c_str());
        return HS_SQLITE_FAILED;
    }
    // Inside the transaction: no other connection writes until our commit.
    if (!factsLocked(table).exists) {
        bool created = false;
        std::string error = sqliteExec(m_db.get(), createMessageTable(table), &created);
        if (!created) {
            ms_error("Error in insert %s: %s.\n", table.c_str(), error.c_str());
            return HS_SQLITE_FAILED;
        }
    }
    if (body.seq != 0 && existsMessageLocked(body.groupId, body.seq, body.receiveId, body.type, body.from))
        return HS_SQLITE_EXISTS;
    // Rows are only ever appended, so the highest rowid is the row count: read in O(log n)
    // where count(*) would walk the whole table on every insert.
    SqliteStatement next(m_db.get(), "SELECT ifnull(max(rowid), 0) + 1 FROM " + quoteIdentifier(table) + ";");
    if (!next.ok() || next.step() != SQLITE_ROW) {
        ms_error("Error in insert %s: %s.\n", table.c_str(), next.errorMessage().c_str());
        return HS_SQLITE_FAILED;
    }
    const int32_t num = next.columnInt(0);
    SqliteStatement insert(m_db.get(), "INSERT INTO " + quoteIdentifier(table) + "(" + kMessageColumns +
                                           ") VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?);");
    insert.bind(1, num).bind(2, body.groupId).bind(3, body.seq).bind(4, body.content).bind(5, body.from);
    insert.bind(6, body.time).bind(7, body.status).bind(8, body.type).bind(9, body.receiveId);
    insert.bind(10, body.name).bind(11, body.msgId).bind(12, body.category).bind(13, body.external_info);
    if (!insert.ok() || !insert.run() || !transaction.commit()) {
        std::string why = insert.ok() ? insert.errorMessage() : sqlite3_errmsg(m_db.get());
        if (!transaction.error().empty()) why = transaction.error();
        ms_error("Error in insert %s: %s.\n", table.c_str(), why.c_str());
        return HS_SQLITE_FAILED;
    }
    // Our own commit leaves data_version as it was, so the facts stay ours to update; only now,
    // since a rolled-back transaction takes a new table with it.
    TableFacts& facts = m_tables[table];
    facts.exists = true;
    if (facts.seqsLoaded) facts.seqs.insert(body.seq);
    if (body.status == HS_MESSAGE_STATUS_UNREAD) facts.unreadFrom = std::min<int64_t>(facts.unreadFrom, num);
    if (storedNum) *storedNum = num;
    return HS_SQLITE_OK;
}

bool HSSqlite::im_isexist_msg(const std::string& groupId, int seq, const std::string& receiveId, int type,
                              const std::string& userId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return existsMessageLocked(groupId, seq, receiveId, type, userId);
}

bool HSSqlite::existsMessageLocked(const std::string& groupId, int seq, const std::string& receiveId,
                                   int type, const std::string& userId) {
    const std::string table = quoteIdentifier(m_conversationId);
    // No index serves group and seq, so the table's seqs are read once and kept: a message
    // whose seq is not among them is new without a scan.
    TableFacts& facts = factsLocked(m_conversationId);
    if (!facts.seqsLoaded) {
        SqliteStatement all(m_db.get(), "SELECT seq FROM " + table + ";");
        if (!all.ok()) return false; // no table, no message
        std::unordered_set<int32_t> seqs;
        int rc;
        while ((rc = all.step()) == SQLITE_ROW)
            seqs.insert(all.columnInt(0));
        if (rc == SQLITE_DONE) {
            facts.seqs = std::move(seqs);
            facts.seqsLoaded = true;
        }
    }
    if (facts.seqsLoaded && !facts.seqs.count(seq)) return false;
    const bool isPrivate = type == HS_MESSAGE_TYPE_PRIVATE;
    // A private message is the same when its addressee or its sender matches.
    SqliteStatement statement(m_db.get(), "SELECT 1 FROM " + table + " WHERE groupId = ? AND seq = ?" +
                                              (isPrivate ? " AND (receiveId = ? OR userId = ?)" : "") +
                                              " LIMIT 1;");
    statement.bind(1, groupId).bind(2, seq);
    if (isPrivate) statement.bind(3, receiveId).bind(4, userId);
    return statement.ok() && statement.step() == SQLITE_ROW;
}

int HSSqlite::im_set_page_num(int n) {
    if (n < 1 || n > 50) return HS_SQLITE_REFUSED;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pageNum = n;
    return HS_SQLITE_OK;
}

int HSSqlite::im_delete_table(const std::string& table) {
    std::lock_guard<std::mutex> lock(m_mutex);
    bool dropped = false;
    sqliteExec(m_db.get(), "DROP TABLE IF EXISTS " + quoteIdentifier(table) + ";", &dropped);
    if (!dropped) return HS_SQLITE_DROP_FAILED;
    m_tables.erase(table);
    ms_message("%s() delete TABLE: %s ok", "im_delete_table", table.c_str());
    return HS_SQLITE_OK;
}

int HSSqlite::im_get_request_grp_msg(const std::string& table, int seq, int length,
                                     std::vector<HSMessageBody>& out) {
    out.clear();
    seq = std::max(seq, 0);
    length = std::max(length, 0);
    if (seq < length) seq = length;
    const HSUserInfo own = ownUser(); // asked before locking: the owner takes its own locks
    std::lock_guard<std::mutex> lock(m_mutex);
    // One transaction for the whole read; a write one when unread rows may have to be marked,
    // since a read transaction that later wants to write can find the file busy.
    const bool mayMark = factsLocked(table).unreadFrom != kNoRow;
    SqliteTransaction transaction(m_db.get(), mayMark ? TransactionKind::write : TransactionKind::read);
    if (!hasRowsLocked(table)) return HS_SQLITE_NO_DATA;
    // Positions seq - length + 1 .. seq: the rowid range, found through the table's own b-tree,
    // so a page costs the same at any table size (an OFFSET would walk every earlier row).
    std::string sql = "SELECT " + kMessageColumns + " FROM " + quoteIdentifier(table);
    sql += seq == 0 ? " ORDER BY rowid;" : " WHERE rowid > ? AND rowid <= ? ORDER BY rowid;";
    uint64_t started = hs_get_cur_time_ms();
    SqliteStatement statement(m_db.get(), sql);
    ms_message("%s(): completed in %i ms", "im_get_request_grp_msg",
               static_cast<int>(hs_get_cur_time_ms() - started));
    if (!statement.ok()) return HS_SQLITE_NO_DATA;
    if (seq != 0) statement.bind(1, seq - length).bind(2, seq);
    markReadLocked(table);
    while (statement.step() == SQLITE_ROW) {
        HSMessageBody message = readMessageRow(statement);
        ContentKind kind = decodeContent(message.content);
        if (kind == ContentKind::newerText || kind == ContentKind::other) continue;
        if (message.type == HS_MESSAGE_TYPE_PUBLIC) {
            out.push_back(std::move(message));
        } else if (message.type == HS_MESSAGE_TYPE_PRIVATE) {
            const std::string addressee = externalInfoLocked(message.receiveId);
            if (!concernsUser(message, addressee, own)) continue;
            message.receiveName = memberNameLocked(message.receiveId, addressee);
            out.push_back(std::move(message));
        }
        if (length > 0 && static_cast<int>(out.size()) >= length) break;
    }
    statement.reset();
    if (!transaction.commit()) {
        // The marks are lost with the transaction; the rows read are still right.
        ms_error("%s() error: %s", "im_update_msg_status", transaction.error().c_str());
        m_tables.erase(table);
    }
    return HS_SQLITE_OK;
}

int HSSqlite::im_get_msg(const std::string& table, int num, HSMessageBody& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SqliteStatement statement(m_db.get(), "SELECT " + kMessageColumns + " FROM " + quoteIdentifier(table) +
                                              " WHERE num = ? ORDER BY rowid;");
    if (!statement.ok()) {
        ms_error("%s() Error in request grp: %s.\n", "im_get_msg", table.c_str());
        return HS_SQLITE_NO_DATA;
    }
    statement.bind(1, num);
    while (statement.step() == SQLITE_ROW) {
        out = readMessageRow(statement);
        ContentKind kind = decodeContent(out.content);
        // Only a text is decoded, so out now holds the row as stored.
        if (kind == ContentKind::newerText || kind == ContentKind::other) return HS_SQLITE_NO_DATA;
        out.receiveName = receiveNameLocked(out);
    }
    return HS_SQLITE_OK;
}

int HSSqlite::im_get_last_msg(const std::string& table, HSMessageBody& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!hasRowsLocked(table)) return HS_SQLITE_NO_DATA;
    SqliteStatement statement(m_db.get(), "SELECT " + kMessageColumns + " FROM " + quoteIdentifier(table) +
                                              " ORDER BY rowid DESC LIMIT 1;");
    if (!statement.ok() || statement.step() != SQLITE_ROW) {
        ms_error("%s() Error in request grp: %s.\n", "im_get_last_msg", table.c_str());
        return HS_SQLITE_NO_DATA;
    }
    out = readMessageRow(statement);
    // Unlike the page read, a content of another kind comes back as stored.
    if (decodeContent(out.content) == ContentKind::newerText) return HS_SQLITE_REFUSED;
    out.receiveName = receiveNameLocked(out);
    return HS_SQLITE_OK;
}

int HSSqlite::im_get_table_count(const std::string& table) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return countLocked("SELECT count(*) FROM " + quoteIdentifier(table) + ";");
}

int HSSqlite::im_get_unread_msg_count(const std::string& table) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t from = factsLocked(table).unreadFrom;
    if (from == kNoRow) return 0;
    SqliteStatement statement(m_db.get(), "SELECT count(*) FROM " + quoteIdentifier(table) +
                                              " WHERE rowid >= ? AND status = 1;");
    statement.bind(1, from);
    return statement.ok() && statement.step() == SQLITE_ROW ? statement.columnInt(0) : 0;
}

int HSSqlite::im_get_member_count(const std::string& conversationId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return countLocked("SELECT count(*) FROM " + quoteIdentifier("member" + conversationId) + ";");
}

void HSSqlite::im_update_msg_status(const std::string& table) {
    std::lock_guard<std::mutex> lock(m_mutex);
    markReadLocked(table);
}

int HSSqlite::countLocked(const std::string& sql) {
    SqliteStatement statement(m_db.get(), sql);
    return statement.ok() && statement.step() == SQLITE_ROW ? statement.columnInt(0) : 0;
}

bool HSSqlite::hasRowsLocked(const std::string& table) {
    SqliteStatement statement(m_db.get(), "SELECT 1 FROM " + quoteIdentifier(table) + " LIMIT 1;");
    return statement.ok() && statement.step() == SQLITE_ROW;
}

void HSSqlite::markReadLocked(const std::string& table) {
    TableFacts& facts = factsLocked(table);
    if (facts.unreadFrom == kNoRow) return;
    SqliteStatement statement(m_db.get(), "UPDATE " + quoteIdentifier(table) +
                                              " SET status = 0 WHERE rowid >= ? AND status = 1;");
    statement.bind(1, facts.unreadFrom);
    if (!statement.ok() || !statement.run()) {
        ms_error("%s() error: %s", "im_update_msg_status", statement.errorMessage().c_str());
        return;
    }
    facts.unreadFrom = kNoRow;
}

HSSqlite::TableFacts& HSSqlite::factsLocked(const std::string& table) {
    // data_version changes only when another connection commits to the file; then what we know
    // of its tables may be stale.
    SqliteStatement statement(m_db.get(), "PRAGMA data_version;");
    int64_t version = statement.ok() && statement.step() == SQLITE_ROW ? statement.columnInt(0) : -1;
    if (version == -1 || version != m_dataVersion) m_tables.clear();
    m_dataVersion = version;
    return m_tables[table];
}

HSUserInfo HSSqlite::ownUser() {
    return m_owner ? m_owner->getUserInfo() : HSUserInfo{};
}

} // namespace hs::engine

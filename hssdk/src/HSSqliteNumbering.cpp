// The history against the service's numbering of a topic. A service numbers a topic's messages
// from 1 when it creates the topic; one started anew numbers again from 1, one restored from an
// older copy of its store numbers again past what it kept, and the seqs the history holds would
// then stand for other messages: the new ones would be taken for copies. So a seq held counts as
// the message only with its sender, time and text; another message there means the topic is
// numbered anew from that seq, and the rows held from there are kept apart (their seqs move
// below 0), keeping their place and text. A message fetched again finds its row, also one kept
// apart, and is not stored twice, however often a service changes its mind. The user's own rows
// at seq 0 (still sending, or failed) are not kept apart: the service's copy of one, held nowhere
// else, is that row, its answer having been lost. Beside the
// conversations' own tables: the service's creation time of each topic, and where each topic's
// catch-up stands. Files without them read as before, and older builds pass them by.
#include "HSSqlite.h"

#include "HSMessageContent.h"
#include "LogCore.h"
#include "SqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>

namespace hs::engine {

namespace {

constexpr const char* kCreateTopicsTable =
    "CREATE TABLE IF NOT EXISTS im_topic_created (topic TEXT PRIMARY KEY NOT NULL, created TEXT NOT NULL);";
// reached: every seq up to it is held, or no longer held by the service; owing: the catch-up has
// not reached the service's newest, so what came live past reached says nothing of the gap.
constexpr const char* kCreateCatchUpTable =
    "CREATE TABLE IF NOT EXISTS im_topic_catch_up (topic TEXT PRIMARY KEY "
    "NOT NULL, reached INTEGER NOT NULL, owing INTEGER NOT NULL);";

// Whether stored (of a row with message id msgId) is text: a received row keeps the text as it
// came, the user's own row the content document it sent.
bool sameText(const std::string& stored, const std::string& msgId, const std::string& text) {
    if (stored == text) return true;
    if (msgId == kNoMessageId) return false;
    HSTXTMessage decoded;
    bool hasData = false;
    return readMessageContent(stored, decoded, hasData) && hasData && decoded.data == text;
}

// A numbering anew found by a message: one line without a tag, at message level, as the store logs.
void logNumberedAnew(const std::string& topic, int32_t seq) {
    hs_log(nullptr, HS_LOG_LEVEL_MESSAGE,
           "%s() %s: seq %d holds another message: the topic is numbered anew from there",
           "im_queue_received_message", topic.c_str(), seq);
}

// As the topic's received messages are placed (im_queue_received_message).
std::string tableOfTopic(const std::string& topic, const std::string& current) {
    return topic.rfind("grp", 0) == 0 ? topic : current;
}

} // namespace

HSSqlite::HeldAs HSSqlite::heldAs(StatementCache& statements, sqlite3* db, const std::string& table,
                                  const HSMessageBody& body, bool ownSender) {
    SqliteStatement held(statements, db,
                         "SELECT userId, time, content, msgId FROM " + quoteIdentifier(table) +
                             " WHERE groupId = ? AND seq = ?;");
    held.bind(1, body.groupId).bind(2, body.seq);
    if (!held.ok()) return HeldAs::none; // no table: nothing held
    HeldAs found = HeldAs::none;
    while (found != HeldAs::same && held.step() == SQLITE_ROW) {
        const std::string msgId = held.columnText(3);
        // The user's own row carries the time it was sent, not the service's, and the account it
        // was sent from: a service that lost its accounts signs the user in anew, and sends the
        // line back from the new one.
        const bool own = msgId != kNoMessageId;
        const bool sender = held.columnText(0) == body.from || (own && ownSender);
        const bool same =
            sender && (own || held.columnText(1) == body.time) && sameText(held.columnText(2), msgId, body.content);
        found = same ? HeldAs::same : HeldAs::other;
    }
    held.reset();
    return found;
}

std::optional<int64_t> HSSqlite::keptApart(StatementCache& statements, sqlite3* db, const std::string& table,
                                           const HSMessageBody& body, bool ownSender) {
    // Through the index of the rows kept apart alone (without it the planner would walk every
    // such row of the group for each message): by sender and time, the oldest first; for the
    // user's own (stored with the time they were sent) by sender alone. A table without the
    // index (another program made it) has none found.
    const std::string from =
        quoteIdentifier(table) + " INDEXED BY " + quoteIdentifier("idx_kept_apart_" + table);
    SqliteStatement received(statements, db,
                             "SELECT rowid, content, msgId FROM " + from +
                                 " WHERE groupId = ? AND userId = ? AND time = ? AND seq < 0;");
    received.bind(1, body.groupId).bind(2, body.from).bind(3, body.time);
    std::optional<int64_t> found;
    while (received.ok() && !found && received.step() == SQLITE_ROW)
        if (sameText(received.columnText(1), received.columnText(2), body.content))
            found = sqlite3_column_int64(received.get(), 0);
    received.reset();
    if (found || !ownSender) return found;
    // From whichever of the user's accounts it was sent (see heldAs).
    SqliteStatement own(statements, db,
                        "SELECT rowid, content, msgId FROM " + from +
                            " WHERE groupId = ? AND seq < 0 AND msgId <> ?;");
    own.bind(1, body.groupId).bind(2, kNoMessageId);
    while (own.ok() && own.step() == SQLITE_ROW) {
        const int64_t rowid = sqlite3_column_int64(own.get(), 0);
        if ((!found || rowid < *found) && sameText(own.columnText(1), own.columnText(2), body.content))
            found = rowid;
    }
    own.reset();
    return found;
}

std::optional<HSSqlite::OwnRow> HSSqlite::unsentOwnRow(StatementCache& statements, sqlite3* db,
                                                       const std::string& table, const HSMessageBody& body) {
    // Through the (groupId, seq) index, in the order they were stored: few rows stay at seq 0.
    // A row that was never handed to the service (no message id) has no copy there.
    SqliteStatement rows(
        statements, db,
        "SELECT rowid, num, content, msgId FROM " + quoteIdentifier(table) +
            " WHERE groupId = ? AND seq = 0 AND status IN (2, 3) AND msgId <> ? ORDER BY rowid;");
    if (!rows.ok()) return std::nullopt; // no table: no row
    rows.bind(1, body.groupId).bind(2, kNoMessageId);
    std::optional<OwnRow> found;
    while (!found && rows.step() == SQLITE_ROW)
        if (sameText(rows.columnText(2), rows.columnText(3), body.content))
            found = OwnRow{sqlite3_column_int64(rows.get(), 0), rows.columnInt(1), rows.columnText(3)};
    rows.reset();
    return found;
}

bool HSSqlite::mayHoldApart(StatementCache& statements, sqlite3* db, const std::string& table) {
    {
        std::lock_guard<std::mutex> lock(m_apartMutex);
        const auto known = m_tablesApart.find(table);
        if (known != m_tablesApart.end()) return known->second;
    }
    SqliteStatement apart(statements, db,
                          "SELECT 1 FROM " + quoteIdentifier(table) + " INDEXED BY " +
                              quoteIdentifier("idx_kept_apart_" + table) + " WHERE seq < 0 LIMIT 1;");
    if (!apart.ok()) return true; // no table yet (nothing to find), or no index: asked again
    const bool holds = apart.step() == SQLITE_ROW;
    apart.reset();
    std::lock_guard<std::mutex> lock(m_apartMutex);
    // A move made meanwhile has marked it already.
    return m_tablesApart.try_emplace(table, holds).first->second;
}

void HSSqlite::forgetTablesApart() {
    std::lock_guard<std::mutex> lock(m_apartMutex);
    m_tablesApart.clear();
}

int HSSqlite::placeReceivedLocked(const std::string& table, const HSMessageBody& body, HSOwnCopy* ownCopy) {
    const auto failed = [&](const std::string& error) {
        ms_error("Error in insert %s: %s.\n", table.c_str(), error.c_str());
        return HS_SQLITE_FAILED;
    };
    const bool ownSender = isOwnAccount(body.from);
    switch (heldAs(m_statements, m_db.get(), table, body, ownSender)) {
    case HeldAs::same:
        return HS_SQLITE_EXISTS;
    case HeldAs::other: {
        logNumberedAnew(body.groupId, body.seq);
        const std::string error = moveApartLocked(table, body.groupId, body.seq);
        if (!error.empty()) return failed(error);
        if (ownCopy) ownCopy->numberedAnew = true;
        break;
    }
    case HeldAs::none:
        break;
    }
    if (const std::optional<int64_t> kept = keptApart(m_statements, m_db.get(), table, body, ownSender)) {
        // Fetched again: the row kept apart is the message, in the numbering it has now.
        SqliteStatement restore(m_statements, m_db.get(),
                                "UPDATE " + quoteIdentifier(table) + " SET seq = ? WHERE rowid = ?;");
        restore.bind(1, body.seq).bind(2, *kept);
        return restore.ok() && restore.run() ? HS_SQLITE_EXISTS : failed(restore.errorMessage());
    }
    if (!ownCopy || !ownSender) return HS_SQLITE_OK;
    const std::optional<OwnRow> unsent = unsentOwnRow(m_statements, m_db.get(), table, body);
    if (!unsent) return HS_SQLITE_OK;
    // The service took the row's message although its answer never came: the row takes the seq
    // and is delivered, whether it was still sending or marked failed.
    SqliteStatement deliver(m_statements, m_db.get(),
                            "UPDATE " + quoteIdentifier(table) + " SET seq = ?, status = 0 WHERE rowid = ?;");
    deliver.bind(1, body.seq).bind(2, unsent->rowid);
    if (!deliver.ok() || !deliver.run()) return failed(deliver.errorMessage());
    ownCopy->num = unsent->num;
    ownCopy->msgId = unsent->msgId;
    return HS_SQLITE_OWN_ROW;
}

std::string HSSqlite::moveApartLocked(const std::string& table, const std::string& groupId, int32_t from) {
    const std::string quoted = quoteIdentifier(table);
    SqliteStatement highest(m_statements, m_db.get(),
                            "SELECT ifnull(max(seq), 0) FROM " + quoted + " WHERE groupId = ?;");
    highest.bind(1, groupId);
    if (!highest.ok() || highest.step() != SQLITE_ROW) return highest.errorMessage();
    const int64_t held = sqlite3_column_int64(highest.get(), 0);
    highest.reset();
    if (held >= from) {
        // Below 1 and in their order, below what was kept apart before: the highest goes to -1.
        SqliteStatement move(m_statements, m_db.get(),
                             "UPDATE " + quoted +
                                 " SET seq = seq - ?1 - 1 WHERE groupId = ?2 AND (seq >= ?3 OR seq < 0);");
        move.bind(1, held).bind(2, groupId).bind(3, from);
        if (!move.ok() || !move.run()) return move.errorMessage();
        std::lock_guard<std::mutex> lock(m_apartMutex);
        m_tablesApart[table] = true;
    }
    // What the catch-up reached past from is no longer held.
    bool made = false;
    std::string error = sqliteExec(m_db.get(), kCreateCatchUpTable, &made);
    if (!made) return error;
    SqliteStatement back(m_statements, m_db.get(),
                         "UPDATE im_topic_catch_up SET reached = min(reached, ?) WHERE topic = ?;");
    back.bind(1, from - 1).bind(2, groupId);
    if (!back.ok() || !back.run()) return back.errorMessage();
    return {};
}

std::string HSSqlite::writeCatchUpLocked(const std::string& topic, int32_t reached, bool owing) {
    bool made = false;
    std::string error = sqliteExec(m_db.get(), kCreateCatchUpTable, &made);
    if (!made) return error;
    SqliteStatement record(
        m_statements, m_db.get(),
        "INSERT OR REPLACE INTO im_topic_catch_up (topic, reached, owing) VALUES (?, ?, ?);");
    record.bind(1, topic).bind(2, reached).bind(3, owing ? 1 : 0);
    if (!record.ok() || !record.run()) return record.errorMessage();
    return {};
}

std::optional<int32_t> HSSqlite::im_get_resume_point(const std::string& topic) {
    const int32_t high = im_get_seq_range(topic).second;
    struct Record {
        int32_t reached = 0;
        bool owing = false;
    };
    auto read = [&](StatementCache& statements, sqlite3* db) -> std::optional<Record> {
        if (!db) return std::nullopt;
        SqliteStatement record(statements, db,
                               "SELECT reached, owing FROM im_topic_catch_up WHERE topic = ?;");
        if (!record.ok()) return std::nullopt; // an older file: no record
        record.bind(1, topic);
        std::optional<Record> found;
        if (record.step() == SQLITE_ROW) found = Record{record.columnInt(0), record.columnInt(1) != 0};
        record.reset();
        return found;
    };
    std::optional<Record> record;
    {
        std::unique_lock<std::mutex> check(m_checkMutex);
        endCheckSnapshotLocked(); // the last commit
        if (m_checkDb) {
            record = read(m_checkStatements, m_checkDb.get());
        } else {
            check.unlock(); // m_mutex comes first in the lock order
            std::lock_guard<std::mutex> lock(m_mutex);
            record = read(m_statements, m_db.get());
        }
    }
    if (!record) return high > 0 ? std::optional<int32_t>(high) : std::nullopt;
    if (record->owing) return record->reached;
    return std::max(record->reached, high);
}

int32_t HSSqlite::im_note_topic_created(const std::string& topic, const std::string& created,
                                        int32_t newest) {
    if (topic.empty() || created.empty()) return 0;
    flush(); // nothing of the old numbering still on its way
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) return 0;
    const std::string table = tableOfTopic(topic, currentConversation());
    std::string error;
    int32_t from = 0;
    {
        SqliteTransaction transaction(m_db.get(), TransactionKind::write, &m_statements);
        error = transaction.began() ? writeTopicCreatedLocked(table, topic, created, newest, from)
                                    : transaction.error();
        if (error.empty() && !transaction.commit()) error = transaction.error();
    }
    if (!error.empty()) {
        ms_error("%s() %s: %s", "im_note_topic_created", topic.c_str(), error.c_str());
        return 0;
    }
    afterCommitLocked(); // the duplicate checks read the moved seqs from now on
    return from;
}

std::string HSSqlite::writeTopicCreatedLocked(const std::string& table, const std::string& topic,
                                              const std::string& created, int32_t newest, int32_t& from) {
    bool made = false;
    std::string error = sqliteExec(m_db.get(), kCreateTopicsTable, &made);
    if (!made) return error;
    SqliteStatement recorded(m_statements, m_db.get(),
                             "SELECT created FROM im_topic_created WHERE topic = ?;");
    recorded.bind(1, topic);
    if (!recorded.ok()) return recorded.errorMessage();
    const int step = recorded.step();
    if (step != SQLITE_ROW && step != SQLITE_DONE) return recorded.errorMessage();
    const bool known = step == SQLITE_ROW;
    const std::string before = known ? recorded.columnText(0) : std::string();
    recorded.reset();
    SqliteStatement present(m_statements, m_db.get(),
                            "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?;");
    present.bind(1, table);
    if (!present.ok()) return present.errorMessage();
    const bool holdsTable = present.step() == SQLITE_ROW;
    present.reset();
    int64_t held = 0;
    if (holdsTable) {
        SqliteStatement highest(m_statements, m_db.get(),
                                "SELECT ifnull(max(seq), 0) FROM " + quoteIdentifier(table) +
                                    " WHERE groupId = ?;");
        highest.bind(1, topic);
        if (!highest.ok() || highest.step() != SQLITE_ROW) return highest.errorMessage();
        held = sqlite3_column_int64(highest.get(), 0);
        highest.reset();
    }
    const bool recreated = known && before != created;
    if (recreated && held > 0) {
        // Another creation time: a new service, or one that changes its mind. Nothing is moved on
        // its word alone: the catch-up starts again from the first message, and each message the
        // history holds in another numbering is found so as it comes (heldAs).
        from = 1;
        error = writeCatchUpLocked(topic, 0, true);
    } else if (newest > 0 && newest < held) {
        // The service numbers again past its newest: it lost what came after it.
        from = newest + 1;
        error = moveApartLocked(table, topic, from);
    }
    if (!error.empty()) return error;
    if (known && !recreated) return {};
    SqliteStatement record(m_statements, m_db.get(),
                           "INSERT OR REPLACE INTO im_topic_created (topic, created) VALUES (?, ?);");
    record.bind(1, topic).bind(2, created);
    if (!record.ok() || !record.run()) return record.errorMessage();
    return {};
}

} // namespace hs::engine

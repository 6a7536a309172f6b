// The history's record of when the chat service created each topic it holds messages of. A
// service numbers a topic's messages from 1 when it creates the topic; one started anew (or
// that lost its store) numbers again from 1, and the seqs the history holds would then stand
// for other messages: the new ones would be taken for copies, and a catch-up would start past
// them. One table beside the conversations' own; files without it read as before, and older
// builds pass it by.
#include "HSSqlite.h"

#include "LogCore.h"
#include "SqliteStatement.h"

#include <sqlite3.h>

namespace hs::engine {

namespace {

constexpr const char* kCreateTopicsTable =
    "CREATE TABLE IF NOT EXISTS im_topic_created (topic TEXT PRIMARY KEY NOT NULL, created TEXT NOT NULL);";

} // namespace

bool HSSqlite::im_note_topic_created(const std::string& topic, const std::string& created, int32_t newest) {
    if (topic.empty() || created.empty()) return false;
    flush(); // nothing of the old numbering still on its way
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) return false;
    // As im_queue_received_message places a received message.
    const std::string table = topic.rfind("grp", 0) == 0 ? topic : currentConversation();
    std::string error;
    bool restarted = false;
    {
        SqliteTransaction transaction(m_db.get(), TransactionKind::write, &m_statements);
        error = transaction.began() ? writeTopicCreatedLocked(table, topic, created, newest, restarted)
                                    : transaction.error();
        if (error.empty() && !transaction.commit()) error = transaction.error();
    }
    if (!error.empty()) {
        ms_error("%s() %s: %s", "im_note_topic_created", topic.c_str(), error.c_str());
        return false;
    }
    afterCommitLocked(); // the duplicate checks read the moved seqs from now on
    return restarted;
}

std::string HSSqlite::writeTopicCreatedLocked(const std::string& table, const std::string& topic,
                                              const std::string& created, int32_t newest, bool& restarted) {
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
    if (known && before == created) return {};
    SqliteStatement present(m_statements, m_db.get(),
                            "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?;");
    present.bind(1, table);
    if (!present.ok()) return present.errorMessage();
    const bool holdsTable = present.step() == SQLITE_ROW;
    present.reset();
    if (holdsTable) {
        SqliteStatement highest(m_statements, m_db.get(),
                                "SELECT ifnull(max(seq), 0) FROM " + quoteIdentifier(table) +
                                    " WHERE groupId = ?;");
        highest.bind(1, topic);
        if (!highest.ok() || highest.step() != SQLITE_ROW) return highest.errorMessage();
        const int64_t held = sqlite3_column_int64(highest.get(), 0);
        highest.reset();
        // With a record, another creation time tells, whatever the service holds by now. Without
        // one (a file of an older build), a newest below what is held does: a service never
        // numbers back.
        restarted = held > 0 && (known || (newest > 0 && newest < held));
        if (restarted) {
            // Below 1 and in their order, apart from any numbering before: the highest goes to -1.
            SqliteStatement move(m_statements, m_db.get(),
                                 "UPDATE " + quoteIdentifier(table) +
                                     " SET seq = seq - ?1 - 1 WHERE groupId = ?2 AND seq <> 0;");
            move.bind(1, held).bind(2, topic);
            if (!move.ok() || !move.run()) return move.errorMessage();
        }
    }
    SqliteStatement record(m_statements, m_db.get(),
                           "INSERT OR REPLACE INTO im_topic_created (topic, created) VALUES (?, ?);");
    record.bind(1, topic).bind(2, created);
    if (!record.ok() || !record.run()) return record.errorMessage();
    return {};
}

} // namespace hs::engine

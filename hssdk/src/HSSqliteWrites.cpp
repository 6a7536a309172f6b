// The history store's message writes, by group commit: inserts and send results are queued, and
// whoever writes next (the store's writer thread, or a caller that waits for its own result)
// takes everything queued and writes it in one transaction with cached statements. A received
// message is checked against the file and the queue when it is queued, and again when written,
// so neither another thread nor another process can make it a duplicate.
#include "HSSqlite.h"

#include "HSSqliteFile.h"
#include "HSSqliteRows.h"
#include "LogCore.h"
#include "SqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>

namespace hs::engine {

namespace {

// What a queued write costs besides its texts (the record, its place in the queue).
constexpr size_t kWriteOverheadBytes = 256;
// The writer thread lets writes gather this long (or this many) before it writes them: nobody
// waits for it (a caller that needs its write done writes the queue itself), so a short delay
// costs nothing and turns many small transactions into one.
constexpr auto kGatherTime = std::chrono::milliseconds(2);
constexpr size_t kGatherCount = 512;
// Frames of the write-ahead log past which a commit copies it back (SQLite's default).
constexpr int kCheckpointFrames = 1000;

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

// The acknowledgement's lookup by message id, the duplicate test of received messages by group
// and seq (the user's rows still sending or failed are those at seq 0), the unread rows that a
// page read marks, and the rows kept apart from a numbering anew by sender and time (a message
// fetched again finds its row there; only such rows are in it, so the other writes do not
// maintain it). Older builds never see them, and the table's columns stay as they were. The index
// of the rows kept apart that earlier builds made held the user's rows at seq 0 as well, which
// every sent message then entered and left: it is dropped.
std::string createMessageIndexes(const std::string& table) {
    const std::string quoted = quoteIdentifier(table);
    return "CREATE INDEX IF NOT EXISTS " + quoteIdentifier("idx_msgId_" + table) + " ON " + quoted +
           "(msgId);CREATE INDEX IF NOT EXISTS " + quoteIdentifier("idx_groupId_seq_" + table) + " ON " +
           quoted + "(groupId, seq);CREATE INDEX IF NOT EXISTS " + quoteIdentifier("idx_unread_" + table) +
           " ON " + quoted + "(status) WHERE status = 1;CREATE INDEX IF NOT EXISTS " +
           quoteIdentifier("idx_kept_apart_" + table) + " ON " + quoted +
           "(groupId, userId, time) WHERE seq < 0;DROP INDEX IF EXISTS " +
           quoteIdentifier("idx_apart_" + table) + ";";
}

// The bytes a write holds while queued: its texts, a received message's content above all.
size_t bytesOf(const std::string& table, const HSMessageBody& body, const std::string& msgId) {
    return kWriteOverheadBytes + table.size() + msgId.size() + body.groupId.size() + body.content.size() +
           body.from.size() + body.time.size() + body.receiveId.size() + body.receiveName.size() +
           body.name.size() + body.msgId.size() + body.external_info.size();
}

std::string pendingKey(const std::string& table, const HSMessageBody& body) {
    return table + '\x1f' + body.groupId + '\x1f' + std::to_string(body.seq);
}

} // namespace

struct HSSqlite::Write {
    enum class Kind { insert, sendStatus, catchUp };
    Kind kind = Kind::insert;
    std::string table;     // catchUp: the topic
    HSMessageBody body;    // insert
    bool received = false; // insert: checked for a stored copy when written
    bool decided = false;  // insert: already checked against the file and the queue when queued
    bool placed = false;   // insert: in place of another, or kept apart: placed again when written
    bool ownCopy = false;  // insert: placed at once, and may be the copy of the user's own row
    HSOwnCopy own;         // ownCopy: the row it was (HS_SQLITE_OWN_ROW), and a numbering anew
    uint64_t checkedAfter = 0; // decided: m_versionReads before the check
    std::string msgId;     // sendStatus
    int num = 0;
    int seq = 0;         // catchUp: reached
    int32_t status = 0;  // catchUp: 1 owing
    bool waited = false; // a caller waits for the result (and reports a failure itself)
    bool findNum = false; // sendStatus: the newest row carrying msgId goes to storedNum

    size_t bytes = 0; // counted in m_queuedBytes while queued
    uint64_t ticket = 0;
    int result = HS_SQLITE_FAILED; // set when written
    int32_t storedNum = 0;
};

int HSSqlite::im_insert_message(HSMessageBody body, int32_t* storedNum) {
    auto write = std::make_shared<Write>();
    write->table = currentConversation();
    write->received = body.seq != 0;
    write->body = std::move(body);
    write->waited = true;
    if (!enqueue(write, true)) return HS_SQLITE_FAILED;
    flush();
    if (write->result == HS_SQLITE_OK && storedNum) *storedNum = write->storedNum;
    return write->result;
}

int HSSqlite::im_queue_sent_message(HSMessageBody body) {
    auto write = std::make_shared<Write>();
    write->table = currentConversation();
    write->body = std::move(body);
    return enqueue(write, true) ? HS_SQLITE_OK : HS_SQLITE_FAILED;
}

int HSSqlite::im_queue_received_message(HSMessageBody body) {
    return im_queue_received_message(std::move(body), nullptr);
}

int HSSqlite::im_queue_received_message(HSMessageBody body, HSOwnCopy* own) {
    std::shared_ptr<Write> write;
    int result = queueReceived(std::move(body), write);
    if (result == kOwnRowFound) result = placeOwnCopy(write, own);
    // The rows a numbering anew keeps apart are moved only as it is written: written now, so that
    // the messages after it (the rest of a page, a row kept apart fetched again) are checked
    // against them, and one of them is not taken for a new message. Rare: once per numbering.
    if (result == HS_SQLITE_NUMBERED_ANEW) flush();
    return result;
}

int HSSqlite::placeOwnCopy(const std::shared_ptr<Write>& write, HSOwnCopy* own) {
    // Rare (an answer lost with its connection, a line an earlier run left sending): written at
    // once, so the caller can tell which row was delivered, and checked again as it is written,
    // after what is queued before it.
    write->decided = false;
    write->ownCopy = true;
    write->waited = true;
    if (!enqueue(write, false)) return HS_SQLITE_FAILED;
    flush();
    if (write->result == HS_SQLITE_OWN_ROW) {
        if (own) *own = write->own;
        return HS_SQLITE_OWN_ROW;
    }
    return write->result == HS_SQLITE_OK && write->own.numberedAnew ? HS_SQLITE_NUMBERED_ANEW : write->result;
}

int HSSqlite::queueReceived(HSMessageBody body, std::shared_ptr<Write>& write) {
    write = std::make_shared<Write>();
    const bool ownTable = body.type == HS_MESSAGE_TYPE_PUBLIC && !body.groupId.empty();
    write->table = ownTable ? body.groupId : currentConversation();
    write->received = true;
    write->decided = true;
    write->body = std::move(body);
    // Not under a lock the writer needs to make room. The thread delivering events waits here
    // while the writer is behind, and reads no more texts meanwhile.
    waitForRoom(bytesOf(write->table, write->body, write->msgId));
    const HSMessageBody& message = write->body;
    // Checked and queued as one step against other received messages. The queue (and the batch
    // being written) is looked at first: what leaves it was committed before, so the file then
    // shows it.
    std::unique_lock<std::mutex> check(m_checkMutex);
    write->checkedAfter = m_versionReads.load();
    if (m_checkDb && message.type == HS_MESSAGE_TYPE_PUBLIC && message.seq != 0) {
        write->checkedAfter = beginCheckSnapshotLocked();
        return queueReceivedPublic(write, m_checkStatements, m_checkDb.get());
    }
    if (m_checkDb) {
        write->checkedAfter = beginCheckSnapshotLocked();
        if (pendingReceived(write->table, message) ||
            existsMessage(m_checkStatements, m_checkDb.get(), write->table, message.groupId, message.seq,
                          message.receiveId, message.type, message.from)) {
            // No commit of ours may follow to end the snapshot: end it now unless one will.
            if (!writesPending()) endCheckSnapshotLocked();
            return HS_SQLITE_EXISTS;
        }
        return enqueue(write, false) ? HS_SQLITE_OK : HS_SQLITE_FAILED;
    }
    // No second connection: checked and queued on the writing one, after the batch being written.
    check.unlock();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) return HS_SQLITE_FAILED;
    if (message.type == HS_MESSAGE_TYPE_PUBLIC && message.seq != 0)
        return queueReceivedPublic(write, m_statements, m_db.get());
    if (existsMessageLocked(write->table, message.groupId, message.seq, message.receiveId, message.type,
                            message.from) ||
        pendingReceived(write->table, message))
        return HS_SQLITE_EXISTS;
    return enqueue(write, false) ? HS_SQLITE_OK : HS_SQLITE_FAILED;
}

int HSSqlite::queueReceivedPublic(const std::shared_ptr<Write>& write, StatementCache& statements,
                                  sqlite3* db) {
    const HSMessageBody& message = write->body;
    const HeldAs pending = pendingAs(write->table, message);
    const bool ownSender = isOwnAccount(message.from);
    const HeldAs held =
        pending == HeldAs::same ? HeldAs::same : heldAs(statements, db, write->table, message, ownSender);
    if (held == HeldAs::same) {
        // No commit of ours may follow to end the checks' snapshot: end it now unless one will.
        if (db == m_checkDb.get() && !writesPending()) endCheckSnapshotLocked();
        return HS_SQLITE_EXISTS;
    }
    // Placed again when written, after what is queued before it: whatever held the seq is kept
    // apart then, and a row kept apart may be the message.
    const bool anew = pending == HeldAs::other || held == HeldAs::other;
    const bool kept =
        mayHoldApart(statements, db, write->table) &&
        keptApart(statements, db, write->table, message, ownSender).has_value();
    // Not held: from one of the user's accounts, it may be the copy of a row still sending or
    // failed. Its own write, written at once, then tells (the checks' snapshot ends with it).
    if (!kept && ownSender && unsentOwnRow(statements, db, write->table, message)) return kOwnRowFound;
    write->placed = anew || kept;
    if (!enqueue(write, false)) return HS_SQLITE_FAILED;
    return kept ? HS_SQLITE_EXISTS : anew ? HS_SQLITE_NUMBERED_ANEW : HS_SQLITE_OK;
}

void HSSqlite::im_queue_catch_up(const std::string& topic, int32_t reached, bool owing) {
    auto write = std::make_shared<Write>();
    write->kind = Write::Kind::catchUp;
    write->table = topic;
    write->seq = reached;
    write->status = owing ? 1 : 0;
    // Never waits for room: a few bytes, and the caller may hold its topic's lock. Not open:
    // nothing is kept, nothing to record.
    enqueue(write, false);
}

int HSSqlite::im_update_send_msg_status(const std::string& msgId, int num, int seq, int32_t status) {
    auto write = std::make_shared<Write>();
    write->kind = Write::Kind::sendStatus;
    write->table = currentConversation();
    write->msgId = msgId;
    write->num = num;
    write->seq = seq;
    write->status = status;
    write->waited = true;
    if (enqueue(write, true)) flush();
    return 0;
}

void HSSqlite::im_deliver_sent_messages(std::vector<HSSentDelivery>& deliveries) {
    const std::string table = currentConversation();
    std::vector<std::shared_ptr<Write>> writes;
    writes.reserve(deliveries.size());
    for (HSSentDelivery& delivery : deliveries) {
        // A row still queued is stored delivered as it is written: one statement instead of the
        // row and then its update, in the same commit. Taken under the queue mutex, so the row
        // is either still queued (and changed before anyone writes it) or on its way (and then
        // updated as below, after that commit).
        if (std::shared_ptr<Write> row = takeQueuedSentRow(table, delivery.msgId, delivery.seq)) {
            writes.push_back(std::move(row));
            continue;
        }
        auto write = std::make_shared<Write>();
        write->kind = Write::Kind::sendStatus;
        write->table = table;
        write->msgId = delivery.msgId;
        write->seq = delivery.seq;
        write->status = HS_MESSAGE_STATUS_READ;
        write->waited = true;
        write->findNum = true;
        if (!enqueue(write, true)) {
            delivery.outcome = HSSentDelivery::Outcome::notStored;
            delivery.num = 0;
            write.reset();
        }
        writes.push_back(std::move(write));
    }
    flush(); // one commit for the whole group
    for (size_t i = 0; i < deliveries.size(); ++i) {
        if (!writes[i]) continue;
        const bool written = writes[i]->result == HS_SQLITE_OK;
        deliveries[i].outcome = written ? HSSentDelivery::Outcome::written : HSSentDelivery::Outcome::failed;
        deliveries[i].num = written ? writes[i]->storedNum : 0;
    }
}

std::shared_ptr<HSSqlite::Write> HSSqlite::takeQueuedSentRow(const std::string& table, const std::string& msgId,
                                                            int seq) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (!m_accepting) return nullptr;
    // The newest queued row awaiting msgId: newer than any row the file holds.
    for (auto queued = m_queue.rbegin(); queued != m_queue.rend(); ++queued) {
        Write& write = **queued;
        if (write.kind != Write::Kind::insert || write.received || write.table != table ||
            write.body.msgId != msgId || write.body.status != HS_MESSAGE_STATUS_SENDING)
            continue;
        write.body.status = HS_MESSAGE_STATUS_READ;
        write.body.seq = seq;
        return *queued;
    }
    return nullptr;
}

void HSSqlite::im_flush() {
    flush();
}

int HSSqlite::im_get_unsent_messages(const std::string& table, int32_t upToNum,
                                     std::vector<HSMessageBody>& out) {
    out.clear();
    flush();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once per sign-in and conversation: a walk of the rows up to upToNum through the rowid.
    SqliteStatement statement(m_statements, m_db.get(),
                              "SELECT " + std::string(kMessageColumns) + " FROM " + quoteIdentifier(table) +
                                  " WHERE rowid <= ? AND status = 2 ORDER BY rowid;");
    if (!statement.ok()) return HS_SQLITE_NO_DATA; // no table
    statement.bind(1, upToNum);
    while (statement.step() == SQLITE_ROW)
        out.push_back(readMessageRow(statement));
    return HS_SQLITE_OK;
}

void HSSqlite::setMessageWriteGate(std::function<void()> gate) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_messageWriteGate = std::move(gate);
}

void HSSqlite::setQueueBytes(size_t bytes) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queueBytes = bytes;
    m_queueChanged.notify_all();
}

HSSqlite::QueueCounters HSSqlite::queueCounters() {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return QueueCounters{m_queuedBytes, m_peakQueuedBytes, m_queueWaits};
}

bool HSSqlite::hasRoomLocked(size_t bytes) const {
    if (!m_accepting) return true; // nothing is taken: no reason to wait
    // A write longer than the bound alone goes into an empty queue.
    return m_queue.size() < kQueueLimit && (m_queuedBytes == 0 || m_queuedBytes + bytes <= m_queueBytes);
}

void HSSqlite::waitForRoom(size_t bytes) {
    std::unique_lock<std::mutex> lock(m_queueMutex);
    if (hasRoomLocked(bytes)) return;
    ++m_queueWaits;
    m_queueChanged.wait(lock, [&] { return hasRoomLocked(bytes); });
}

bool HSSqlite::enqueue(const std::shared_ptr<Write>& write, bool waitForSpace) {
    const size_t bytes = write->bytes ? write->bytes : bytesOf(write->table, write->body, write->msgId);
    std::unique_lock<std::mutex> lock(m_queueMutex);
    if (waitForSpace && !hasRoomLocked(bytes)) {
        ++m_queueWaits;
        m_queueChanged.wait(lock, [&] { return hasRoomLocked(bytes); });
    }
    if (!m_accepting) return false;
    write->bytes = bytes;
    m_queuedBytes += bytes;
    m_peakQueuedBytes = std::max(m_peakQueuedBytes, m_queuedBytes);
    write->ticket = ++m_queuedTicket;
    if (write->kind == Write::Kind::insert && write->received)
        m_pendingReceived.insert(pendingKey(write->table, write->body));
    m_queue.push_back(write);
    // A waited write is written by its caller right after this, with the rest of the queue. The
    // writer is woken by the first write nobody waits for, and again once the queue holds
    // kGatherCount writes.
    if (!write->waited && ++m_unwaitedQueued == 1) {
        m_firstUnwaitedAt = std::chrono::steady_clock::now();
        m_writerWake.notify_one();
    } else if (m_queue.size() == kGatherCount) {
        m_writerWake.notify_one();
    }
    return true;
}

HSSqlite::HeldAs HSSqlite::pendingAs(const std::string& table, const HSMessageBody& body) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (!m_pendingReceived.count(pendingKey(table, body))) return HeldAs::none;
    HeldAs found = HeldAs::none;
    const auto look = [&](const std::shared_ptr<Write>& write) {
        const HSMessageBody& queued = write->body;
        if (write->kind != Write::Kind::insert || !write->received || write->table != table ||
            queued.groupId != body.groupId || queued.seq != body.seq)
            return;
        const bool same =
            queued.from == body.from && queued.time == body.time && queued.content == body.content;
        // The newest queued decides: it is what the seq will hold.
        found = same ? HeldAs::same : HeldAs::other;
    };
    std::for_each(m_inFlight.begin(), m_inFlight.end(), look);
    std::for_each(m_queue.begin(), m_queue.end(), look);
    return found;
}

bool HSSqlite::pendingReceived(const std::string& table, const HSMessageBody& body) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (!m_pendingReceived.count(pendingKey(table, body))) return false;
    if (body.type != HS_MESSAGE_TYPE_PRIVATE) return true;
    // A private message is the same when its addressee or its sender matches.
    const auto same = [&](const std::shared_ptr<Write>& write) {
        const HSMessageBody& queued = write->body;
        return write->kind == Write::Kind::insert && write->received && write->table == table &&
               queued.groupId == body.groupId && queued.seq == body.seq &&
               (queued.receiveId == body.receiveId || queued.from == body.from);
    };
    return std::any_of(m_queue.begin(), m_queue.end(), same) ||
           std::any_of(m_inFlight.begin(), m_inFlight.end(), same);
}

void HSSqlite::flush() {
    uint64_t target = 0;
    std::function<void()> gate;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        target = m_queuedTicket;
        if (m_writtenTicket >= target) return;
        gate = m_messageWriteGate;
    }
    if (gate) gate();
    std::string failure;
    {
        // Whoever holds m_mutex while writes are queued writes them all: this thread, unless the
        // writer (or another caller) got there first and has written ours meanwhile.
        std::lock_guard<std::mutex> connection(m_mutex);
        std::deque<std::shared_ptr<Write>> batch;
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            if (m_writtenTicket >= target) return;
            batch.swap(m_queue);
            m_queuedBytes = 0; // in flight now: at most one batch, itself no more than the bound
            m_unwaitedQueued = 0;
            m_inFlight = batch;          // still seen by the duplicate checks until committed
            m_queueChanged.notify_all(); // room again
        }
        m_batchCommitting = true;
        failure = writeBatchLocked(batch);
        m_batchCommitting = false;
        // Before the batch leaves m_inFlight: a check from now on needs a snapshot that shows it.
        afterCommitLocked();
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_inFlight.clear();
        for (const auto& write : batch)
            if (write->kind == Write::Kind::insert && write->received) {
                auto found = m_pendingReceived.find(pendingKey(write->table, write->body));
                if (found != m_pendingReceived.end()) m_pendingReceived.erase(found);
            }
        m_writtenTicket = batch.back()->ticket;
    }
    reportWriteFailure(failure);
}

void HSSqlite::reportWriteFailure(const std::string& failure) {
    if (failure.empty() || !m_owner || m_writeFailureReported.exchange(true)) return;
    m_owner->onHistoryWriteFailed(failure);
}

std::string HSSqlite::writeErrorLocked() {
    if (isDamageCode(sqlite3_extended_errcode(m_db.get()))) m_damaged = true;
    return m_dbPath + ": " + sqlite3_errmsg(m_db.get());
}

std::string HSSqlite::writeBatchLocked(std::deque<std::shared_ptr<Write>>& batch) {
    if (!m_db) return {}; // every write keeps its failed result; nothing was given to the file
    SqliteTransaction transaction(m_db.get(), TransactionKind::write, &m_statements);
    if (!transaction.began()) {
        const std::string failure = writeErrorLocked();
        ms_error("Error in insert %s: %s.\n", batch.front()->table.c_str(), transaction.error().c_str());
        return failure;
    }
    // A received message checked when it was queued needs no second look unless another
    // connection has written the file since our last batch (its data_version then differs).
    SqliteStatement version(m_statements, m_db.get(), "PRAGMA data_version;");
    const int64_t dataVersion = version.ok() && version.step() == SQLITE_ROW ? sqlite3_column_int64(version.get(), 0) : -1;
    version.reset();
    m_othersWrote = dataVersion == -1 || dataVersion != m_dataVersion;
    if (m_othersWrote) m_memberReads.forget(); // perhaps a member table too
    m_writingRead = ++m_versionReads;
    m_dataVersion = dataVersion;
    m_batchNext.clear();
    bool rolledBack = false;
    std::string failure; // the first write's that failed
    for (const auto& write : batch) {
        write->result = applyLocked(*write);
        if (write->result == HS_SQLITE_FAILED && failure.empty()) failure = writeErrorLocked();
        // Some failures (a full disk, an I/O error) end the transaction at once; what followed
        // would be written one statement at a time, outside it. The batch fails as a whole.
        if (sqlite3_get_autocommit(m_db.get())) {
            rolledBack = true;
            break;
        }
    }
    m_batchNext.clear();
    if (!rolledBack && transaction.commit()) return failure;
    if (!rolledBack && failure.empty()) failure = writeErrorLocked();
    ms_error("Error in insert %s: %s.\n", batch.front()->table.c_str(), transaction.error().c_str());
    m_dataVersion = -1;
    // Rolled back: nothing of the batch was written, tables made in it included.
    for (const auto& write : batch) {
        write->result = HS_SQLITE_FAILED;
        write->storedNum = 0;
    }
    m_indexedTables.clear();
    return failure.empty() ? m_dbPath + ": " + transaction.error() : failure;
}

int HSSqlite::applyLocked(Write& write) {
    if (write.kind == Write::Kind::catchUp) {
        const std::string error = writeCatchUpLocked(write.table, write.seq, write.status != 0);
        if (error.empty()) return HS_SQLITE_OK;
        ms_error("%s() %s: %s", "im_queue_catch_up", write.table.c_str(), error.c_str());
        return HS_SQLITE_FAILED;
    }
    if (write.kind == Write::Kind::sendStatus) {
        const int result = updateSendStatusLocked(write.table, write.msgId, write.num, write.seq, write.status);
        if (result == HS_SQLITE_OK && write.findNum) {
            // The newest row with the id, through the msgId index (no table: none).
            SqliteStatement newest(m_statements, m_db.get(),
                                   "SELECT num FROM " + quoteIdentifier(write.table) +
                                       " WHERE msgId = ? ORDER BY rowid DESC LIMIT 1;");
            if (newest.ok()) newest.bind(1, write.msgId);
            write.storedNum = newest.ok() && newest.step() == SQLITE_ROW ? newest.columnInt(0) : 0;
        }
        return result;
    }
    const bool known = m_indexedTables.count(write.table) != 0;
    // Another process's commit is noticed by the first batch that reads data_version after it.
    // When another batch read it since the check, that one may have noticed it: look again.
    const bool lookFirst = write.received && (!write.decided || write.placed || m_othersWrote ||
                                              write.checkedAfter + 1 != m_writingRead);
    HSOwnCopy* ownCopy = write.ownCopy ? &write.own : nullptr;
    int result = insertLocked(write.table, write.body, lookFirst, write.storedNum, ownCopy);
    if (result == HS_SQLITE_FAILED && known) {
        // Perhaps another connection dropped the table since we made it: once more, from scratch.
        m_indexedTables.erase(write.table);
        result = insertLocked(write.table, write.body, lookFirst, write.storedNum, ownCopy);
    }
    return result;
}

bool HSSqlite::ensureMessageTableLocked(const std::string& table, std::string& error) {
    if (m_indexedTables.count(table)) return true;
    bool created = false;
    error = sqliteExec(m_db.get(), createMessageTable(table) + createMessageIndexes(table), &created);
    if (created) m_indexedTables.insert(table);
    return created;
}

int HSSqlite::insertLocked(const std::string& table, const HSMessageBody& body, bool lookFirst, int32_t& num,
                           HSOwnCopy* ownCopy) {
    std::string error;
    if (!ensureMessageTableLocked(table, error)) {
        ms_error("Error in insert %s: %s.\n", table.c_str(), error.c_str());
        return HS_SQLITE_FAILED;
    }
    if (lookFirst && body.seq != 0 && body.type == HS_MESSAGE_TYPE_PUBLIC) {
        const int placed = placeReceivedLocked(table, body, ownCopy);
        if (placed != HS_SQLITE_OK) return placed;
    } else if (lookFirst && body.seq != 0 &&
               existsMessageLocked(table, body.groupId, body.seq, body.receiveId, body.type, body.from)) {
        return HS_SQLITE_EXISTS;
    }
    // Rows are only ever appended, so the highest rowid is the row count. Counted inside the
    // write transaction: no other thread or process can take the same number.
    const std::string quoted = quoteIdentifier(table);
    auto known = m_batchNext.find(table);
    int32_t position = 0;
    if (known != m_batchNext.end()) {
        position = known->second;
    } else {
        SqliteStatement next(m_statements, m_db.get(), "SELECT ifnull(max(rowid), 0) + 1 FROM " + quoted + ";");
        if (!next.ok() || next.step() != SQLITE_ROW) {
            ms_error("Error in insert %s: %s.\n", table.c_str(), next.errorMessage().c_str());
            return HS_SQLITE_FAILED;
        }
        position = next.columnInt(0);
    }
    // The body outlives the statement's step, so its texts are bound without copies.
    SqliteStatement insert(m_statements, m_db.get(),
                           "INSERT INTO " + quoted + "(" + kMessageColumns + ") VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?);");
    insert.bind(1, position).bindUnchanged(2, body.groupId).bind(3, body.seq).bindUnchanged(4, body.content);
    insert.bindUnchanged(5, body.from).bindUnchanged(6, body.time).bind(7, body.status).bind(8, body.type);
    insert.bindUnchanged(9, body.receiveId).bindUnchanged(10, body.name).bindUnchanged(11, body.msgId);
    insert.bind(12, body.category).bindUnchanged(13, body.external_info);
    if (!insert.ok() || !insert.run()) {
        m_batchNext.erase(table);
        ms_error("Error in insert %s: %s.\n", table.c_str(),
                 insert.ok() ? insert.errorMessage().c_str() : sqlite3_errmsg(m_db.get()));
        return HS_SQLITE_FAILED;
    }
    m_batchNext[table] = position + 1;
    num = position;
    return HS_SQLITE_OK;
}

int HSSqlite::updateSendStatusLocked(const std::string& table, const std::string& msgId, int num, int seq,
                                     int32_t status) {
    const std::string quoted = quoteIdentifier(table);
    // By number: the row at that position, found through the rowid; num must agree as well.
    // By message id: the newest row that still awaits its acknowledgement, found through the
    // msgId index. Request ids start again at "1" in every process, so an older row with the
    // same id is another message.
    const std::string newestAwaiting = "rowid = (SELECT rowid FROM " + quoted +
                                       " WHERE msgId = ? AND status = 2 ORDER BY rowid DESC LIMIT 1)";
    const bool delivered = status == HS_MESSAGE_STATUS_READ;
    const bool byNum = !delivered && (status == HS_MESSAGE_STATUS_SENDING || num != 0);
    std::string sql;
    if (delivered)
        sql = "UPDATE " + quoted + " SET status = 0,seq = ? WHERE " + newestAwaiting + ";";
    else if (status == HS_MESSAGE_STATUS_SENDING)
        sql = "UPDATE " + quoted + " SET msgId = ? WHERE rowid = ? AND num = ?;";
    else if (byNum)
        sql = "UPDATE " + quoted + " SET status = 3 WHERE rowid = ? AND num = ?;";
    else
        sql = "UPDATE " + quoted + " SET status = 3 WHERE " + newestAwaiting + ";";
    SqliteStatement statement(m_statements, m_db.get(), sql);
    if (delivered)
        statement.bind(1, seq).bind(2, msgId);
    else if (status == HS_MESSAGE_STATUS_SENDING)
        statement.bind(1, msgId).bind(2, num).bind(3, num);
    else if (byNum)
        statement.bind(1, num).bind(2, num);
    else
        statement.bind(1, msgId);
    // A table that is not there has no row to update (a whiteboard publication is never
    // stored); a statement that fails to run leaves its row as it was.
    if (!statement.ok()) {
        ms_error("%s() error: %s", "im_update_send_msg_status", sqlite3_errmsg(m_db.get()));
        return HS_SQLITE_OK;
    }
    if (!statement.run()) {
        ms_error("%s() error: %s", "im_update_send_msg_status", statement.errorMessage().c_str());
        return HS_SQLITE_FAILED;
    }
    return HS_SQLITE_OK;
}

std::vector<std::string> HSSqlite::messageTablesLocked() {
    // The message tables are those with the message columns; member tables have none of them.
    SqliteStatement tables(m_db.get(),
                           "SELECT name FROM sqlite_master AS m WHERE type = 'table' AND "
                           "(SELECT count(*) FROM pragma_table_info(m.name) WHERE name IN "
                           "('msgId', 'groupId', 'seq', 'status')) = 4;");
    std::vector<std::string> names;
    while (tables.ok() && tables.step() == SQLITE_ROW)
        names.push_back(tables.columnText(0));
    return names;
}

void HSSqlite::indexMessageTablesLocked() {
    const std::vector<std::string> names = messageTablesLocked();
    if (names.empty()) return;
    SqliteTransaction transaction(m_db.get());
    for (const std::string& name : names) {
        bool indexed = false;
        std::string error = sqliteExec(m_db.get(), createMessageIndexes(name), &indexed);
        if (indexed) {
            m_indexedTables.insert(name);
        } else {
            (void)writeErrorLocked(); // indexing reads every row: it may meet damage first
            ms_error("%s() cannot index %s: %s", "im_sqlite_open", name.c_str(), error.c_str());
        }
    }
    if (!transaction.commit()) {
        ms_error("%s() cannot index the message tables: %s", "im_sqlite_open", transaction.error().c_str());
        m_indexedTables.clear();
    }
}

bool HSSqlite::writesPending() {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return !m_queue.empty() || !m_inFlight.empty();
}

uint64_t HSSqlite::beginCheckSnapshotLocked() {
    if (m_checkSnapshot) return m_checkSnapshotReads;
    // Read first: the snapshot, taken by the first query after BEGIN, is then at least as new as
    // the data_version reads counted here.
    const uint64_t reads = m_versionReads.load();
    if (sqlite3_exec(m_checkDb.get(), "BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return reads; // each check runs in a transaction of its own, as it can
    m_checkSnapshot = true;
    m_checkSnapshotReads = reads;
    return reads;
}

void HSSqlite::endCheckSnapshotLocked() {
    if (!m_checkSnapshot) return;
    m_checkSnapshot = false;
    sqlite3_exec(m_checkDb.get(), "COMMIT;", nullptr, nullptr, nullptr);
    if (!sqlite3_get_autocommit(m_checkDb.get())) {
        // A snapshot that cannot end would hide every later commit from the checks: they move
        // to the writing connection instead.
        ms_error("%s() the checks' read transaction did not end: %s", "im_queue_received_message",
                 sqlite3_errmsg(m_checkDb.get()));
        m_checkStatements.clear();
        m_checkDb.reset();
    }
}

int HSSqlite::walWritten(void* self, sqlite3* db, const char* name, int frames) {
    auto* store = static_cast<HSSqlite*>(self); // on a committing thread, m_mutex held
    store->m_walFrames = frames;
    // Other commits checkpoint as SQLite itself would; a batch's waits for afterCommitLocked.
    if (!store->m_batchCommitting && frames >= kCheckpointFrames) store->checkpointLocked(db, name);
    return SQLITE_OK;
}

void HSSqlite::afterCommitLocked() {
    std::lock_guard<std::mutex> check(m_checkMutex);
    endCheckSnapshotLocked();
    // SQLite's own threshold. Done here rather than inside the commit, where the checks'
    // snapshot could still hold the log, so that the log is copied back whole and starts over.
    if (!m_db || m_walFrames < kCheckpointFrames) return;
    checkpointLocked(m_db.get(), nullptr);
}

void HSSqlite::checkpointLocked(sqlite3* db, const char* name) {
    // A checkpoint syncs the log and the file to disk, milliseconds each: the writer thread does
    // it on a connection of its own, beside the commits, rather than the thread whose commit
    // filled the log (for an acknowledgement, the engine's, which every event then waits for).
    bool handedOver = false;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_checkpointDb && m_accepting) {
            if (!m_checkpointWanted) {
                m_checkpointWanted = true;
                m_writerWake.notify_one();
            }
            handedOver = true;
        }
    }
    if (!handedOver) sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void HSSqlite::startWriter() {
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_accepting = true;
        m_writerStop = false;
    }
    m_writer = std::thread([this] { writerLoop(); });
}

void HSSqlite::stopWriter() {
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_accepting = false;
        m_writerStop = true;
        m_queueChanged.notify_all();
        m_writerWake.notify_one();
    }
    if (m_writer.joinable()) m_writer.join();
    flush(); // anything the writer left is written here
}

void HSSqlite::writerLoop() {
    // One transaction per wake: what queued while the last one was written goes in the next.
    // Checkpoints asked for meanwhile follow it.
    for (;;) {
        bool write = false;
        bool checkpoint = false;
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            m_writerWake.wait(lock,
                              [this] { return m_writerStop || m_unwaitedQueued > 0 || m_checkpointWanted; });
            if (m_writerStop && m_queue.empty()) return; // stopping, with nothing left
            if (m_unwaitedQueued > 0 || m_writerStop) {
                // Counted from the first write still waiting for us: when a caller's flush took
                // the queue meanwhile, the next write gathers afresh instead of being committed
                // at once beside the caller's own commit.
                while (!m_writerStop && m_unwaitedQueued > 0 && m_queue.size() < kGatherCount &&
                       std::chrono::steady_clock::now() < m_firstUnwaitedAt + kGatherTime)
                    m_writerWake.wait_until(lock, m_firstUnwaitedAt + kGatherTime);
                write = m_unwaitedQueued > 0 || m_writerStop; // else a caller wrote them meanwhile
            }
            checkpoint = m_checkpointWanted;
            m_checkpointWanted = false;
        }
        if (write) flush();
        // PASSIVE: it copies what no reader still needs and waits for nobody; the commits go on.
        if (checkpoint)
            sqlite3_wal_checkpoint_v2(m_checkpointDb.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
}

} // namespace hs::engine

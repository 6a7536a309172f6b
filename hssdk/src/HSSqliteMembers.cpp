// The history store's member tables ("member" + conversation id): storing and updating members,
// the member lists, and the lookups the message reads use for names and external ids. A member
// list from the service is queued and written by the member writer in one transaction, through
// indexes on hsuserId and kpuserId; single member writes are not queued. Member reads need not
// wait for the queued message writes; member writes do, since a rename reaches the member's
// stored messages. The member lists and counts wait for the queued member lists; the lookups of
// one member find a queued member without waiting.
#include "HSSqlite.h"

#include "HSSqliteRows.h"
#include "LogCore.h"
#include "SqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace hs::engine {

namespace {

std::string memberTable(const std::string& conversationId) {
    return quoteIdentifier("member" + conversationId);
}

std::string createMemberTable(const std::string& conversationId) {
    return "CREATE TABLE IF NOT EXISTS " + memberTable(conversationId) + " (" +
           columnDefinitions({{"groupId", "TEXT NOT NULL"},
                              {"name", "TEXT NOT NULL"},
                              {"hsuserId", "TEXT NOT NULL"},
                              {"kpuserId", "TEXT NOT NULL"},
                              {"imageUrl", "TEXT NOT NULL"},
                              {"online", "INTEGER"}}) +
           ");";
}

// A member is looked up by its messaging id when stored and for its external id, and by its
// external id for a sender's name: without these every member of a large meeting cost a scan of
// the whole table. Added with IF NOT EXISTS, to older files too; older builds read them as before.
std::string createMemberIndexes(const std::string& conversationId) {
    const std::string table = "member" + conversationId;
    return "CREATE INDEX IF NOT EXISTS " + quoteIdentifier("idx_hsuserId_" + table) + " ON " +
           quoteIdentifier(table) + "(hsuserId);CREATE INDEX IF NOT EXISTS " +
           quoteIdentifier("idx_kpuserId_" + table) + " ON " + quoteIdentifier(table) + "(kpuserId);";
}

// Appends the online members of conversationId that keep accepts, in storage order; false when
// the member table cannot be read (logged under caller's name).
template <typename Keep>
bool readOnlineMembers(StatementCache& cache, sqlite3* db, const char* caller, const std::string& conversationId,
                       Keep keep, std::vector<HSGroupMemberInfo>& out) {
    SqliteStatement statement(cache, db, std::string("SELECT ") + kMemberColumns + " FROM " +
                                      memberTable(conversationId) + " WHERE online = 1 ORDER BY rowid;");
    if (!statement.ok()) {
        ms_error("%s() Error in request grp: %s.", caller, conversationId.c_str());
        return false;
    }
    while (statement.step() == SQLITE_ROW) {
        HSGroupMemberInfo member = readMemberRow(statement);
        if (keep(member)) out.push_back(std::move(member));
    }
    return true;
}

// Forgets the kept member reads when it goes out of scope: declared before the lock of a member
// write, it runs once that write has ended.
struct ForgetMemberReads {
    explicit ForgetMemberReads(MemberReadCache& cache) : cache(cache) {}
    ~ForgetMemberReads() { cache.forget(); }
    MemberReadCache& cache;
};

} // namespace

int HSSqlite::im_insert_member(HSGroupMemberInfo member) {
    MemberUpdate update = MemberUpdate::none;
    int result = HS_SQLITE_OK;
    im_flush_member_lists(); // a member list queued before this member goes first
    {
        const ForgetMemberReads forget(m_memberReads); // once the write below has ended
        flush(); // the renames below must reach queued messages too
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string conversation = currentConversation();
        // One transaction: two threads storing the same member add one row.
        SqliteTransaction transaction(m_db.get(), TransactionKind::write, &m_statements);
        std::string error = transaction.error();
        const bool created = transaction.began() && ensureMemberTableLocked(conversation, error);
        if (!created) {
            ms_error("%s() Error in insert %s: %s.\n", "im_insert_member", member.groupId.c_str(),
                     error.c_str());
            return HS_SQLITE_FAILED;
        }
        if (existsMemberLocked(member, update)) {
            result = HS_SQLITE_EXISTS;
        } else {
            // Into the current conversation's table, the one just created and searched; the
            // record's own groupId is what the row says.
            SqliteStatement insert(m_statements, m_db.get(), "INSERT INTO " + memberTable(conversation) + "(" +
                                                   kMemberColumns + ") VALUES(?,?,?,?,?,?);");
            insert.bind(1, member.groupId).bind(2, member.name).bind(3, member.hsuserId);
            insert.bind(4, member.kpuserId).bind(5, member.imageUrl).bind(6, member.online);
            if (!insert.ok() || !insert.run()) {
                ms_error("%s() Error in insert %s: %s.\n", "im_insert_member", member.groupId.c_str(),
                         insert.errorMessage().c_str());
                return HS_SQLITE_FAILED;
            }
            nameMessagesLocked(member);
        }
        if (!transaction.commit()) {
            ms_error("%s() Error in insert %s: %s.\n", "im_insert_member", member.groupId.c_str(),
                     transaction.error().c_str());
            return HS_SQLITE_FAILED;
        }
    }
    if (update == MemberUpdate::renamed && m_owner) m_owner->onGroupMemberNameUpdated(member);
    return result;
}

bool HSSqlite::im_isexist_member(HSGroupMemberInfo member) {
    MemberUpdate update = MemberUpdate::none;
    bool exists;
    im_flush_member_lists();
    flush();
    {
        const ForgetMemberReads forget(m_memberReads);
        std::lock_guard<std::mutex> lock(m_mutex);
        exists = existsMemberLocked(member, update);
    }
    if (update == MemberUpdate::renamed && m_owner) m_owner->onGroupMemberNameUpdated(member);
    return exists;
}

bool HSSqlite::existsMemberLocked(const HSGroupMemberInfo& member, MemberUpdate& update) {
    SqliteStatement statement(m_statements, m_db.get(), "SELECT name FROM " + memberTable(currentConversation()) +
                                              " WHERE hsuserId = ? ORDER BY rowid LIMIT 1;");
    // A table that cannot be read counts as holding the member, so no insert follows.
    if (!statement.ok()) return true;
    statement.bind(1, member.hsuserId);
    if (statement.step() != SQLITE_ROW) return false;
    const bool renamed = statement.columnText(0) != member.name;
    statement.reset(); // before the writes below
    if (renamed) update = MemberUpdate::renamed;
    updateMemberInfoLocked(member);
    nameMessagesLocked(member);
    return true;
}

void HSSqlite::im_update_member_info(HSGroupMemberInfo member) {
    im_flush_member_lists();
    flush();
    const ForgetMemberReads forget(m_memberReads);
    std::lock_guard<std::mutex> lock(m_mutex);
    updateMemberInfoLocked(member);
}

void HSSqlite::updateMemberInfoLocked(const HSGroupMemberInfo& member) {
    SqliteStatement statement(m_statements, m_db.get(), "UPDATE " + memberTable(currentConversation()) +
                                              " SET name = ?,online = ? WHERE hsuserId = ?;");
    statement.bind(1, member.name).bind(2, member.online).bind(3, member.hsuserId);
    if (!statement.ok() || !statement.run())
        ms_error("%s() error: %s", "im_update_member_info", statement.errorMessage().c_str());
}

void HSSqlite::im_update_msg_info(HSGroupMemberInfo member) {
    flush();
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string error = renameMessagesLocked(currentConversation(), {&member});
    if (!error.empty()) ms_error("%s() error: %s", "im_update_msg_info", error.c_str());
}

void HSSqlite::nameMessagesLocked(const HSGroupMemberInfo& member) {
    const std::string error = renameMessagesLocked(currentConversation(), {&member});
    if (!error.empty()) ms_error("%s() error: %s", "im_update_msg_info", error.c_str());
}

int HSSqlite::im_get_request_grp_member(const std::string& conversationId,
                                        std::vector<HSGroupMemberInfo>& out) {
    out.clear();
    im_flush_member_lists();
    std::lock_guard<std::mutex> lock(m_mutex);
    readOnlineMembers(
        m_statements, m_db.get(), "im_get_request_grp_member", conversationId,
        [](const HSGroupMemberInfo&) { return true; }, out);
    return HS_SQLITE_OK;
}

int HSSqlite::im_get_request_grp_member_include_me(const std::string& conversationId, bool includeMe,
                                                   std::vector<HSGroupMemberInfo>& out) {
    out.clear();
    const HSUserInfo own = includeMe ? HSUserInfo{} : ownUser(); // asked before locking
    // Every account the user signed in with: an earlier one still online (a connection left from
    // before a restart, a guest's last account) is the user too, not another member.
    const std::unordered_set<std::string> accounts =
        includeMe ? std::unordered_set<std::string>{} : ownAccounts();
    im_flush_member_lists();
    std::lock_guard<std::mutex> lock(m_mutex);
    readOnlineMembers(
        m_statements, m_db.get(), "im_get_request_grp_member_include_me", conversationId,
        [&](const HSGroupMemberInfo& member) {
            return includeMe || (!isOwnMember(member, own) && accounts.count(member.hsuserId) == 0);
        },
        out);
    return HS_SQLITE_OK;
}

template <typename Read> auto HSSqlite::readBesideWrites(Read read) {
    std::unique_lock<std::mutex> check(m_checkMutex);
    endCheckSnapshotLocked(); // members are written outside the batches: read the last commit
    if (m_checkDb) return read(m_checkStatements, m_checkDb.get());
    check.unlock(); // m_mutex comes first in the lock order
    std::lock_guard<std::mutex> lock(m_mutex);
    return read(m_statements, m_db.get());
}

int HSSqlite::im_get_request_grp_member_me(const std::string& conversationId, HSGroupMemberInfo& out) {
    const HSUserInfo own = ownUser();
    // Every send asks, on the caller's thread: a list still being written answers without a wait.
    if (auto waiting = m_memberLists.findLastOnline(
            conversationId, [&](const HSGroupMemberInfo& member) { return isOwnMember(member, own); })) {
        out = std::move(*waiting);
        return HS_SQLITE_OK;
    }
    // Every send asks: kept between member writes, else read beside a batch being written
    // rather than after it.
    auto answer = m_memberReads.get(
        MemberReadCache::key('m', conversationId, own.userId, own.externalInfo),
        [&]() -> std::optional<MemberReadCache::Answer> {
            std::vector<HSGroupMemberInfo> mine;
            const bool read = readBesideWrites([&](StatementCache& statements, sqlite3* db) {
                return readOnlineMembers(
                    statements, db, "im_get_request_grp_member_me", conversationId,
                    [&](const HSGroupMemberInfo& member) { return isOwnMember(member, own); }, mine);
            });
            if (!read) return std::nullopt;
            MemberReadCache::Answer found;
            found.found = !mine.empty();
            if (found.found) found.member = std::move(mine.back());
            return found;
        });
    if (!answer) return HS_SQLITE_FAILED;
    if (answer->found) out = std::move(answer->member);
    return HS_SQLITE_OK;
}

int HSSqlite::im_get_request_grp_member_name(const std::string& conversationId, const std::string& kpuserId,
                                             HSGroupMemberInfo& out) {
    im_flush_member_lists();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (onlineMemberLocked(conversationId, "kpuserId", kpuserId, out)) return HS_SQLITE_OK;
    ms_error("%s() Error in request grp: %s.", "im_get_request_grp_member_name", conversationId.c_str());
    return HS_SQLITE_FAILED;
}

bool HSSqlite::onlineMemberLocked(const std::string& conversationId, const char* column,
                                  const std::string& value, HSGroupMemberInfo& out, bool* found) {
    if (found) *found = false;
    SqliteStatement statement(m_statements, m_db.get(), std::string("SELECT ") + kMemberColumns + " FROM " +
                                              memberTable(conversationId) + " WHERE online = 1 AND " +
                                              column + " = ? ORDER BY rowid DESC LIMIT 1;");
    if (!statement.ok()) return false;
    statement.bind(1, value);
    if (statement.step() != SQLITE_ROW) return true;
    out = readMemberRow(statement);
    if (found) *found = true;
    return true;
}

std::string HSSqlite::im_get_request_external_info(const std::string& hsuserId) {
    const std::string conversation = currentConversation();
    // A member list not yet written names members the file does not hold yet; a stored row keeps
    // the external id it was stored with. Looked at first, so a list written meanwhile is found
    // in the file.
    const std::optional<HSGroupMemberInfo> waiting = m_memberLists.findByUser(conversation, hsuserId);
    // Every sent and received message asks: kept between member writes, else read beside a
    // batch being written rather than after it.
    auto answer = m_memberReads.get(
        MemberReadCache::key('x', conversation, hsuserId), [&]() -> std::optional<MemberReadCache::Answer> {
            bool ok = false;
            bool stored = false;
            std::string value = readBesideWrites([&](StatementCache& statements, sqlite3* db) {
                return externalInfo(statements, db, hsuserId, &ok, &stored);
            });
            if (!ok) return std::nullopt;
            MemberReadCache::Answer found;
            found.found = stored;
            found.text = std::move(value);
            return found;
        });
    if (answer && answer->found) return answer->text;
    if (waiting) return waiting->kpuserId;
    return answer ? answer->text : "0";
}

std::string HSSqlite::externalInfoLocked(const std::string& hsuserId) {
    return externalInfo(m_statements, m_db.get(), hsuserId);
}

std::string HSSqlite::externalInfo(StatementCache& statements, sqlite3* db, const std::string& hsuserId,
                                   bool* ok, bool* stored) {
    SqliteStatement statement(statements, db, "SELECT kpuserId FROM " + memberTable(currentConversation()) +
                                              " WHERE hsuserId = ? ORDER BY rowid LIMIT 1;");
    if (!statement.ok()) {
        ms_error("%s()", "im_get_request_external_info");
        return "0";
    }
    statement.bind(1, hsuserId);
    const int rc = statement.step();
    if (ok) *ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (stored) *stored = rc == SQLITE_ROW;
    return rc == SQLITE_ROW ? statement.columnText(0) : "0";
}

std::string HSSqlite::receiveNameLocked(const HSMessageBody& message) {
    if (message.type != HS_MESSAGE_TYPE_PRIVATE) return {};
    return memberNameLocked(message.receiveId);
}

std::string HSSqlite::im_get_member_name(const std::string& hsuserId) {
    // A member list not yet written tells the name it will store.
    if (auto waiting = m_memberLists.findByUser(currentConversation(), hsuserId);
        waiting && !waiting->name.empty())
        return waiting->name;
    // Every received message asks: kept between member writes.
    auto answer = m_memberReads.get(MemberReadCache::key('n', currentConversation(), hsuserId),
                                    [&]() -> std::optional<MemberReadCache::Answer> {
                                        std::lock_guard<std::mutex> lock(m_mutex);
                                        MemberReadCache::Answer found;
                                        found.text = memberNameLocked(hsuserId);
                                        return found;
                                    });
    return answer ? answer->text : std::string();
}

std::string HSSqlite::memberNameLocked(const std::string& hsuserId) {
    // The service vouches for the account a message came from: its member names it, online or
    // not. The external id is whatever a member writes into its photo data (every guest of one
    // conference service may give the same), so it never names another account's messages.
    SqliteStatement statement(m_statements, m_db.get(),
                              "SELECT name FROM " + memberTable(currentConversation()) +
                                  " WHERE hsuserId = ? ORDER BY rowid LIMIT 1;");
    if (!statement.ok()) return {};
    statement.bind(1, hsuserId);
    return statement.step() == SQLITE_ROW ? statement.columnText(0) : std::string();
}

bool HSSqlite::ensureMemberTableLocked(const std::string& conversation, std::string& error) {
    // Once per member write or list run, so not remembered: it costs a few microseconds.
    bool created = false;
    error =
        sqliteExec(m_db.get(), createMemberTable(conversation) + createMemberIndexes(conversation), &created);
    return created;
}

int HSSqlite::im_queue_member_list(std::vector<HSGroupMemberInfo> members) {
    auto list = std::make_shared<MemberList>();
    {
        std::lock_guard<std::mutex> lock(m_queueMutex); // a short lock: never held across a write
        if (!m_accepting) return HS_SQLITE_FAILED;
        list->conversation = m_conversationId;
    }
    list->members = std::move(members);
    m_memberLists.push(std::move(list));
    return HS_SQLITE_OK;
}

void HSSqlite::im_flush_member_lists() {
    m_memberLists.flush();
}

void HSSqlite::writeMemberLists(const MemberListQueue::Run& run) {
    flush(); // the renames below must reach the messages queued before the lists too
    std::vector<HSGroupMemberInfo> renamed;
    {
        const ForgetMemberReads forget(m_memberReads); // once the write below has ended
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_db) {
            ms_error("%s() the history is closed: %zu member lists not stored", "im_queue_member_list",
                     run.size());
            return;
        }
        SqliteTransaction transaction(m_db.get(), TransactionKind::write, &m_statements);
        std::string error = transaction.began() ? std::string() : transaction.error();
        for (size_t begin = 0, end = 0; error.empty() && begin < run.size(); begin = end) {
            const std::string& conversation = run[begin]->conversation;
            for (end = begin; end < run.size() && run[end]->conversation == conversation;)
                ++end;
            error = storeMemberListsLocked(conversation, run, begin, end, renamed);
        }
        if (error.empty() && !transaction.commit()) error = transaction.error();
        if (!error.empty()) {
            ms_error("%s() Error in insert %s: %s.\n", "im_queue_member_list",
                     run.front()->conversation.c_str(), error.c_str());
            return; // rolled back: nothing was renamed
        }
    }
    if (!renamed.empty() && m_owner) m_owner->onMembersRenamed(renamed);
}

std::string HSSqlite::storeMemberListsLocked(const std::string& conversation, const MemberListQueue::Run& run,
                                             size_t begin, size_t end,
                                             std::vector<HSGroupMemberInfo>& renamed) {
    std::string error;
    if (!ensureMemberTableLocked(conversation, error)) return error;
    const std::string table = memberTable(conversation);
    // The stored members, read once: the first row of each, as a lookup by hsuserId finds it.
    struct Stored {
        std::string name;
        int64_t online = 0;
    };
    std::unordered_map<std::string, Stored> stored;
    {
        SqliteStatement read(m_statements, m_db.get(),
                             "SELECT hsuserId, name, online FROM " + table + " ORDER BY rowid;");
        int rc = read.ok() ? read.step() : SQLITE_ERROR;
        for (; rc == SQLITE_ROW; rc = read.step())
            stored.try_emplace(read.columnText(0), Stored{read.columnText(1), read.columnInt(2)});
        if (rc != SQLITE_DONE) return read.errorMessage();
    }
    const std::string insertSql = "INSERT INTO " + table + "(" + kMemberColumns + ") VALUES(?,?,?,?,?,?);";
    const std::string updateSql = "UPDATE " + table + " SET name = ?,online = ? WHERE hsuserId = ?;";
    std::vector<const HSGroupMemberInfo*> named; // their messages take the name
    for (size_t i = begin; i < end; ++i) {
        for (const HSGroupMemberInfo& member : run[i]->members) {
            auto known = stored.find(member.hsuserId);
            named.push_back(&member);
            if (known == stored.end()) {
                SqliteStatement insert(m_statements, m_db.get(), insertSql);
                insert.bindUnchanged(1, member.groupId).bindUnchanged(2, member.name);
                insert.bindUnchanged(3, member.hsuserId).bindUnchanged(4, member.kpuserId);
                insert.bindUnchanged(5, member.imageUrl).bind(6, member.online);
                if (!insert.ok() || !insert.run()) return insert.errorMessage();
                stored.emplace(member.hsuserId, Stored{member.name, member.online});
            } else {
                if (known->second.name != member.name) renamed.push_back(member);
                // Unchanged: nothing is written, so a list asked for again touches only what changed.
                if (known->second.name == member.name && known->second.online == member.online) continue;
                SqliteStatement update(m_statements, m_db.get(), updateSql);
                update.bindUnchanged(1, member.name).bind(2, member.online).bindUnchanged(3, member.hsuserId);
                if (!update.ok() || !update.run()) return update.errorMessage();
                known->second = Stored{member.name, member.online};
            }
        }
    }
    return renameMessagesLocked(conversation, named);
}

std::string HSSqlite::renameMessagesLocked(const std::string& table,
                                           const std::vector<const HSGroupMemberInfo*>& members) {
    // By messaging id, the last member of that id in list order; a member without a name (an
    // account whose card the service no longer has) leaves the rows as they are.
    std::unordered_map<std::string_view, const HSGroupMemberInfo*> byUserId;
    for (const HSGroupMemberInfo* member : members)
        if (!member->name.empty()) byUserId[member->hsuserId] = member;
    if (byUserId.empty()) return {};
    {
        // No messages yet (a meeting's first lists, a presence change before anyone spoke):
        // nothing to rename.
        SqliteStatement any(m_statements, m_db.get(), "SELECT 1 FROM " + quoteIdentifier(table) + " LIMIT 1;");
        if (!any.ok() || any.step() != SQLITE_ROW) return {};
    }
    // One pass over the messages, giving each row whose name differs its account's.
    SqliteStatement rows(m_statements, m_db.get(),
                         "SELECT rowid, userId, name FROM " + quoteIdentifier(table) + ";");
    if (!rows.ok()) return {};                                         // no messages yet
    std::vector<std::pair<int64_t, const HSGroupMemberInfo*>> changes; // rowid, the member naming it
    {
        int rc = rows.step();
        for (; rc == SQLITE_ROW; rc = rows.step()) {
            const auto found = byUserId.find(rows.columnView(1));
            if (found == byUserId.end() || rows.columnView(2) == found->second->name) continue;
            changes.emplace_back(sqlite3_column_int64(rows.get(), 0), found->second);
        }
        if (rc != SQLITE_DONE) return rows.errorMessage();
        rows.reset(); // before the updates of the same table
    }
    for (const auto& [rowid, member] : changes) {
        SqliteStatement update(m_statements, m_db.get(),
                               "UPDATE " + quoteIdentifier(table) + " SET name = ? WHERE rowid = ?;");
        update.bindUnchanged(1, member->name).bind(2, rowid);
        if (!update.ok() || !update.run()) return update.errorMessage();
    }
    return {};
}

} // namespace hs::engine

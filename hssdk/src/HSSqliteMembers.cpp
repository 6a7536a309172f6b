// The history store's member tables ("member" + conversation id): storing and updating members,
// the member lists, and the lookups the message reads use for names and external ids. Member
// writes are never queued, so member reads need not wait for the queued message writes; member
// writes do, since a rename reaches the member's stored messages.
#include "HSSqlite.h"

#include "HSSqliteRows.h"
#include "LogCore.h"
#include "SqliteStatement.h"

#include <sqlite3.h>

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
    {
        const ForgetMemberReads forget(m_memberReads); // once the write below has ended
        flush(); // the renames below must reach queued messages too
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string conversation = currentConversation();
        // One transaction: two threads storing the same member add one row.
        SqliteTransaction transaction(m_db.get(), TransactionKind::write, &m_statements);
        bool created = false;
        std::string error = transaction.began()
                                ? sqliteExec(m_db.get(), createMemberTable(conversation), &created)
                                : transaction.error();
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
    if (member.online != 0) updateMessageNamesLocked(member);
    if (statement.columnText(0) != member.name) update = MemberUpdate::renamed;
    updateMemberInfoLocked(member);
    return true;
}

void HSSqlite::im_update_member_info(HSGroupMemberInfo member) {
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
    updateMessageNamesLocked(member);
}

void HSSqlite::updateMessageNamesLocked(const HSGroupMemberInfo& member) {
    // A member without external id is known by its messaging id. Rows that already carry the
    // name are left alone, so a member list refresh rewrites nothing.
    const bool byUserId = member.kpuserId == "0";
    SqliteStatement statement(m_statements, m_db.get(), "UPDATE " + quoteIdentifier(currentConversation()) +
                                              " SET name = ? WHERE " +
                                              (byUserId ? "userId" : "externalInfo") + " = ? AND name <> ?;");
    statement.bind(1, member.name).bind(2, byUserId ? member.hsuserId : member.kpuserId).bind(3, member.name);
    if (!statement.ok() || !statement.run())
        ms_error("%s() error: %s", "im_update_msg_info", statement.errorMessage().c_str());
}

int HSSqlite::im_get_request_grp_member(const std::string& conversationId,
                                        std::vector<HSGroupMemberInfo>& out) {
    out.clear();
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
        std::lock_guard<std::mutex> lock(m_mutex);
    readOnlineMembers(
        m_statements, m_db.get(), "im_get_request_grp_member_include_me", conversationId,
        [&](const HSGroupMemberInfo& member) { return includeMe || !isOwnMember(member, own); }, out);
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
        std::lock_guard<std::mutex> lock(m_mutex);
    if (onlineMemberLocked(conversationId, "kpuserId", kpuserId, out)) return HS_SQLITE_OK;
    ms_error("%s() Error in request grp: %s.", "im_get_request_grp_member_name", conversationId.c_str());
    return HS_SQLITE_FAILED;
}

bool HSSqlite::onlineMemberLocked(const std::string& conversationId, const char* column,
                                  const std::string& value, HSGroupMemberInfo& out) {
    SqliteStatement statement(m_statements, m_db.get(), std::string("SELECT ") + kMemberColumns + " FROM " +
                                              memberTable(conversationId) + " WHERE online = 1 AND " +
                                              column + " = ? ORDER BY rowid DESC LIMIT 1;");
    if (!statement.ok()) return false;
    statement.bind(1, value);
    if (statement.step() == SQLITE_ROW) out = readMemberRow(statement);
    return true;
}

std::string HSSqlite::im_get_request_external_info(const std::string& hsuserId) {
    // Every sent and received message asks: kept between member writes, else read beside a
    // batch being written rather than after it.
    auto answer = m_memberReads.get(
        MemberReadCache::key('x', currentConversation(), hsuserId), [&]() -> std::optional<MemberReadCache::Answer> {
            bool ok = false;
            std::string value = readBesideWrites([&](StatementCache& statements, sqlite3* db) {
                return externalInfo(statements, db, hsuserId, &ok);
            });
            if (!ok) return std::nullopt;
            MemberReadCache::Answer found;
            found.text = std::move(value);
            return found;
        });
    return answer ? answer->text : "0";
}

std::string HSSqlite::externalInfoLocked(const std::string& hsuserId) {
    return externalInfo(m_statements, m_db.get(), hsuserId);
}

std::string HSSqlite::externalInfo(StatementCache& statements, sqlite3* db, const std::string& hsuserId,
                                   bool* ok) {
    SqliteStatement statement(statements, db, "SELECT kpuserId FROM " + memberTable(currentConversation()) +
                                              " WHERE hsuserId = ? ORDER BY rowid LIMIT 1;");
    if (!statement.ok()) {
        ms_error("%s()", "im_get_request_external_info");
        return "0";
    }
    statement.bind(1, hsuserId);
    const int rc = statement.step();
    if (ok) *ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    return rc == SQLITE_ROW ? statement.columnText(0) : "0";
}

std::string HSSqlite::receiveNameLocked(const HSMessageBody& message) {
    if (message.type != HS_MESSAGE_TYPE_PRIVATE) return {};
    return memberNameLocked(message.receiveId, externalInfoLocked(message.receiveId));
}

std::string HSSqlite::im_get_member_name(const std::string& hsuserId, const std::string& kpuserId) {
    // Every received message asks: kept between member writes.
    auto answer = m_memberReads.get(MemberReadCache::key('n', currentConversation(), hsuserId, kpuserId),
                                    [&]() -> std::optional<MemberReadCache::Answer> {
                                        std::lock_guard<std::mutex> lock(m_mutex);
                                        MemberReadCache::Answer found;
                                        found.text = memberNameLocked(hsuserId, kpuserId);
                                        return found;
                                    });
    return answer ? answer->text : std::string();
}

std::string HSSqlite::memberNameLocked(const std::string& hsuserId, const std::string& kpuserId) {
    // A member without external id ("0") is found by its messaging id: matching "0" would name
    // whichever member happens to have no external id.
    HSGroupMemberInfo member;
    if (kpuserId == "0")
        onlineMemberLocked(currentConversation(), "hsuserId", hsuserId, member);
    else
        onlineMemberLocked(currentConversation(), "kpuserId", kpuserId, member);
    return member.name;
}

} // namespace hs::engine

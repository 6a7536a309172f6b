// The history's record of the messaging accounts its user signed in with. The chat service
// vouches for the account a message comes from, not for the external id a sender gives itself,
// so the record is what tells the user's own messages from a member's posing with the user's
// id. Two tables beside the conversations' own: the accounts, and, for each message table that
// held rows when the record began, its first row under the record (the rows before it were
// stored before anybody kept accounts: only their external id tells). Files without the record
// read as before; older builds pass its tables by.
#include "HSSqlite.h"

#include "LogCore.h"
#include "SqliteStatement.h"

#include <sqlite3.h>

namespace hs::engine {

namespace {

constexpr const char* kCreateAccountTables =
    "CREATE TABLE IF NOT EXISTS im_own_accounts (hsuserId TEXT PRIMARY KEY NOT NULL);"
    "CREATE TABLE IF NOT EXISTS im_own_accounts_from (tableName TEXT PRIMARY KEY NOT NULL, "
    "firstRow INTEGER NOT NULL);";

} // namespace

bool HSSqlite::im_record_own_account(const std::string& hsuserId) {
    if (hsuserId.empty()) return false;
    {
        std::lock_guard<std::mutex> accounts(m_accountsMutex);
        m_ownAccounts.insert(hsuserId);
    }
    std::string error;
    {
        flush(); // what was queued before is stored before the record
        std::lock_guard<std::mutex> lock(m_mutex);
        error = m_db ? writeOwnAccountLocked(hsuserId) : std::string("the history is not open");
    }
    m_memberReads.forget(); // the names a message takes follow the record
    if (!error.empty()) {
        ms_error("%s() %s kept for this process only: %s", "im_record_own_account", hsuserId.c_str(),
                 error.c_str());
        return false;
    }
    return true;
}

std::string HSSqlite::writeOwnAccountLocked(const std::string& hsuserId) {
    SqliteTransaction transaction(m_db.get(), TransactionKind::write, &m_statements);
    if (!transaction.began()) return transaction.error();
    SqliteStatement present(m_statements, m_db.get(),
                            "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'im_own_accounts';");
    const bool first = present.ok() && present.step() != SQLITE_ROW;
    present.reset();
    bool created = false;
    std::string error = sqliteExec(m_db.get(), kCreateAccountTables, &created);
    if (!created) return error;
    if (first) {
        for (const std::string& table : messageTablesLocked()) {
            SqliteStatement last(m_db.get(),
                                 "SELECT ifnull(max(rowid), 0) FROM " + quoteIdentifier(table) + ";");
            if (!last.ok() || last.step() != SQLITE_ROW) return last.errorMessage();
            const int64_t rows = sqlite3_column_int64(last.get(), 0);
            if (rows == 0) continue; // nothing stored before the record
            SqliteStatement mark(
                m_statements, m_db.get(),
                "INSERT OR REPLACE INTO im_own_accounts_from (tableName, firstRow) VALUES (?, ?);");
            mark.bind(1, table).bind(2, rows + 1);
            if (!mark.ok() || !mark.run()) return mark.errorMessage();
        }
    }
    SqliteStatement add(m_statements, m_db.get(),
                        "INSERT OR IGNORE INTO im_own_accounts (hsuserId) VALUES (?);");
    add.bind(1, hsuserId);
    if (!add.ok() || !add.run()) return add.errorMessage();
    if (!transaction.commit()) return transaction.error();
    loadOwnAccountsLocked(); // as another library object on the file may have begun it
    return {};
}

void HSSqlite::loadOwnAccountsLocked() {
    std::unordered_set<std::string> own;
    std::unordered_map<std::string, int64_t> from;
    // Missing tables: no account was recorded in this file yet.
    SqliteStatement accounts(m_db.get(), "SELECT hsuserId FROM im_own_accounts;");
    SqliteStatement tables(m_db.get(), "SELECT tableName, firstRow FROM im_own_accounts_from;");
    const bool recorded = accounts.ok() && tables.ok();
    while (recorded && accounts.step() == SQLITE_ROW)
        own.insert(accounts.columnText(0));
    while (recorded && tables.step() == SQLITE_ROW)
        from.emplace(tables.columnText(0), sqlite3_column_int64(tables.get(), 1));
    std::lock_guard<std::mutex> lock(m_accountsMutex);
    m_accountsRecorded = recorded;
    m_ownAccounts.insert(own.begin(), own.end()); // with those of this process the file missed
    m_recordedFrom = std::move(from);
}

void HSSqlite::forgetRecordedTableLocked(const std::string& table) {
    {
        std::lock_guard<std::mutex> lock(m_accountsMutex);
        if (m_recordedFrom.erase(table) == 0) return;
    }
    // A table made again under that name holds only rows stored under the record.
    SqliteStatement forget(m_db.get(), "DELETE FROM im_own_accounts_from WHERE tableName = ?;");
    forget.bind(1, table);
    if (!forget.ok() || !forget.run())
        ms_error("%s() error: %s", "im_delete_table", forget.errorMessage().c_str());
}

bool HSSqlite::isOwnAccount(const std::string& hsuserId) {
    std::lock_guard<std::mutex> lock(m_accountsMutex);
    return m_ownAccounts.count(hsuserId) != 0;
}

std::unordered_set<std::string> HSSqlite::ownAccounts() {
    std::lock_guard<std::mutex> lock(m_accountsMutex);
    return m_ownAccounts;
}

HSSqlite::AccountRecord HSSqlite::accountRecord(const std::string& table) {
    AccountRecord record;
    std::lock_guard<std::mutex> lock(m_accountsMutex);
    record.recorded = m_accountsRecorded;
    auto from = m_recordedFrom.find(table);
    if (from != m_recordedFrom.end()) record.firstRow = from->second;
    record.own = m_ownAccounts;
    return record;
}

int32_t HSSqlite::AccountRecord::senderAccount(int64_t rowid, const std::string& from) const {
    if (!recorded || rowid < firstRow) return HS_SENDER_ACCOUNT_UNKNOWN;
    return own.count(from) != 0 ? HS_SENDER_ACCOUNT_OWN : HS_SENDER_ACCOUNT_OTHER;
}

} // namespace hs::engine

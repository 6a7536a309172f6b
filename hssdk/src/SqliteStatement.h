// One prepared SQLite statement with its values bound by position, and the quoting of table
// names as identifiers. The history store builds every statement through it, so no value ever
// becomes part of the statement text. Not thread-safe: the caller serialises use of the
// connection.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace hs::engine {

// `name` in double quotes with its inner double quotes doubled: SQLite reads it back as exactly
// `name`, the same table that a single-quoted name of older statements created.
std::string quoteIdentifier(const std::string& name);

class StatementCache;

class SqliteStatement {
public:
    // Prepares sql on db; ok() tells whether it prepared (a missing table fails here).
    SqliteStatement(sqlite3* db, const std::string& sql);
    // Borrows the cached statement for sql (prepared on first use); it is reset, not finalized,
    // when this object ends, and dropped from the cache when a step failed.
    SqliteStatement(StatementCache& cache, sqlite3* db, const std::string& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool ok() const { return m_statement != nullptr; }
    sqlite3_stmt* get() const { return m_statement; }
    // Positions start at 1. A bind that fails makes the next step() fail with its code.
    SqliteStatement& bind(int position, const std::string& text);
    // Binds text without copying it: it must stay unchanged until the statement is reset.
    SqliteStatement& bindUnchanged(int position, const std::string& text);
    SqliteStatement& bind(int position, int64_t value);
    // SQLITE_ROW, SQLITE_DONE or the error code; the error text is then in errorMessage().
    int step();
    // Steps to the end; true when the statement completed.
    bool run();
    // Ends the statement early (finalized or given back), so a transaction can end while this
    // object lives on.
    void reset();
    int columnInt(int column) const;
    std::string columnText(int column) const; // NULL reads as ""
    // The column's text without a copy, valid until the next step; empty for NULL.
    std::string_view columnView(int column) const;
    std::string errorMessage() const;

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    StatementCache* m_cache = nullptr; // null: the statement is ours to finalize
    int m_bindError = SQLITE_OK;
    bool m_failed = false; // a step failed: a cached statement is not kept
};

// Prepared statements of one connection, kept by their text for the connection's life, so the
// paths taken per message prepare nothing. Not thread-safe: used under the connection's lock.
// clear() before the connection closes, and after a table is dropped.
class StatementCache {
public:
    StatementCache() = default;
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    // The statement for sql, prepared now when new; null when it does not prepare.
    sqlite3_stmt* take(sqlite3* db, const std::string& sql);
    // Hands a statement back after use (reset, bindings cleared); a failed one is finalized.
    void giveBack(sqlite3_stmt* statement, bool failed);
    void clear();
    size_t size() const { return m_statements.size(); }

private:
    struct Entry {
        sqlite3_stmt* statement = nullptr;
        bool lent = false;
    };
    void clearIdle();
    static constexpr size_t kCapacity = 256; // past it the cache starts over
    std::unordered_map<std::string, Entry> m_statements;
};

// Runs statements without values (BEGIN, COMMIT, CREATE ...); the SQLite error text, or "" on
// success.
std::string sqliteExec(sqlite3* db, const std::string& sql, bool* ok);

// BEGIN on construction, ROLLBACK on destruction unless commit() succeeded. A write transaction
// (IMMEDIATE) takes the file's write lock at once, so a count made inside stays true until the
// commit, also against another connection to the same file. A read transaction locks and checks
// the file once for all its statements instead of once per statement.
enum class TransactionKind { read, write };

class SqliteTransaction {
public:
    // With a cache, BEGIN and COMMIT are prepared once for the connection.
    explicit SqliteTransaction(sqlite3* db, TransactionKind kind = TransactionKind::write,
                               StatementCache* cache = nullptr);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    bool began() const { return m_began; }
    const std::string& error() const { return m_error; }
    bool commit();

private:
    std::string run(const char* sql, bool* ok);

    sqlite3* m_db = nullptr;
    StatementCache* m_cache = nullptr;
    bool m_began = false;
    bool m_done = false;
    std::string m_error;
};

} // namespace hs::engine

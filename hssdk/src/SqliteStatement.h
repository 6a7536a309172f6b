// One prepared SQLite statement with its values bound by position, and the quoting of table
// names as identifiers. The history store builds every statement through it, so no value ever
// becomes part of the statement text. Not thread-safe: the caller serialises use of the
// connection.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>

namespace hs::engine {

// `name` in double quotes with its inner double quotes doubled: SQLite reads it back as exactly
// `name`, the same table that a single-quoted name of older statements created.
std::string quoteIdentifier(const std::string& name);

class SqliteStatement {
public:
    // Prepares sql on db; ok() tells whether it prepared (a missing table fails here).
    SqliteStatement(sqlite3* db, const std::string& sql);

    bool ok() const { return m_statement != nullptr; }
    // Positions start at 1. A bind that fails makes the next step() fail with its code.
    SqliteStatement& bind(int position, const std::string& text);
    SqliteStatement& bind(int position, int64_t value);
    // SQLITE_ROW, SQLITE_DONE or the error code; the error text is then in errorMessage().
    int step();
    // Steps to the end; true when the statement completed.
    bool run();
    // Finalizes early, so that a transaction can end while this object lives on.
    void reset() { m_statement.reset(); }
    int columnInt(int column) const;
    std::string columnText(int column) const; // NULL reads as ""
    std::string errorMessage() const;

private:
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    sqlite3* m_db = nullptr;
    std::unique_ptr<sqlite3_stmt, Finalize> m_statement;
    int m_bindError = SQLITE_OK;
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
    explicit SqliteTransaction(sqlite3* db, TransactionKind kind = TransactionKind::write);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    bool began() const { return m_began; }
    const std::string& error() const { return m_error; }
    bool commit();

private:
    sqlite3* m_db = nullptr;
    bool m_began = false;
    bool m_done = false;
    std::string m_error;
};

} // namespace hs::engine

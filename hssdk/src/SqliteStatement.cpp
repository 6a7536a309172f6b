// Prepared statements, identifier quoting and transactions of the history store.
#include "SqliteStatement.h"

namespace hs::engine {

std::string quoteIdentifier(const std::string& name) {
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '"';
    for (char c : name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    quoted += '"';
    return quoted;
}

namespace {
// SQLite is built without argument checks here: a null connection must never reach it.
constexpr const char* kNotOpen = "the history is not open";
} // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const std::string& sql) : m_db(db) {
    if (!db) return;
    sqlite3_stmt* raw = nullptr;
    // The length includes no terminator; a NUL inside the text leaves the rest unparsed, which
    // then fails as an incomplete statement rather than running a part of it.
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
    m_statement.reset(raw);
    if (rc != SQLITE_OK) m_statement.reset();
}

SqliteStatement& SqliteStatement::bind(int position, const std::string& text) {
    if (!m_statement) return *this;
    int rc = sqlite3_bind_text64(m_statement.get(), position, text.data(), text.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    if (rc != SQLITE_OK && m_bindError == SQLITE_OK) m_bindError = rc;
    return *this;
}

SqliteStatement& SqliteStatement::bind(int position, int64_t value) {
    if (!m_statement) return *this;
    int rc = sqlite3_bind_int64(m_statement.get(), position, value);
    if (rc != SQLITE_OK && m_bindError == SQLITE_OK) m_bindError = rc;
    return *this;
}

int SqliteStatement::step() {
    if (!m_statement) return SQLITE_MISUSE;
    if (m_bindError != SQLITE_OK) return m_bindError;
    return sqlite3_step(m_statement.get());
}

bool SqliteStatement::run() {
    int rc;
    while ((rc = step()) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE;
}

int SqliteStatement::columnInt(int column) const {
    return sqlite3_column_int(m_statement.get(), column);
}

std::string SqliteStatement::columnText(int column) const {
    // Text first, then its length: asking for the bytes first could convert the value twice.
    const unsigned char* text = sqlite3_column_text(m_statement.get(), column);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(m_statement.get(), column)));
}

std::string SqliteStatement::errorMessage() const {
    if (m_bindError != SQLITE_OK) return sqlite3_errstr(m_bindError);
    return m_db ? sqlite3_errmsg(m_db) : kNotOpen;
}

std::string sqliteExec(sqlite3* db, const std::string& sql, bool* ok) {
    if (ok) *ok = false;
    if (!db) return kNotOpen;
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string text;
    if (rc != SQLITE_OK) text = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    if (ok) *ok = rc == SQLITE_OK;
    return text;
}

SqliteTransaction::SqliteTransaction(sqlite3* db, TransactionKind kind) : m_db(db) {
    m_error = sqliteExec(db, kind == TransactionKind::write ? "BEGIN IMMEDIATE;" : "BEGIN;", &m_began);
}

SqliteTransaction::~SqliteTransaction() {
    if (m_began && !m_done) sqliteExec(m_db, "ROLLBACK;", nullptr);
}

bool SqliteTransaction::commit() {
    if (!m_began || m_done) return false;
    bool ok = false;
    m_error = sqliteExec(m_db, "COMMIT;", &ok);
    // A failed COMMIT (a busy file) leaves the transaction open: the destructor rolls it back.
    m_done = ok;
    return ok;
}

} // namespace hs::engine

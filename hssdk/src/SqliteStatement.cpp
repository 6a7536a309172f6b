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
    if (rc != SQLITE_OK) {
        sqlite3_finalize(raw);
        return;
    }
    m_statement = raw;
}

SqliteStatement::SqliteStatement(StatementCache& cache, sqlite3* db, const std::string& sql) : m_db(db) {
    if (!db) return;
    m_statement = cache.take(db, sql);
    if (m_statement) m_cache = &cache;
}

SqliteStatement::~SqliteStatement() {
    reset();
}

void SqliteStatement::reset() {
    if (!m_statement) return;
    if (m_cache)
        m_cache->giveBack(m_statement, m_failed);
    else
        sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_cache = nullptr;
}

SqliteStatement& SqliteStatement::bind(int position, const std::string& text) {
    if (!m_statement) return *this;
    int rc = sqlite3_bind_text64(m_statement, position, text.data(), text.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    if (rc != SQLITE_OK && m_bindError == SQLITE_OK) m_bindError = rc;
    return *this;
}

SqliteStatement& SqliteStatement::bindUnchanged(int position, const std::string& text) {
    if (!m_statement) return *this;
    int rc = sqlite3_bind_text64(m_statement, position, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK && m_bindError == SQLITE_OK) m_bindError = rc;
    return *this;
}

SqliteStatement& SqliteStatement::bind(int position, int64_t value) {
    if (!m_statement) return *this;
    int rc = sqlite3_bind_int64(m_statement, position, value);
    if (rc != SQLITE_OK && m_bindError == SQLITE_OK) m_bindError = rc;
    return *this;
}

int SqliteStatement::step() {
    if (!m_statement) return SQLITE_MISUSE;
    if (m_bindError != SQLITE_OK) return m_bindError;
    int rc = sqlite3_step(m_statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) m_failed = true;
    return rc;
}

bool SqliteStatement::run() {
    int rc;
    while ((rc = step()) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE;
}

int SqliteStatement::columnInt(int column) const {
    return sqlite3_column_int(m_statement, column);
}

std::string SqliteStatement::columnText(int column) const {
    return std::string(columnView(column));
}

std::string_view SqliteStatement::columnView(int column) const {
    // Text first, then its length: asking for the bytes first could convert the value twice.
    const unsigned char* text = sqlite3_column_text(m_statement, column);
    if (!text) return {};
    return std::string_view(reinterpret_cast<const char*>(text),
                            static_cast<size_t>(sqlite3_column_bytes(m_statement, column)));
}

sqlite3_stmt* StatementCache::take(sqlite3* db, const std::string& sql) {
    auto found = m_statements.find(sql);
    if (found != m_statements.end() && !found->second.lent) {
        found->second.lent = true;
        return found->second.statement;
    }
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                                nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    // A second copy, while the first is lent, is not kept (giveBack finalizes it).
    if (found == m_statements.end()) {
        if (m_statements.size() >= kCapacity) clearIdle();
        m_statements.emplace(sql, Entry{raw, true});
    }
    return raw;
}

void StatementCache::giveBack(sqlite3_stmt* statement, bool failed) {
    // Reset at once: a statement left mid-way would keep its read transaction open.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    auto found = m_statements.find(sqlite3_sql(statement));
    const bool kept = found != m_statements.end() && found->second.statement == statement;
    if (kept && !failed) {
        found->second.lent = false;
        return;
    }
    if (kept) m_statements.erase(found);
    sqlite3_finalize(statement);
}

void StatementCache::clearIdle() {
    for (auto entry = m_statements.begin(); entry != m_statements.end();) {
        if (entry->second.lent) {
            ++entry;
            continue;
        }
        sqlite3_finalize(entry->second.statement);
        entry = m_statements.erase(entry);
    }
}

void StatementCache::clear() {
    // Statements still lent are finalized when given back.
    clearIdle();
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

SqliteTransaction::SqliteTransaction(sqlite3* db, TransactionKind kind, StatementCache* cache)
    : m_db(db), m_cache(cache) {
    m_error = run(kind == TransactionKind::write ? "BEGIN IMMEDIATE;" : "BEGIN;", &m_began);
}

SqliteTransaction::~SqliteTransaction() {
    if (m_began && !m_done) run("ROLLBACK;", nullptr);
}

std::string SqliteTransaction::run(const char* sql, bool* ok) {
    if (!m_cache || !m_db) return sqliteExec(m_db, sql, ok);
    SqliteStatement statement(*m_cache, m_db, sql);
    const bool done = statement.ok() && statement.run();
    if (ok) *ok = done;
    return done ? std::string() : statement.errorMessage();
}

bool SqliteTransaction::commit() {
    if (!m_began || m_done) return false;
    bool ok = false;
    m_error = run("COMMIT;", &ok);
    // A failed COMMIT (a busy file) leaves the transaction open: the destructor rolls it back.
    m_done = ok;
    return ok;
}

} // namespace hs::engine

// The chat service's store file in SQLite.
#include "tools/chatd/ServiceStore.h"

#include "tools/chatd/Json.h"
#include "tools/chatd/StoreChanges.h"
#include "tools/chatd/StoreInput.h"
#include "tools/chatd/StoreLock.h"
#include "tools/chatd/TopicFile.h"
#include "tools/chatd/TopicStore.h"
#include "tools/chatd/UserDirectory.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <map>
#include <set>

namespace chatd {

namespace {

// Marks the file as this service's ("chtd"), and the form of its tables.
constexpr int kApplicationId = 0x63687464;
constexpr int kVersion = 1;

// The messages go in a rowid table: their contents may be large, which a table without rowid
// keeps badly.
constexpr const char* kTables =
    "CREATE TABLE IF NOT EXISTS topics(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, fn TEXT NOT NULL,"
    " created TEXT NOT NULL, updated TEXT NOT NULL, seq INTEGER NOT NULL, clear_id INTEGER NOT NULL)"
    " WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS members(topic TEXT NOT NULL, user TEXT NOT NULL, created TEXT NOT NULL,"
    " updated TEXT NOT NULL, read INTEGER NOT NULL, recv INTEGER NOT NULL, PRIMARY KEY(topic, user))"
    " WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS messages(topic TEXT NOT NULL, seq INTEGER NOT NULL, sender TEXT NOT NULL,"
    " ts TEXT NOT NULL, content TEXT, PRIMARY KEY(topic, seq));"
    "CREATE TABLE IF NOT EXISTS accounts(user TEXT PRIMARY KEY NOT NULL, fn TEXT NOT NULL,"
    " photo_data TEXT NOT NULL, photo_type TEXT NOT NULL, created TEXT NOT NULL, updated TEXT NOT NULL)"
    " WITHOUT ROWID;";

// A row read back, checked column by column; the first fault is kept with where it was.
class RowReader {
public:
    RowReader(sqlite3_stmt* statement, std::string where)
        : m_statement(statement), m_where(std::move(where)) {}
    bool text(int column, const char* name, std::string& out) {
        if (sqlite3_column_type(m_statement, column) != SQLITE_TEXT) return fail(name, "is not a text");
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        out.assign(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(m_statement, column)));
        return true;
    }
    bool count(int column, const char* name, int& out) {
        const sqlite3_int64 value = sqlite3_column_int64(m_statement, column);
        if (sqlite3_column_type(m_statement, column) != SQLITE_INTEGER || value < 0 || value > INT_MAX)
            return fail(name, "is not a count");
        out = static_cast<int>(value);
        return true;
    }
    bool fail(const std::string& name, const std::string& what) {
        if (m_error.empty()) m_error = m_where + ": \"" + name + "\" " + what;
        return false;
    }
    const std::string& error() const { return m_error; }

private:
    sqlite3_stmt* m_statement;
    std::string m_where;
    std::string m_error;
};

// A stored content, the JSON form of a string; made again from the string it holds, so that the
// texts the service sends carry only what it would write itself.
bool readContent(sqlite3_stmt* statement, int column, TextPart& out) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) return true; // one jansson refused
    if (sqlite3_column_type(statement, column) != SQLITE_TEXT) return false;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    JsonPtr value(json_loadb(bytes, static_cast<size_t>(sqlite3_column_bytes(statement, column)),
                             JSON_DECODE_ANY | JSON_ALLOW_NUL, nullptr));
    if (!json_is_string(value.get())) return false;
    out = jsonStringPart(std::string_view(json_string_value(value.get()), json_string_length(value.get())));
    return out != nullptr;
}

// The highest seq the topic shows: its newest message's, or a member's mark (marks never pass the
// numbering the service gives).
int highestSeq(const Topic& topic) {
    int highest = topic.messages.empty() ? 0 : topic.messages.back().seq;
    for (const auto& [uid, member] : topic.members)
        highest = std::max({highest, member.read, member.recv});
    return highest;
}

void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// A column's text; "" for a null.
std::string columnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The schema objects of a store, by type and name: their SQL ("" for SQLite's own indexes).
using Schema = std::map<std::pair<std::string, std::string>, std::string>;

Result<Schema> readSchema(sqlite3* db) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master", -1, &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    Schema schema;
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW)
            schema[{columnText(raw, 0), columnText(raw, 1)}] = columnText(raw, 2);
    if (rc != SQLITE_DONE) return Error{rc, sqlite3_errmsg(db)};
    return schema;
}

} // namespace

struct ServiceStore::Statements {
    Stmt begin, commit, rollback;
    Stmt forgetMessages, forgetMembers, forgetTopic;
    Stmt eraseMessages; // (topic, low, hi)
    Stmt writeTopic, addMessage, writeMember, removeMember, writeCard, removeCard;
};

ServiceStore::ServiceStore(std::string path, std::unique_ptr<StoreLock> lock, Db db)
    : m_path(std::move(path)), m_lock(std::move(lock)), m_db(std::move(db)) {}

ServiceStore::~ServiceStore() = default;

Error ServiceStore::error(const std::string& what) const {
    return Error{1, "chatd: the store " + m_path + " " + what};
}

Result<std::unique_ptr<ServiceStore>> ServiceStore::open(const std::string& path, std::uint64_t maxBytes) {
    // Held first, so that a second start on a store in use reads nothing of it. SQLite opens its
    // journals beside the file as it needs them, and blocks on a pipe there too; a store that is
    // not there yet is made only once they passed, so that a refused start leaves nothing.
    Result<int> file = openStoreFile(path, maxBytes);
    if (file && file.value() < 0) {
        Result<void> beside = checkBesideStore(path, maxBytes);
        file = beside ? makeStoreFile(path, maxBytes) : Result<int>(beside.error());
    }
    if (!file) return file.error();
    Result<std::unique_ptr<StoreLock>> lock = StoreLock::take(file.value(), path);
    if (!lock) return lock.error();
    Result<void> input = checkStoreNames(lock.value()->fd(), path);
    if (input) input = checkBesideStore(path, maxBytes);
    if (!input) return input.error();
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    Db db(raw); // closed on every path, even a failed open
    if (rc != SQLITE_OK)
        return Error{rc, "chatd: the store " + path +
                             " cannot be opened: " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc))};
    std::unique_ptr<ServiceStore> store(new ServiceStore(path, std::move(lock.value()), std::move(db)));
    // Another program using the file (a copy being made, a look into it) is waited for a while.
    sqlite3_busy_timeout(store->m_db.get(), 5000);
    Result<void> kind = store->checkKind();
    if (kind && !store->m_isNew) kind = store->checkSchema();
    if (kind && !store->m_isNew) kind = store->checkPages();
    if (!kind) return kind.error();
    // A commit is in the file once it returns: a service killed at any moment keeps what it
    // answered. (Flushed to the disk only as SQLite checkpoints: a power cut may cost the last.)
    Result<void> synchronous = store->execute("PRAGMA synchronous = NORMAL");
    if (!synchronous) return synchronous.error();
    return store;
}

// Tells this service's store from a new file and from any other, before anything is written: a
// file that is not ours is left as it was.
Result<void> ServiceStore::checkKind() {
    sqlite3_stmt* raw = nullptr;
    const char* sql = "SELECT (SELECT application_id FROM pragma_application_id),"
                      " (SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_master)";
    int rc = sqlite3_prepare_v2(m_db.get(), sql, -1, &raw, nullptr);
    Stmt statement(raw);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW)
        return error(std::string("is no store of this service: ") + sqlite3_errmsg(m_db.get()));
    const int application = sqlite3_column_int(statement.get(), 0);
    const int version = sqlite3_column_int(statement.get(), 1);
    const int objects = sqlite3_column_int(statement.get(), 2);
    m_isNew = application == 0 && version == 0 && objects == 0;
    if (m_isNew) return {};
    if (application != kApplicationId)
        return error("is no store of this service: a database of another program");
    if (version != kVersion)
        return error("was written by another version of the service (form " + std::to_string(version) +
                     ", this one reads " + std::to_string(kVersion) + ")");
    return {};
}

// The schema is the one this service makes, to the letter: a trigger, view, table or index of
// anyone else's would run, or fail, at the service's writes (a trigger deleting each message as it
// is written: every line answered, none kept), and a table of its own made otherwise could refuse
// a write mid-meeting. Compared with what its tables make in an empty database.
Result<void> ServiceStore::checkSchema() {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    Db empty(raw);
    if (rc != SQLITE_OK || sqlite3_exec(empty.get(), kTables, nullptr, nullptr, nullptr) != SQLITE_OK)
        return error(std::string("cannot be checked: ") + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    Result<Schema> wanted = readSchema(empty.get());
    Result<Schema> found = wanted ? readSchema(m_db.get()) : wanted;
    if (!found) return error("is no store of this service: " + found.error().message);
    auto list = [](std::string& names, const std::pair<std::string, std::string>& key) {
        names += (names.empty() ? "" : ", ") + key.first + " \"" + key.second + "\"";
    };
    std::string added, changed;
    for (const auto& [key, sql] : found.value()) {
        auto own = wanted.value().find(key);
        // An index SQLite made for a table of someone else's (no SQL of its own) goes with it.
        if (own == wanted.value().end() && !sql.empty()) list(added, key);
        if (own != wanted.value().end() && own->second != sql) list(changed, key);
    }
    for (const auto& [key, sql] : wanted.value())
        if (!found.value().count(key)) list(changed, key);
    if (!changed.empty())
        return error("does not hold this service's tables as it makes them: " + changed +
                     (added.empty() ? "" : "; it also holds " + added));
    if (!added.empty())
        return error("holds what this service does not make, which would run or fail at its writes: " +
                     added + "; drop that (sqlite3 " + m_path + ") to keep the rooms");
    return {};
}

// SQLite's own check of every page (quick_check: each b-tree's pages and cells and the free
// list, in one pass over the file, without comparing indexes with their tables), so that a page
// the start does not read cannot stop the service at the first write that needs it, mid-meeting.
Result<void> ServiceStore::checkPages() {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(m_db.get(), "PRAGMA quick_check(1)", -1, &raw, nullptr);
    Stmt statement(raw);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement.get());
    std::string said = rc == SQLITE_ROW ? columnText(statement.get(), 0) : "";
    if (rc != SQLITE_ROW) return error(std::string("is damaged: ") + sqlite3_errmsg(m_db.get()));
    if (said == "ok") return {};
    // Its first line names the database ("*** in database main ***").
    const size_t lineEnd = said.find('\n');
    if (said.rfind("***", 0) == 0 && lineEnd != std::string::npos) said.erase(0, lineEnd + 1);
    return error("is damaged (SQLite's check of its pages: " + said + ")");
}

Result<void> ServiceStore::execute(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db.get(), sql, nullptr, nullptr, &message);
    const std::string reason = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    if (rc != SQLITE_OK) return error("cannot be written: " + reason);
    return {};
}

Result<void> ServiceStore::prepare() {
    if (m_statements) return {};
    auto statements = std::make_unique<Statements>();
    const std::pair<Stmt*, const char*> sql[] = {
        {&statements->begin, "BEGIN IMMEDIATE"},
        {&statements->commit, "COMMIT"},
        {&statements->rollback, "ROLLBACK"},
        {&statements->forgetMessages, "DELETE FROM messages WHERE topic = ?1"},
        {&statements->forgetMembers, "DELETE FROM members WHERE topic = ?1"},
        {&statements->forgetTopic, "DELETE FROM topics WHERE key = ?1"},
        {&statements->eraseMessages, "DELETE FROM messages WHERE topic = ?1 AND seq >= ?2 AND seq < ?3"},
        {&statements->writeTopic,
         "INSERT INTO topics(key, kind, fn, created, updated, seq, clear_id) VALUES(?1, ?2, ?3, ?4, ?5, ?6, "
         "?7)"
         " ON CONFLICT(key) DO UPDATE SET kind = ?2, fn = ?3, created = ?4, updated = ?5, seq = ?6,"
         " clear_id = ?7"},
        {&statements->addMessage,
         "INSERT INTO messages(topic, seq, sender, ts, content) VALUES(?1, ?2, ?3, ?4, ?5)"},
        {&statements->writeMember,
         "INSERT INTO members(topic, user, created, updated, read, recv) VALUES(?1, ?2, ?3, ?4, ?5, ?6)"
         " ON CONFLICT(topic, user) DO UPDATE SET created = ?3, updated = ?4, read = ?5, recv = ?6"},
        {&statements->removeMember, "DELETE FROM members WHERE topic = ?1 AND user = ?2"},
        {&statements->writeCard, "INSERT INTO accounts(user, fn, photo_data, photo_type, created, updated) "
                                 "VALUES(?1, ?2, ?3, ?4, ?5, ?6)"
                                 " ON CONFLICT(user) DO UPDATE SET fn = ?2, photo_data = ?3, photo_type = "
                                 "?4, created = ?5, updated = ?6"},
        {&statements->removeCard, "DELETE FROM accounts WHERE user = ?1"},
    };
    for (const auto& [statement, text] : sql) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v3(m_db.get(), text, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        statement->reset(raw);
        if (rc != SQLITE_OK) return error(std::string("cannot be written: ") + sqlite3_errmsg(m_db.get()));
    }
    m_statements = std::move(statements);
    return {};
}

Result<void> ServiceStore::run(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc != SQLITE_DONE) return error(std::string("cannot be written: ") + sqlite3_errmsg(m_db.get()));
    return {};
}

Result<void> ServiceStore::writeTopic(const Topic& topic, int messagesAfter) {
    sqlite3_stmt* row = m_statements->writeTopic.get();
    bindText(row, 1, topic.key);
    bindText(row, 2, topic.kind == TopicKind::group ? "group" : "personal");
    bindText(row, 3, topic.fn);
    bindText(row, 4, topic.created);
    bindText(row, 5, topic.updated);
    sqlite3_bind_int(row, 6, topic.seq);
    sqlite3_bind_int(row, 7, topic.clearId);
    Result<void> written = run(row);
    if (!written) return written;
    // The messages after the last written seq, found from the end: a pass adds a few.
    auto message = topic.messages.end();
    while (message != topic.messages.begin() && std::prev(message)->seq > messagesAfter)
        --message;
    sqlite3_stmt* add = m_statements->addMessage.get();
    for (; message != topic.messages.end(); ++message) {
        bindText(add, 1, topic.key);
        sqlite3_bind_int(add, 2, message->seq);
        bindText(add, 3, message->from);
        bindText(add, 4, message->ts);
        if (message->content) bindText(add, 5, *message->content);
        Result<void> added = run(add);
        if (!added) return added;
    }
    return {};
}

Result<void> ServiceStore::writeMember(const std::string& key, const Subscriber& member) {
    sqlite3_stmt* row = m_statements->writeMember.get();
    bindText(row, 1, key);
    bindText(row, 2, member.uid);
    bindText(row, 3, member.created);
    bindText(row, 4, member.updated);
    sqlite3_bind_int(row, 5, member.read);
    sqlite3_bind_int(row, 6, member.recv);
    return run(row);
}

Result<void> ServiceStore::writeCard(const User& user) {
    sqlite3_stmt* row = m_statements->writeCard.get();
    bindText(row, 1, user.uid);
    bindText(row, 2, user.fn.text());
    bindText(row, 3, user.photoData.text());
    bindText(row, 4, user.photoType.text());
    bindText(row, 5, user.created);
    bindText(row, 6, user.updated);
    return run(row);
}

Result<void> ServiceStore::write(const StoreChanges& changes, TopicStore& topics,
                                 const UserDirectory& users) {
    Result<void> ready = prepare();
    if (!ready) return ready;
    Result<void> done = run(m_statements->begin.get());
    if (!done) return done;
    auto removeRows = [&](sqlite3_stmt* statement, const std::string& first, const std::string* second) {
        bindText(statement, 1, first);
        if (second) bindText(statement, 2, *second);
        return run(statement);
    };
    // A topic forgotten and made again in the pass starts afresh: its old rows go first.
    for (auto key = changes.forgotten.begin(); done && key != changes.forgotten.end(); ++key)
        for (sqlite3_stmt* statement : {m_statements->forgetMessages.get(), m_statements->forgetMembers.get(),
                                        m_statements->forgetTopic.get()})
            if (done) done = removeRows(statement, *key, nullptr);
    for (auto erased = changes.erased.begin(); done && erased != changes.erased.end(); ++erased)
        for (const SeqRange& range : mergeRanges(erased->second)) {
            if (!done) break;
            sqlite3_stmt* statement = m_statements->eraseMessages.get();
            bindText(statement, 1, erased->first);
            sqlite3_bind_int(statement, 2, range.low);
            sqlite3_bind_int(statement, 3, range.hi);
            done = run(statement);
        }
    for (auto key = changes.topics.begin(); done && key != changes.topics.end(); ++key)
        if (const Topic* topic = topics.find(*key)) done = writeTopic(*topic, topic->savedSeq);
    for (auto entry = changes.members.begin(); done && entry != changes.members.end(); ++entry) {
        const auto& [key, uid] = *entry;
        const Subscriber* member = nullptr;
        if (const Topic* topic = topics.find(key)) {
            auto found = topic->members.find(uid);
            if (found != topic->members.end()) member = &found->second;
        }
        done = member ? writeMember(key, *member) : removeRows(m_statements->removeMember.get(), key, &uid);
    }
    // The cards of the topics' members and of the senders of their stored messages only: any
    // other account is nobody's to name later.
    std::set<std::string> cards = changes.accounts;
    for (const auto& [key, uid] : changes.members)
        cards.insert(uid);
    for (auto uid = cards.begin(); done && uid != cards.end(); ++uid) {
        const User* user = topics.keepsCardOf(*uid) ? users.find(*uid) : nullptr;
        done = user ? writeCard(*user) : removeRows(m_statements->removeCard.get(), *uid, nullptr);
    }
    if (done) done = run(m_statements->commit.get());
    if (!done) {
        (void)run(m_statements->rollback.get()); // none when the commit ended it
        return done;
    }
    for (const std::string& key : changes.topics)
        if (Topic* topic = topics.find(key)) topic->savedSeq = topic->seq;
    return {};
}

Result<void> ServiceStore::writeAll(TopicStore& topics, const UserDirectory& users) {
    // Written ahead of the transaction: a journal mode is not changed within one. On a new file it
    // writes the header only, and the file is still new until the transaction ends.
    Result<void> done = execute("PRAGMA journal_mode = WAL");
    if (done) done = execute("BEGIN IMMEDIATE");
    if (!done) return done;
    std::string header =
        std::string(kTables) + "PRAGMA application_id = " + std::to_string(kApplicationId) +
        "; PRAGMA user_version = " + std::to_string(kVersion) +
        "; DELETE FROM topics; DELETE FROM members; DELETE FROM messages; DELETE FROM accounts;";
    done = execute(header.c_str());
    if (done) done = prepare();
    for (auto entry = topics.topics().begin(); done && entry != topics.topics().end(); ++entry) {
        const Topic& topic = entry->second;
        done = writeTopic(topic, 0);
        for (auto member = topic.members.begin(); done && member != topic.members.end(); ++member)
            done = writeMember(topic.key, member->second);
    }
    for (const User* user : users.users())
        if (done && topics.keepsCardOf(user->uid)) done = writeCard(*user);
    if (done) done = execute("COMMIT");
    if (!done) {
        (void)execute("ROLLBACK");
        return done;
    }
    m_isNew = false;
    for (const auto& [key, topic] : topics.topics())
        topics.find(key)->savedSeq = topic.seq;
    return {};
}

Result<void> ServiceStore::writeNumbering(const std::vector<std::pair<std::string, int>>& numbering) {
    if (numbering.empty()) return {};
    sqlite3_stmt* raw = nullptr;
    const int rc =
        sqlite3_prepare_v2(m_db.get(), "UPDATE topics SET seq = ?2 WHERE key = ?1", -1, &raw, nullptr);
    Stmt statement(raw);
    if (rc != SQLITE_OK) return error(std::string("cannot be written: ") + sqlite3_errmsg(m_db.get()));
    Result<void> done;
    for (auto entry = numbering.begin(); done && entry != numbering.end(); ++entry) {
        bindText(statement.get(), 1, entry->first);
        sqlite3_bind_int(statement.get(), 2, entry->second);
        done = run(statement.get());
    }
    return done;
}

Result<void> ServiceStore::load(TopicStore& topics, UserDirectory& users) {
    // Everything is read in one snapshot, and the dropped cards go only once all of it is sound.
    Result<void> done = execute("BEGIN");
    if (!done) return done;
    std::map<std::string, Topic> read;
    std::vector<std::pair<std::string, int>> renumbered; // key, numbering
    m_repaired.clear();
    std::string fault;
    auto select = [&](const char* sql, const char* table,
                      const std::function<bool(sqlite3_stmt*, long)>& take) {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(m_db.get(), sql, -1, &raw, nullptr);
        Stmt statement(raw);
        long row = 0;
        if (rc == SQLITE_OK)
            while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW)
                if (!take(statement.get(), row++)) return false;
        if (rc != SQLITE_DONE) fault = std::string(table) + ": " + sqlite3_errmsg(m_db.get());
        return rc == SQLITE_DONE;
    };
    bool sound = select("SELECT key, kind, fn, created, updated, seq, clear_id FROM topics ORDER BY key",
                        "topics", [&](sqlite3_stmt* statement, long row) {
                            Topic topic;
                            std::string kind;
                            RowReader reader(statement, "topic " + std::to_string(row));
                            const bool ok = reader.text(0, "key", topic.key) &&
                                            reader.text(1, "kind", kind) && reader.text(2, "fn", topic.fn) &&
                                            reader.text(3, "created", topic.created) &&
                                            reader.text(4, "updated", topic.updated) &&
                                            reader.count(5, "seq", topic.seq) &&
                                            reader.count(6, "clear_id", topic.clearId) &&
                                            (kind == "group" || kind == "personal" ||
                                             reader.fail("kind", "is neither \"group\" nor \"personal\""));
                            topic.kind = kind == "group" ? TopicKind::group : TopicKind::personal;
                            const std::string key = topic.key;
                            if (ok) read.emplace(key, std::move(topic));
                            return ok || (fault = reader.error(), false);
                        });
    sound = sound &&
            select("SELECT topic, user, created, updated, read, recv FROM members ORDER BY topic, user",
                   "members", [&](sqlite3_stmt* statement, long row) {
                       std::string key;
                       Subscriber member;
                       RowReader reader(statement, "member " + std::to_string(row));
                       bool ok = reader.text(0, "topic", key) && reader.text(1, "user", member.uid) &&
                                 reader.text(2, "created", member.created) &&
                                 reader.text(3, "updated", member.updated) &&
                                 reader.count(4, "read", member.read) && reader.count(5, "recv", member.recv);
                       auto topic = read.find(key);
                       if (ok && topic == read.end()) ok = reader.fail("topic", "names no topic");
                       if (ok && !TopicStore::isUserName(member.uid))
                           ok = reader.fail("user", "is no user id");
                       if (ok) topic->second.members.emplace(member.uid, member);
                       return ok || (fault = reader.error(), false);
                   });
    sound = sound &&
            select("SELECT topic, seq, sender, ts, content FROM messages ORDER BY topic, seq", "messages",
                   [&](sqlite3_stmt* statement, long row) {
                       std::string key;
                       StoredMessage message;
                       RowReader reader(statement, "message " + std::to_string(row));
                       bool ok = reader.text(0, "topic", key) && reader.count(1, "seq", message.seq) &&
                                 reader.text(2, "sender", message.from) && reader.text(3, "ts", message.ts);
                       auto topic = read.find(key);
                       if (ok && topic == read.end()) ok = reader.fail("topic", "names no topic");
                       // Numbered from 1; one past the topic's numbering is repaired below.
                       if (ok && message.seq < 1) ok = reader.fail("seq", "is below 1");
                       if (ok && !readContent(statement, 4, message.content))
                           ok = reader.fail("content", "is no JSON string");
                       if (ok) topic->second.messages.push_back(std::move(message));
                       return ok || (fault = reader.error(), false);
                   });
    for (auto entry = read.begin(); sound && entry != read.end(); ++entry) {
        Topic& topic = entry->second;
        if (!checkTopicNames(topic, fault)) {
            fault = "topic \"" + topic.key + "\": " + fault;
            sound = false;
            break;
        }
        // A second service on the file wrote the topic's row over the first's, with a numbering
        // of its own from before the first's messages: they are all kept, each under its seq, and
        // the numbering goes on after them. Nothing is lost; only a seq deleted past the newest
        // message kept may be given again.
        const int highest = highestSeq(topic);
        if (highest > topic.seq) {
            m_repaired.push_back("topic \"" + topic.key + "\" was numbered " + std::to_string(topic.seq) +
                                 ", below its messages and members' marks up to " + std::to_string(highest) +
                                 ": its numbering goes on from " + std::to_string(highest));
            renumbered.emplace_back(topic.key, highest);
            topic.seq = highest;
        }
        topic.savedSeq = topic.seq; // all of it is in the file once the repairs are written
        if (!topics.restore(std::move(topic))) {
            fault = "topic \"" + entry->first + "\" is there twice";
            sound = false;
        }
    }
    // The cards of the accounts that are members of a topic or sent a stored message; the others
    // went with their runs.
    sound = sound && select("SELECT user, fn, photo_data, photo_type, created, updated FROM accounts"
                            " WHERE user IN (SELECT user FROM members)"
                            " OR user IN (SELECT sender FROM messages)",
                            "accounts", [&](sqlite3_stmt* statement, long row) {
                                User card;
                                std::string fn, photoData, photoType;
                                RowReader reader(statement, "account " + std::to_string(row));
                                const bool ok = reader.text(0, "user", card.uid) &&
                                                reader.text(1, "fn", fn) &&
                                                reader.text(2, "photo_data", photoData) &&
                                                reader.text(3, "photo_type", photoType) &&
                                                reader.text(4, "created", card.created) &&
                                                reader.text(5, "updated", card.updated);
                                card.fn = std::move(fn);
                                card.photoData = std::move(photoData);
                                card.photoType = std::move(photoType);
                                if (ok) users.restoreCard(std::move(card));
                                return ok || (fault = reader.error(), false);
                            });
    if (!sound) {
        (void)execute("ROLLBACK");
        return error("holds what this service never writes: " + fault);
    }
    done = writeNumbering(renumbered);
    if (done)
        done = execute("DELETE FROM accounts WHERE user NOT IN (SELECT user FROM members)"
                       " AND user NOT IN (SELECT sender FROM messages)");
    if (done) done = execute("COMMIT");
    if (!done) (void)execute("ROLLBACK");
    return done;
}

} // namespace chatd

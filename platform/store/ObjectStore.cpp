// ObjectStore over SQLite: one table per store, named after the entity, with a column per
// attribute; the row id is the object's identity. Names come from the entity (our code, checked
// at open); every value goes in as a bound parameter.
#include "platform/store/ObjectStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/foundation/Check.h"

namespace pf::store {

namespace {

// Turns entities, values and small filter texts into SQLite statements and turns rows back into
// objects. Opening checks the names and creates the table; after that, insert and select hand out
// objects through track(), which remembers them weakly. Edits stay in an object, listed by key,
// until save() writes the changed ones in one transaction, while insert and remove reach the
// database at once. Names are placed in the SQL text, so they must have passed the name check or
// matched a known attribute. Failures are read from the connection's last error, so they are built
// before any further SQLite call.
struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// Accepts "sent_at" and refuses "", "2nd" and "a-b". With no quote character possible in a name,
// identifier() can wrap it without escaping. The casts matter because the character tests are
// undefined for negative values.
bool isName(std::string_view name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The quotes let a name that is also an SQL keyword, such as order, serve as a table or column.
std::string identifier(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// Booleans share INTEGER with whole numbers, so the column alone cannot tell them apart; column()
// needs the attribute's type to turn 1 back into true.
const char* columnType(AttributeType type) {
    switch (type) {
    case AttributeType::text: return "TEXT";
    case AttributeType::integer:
    case AttributeType::boolean: return "INTEGER";
    case AttributeType::real: return "REAL";
    case AttributeType::data: return "BLOB";
    }
    // Reached only by a value without a case above. SQLite accepts a column with no declared type.
    return "";
}

// Binds `value` at `index`; false for a value no column can hold (a list or a dictionary).
bool bind(sqlite3_stmt* statement, int index, const pf::Value& value) {
    // The branches are tried in order and the first accessor that yields a value decides how it is
    // bound. Indexes start at 1, as SQLite counts parameters.
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(statement, index);
    } else if (auto flag = value.asBool()) {
        rc = sqlite3_bind_int(statement, index, *flag ? 1 : 0);
    } else if (auto number = value.asInteger()) {
        rc = sqlite3_bind_int64(statement, index, *number);
    } else if (auto real = value.asReal()) {
        rc = sqlite3_bind_double(statement, index, *real);
    } else if (const std::string* text = value.asString()) {
        // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the value need not
        // outlive the statement. The length is passed, so no terminator is searched for.
        rc = sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    } else if (const pf::Data* data = value.asData()) {
        rc = sqlite3_bind_blob(statement, index, data->data(), static_cast<int>(data->size()), SQLITE_TRANSIENT);
    } else if (auto date = value.asDate()) {
        // A date is bound as a plain number of seconds, with no mark that it was a date; column()
        // has no case that makes one again.
        rc = sqlite3_bind_double(statement, index, date->secondsSince1970);
    } else {
        return false;
    }
    return rc == SQLITE_OK;
}

// The storage class of the cell itself picks the result, not the declared type, because SQLite may
// keep another class in a column. `type` is consulted only to tell a boolean from an integer.
pf::Value column(sqlite3_stmt* statement, int index, AttributeType type) {
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_NULL: return pf::Value();
    case SQLITE_INTEGER: {
        const std::int64_t number = sqlite3_column_int64(statement, index);
        if (type == AttributeType::boolean) return pf::Value(number != 0);
        return pf::Value(static_cast<long long>(number));
    }
    case SQLITE_FLOAT: return pf::Value(sqlite3_column_double(statement, index));
    case SQLITE_BLOB: {
        // For a blob of zero length SQLite returns a null pointer and a size of 0, which gives an
        // empty range and so empty data, not a null value.
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, index));
        return pf::Value(pf::Data(bytes, bytes + sqlite3_column_bytes(statement, index)));
    }
    default: {
        // The text is fetched before its byte count, since fetching may convert the cell and the
        // count must describe the converted form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
        return pf::Value(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, index))));
    }
    }
}

// A filter read as `attribute op literal`.
struct Comparison {
    std::string attribute;
    std::string op; // SQL operator
    pf::Value literal;
};

void skipSpace(std::string_view text, std::size_t& at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
}

// Reads a quoted text or a decimal number at `at` and moves `at` past it. Whatever follows is left
// for parseFilter() to judge.
std::optional<pf::Value> readLiteral(std::string_view text, std::size_t& at) {
    if (at >= text.size()) return std::nullopt;
    const char quote = text[at];
    if (quote == '\'' || quote == '"') {
        // The text runs to the next quote of the same kind and there is no escape, so a text
        // holding one kind must be wrapped in the other: "it's" yields it's.
        const std::size_t end = text.find(quote, at + 1);
        if (end == std::string_view::npos) return std::nullopt;
        pf::Value value(std::string(text.substr(at + 1, end - at - 1)));
        at = end + 1;
        return value;
    }
    std::size_t end = at;
    if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
    // Marks where the number proper begins, so that a lone sign, which leaves `end` here, is
    // refused below.
    const std::size_t digits = end;
    bool point = false;
    // Only the first point is taken: "1.2.3" stops after 1.2, and the leftover ".3" makes
    // parseFilter() refuse the filter. An exponent, as in "1e5", is refused the same way.
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || (text[end] == '.' && !point))) {
        point = point || text[end] == '.';
        ++end;
    }
    if (end == digits) return std::nullopt;
    const std::string number(text.substr(at, end - at));
    at = end;
    try {
        // A point makes the literal real, otherwise it is an integer: "-12.5" gives -12.5 and "10"
        // gives 10. A lone "." gets this far and is turned down by the exception std::stod throws.
        if (point) return pf::Value(std::stod(number));
        return pf::Value(static_cast<long long>(std::stoll(number)));
    } catch (const std::exception&) {
        return std::nullopt; // out of range
    }
}

// Splits a filter into its three parts: "count >= 10" gives attribute count, operator >= and
// integer 10. The attribute is not checked here and may be empty; select() refuses one the entity
// lacks.
std::optional<Comparison> parseFilter(std::string_view text) {
    // Two-character operators come before their one-character beginnings. Were "<" tried first,
    // "<= 5" would leave "= 5", which is no literal. The SQL side comes from this table, so no
    // operator text from the filter enters the statement.
    static const std::pair<std::string_view, const char*> kOperators[] = {
        {"==", "="}, {"!=", "<>"}, {"<>", "<>"}, {"<=", "<="}, {">=", ">="}, {"=", "="}, {"<", "<"}, {">", ">"}};
    Comparison comparison;
    std::size_t at = 0;
    skipSpace(text, at);
    const std::size_t start = at;
    while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_')) ++at;
    comparison.attribute = std::string(text.substr(start, at - start));
    skipSpace(text, at);
    for (const auto& [written, sql] : kOperators) {
        if (text.substr(at, written.size()) == written) {
            comparison.op = sql;
            at += written.size();
            break;
        }
    }
    if (comparison.op.empty()) return std::nullopt;
    skipSpace(text, at);
    auto literal = readLiteral(text, at);
    skipSpace(text, at);
    // The whole text must be used up, so a second condition such as "and b = 2" is refused, not
    // ignored.
    if (!literal || at != text.size()) return std::nullopt;
    comparison.literal = std::move(*literal);
    return comparison;
}

} // namespace

// ---- ManagedObject ----

ManagedObject::ManagedObject(std::string entity, std::int64_t rowId, pf::Dictionary values)
    : m_entity(std::move(entity)), m_rowId(rowId), m_values(std::move(values)) {}

// Null stands both for an unknown key and for an attribute whose value is null.
pf::Value ManagedObject::valueForKey(std::string_view key) const {
    const pf::Value* value = m_values.find(key);
    return value ? *value : pf::Value();
}

// Changes only keys the object already has. Since insert() and select() fill in every attribute,
// false means the entity has no such attribute. The new value stays in memory until the store's
// save().
bool ManagedObject::setValue(const std::string& key, pf::Value value) {
    pf::Value* slot = m_values.find(key);
    if (!slot) return false;
    *slot = std::move(value);
    // A key is listed once however often it is set, so save() names each column once and writes
    // the latest value.
    if (std::find(m_changed.begin(), m_changed.end(), key) == m_changed.end()) m_changed.push_back(key);
    return true;
}

// ---- ObjectStore ----

void ObjectStore::Close::operator()(sqlite3* db) const {
    // Null is accepted, so a failed open that produced no connection needs no special case.
    sqlite3_close_v2(db);
}

pf::Result<std::shared_ptr<ObjectStore>> ObjectStore::open(const std::filesystem::path& file, Entity entity) {
    // These names go into SQL text unescaped from here on, so they are checked before the first
    // statement is built.
    PF_CHECK(isName(entity.name), "an entity's name is letters, digits and '_'");
    PF_CHECK(!entity.attributes.empty(), "an entity has at least one attribute");
    for (const Attribute& attribute : entity.attributes)
        PF_CHECK(isName(attribute.name), "an attribute's name is letters, digits and '_'");
    // The stores hold chat contents and account ids: the file is its owner's alone, also one an
    // earlier version made readable by all, and SQLite gives its journal the same mode.
    if (const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600); fd >= 0) {
        (void)::fchmod(fd, 0600); // fails only for another owner's file, which keeps its mode
        ::close(fd);
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, Close> db(raw); // closed on every path, even a failed open
    // SQLite usually supplies a connection even when opening fails, and the detailed message is
    // read from it; without one only the general text for the code is available.
    if (rc != SQLITE_OK)
        return pf::Error{rc, file.string() + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc))};
    // An entity Note with a text title and a boolean done gives CREATE TABLE IF NOT EXISTS "Note"
    // ("title" TEXT, "done" INTEGER). A table already in the file is left with the columns it has.
    std::string create = "CREATE TABLE IF NOT EXISTS " + identifier(entity.name) + " (";
    for (std::size_t i = 0; i < entity.attributes.size(); ++i)
        create += (i ? ", " : "") + identifier(entity.attributes[i].name) + " " + columnType(entity.attributes[i].type);
    create += ")";
    char* message = nullptr;
    const int created = sqlite3_exec(db.get(), create.c_str(), nullptr, nullptr, &message);
    // Copied into a string first, because the next line frees SQLite's message.
    std::string reason = message ? message : sqlite3_errstr(created);
    sqlite3_free(message);
    if (created != SQLITE_OK) return pf::Error{created, file.string() + ": " + reason};
    return std::shared_ptr<ObjectStore>(new ObjectStore(file, std::move(entity), std::move(db)));
}

ObjectStore::ObjectStore(std::filesystem::path file, Entity entity, std::unique_ptr<sqlite3, Close> db)
    : m_file(std::move(file)), m_entity(std::move(entity)), m_db(std::move(db)) {}

ObjectStore::~ObjectStore() = default;

const Attribute* ObjectStore::attribute(std::string_view name) const {
    for (const Attribute& attribute : m_entity.attributes)
        if (attribute.name == name) return &attribute;
    return nullptr;
}

// Reads the connection's most recent error, so call it directly after the failing step; another
// call on the connection may replace the code and message.
pf::Error ObjectStore::failure(const std::string& what) const {
    return pf::Error{sqlite3_extended_errcode(m_db.get()),
                     m_file.string() + ": " + m_entity.name + ": " + what + ": " + sqlite3_errmsg(m_db.get())};
}

// Makes a new object each time, even for a row handed out before, so two objects can stand for one
// row with separate unsaved values.
std::shared_ptr<ManagedObject> ObjectStore::track(std::int64_t rowId, pf::Dictionary values) {
    std::shared_ptr<ManagedObject> object(new ManagedObject(m_entity.name, rowId, std::move(values)));
    object->m_store = weak_from_this();
    // Entries whose object is gone are dropped here, which keeps the list from growing with every
    // query. The list holds weak pointers, so unsaved changes are lost when the caller lets go of
    // the object.
    std::erase_if(m_handedOut, [](const std::weak_ptr<ManagedObject>& held) { return held.expired(); });
    m_handedOut.push_back(object);
    return object;
}

pf::Result<std::shared_ptr<ManagedObject>> ObjectStore::insert(const pf::Dictionary& values) {
    // Unknown keys are refused before any SQL is built, which also keeps unchecked names out of
    // the column list.
    for (const auto& [key, value] : values)
        if (!attribute(key))
            return pf::Error{-1, m_file.string() + ": " + m_entity.name + " has no attribute \"" + key + "\""};
    std::string columns, marks;
    for (const auto& [key, value] : values) {
        columns += (columns.empty() ? "" : ", ") + identifier(key);
        marks += marks.empty() ? "?" : ", ?";
    }
    // An insert with no values needs its own form, as SQLite does not accept an empty column list.
    const std::string sql = values.empty() ? "INSERT INTO " + identifier(m_entity.name) + " DEFAULT VALUES"
                                           : "INSERT INTO " + identifier(m_entity.name) + " (" + columns +
                                                 ") VALUES (" + marks + ")";
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(m_db.get(), sql.c_str(), -1, &raw, nullptr);
    Statement statement(raw);
    if (prepared != SQLITE_OK) return failure("insert");
    // Walks the dictionary in the same order as the column list above, so each mark receives the
    // value of its column.
    int index = 1;
    for (const auto& [key, value] : values)
        if (!bind(statement.get(), index++, value))
            return pf::Error{-1, m_file.string() + ": " + m_entity.name + ": \"" + key + "\" holds a " +
                                     pf::typeName(value.type()) + ", which cannot be stored"};
    if (sqlite3_step(statement.get()) != SQLITE_DONE) return failure("insert");
    pf::Dictionary stored;
    // Attributes the caller left out are added as null, matching the new row, so that setValue()
    // later accepts them.
    for (const Attribute& attribute : m_entity.attributes) {
        const pf::Value* given = values.find(attribute.name);
        stored.set(attribute.name, given ? *given : pf::Value());
    }
    return track(sqlite3_last_insert_rowid(m_db.get()), std::move(stored));
}

pf::Result<void> ObjectStore::remove(ManagedObject& object) {
    // Row ids are unique only within one table, so an object of another store could name an
    // unrelated row here.
    if (object.m_store.lock().get() != this)
        return pf::Error{-1, m_file.string() + ": " + m_entity.name + ": the object belongs to another store"};
    if (object.m_deleted) return {};
    const std::string sql = "DELETE FROM " + identifier(m_entity.name) + " WHERE rowid = ?";
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(m_db.get(), sql.c_str(), -1, &raw, nullptr);
    Statement statement(raw);
    if (prepared != SQLITE_OK) return failure("delete");
    sqlite3_bind_int64(statement.get(), 1, object.m_rowId);
    if (sqlite3_step(statement.get()) != SQLITE_DONE) return failure("delete");
    // Marks the object so that a second remove succeeds without touching the database and save()
    // passes over it.
    object.m_deleted = true;
    object.m_changed.clear();
    return {};
}

pf::Result<std::vector<std::shared_ptr<ManagedObject>>>
ObjectStore::select(const std::vector<std::string>& sortKeys, SortOrder order, const std::optional<std::string>& filter) {
    // The row id is column 0 and the attributes follow in entity order, so attribute i is read
    // from column i + 1.
    std::string sql = "SELECT rowid";
    for (const Attribute& attribute : m_entity.attributes) sql += ", " + identifier(attribute.name);
    sql += " FROM " + identifier(m_entity.name);
    std::optional<Comparison> comparison;
    if (filter) {
        comparison = parseFilter(*filter);
        if (!comparison || !attribute(comparison->attribute))
            return pf::Error{-1, m_file.string() + ": " + m_entity.name + ": filter \"" + *filter +
                                     "\" is not understood (expected: attribute, comparison, text or number)"};
        sql += " WHERE " + identifier(comparison->attribute) + " " + comparison->op + " ?";
    }
    for (std::size_t i = 0; i < sortKeys.size(); ++i) {
        if (!attribute(sortKeys[i]))
            return pf::Error{-1, m_file.string() + ": " + m_entity.name + " has no attribute \"" + sortKeys[i] +
                                     "\" to sort by"};
        // `order` applies to every key: keys a and b descending give ORDER BY "a" DESC, "b" DESC.
        // Earlier keys take precedence.
        sql += (i ? ", " : " ORDER BY ") + identifier(sortKeys[i]) + (order == SortOrder::ascending ? " ASC" : " DESC");
    }
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(m_db.get(), sql.c_str(), -1, &raw, nullptr);
    Statement statement(raw);
    if (prepared != SQLITE_OK) return failure("select");
    if (comparison && !bind(statement.get(), 1, comparison->literal)) return failure("select");
    std::vector<std::shared_ptr<ManagedObject>> objects;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        pf::Dictionary values;
        for (std::size_t i = 0; i < m_entity.attributes.size(); ++i)
            values.set(m_entity.attributes[i].name,
                       column(statement.get(), static_cast<int>(i) + 1, m_entity.attributes[i].type));
        objects.push_back(track(sqlite3_column_int64(statement.get(), 0), std::move(values)));
    }
    // The loop ends on any result other than a row, so an error partway discards the objects read
    // so far instead of returning a partial list.
    if (rc != SQLITE_DONE) return failure("select");
    return objects;
}

pf::Result<void> ObjectStore::save() {
    // Holds strong pointers, so the objects live until their change lists are cleared at the end.
    std::vector<std::shared_ptr<ManagedObject>> changed;
    for (const auto& held : m_handedOut)
        if (auto object = held.lock(); object && object->hasChanges() && !object->m_deleted) changed.push_back(object);
    if (changed.empty()) return {};
    if (sqlite3_exec(m_db.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return failure("save");
    for (const auto& object : changed) {
        // With title and done changed this gives UPDATE "Note" SET "title" = ?, "done" = ? WHERE
        // rowid = ?, binding the values at 1 and 2 and the row id at 3.
        std::string sql = "UPDATE " + identifier(m_entity.name) + " SET ";
        for (std::size_t i = 0; i < object->m_changed.size(); ++i)
            sql += (i ? ", " : "") + identifier(object->m_changed[i]) + " = ?";
        sql += " WHERE rowid = ?";
        sqlite3_stmt* raw = nullptr;
        const int prepared = sqlite3_prepare_v2(m_db.get(), sql.c_str(), -1, &raw, nullptr);
        Statement statement(raw);
        // Once false it stays false and the remaining binds are skipped, so a statement that
        // failed to prepare is never bound or run.
        bool bound = prepared == SQLITE_OK;
        int index = 1;
        for (const std::string& key : object->m_changed)
            bound = bound && bind(statement.get(), index++, object->valueForKey(key));
        bound = bound && sqlite3_bind_int64(statement.get(), index, object->m_rowId) == SQLITE_OK;
        if (!bound || sqlite3_step(statement.get()) != SQLITE_DONE) {
            // The error is captured before the rollback, which would overwrite it. The rollback
            // also undoes the updates of earlier objects in this save.
            pf::Error error = failure("save");
            sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            return error;
        }
    }
    if (sqlite3_exec(m_db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        pf::Error error = failure("save");
        sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        return error;
    }
    // Cleared only after the commit, so a failed save leaves every change listed and a later
    // save() writes them again.
    for (const auto& object : changed) object->m_changed.clear();
    return {};
}

} // namespace pf::store

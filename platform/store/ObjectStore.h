// ObjectStore: a small object store over one SQLite file, the stand-in for the platform's object
// persistence that the application's local stores expect. One store holds the objects of one
// entity (a fixed list of attributes, one table); it inserts from a dictionary of attribute
// values, deletes, fetches with sort keys and a filter, and saves the values callers changed
// on fetched objects. Values are always bound, never spliced into SQL; the filter understands
// one comparison of an attribute with a literal. Main thread only (no lock of its own).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

struct sqlite3;

namespace pf::store {

enum class AttributeType { text, integer, real, boolean, data };

struct Attribute {
    std::string name; // letters, digits and '_', not starting with a digit
    AttributeType type = AttributeType::text;
};

struct Entity {
    std::string name; // the table's name; same rule as attribute names
    std::vector<Attribute> attributes;
};

class ObjectStore;

// One stored object. Values read from the file stay as fetched; setValue changes them in
// memory until the store saves them.
class ManagedObject {
public:
    const std::string& entityName() const { return m_entity; }
    // The attribute's value; null when the attribute is unknown or holds none.
    pf::Value valueForKey(std::string_view key) const;
    // Changes a value for the next save; false (nothing changed) for an unknown attribute.
    bool setValue(const std::string& key, pf::Value value);
    bool hasChanges() const { return !m_changed.empty(); }
    bool isDeleted() const { return m_deleted; }

private:
    friend class ObjectStore;
    ManagedObject(std::string entity, std::int64_t rowId, pf::Dictionary values);

    std::string m_entity;
    std::int64_t m_rowId = 0;
    pf::Dictionary m_values;
    std::vector<std::string> m_changed; // keys set since the last save, in order
    std::weak_ptr<const ObjectStore> m_store; // the store that made it
    bool m_deleted = false;
};

enum class SortOrder { ascending, descending };

class ObjectStore : public std::enable_shared_from_this<ObjectStore> {
public:
    // Opens (or creates) `file` and the entity's table. An entity whose names break the rule
    // above is a programming error.
    static pf::Result<std::shared_ptr<ObjectStore>> open(const std::filesystem::path& file, Entity entity);
    ~ObjectStore();
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    const Entity& entity() const { return m_entity; }
    const std::filesystem::path& file() const { return m_file; }

    // Stores a new object; every key must be an attribute of the entity (else nothing is stored).
    pf::Result<std::shared_ptr<ManagedObject>> insert(const pf::Dictionary& values);
    // Removes an object this store fetched or inserted.
    pf::Result<void> remove(ManagedObject& object);
    // The stored objects ordered by `sortKeys` (attributes, in order, none: file order) and
    // matching `filter` (none: all). A filter is `attribute op literal`, op one of == = != <>
    // < <= > >=, the literal a quoted text ('...' or "...") or a number; anything else fails.
    pf::Result<std::vector<std::shared_ptr<ManagedObject>>>
    select(const std::vector<std::string>& sortKeys, SortOrder order, const std::optional<std::string>& filter);
    // Writes every changed value of the objects this store handed out, in one transaction; on
    // failure nothing is written and the changes stay pending.
    pf::Result<void> save();

private:
    struct Close {
        void operator()(sqlite3* db) const;
    };
    ObjectStore(std::filesystem::path file, Entity entity, std::unique_ptr<sqlite3, Close> db);
    const Attribute* attribute(std::string_view name) const;
    pf::Error failure(const std::string& what) const;
    std::shared_ptr<ManagedObject> track(std::int64_t rowId, pf::Dictionary values);

    std::filesystem::path m_file;
    Entity m_entity;
    std::unique_ptr<sqlite3, Close> m_db;
    std::vector<std::weak_ptr<ManagedObject>> m_handedOut; // objects whose changes save() writes
};

} // namespace pf::store

// pf::Value and its ordered Dictionary.
#include "platform/foundation/Value.h"

#include <algorithm>

namespace pf {

// Goes through set(), so a repeated key keeps its first place with its last value: a=1, b=2, a=3
// gives a=3, b=2.
Dictionary::Dictionary(std::initializer_list<std::pair<std::string, Value>> entries) {
    for (const auto& [key, value] : entries) set(key, value);
}

// A linear scan in insertion order. Don't keep the pointer across a set() or remove(), which may
// move the entries.
const Value* Dictionary::find(std::string_view key) const {
    for (const auto& entry : m_entries)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

Value* Dictionary::find(std::string_view key) {
    for (auto& entry : m_entries)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

// An existing key keeps its place and a new one goes to the end. Looking first keeps keys unique,
// which find() and operator== rely on.
void Dictionary::set(std::string key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    m_entries.emplace_back(std::move(key), std::move(value));
}

// The other entries keep their order. Removing "a" from a, b, c and setting it again gives b, c,
// a.
bool Dictionary::remove(std::string_view key) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.first == key; });
    if (it == m_entries.end()) return false;
    m_entries.erase(it);
    return true;
}

// Even a read through this adds a missing key with a null value; use find() to look without
// changing the dictionary.
Value& Dictionary::operator[](std::string_view key) {
    if (Value* existing = find(key)) return *existing;
    m_entries.emplace_back(std::string(key), Value());
    return m_entries.back().second;
}

std::vector<std::string> Dictionary::keys() const {
    std::vector<std::string> result;
    result.reserve(m_entries.size());
    for (const auto& entry : m_entries) result.push_back(entry.first);
    return result;
}

bool Dictionary::operator==(const Dictionary& other) const {
    // Equal when they hold the same keys with equal values, whatever the order.
    if (size() != other.size()) return false;
    // With equal sizes and unique keys, checking one direction is enough: the other side has no
    // room for an extra key.
    for (const auto& [key, value] : m_entries) {
        const Value* theirs = other.find(key);
        if (!theirs || !(*theirs == value)) return false;
    }
    return true;
}

// Strict: an integer 1 gives nothing here. UserDefaults::boolean() adds the reading of numbers
// itself.
std::optional<bool> Value::asBool() const {
    if (auto* b = std::get_if<bool>(&m_v)) return *b;
    return std::nullopt;
}

// The cast drops the fraction towards zero: 3.9 gives 3 and -3.9 gives -3.
std::optional<std::int64_t> Value::asInteger() const {
    if (auto* i = std::get_if<std::int64_t>(&m_v)) return *i;
    if (auto* d = std::get_if<double>(&m_v)) return static_cast<std::int64_t>(*d);
    return std::nullopt;
}

// Integers beyond 2^53 in size may be rounded, as a double can't hold them all.
std::optional<double> Value::asReal() const {
    if (auto* d = std::get_if<double>(&m_v)) return *d;
    if (auto* i = std::get_if<std::int64_t>(&m_v)) return static_cast<double>(*i);
    return std::nullopt;
}

const std::string* Value::asString() const { return std::get_if<std::string>(&m_v); }
const Data* Value::asData() const { return std::get_if<Data>(&m_v); }

std::optional<Date> Value::asDate() const {
    if (auto* d = std::get_if<Date>(&m_v)) return *d;
    return std::nullopt;
}

// The const form never detaches, so reading through it copies nothing.
const Array* Value::asArray() const {
    auto* a = std::get_if<std::shared_ptr<Array>>(&m_v);
    return a ? a->get() : nullptr;
}

// Copy on write: if two Values share one array, the count is 2 and this one takes its own copy,
// leaving the other's unchanged. A call on a non-const Value can therefore copy even when the
// caller only reads.
Array* Value::asArray() {
    auto* a = std::get_if<std::shared_ptr<Array>>(&m_v);
    if (!a) return nullptr;
    if (a->use_count() > 1) *a = std::make_shared<Array>(**a); // detach before writing
    return a->get();
}

const Dictionary* Value::asDictionary() const {
    auto* d = std::get_if<std::shared_ptr<Dictionary>>(&m_v);
    return d ? d->get() : nullptr;
}

Dictionary* Value::asDictionary() {
    auto* d = std::get_if<std::shared_ptr<Dictionary>>(&m_v);
    if (!d) return nullptr;
    // This also lets UserDefaults::reload() move the dictionary out without emptying one that
    // another Value shares.
    if (d->use_count() > 1) *d = std::make_shared<Dictionary>(**d); // detach before writing
    return d->get();
}

std::string Value::stringOr(std::string_view fallback) const {
    if (const std::string* s = asString()) return *s;
    return std::string(fallback);
}

// A missing key or a non-dictionary gives the shared null, so chained lookups such as v["a"]["b"]
// need no checks between steps. Being static, it outlives the call that returns it.
const Value& Value::operator[](std::string_view key) const {
    static const Value kNull;
    if (const Dictionary* d = asDictionary())
        if (const Value* v = d->find(key)) return *v;
    return kNull;
}

// Types must match first, so integer 1 and real 1.0 are unequal.
bool Value::operator==(const Value& other) const {
    if (type() != other.type()) return false;
    switch (type()) {
    // Containers are compared by content; comparing m_v would only compare the shared pointers'
    // addresses.
    case Type::array: return *asArray() == *other.asArray();
    case Type::dictionary: return *asDictionary() == *other.asDictionary();
    default: return m_v == other.m_v;
    }
}

const char* typeName(Value::Type type) {
    switch (type) {
    case Value::Type::null: return "null";
    case Value::Type::boolean: return "boolean";
    case Value::Type::integer: return "integer";
    case Value::Type::real: return "real";
    case Value::Type::string: return "string";
    case Value::Type::data: return "data";
    case Value::Type::date: return "date";
    case Value::Type::array: return "array";
    case Value::Type::dictionary: return "dictionary";
    }
    // Reached only by a value that matches no case above.
    return "unknown";
}

} // namespace pf

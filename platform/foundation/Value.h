// pf::Value: one value type for property lists and JSON: null, bool, integer, real, string,
// data, date, array and dictionary. Dictionaries keep insertion order. Booleans, numbers and
// texts stay distinct: a Boolean setting stored as the text "true" is not a Boolean.
// Conversions to and from XML/binary property lists and JSON live in PropertyList.h and Json.h.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace pf {

class Value;

using Data = std::vector<std::uint8_t>;

// A point in time, in seconds since 1970-01-01T00:00:00Z (fractions allowed).
struct Date {
    double secondsSince1970 = 0;
    bool operator==(const Date&) const = default;
};

using Array = std::vector<Value>;

// An insertion-ordered dictionary of string keys. Setting an existing key keeps its place.
class Dictionary {
public:
    Dictionary() = default;
    Dictionary(std::initializer_list<std::pair<std::string, Value>> entries);

    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    void set(std::string key, Value value);
    bool remove(std::string_view key);
    Value& operator[](std::string_view key); // inserts null when missing

    // Defined below Value: these need it complete, which clang enforces here and g++ does not.
    using Entries = std::vector<std::pair<std::string, Value>>;
    std::size_t size() const;
    bool empty() const;
    Entries::const_iterator begin() const;
    Entries::const_iterator end() const;
    Entries::iterator begin();
    Entries::iterator end();
    std::vector<std::string> keys() const;
    bool operator==(const Dictionary& other) const;

private:
    Entries m_entries;
};

class Value {
public:
    enum class Type { null, boolean, integer, real, string, data, date, array, dictionary };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_v(b) {}
    Value(int i) : m_v(std::int64_t{i}) {}
    Value(long i) : m_v(std::int64_t{i}) {}
    Value(long long i) : m_v(std::int64_t{i}) {}
    Value(unsigned i) : m_v(std::int64_t{i}) {}
    Value(double d) : m_v(d) {}
    Value(const char* s) : m_v(std::string(s)) {}
    Value(std::string s) : m_v(std::move(s)) {}
    Value(std::string_view s) : m_v(std::string(s)) {}
    Value(Data d) : m_v(std::move(d)) {}
    Value(Date d) : m_v(d) {}
    Value(Array a) : m_v(std::make_shared<Array>(std::move(a))) {}
    Value(Dictionary d) : m_v(std::make_shared<Dictionary>(std::move(d))) {}

    Type type() const { return static_cast<Type>(m_v.index()); }
    bool isNull() const { return type() == Type::null; }
    bool isBool() const { return type() == Type::boolean; }
    bool isInteger() const { return type() == Type::integer; }
    bool isReal() const { return type() == Type::real; }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isString() const { return type() == Type::string; }
    bool isData() const { return type() == Type::data; }
    bool isDate() const { return type() == Type::date; }
    bool isArray() const { return type() == Type::array; }
    bool isDictionary() const { return type() == Type::dictionary; }

    // Typed reads: nullopt / null when the value holds another type (no conversion between
    // Booleans, numbers and texts; integers and reals convert to each other).
    std::optional<bool> asBool() const;
    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asReal() const;
    const std::string* asString() const;
    const Data* asData() const;
    std::optional<Date> asDate() const;
    const Array* asArray() const;
    Array* asArray();
    const Dictionary* asDictionary() const;
    Dictionary* asDictionary();

    // Convenience: the string, or `fallback` when this is not a string.
    std::string stringOr(std::string_view fallback) const;
    // Dictionary member lookup; null when this is not a dictionary or the key is missing.
    const Value& operator[](std::string_view key) const;

    bool operator==(const Value& other) const;

private:
    // Containers are shared copy-on-write: copying a large settings dictionary is cheap, and
    // a mutable access detaches it first.
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Date,
                                 std::shared_ptr<Array>, std::shared_ptr<Dictionary>>;
    Storage m_v;
};

const char* typeName(Value::Type type); // "null", "boolean", ... for error messages

inline std::size_t Dictionary::size() const {
    return m_entries.size();
}
inline bool Dictionary::empty() const {
    return m_entries.empty();
}
inline Dictionary::Entries::const_iterator Dictionary::begin() const {
    return m_entries.begin();
}
inline Dictionary::Entries::const_iterator Dictionary::end() const {
    return m_entries.end();
}
inline Dictionary::Entries::iterator Dictionary::begin() {
    return m_entries.begin();
}
inline Dictionary::Entries::iterator Dictionary::end() {
    return m_entries.end();
}

} // namespace pf

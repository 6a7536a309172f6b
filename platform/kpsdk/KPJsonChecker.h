// Reading of the service file's JSON (internal): typed readers that check every value and
// every key, and collect the first problem as "<source>: <place>: <problem>". Each reader
// returns false once something failed, so a section reads as one && chain and a bad file is
// refused whole.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kpjson {

using nlohmann::json;

// Nesting deeper than this is refused: a service file needs six levels.
inline constexpr int kMaxDepth = 64;

// Parses `text` into `out`; false with `error` set to "<source>: not valid JSON: <why>" for text
// that is no JSON, nests deeper than kMaxDepth, or holds a number beyond a double's range (such
// as 1e400). The depth is checked while parsing, before anything walks the tree recursively.
bool parse(const std::string& text, const std::string& source, json& out, std::string& error);

struct Checker {
    std::string source;
    std::string error;

    bool fail(const std::string& place, const std::string& problem);
};

// `place` followed by ."key" (or "key" alone at the top).
std::string at(const std::string& place, const std::string& key);
std::string typeName(const json& value);

bool onlyKeys(Checker& c, const json& object, const std::string& place,
              std::initializer_list<const char*> keys);
bool required(Checker& c, const json& object, const std::string& place, const char* key);

// Absent keys leave `out` as it is.
bool readString(Checker& c, const json& object, const std::string& place, const char* key, std::string& out);
bool readBool(Checker& c, const json& object, const std::string& place, const char* key, bool& out);
bool readFloat(Checker& c, const json& object, const std::string& place, const char* key, float& out,
               double min, double max);
bool readStringList(Checker& c, const json& object, const std::string& place, const char* key,
                    std::vector<std::string>& out);

// An integer within [min, max], stored into any integer type that holds that range.
bool readInteger(Checker& c, const json& value, const std::string& place, long long min, long long max,
                 long long& out);
template <class Int>
bool readInt(Checker& c, const json& object, const std::string& place, const char* key, Int& out,
             long long min, long long max) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    long long value = 0;
    if (!readInteger(c, *it, at(place, key), min, max, value)) return false;
    out = static_cast<Int>(value);
    return true;
}

// A list under `key`, each item read by readOne(checker, item, "key[i]", T&); the list replaces
// `out` only when every item reads.
template <class T, class ReadOne>
bool readList(Checker& c, const json& object, const std::string& place, const char* key, std::vector<T>& out,
              ReadOne readOne, std::size_t maxItems = SIZE_MAX) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    const std::string here = at(place, key);
    if (!it->is_array()) return c.fail(here, "expected a list, got " + typeName(*it));
    if (it->size() > maxItems) return c.fail(here, "at most " + std::to_string(maxItems) + " entries");
    const std::string items = place.empty() ? std::string(key) : here; // "accounts[0]", a."participants"[0]
    std::vector<T> list;
    for (std::size_t i = 0; i < it->size(); ++i) {
        T item;
        if (!readOne(c, (*it)[i], items + "[" + std::to_string(i) + "]", item)) return false;
        list.push_back(std::move(item));
    }
    out = std::move(list);
    return true;
}

} // namespace kpjson

// Typed, checked reading of the service file's JSON.
#include "platform/kpsdk/KPJsonChecker.h"

#include <set>

namespace kpjson {

bool parse(const std::string& text, const std::string& source, json& out, std::string& error) {
    bool tooDeep = false;
    // Keeps nothing more once a container opens below the limit; the parser itself does not recurse.
    const json::parser_callback_t limit = [&tooDeep](int depth, json::parse_event_t event, json&) {
        // The outermost container comes with depth 0, so 64 nested containers pass and the 65th
        // sets the flag.
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= kMaxDepth)
            tooDeep = true;
        return !tooDeep;
    };
    try {
        out = json::parse(text, limit);
    } catch (const json::exception& e) { // a syntax error, or a number out of range
        error = source + ": not valid JSON: " + e.what();
        return false;
    }
    // Refusing values in the callback drops them but does not make the parser throw, so without
    // this test a cut-down tree would pass as a good file.
    if (tooDeep) {
        out = nullptr;
        error = source + ": not valid JSON: nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    return true;
}

bool Checker::fail(const std::string& place, const std::string& problem) {
    // Only the first problem is kept; later calls leave the text alone. The result is false in
    // either case, so a reader can report and return in one statement.
    if (error.empty()) error = source + ": " + (place.empty() ? "" : place + ": ") + problem;
    return false;
}

std::string at(const std::string& place, const std::string& key) {
    return place.empty() ? "\"" + key + "\"" : place + ".\"" + key + "\"";
}

std::string typeName(const json& value) {
    return value.type_name();
}

bool onlyKeys(Checker& c, const json& object, const std::string& place,
              std::initializer_list<const char*> keys) {
    // Tested before any key is looked at: find() on a value that is no object returns end(), so
    // the readers would take a list or string for an object with every key absent.
    if (!object.is_object()) return c.fail(place, "expected an object, got " + typeName(object));
    const std::set<std::string> allowed(keys.begin(), keys.end());
    for (const auto& item : object.items())
        if (!allowed.count(item.key())) return c.fail(place, "unknown key \"" + item.key() + "\"");
    return true;
}

bool required(Checker& c, const json& object, const std::string& place, const char* key) {
    // A key holding null counts as present here; it is the typed readers that refuse null.
    if (object.contains(key)) return true;
    return c.fail(place, "missing \"" + std::string(key) + "\"");
}

bool readString(Checker& c, const json& object, const std::string& place, const char* key, std::string& out) {
    auto it = object.find(key);
    // An absent key is a success and keeps the caller's value, so a mandatory key needs required()
    // as well.
    if (it == object.end()) return true;
    if (!it->is_string()) return c.fail(at(place, key), "expected a string, got " + typeName(*it));
    out = it->get<std::string>();
    return true;
}

bool readBool(Checker& c, const json& object, const std::string& place, const char* key, bool& out) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_boolean()) return c.fail(at(place, key), "expected true or false, got " + typeName(*it));
    out = it->get<bool>();
    return true;
}

bool readFloat(Checker& c, const json& object, const std::string& place, const char* key, float& out,
               double min, double max) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_number()) return c.fail(at(place, key), "expected a number, got " + typeName(*it));
    const double value = it->get<double>();
    // Both ends are allowed, and the test runs on the double, before narrowing to float could
    // round a value onto a limit.
    if (value < min || value > max)
        return c.fail(at(place, key), "must lie between " + json(min).dump() + " and " + json(max).dump());
    out = static_cast<float>(value);
    return true;
}

bool readStringList(Checker& c, const json& object, const std::string& place, const char* key,
                    std::vector<std::string>& out) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_array()) return c.fail(at(place, key), "expected a list of strings, got " + typeName(*it));
    // Filled aside and moved over only at the end, so a bad item halfway leaves the caller's list
    // as it was.
    std::vector<std::string> list;
    for (std::size_t i = 0; i < it->size(); ++i) {
        const json& item = (*it)[i];
        if (!item.is_string())
            return c.fail(at(place, key) + "[" + std::to_string(i) + "]",
                          "expected a string, got " + typeName(item));
        list.push_back(item.get<std::string>());
    }
    out = std::move(list);
    return true;
}

bool readInteger(Checker& c, const json& value, const std::string& place, long long min, long long max,
                 long long& out) {
    // Decided by how the number is written: 5.0 is a float to the parser and is refused, though
    // its value is whole.
    if (!value.is_number_integer()) return c.fail(place, "expected an integer, got " + typeName(value));
    // The parser keeps non-negative numbers unsigned: compare them as such, against both ends.
    if (value.is_number_unsigned()) {
        // Casting a negative min would turn it into a huge unsigned number: -1 becomes
        // 18446744073709551615 and would refuse 5. A value in this branch is at least 0, so a min
        // of 0 or less needs no test.
        const unsigned long long number = value.get<unsigned long long>();
        if (number > static_cast<unsigned long long>(max) ||
            (min > 0 && number < static_cast<unsigned long long>(min)))
            return c.fail(place, "must lie between " + std::to_string(min) + " and " + std::to_string(max));
        out = static_cast<long long>(number);
        return true;
    }
    // Numbers written with a minus sign arrive here, where a signed comparison orders them
    // correctly against both ends.
    const long long number = value.get<long long>();
    if (number < min || number > max)
        return c.fail(place, "must lie between " + std::to_string(min) + " and " + std::to_string(max));
    out = number;
    return true;
}

} // namespace kpjson

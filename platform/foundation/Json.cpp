// JSON parsing through nlohmann's SAX interface straight into pf::Value (no intermediate
// tree, and a depth limit), and writing through an ordered nlohmann tree.
#include "platform/foundation/Json.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace pf {

namespace {

// The limit counts containers open at once: 512 nested arrays parse, and the 513th opening bracket
// is refused. It also bounds how deep toJson, which recurses once per level, goes on a value that
// came from parsing.
constexpr std::size_t kMaxDepth = 512;

// Builds a Value while nlohmann reads. Containers under construction sit on a stack with the
// key each one will be stored under in its parent.
class ValueBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return add(Value()); }
    bool boolean(bool b) override { return add(Value(b)); }
    bool number_integer(number_integer_t i) override { return add(Value(static_cast<long long>(i))); }
    // nlohmann reports integers without a minus sign here and negative ones through
    // number_integer. 9223372036854775807 still fits the signed 64-bit range and stays an integer;
    // 9223372036854775808 does not and becomes a real, where a plain cast would turn it negative.
    bool number_unsigned(number_unsigned_t u) override {
        if (u <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
            return add(Value(static_cast<long long>(u)));
        return add(Value(static_cast<double>(u)));
    }
    bool number_float(number_float_t d, const string_t&) override { return add(Value(d)); }
    // The parser hands over its own buffer by non-const reference, so the text can be moved out
    // instead of copied.
    bool string(string_t& s) override { return add(Value(std::move(s))); }
    bool binary(binary_t&) override { return false; } // never produced from JSON text
    bool start_object(std::size_t) override { return open(Value(Dictionary())); }
    // A key arrives before its value, so it waits in the entry of the innermost open object until
    // add uses it. Each open container has its own entry, so keys read inside a nested object
    // leave the parent's pending key alone.
    bool key(string_t& k) override {
        m_stack.back().key = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Value(Array())); }
    bool end_array() override { return close(); }
    // Returning false makes sax_parse stop and return false, after which Json::parse reads
    // m_error. A number too large for a double, such as 1e999, also ends here.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        std::string what = e.what();
        // Drop nlohmann's "[json.exception.parse_error.101] " tag; keep its explanation, which
        // gives the line, the column and the text last read.
        if (auto end = what.find("] "); what.rfind("[json.exception", 0) == 0 && end != std::string::npos)
            what.erase(0, end + 2);
        m_error = "invalid JSON: " + what;
        return false;
    }

    // Moves the root out, so it is good for one call, after a parse that succeeded.
    Value result() { return std::move(m_root); }
    const std::string& error() const { return m_error; }

private:
    struct Open {
        Value value;
        std::string key; // where the next member goes, when `value` is a dictionary
    };

    // Takes scalars and finished containers alike. For {"a":[1]} the object is opened, "a" is
    // noted, the array is opened and 1 is appended to it; closing the array stores it under "a",
    // and closing the object, with the stack now empty, makes it the root.
    bool add(Value value) {
        if (m_stack.empty()) {
            m_root = std::move(value);
        } else if (Array* array = m_stack.back().value.asArray()) {
            array->push_back(std::move(value));
        } else {
            // open is only given arrays and dictionaries, so whatever is not an array here is a
            // dictionary and the pointer is not null.
            m_stack.back().value.asDictionary()->set(m_stack.back().key, std::move(value));
        }
        return true;
    }
    bool open(Value container) {
        if (m_stack.size() >= kMaxDepth) {
            m_error = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
            return false;
        }
        m_stack.push_back({std::move(container), {}});
        return true;
    }
    // The finished container leaves the stack before add runs, so that add sees the parent on top.
    // Adding first would store the container into itself.
    bool close() {
        Value done = std::move(m_stack.back().value);
        m_stack.pop_back();
        return add(std::move(done));
    }

    std::vector<Open> m_stack;
    Value m_root;
    std::string m_error;
};

// Recurses through the value and stops at the first one JSON cannot hold. `where` grows on the way
// down, so an error names a place such as "root.items[2]".
Result<nlohmann::ordered_json> toJson(const Value& value, const std::string& where) {
    switch (value.type()) {
    case Value::Type::null:
        return nlohmann::ordered_json(nullptr);
    case Value::Type::boolean:
        return nlohmann::ordered_json(*value.asBool());
    case Value::Type::integer:
        return nlohmann::ordered_json(*value.asInteger());
    case Value::Type::real: {
        double d = *value.asReal();
        // nlohmann would write NaN and the infinities as null without an error, so they are caught
        // before they reach the tree.
        if (!std::isfinite(d)) return Error{EINVAL, where + ": JSON cannot hold " + std::to_string(d)};
        return nlohmann::ordered_json(d);
    }
    case Value::Type::string:
        return nlohmann::ordered_json(*value.asString());
    case Value::Type::data:
    case Value::Type::date:
        return Error{EINVAL, where + ": JSON cannot hold a " + typeName(value.type()) + " value"};
    case Value::Type::array: {
        auto out = nlohmann::ordered_json::array();
        const Array& array = *value.asArray();
        for (std::size_t i = 0; i < array.size(); ++i) {
            auto child = toJson(array[i], where + "[" + std::to_string(i) + "]");
            if (!child) return child.error();
            out.push_back(std::move(child).value());
        }
        return out;
    }
    case Value::Type::dictionary: {
        auto out = nlohmann::ordered_json::object();
        for (const auto& [key, child] : *value.asDictionary()) {
            auto member = toJson(child, where + "." + key);
            if (!member) return member.error();
            out[key] = std::move(member).value();
        }
        return out;
    }
    }
    // Reached only when type() returns something that has no case above.
    return Error{EINVAL, where + ": unknown value type"};
}

} // namespace

Result<Value> Json::parse(std::string_view text, std::string_view source) {
    ValueBuilder builder;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const nlohmann::json::exception& e) { // the builder reports errors; this is a backstop
        return Error{EINVAL, std::string(source) + ": " + e.what()};
    }
    // Both ways the builder can stop a parse, a syntax error and the depth limit, set its error
    // text before returning false.
    if (!ok) return Error{EINVAL, std::string(source) + ": " + builder.error()};
    return builder.result();
}

Result<std::string> Json::serialize(const Value& value, JsonStyle style) {
    auto json = toJson(value, "root");
    if (!json) return json.error();
    try {
        // An indent of -1 puts everything on one line without extra spaces.
        return json->dump(style == JsonStyle::pretty ? 4 : -1);
    } catch (const nlohmann::json::type_error& e) { // a text that is not UTF-8
        return Error{EINVAL, std::string("JSON: ") + e.what()};
    }
}

} // namespace pf

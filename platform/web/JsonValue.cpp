// nlohmann-json's ordered parser, converted node by node.
#include "platform/web/JsonValue.h"

#include <nlohmann/json.hpp>

namespace pf::web {
namespace {

// Turns a parsed JSON tree into a Value by recursion: scalars map directly, while arrays and
// objects convert their children first and then move the finished container into the result.
// valueFromJson() parses the text and converts the root.
Value convert(const nlohmann::ordered_json& node) {
    switch (node.type()) {
    case nlohmann::json::value_t::boolean:
        return Value(node.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return Value(node.get<long long>());
    case nlohmann::json::value_t::number_unsigned: {
        auto n = node.get<unsigned long long>();
        // The parser reports non-negative integers as unsigned, so 5 comes through here and stays
        // an integer. 9223372036854775808 is one above INT64_MAX and becomes a double, which may
        // round such large numbers.
        return n <= (unsigned long long)INT64_MAX ? Value((long long)n) : Value(double(n));
    }
    case nlohmann::json::value_t::number_float:
        return Value(node.get<double>());
    case nlohmann::json::value_t::string:
        return Value(node.get<std::string>());
    case nlohmann::json::value_t::array: {
        Array array;
        for (const auto& item : node)
            array.push_back(convert(item));
        return Value(std::move(array));
    }
    case nlohmann::json::value_t::object: {
        Dictionary dictionary;
        for (const auto& [key, item] : node.items())
            dictionary.set(key, convert(item));
        return Value(std::move(dictionary));
    }
    // JSON null ends here as an empty Value.
    default:
        return Value();
    }
}

} // namespace

Result<Value> valueFromJson(std::string_view json, std::string_view source) {
    try {
        return convert(nlohmann::ordered_json::parse(json));
    } catch (const nlohmann::json::exception& error) {
        return Error{-1, std::string(source) + ": not JSON: " + error.what()};
    }
}

} // namespace pf::web

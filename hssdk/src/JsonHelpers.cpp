// jansson helpers of the codec.
#include "JsonHelpers.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace hs::engine::json {

std::string dump(const json_t* value) {
    if (!value || !(json_is_object(value) || json_is_array(value))) return {};
    char* text = json_dumps(value, 0);
    if (!text) return {};
    std::string result(text);
    // json_dumps hands over a malloc'd string, which is released once result holds its own copy.
    std::free(text);
    return result;
}

JsonPtr parse(const std::string& text, json_error_t& error) {
    // With flags 0 jansson accepts only an object or array at the top level. The new reference
    // passes straight to JsonPtr, which releases it.
    return JsonPtr(json_loadb(text.data(), text.size(), 0, &error));
}

int32_t toInt32(const json_t* value) {
    if (json_is_integer(value)) {
        json_int_t number = json_integer_value(value);
        // Clamped before the cast, so 3000000000 gives 2147483647 instead of wrapping to a
        // negative number.
        if (number > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
        if (number < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(number);
    }
    if (!json_is_real(value)) return 0;
    double number = json_real_value(value);
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(number)) return 0;
    if (number >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (number <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(number);
}

uint64_t toUint64(const json_t* value) {
    // A stored -1 becomes 18446744073709551615.
    if (json_is_integer(value)) return static_cast<uint64_t>(json_integer_value(value));
    if (!json_is_real(value)) return 0;
    double number = json_real_value(value);
    if (std::isnan(number)) return 0;
    // As a double this literal rounds to 2^64, so whatever passes the test fits in 64 bits.
    if (number >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    if (number >= 0) return static_cast<uint64_t>(number);
    if (number <= -9223372036854775808.0) return static_cast<uint64_t>(std::numeric_limits<int64_t>::min());
    // Casting a negative double straight to unsigned is undefined, so it goes through int64_t:
    // -1.5 becomes -1, then 2^64 - 1.
    return static_cast<uint64_t>(static_cast<int64_t>(number));
}

void readString(const json_t* object, const char* key, std::string& field) {
    // A borrowed reference, so there is nothing to release. A JSON null counts as present and
    // leaves field unchanged.
    const json_t* member = json_object_get(object, key);
    if (!member) {
        field.clear();
        return;
    }
    if (json_is_string(member)) field.assign(json_string_value(member), json_string_length(member));
}

void readStringMembers(const json_t* object, std::map<std::string, std::string>& out) {
    if (!json_is_object(object)) return;
    const char* key;
    json_t* member;
    json_object_foreach(const_cast<json_t*>(object), key, member) {
        // Keys already in out are overwritten, and its other entries stay. The explicit length
        // keeps a NUL inside the value.
        if (json_is_string(member))
            out[key] = std::string(json_string_value(member), json_string_length(member));
    }
}

} // namespace hs::engine::json

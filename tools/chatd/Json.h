// Small helpers over jansson for the chat service: an owner for new references, typed member
// reads that tell "absent" from "wrong type", and compact text output. Borrowed references
// (json_object_get) are never wrapped.
#pragma once

#include <jansson.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace chatd {

struct JsonDecref {
    void operator()(json_t* json) const { json_decref(json); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDecref>;

// What a member read found: nothing, a value of the expected type, or a value of another type.
enum class Member { absent, present, wrongType };

// Reads a string member of `object` into `out`; `out` is untouched unless the result is present.
Member readString(const json_t* object, const char* key, std::string& out);
// Reads an integer member (a JSON integer, not a real) into `out`.
Member readInteger(const json_t* object, const char* key, long long& out);
// Reads a boolean member into `out`.
Member readBoolean(const json_t* object, const char* key, bool& out);

// Parses one JSON text; an empty pointer on failure, with jansson's reason in `error`.
JsonPtr parseJson(std::string_view text, std::string& error);

// Compact one-line text of an object or array (jansson's json_dumps with flags 0); "" on failure.
std::string dumpJson(const json_t* json);

// Adds `value` (a new reference, taken over) under `key`; a null value is ignored.
void setMember(json_t* object, const char* key, json_t* value);
inline void setString(json_t* object, const char* key, const std::string& value) {
    setMember(object, key, json_stringn(value.data(), value.size()));
}
inline void setInteger(json_t* object, const char* key, long long value) {
    setMember(object, key, json_integer(value));
}

} // namespace chatd

// Small jansson helpers shared by the codec's encoder and decoder: one owner for json_t
// references, the compact writer, and the number rules of the wire protocol (a number out of
// the field's range is clamped, never undefined).
#pragma once

#include <jansson.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace hs::engine::json {

struct JsonDecref {
    void operator()(json_t* value) const { json_decref(value); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDecref>;

// json_dumps with flags 0: one line, ", " and ": " separators, insertion order. Empty when the
// value is no object or array, or the writer fails.
std::string dump(const json_t* value);

// Parses a whole buffer (a NUL inside is an error); null with error filled on failure.
JsonPtr parse(const std::string& text, json_error_t& error);

// A JSON number truncated toward zero into int32 (clamped; NaN and non-numbers give 0).
int32_t toInt32(const json_t* value);
// A JSON number as unsigned 64-bit: integers keep their two's-complement bits, reals are
// truncated and clamped; non-numbers give 0.
uint64_t toUint64(const json_t* value);

// A missing member empties field; a member that is no string leaves it as it was.
void readString(const json_t* object, const char* key, std::string& field);

// Every member of object whose value is a string; others are skipped. Null adds nothing.
void readStringMembers(const json_t* object, std::map<std::string, std::string>& out);

} // namespace hs::engine::json

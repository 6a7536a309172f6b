// Small helpers over jansson for the chat service: an owner for new references, typed member
// reads that tell "absent" from "wrong type", and compact text output, either dumped by jansson
// or written directly (for answers that carry large texts). Borrowed references
// (json_object_get) are never wrapped.
#pragma once

#include "tools/chatd/SharedText.h"

#include <jansson.h>

#include <cstddef>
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

// Appends `text` as a JSON string, the very bytes jansson's compact dump writes for it: quotes,
// backslashes and control characters escaped (the short forms, else \u00XX), all else as it
// stands. Returns false, with `out` as it was, when `text` is not UTF-8 that jansson takes as a
// string (json_stringn refuses it, so setString leaves such a member out).
bool appendJsonString(std::string& out, std::string_view text);
// The bytes appendJsonString writes for `text` (quotes included), so that a text can be given
// exactly the room it takes; for text it refuses, an upper bound of nothing it writes.
std::size_t jsonStringSize(std::string_view text);

// `text` as a JSON string (appendJsonString), made once to be shared by every text that carries
// it; null when jansson would refuse the string.
TextPart jsonStringPart(std::string_view text);

// A string kept with its JSON form, made once when the string is set: every text that carries
// the string shares that form instead of writing it again.
class JsonString {
public:
    JsonString();                 // the empty string
    JsonString(std::string text); // the JSON form is made here
    JsonString(const char* text) : JsonString(std::string(text)) {}
    const std::string& text() const { return m_text; }
    // Null when jansson would refuse the string (it is then left out where it would go).
    const TextPart& json() const { return m_json; }
    bool empty() const { return m_text.empty(); }

private:
    std::string m_text;
    TextPart m_json;
};

// A compact JSON object written straight into `out`, the very bytes jansson's compact dump gives
// for the same object built member by member with the setters below, without building a tree or
// copying a string more than once. A string that setString would leave out is left out here too.
//   JsonObjectText(out).string("topic", name).object("public").string("fn", fn).close().close();
class JsonObjectText {
public:
    explicit JsonObjectText(std::string& out); // writes the opening brace
    // Writes into the open part of `text`; shared() may then add shared parts.
    explicit JsonObjectText(SharedText& text);
    JsonObjectText& string(std::string_view key, std::string_view value);
    // A string member whose JSON form was made beforehand, shared rather than copied; a null
    // form leaves the member out, as string() does. Only for an object writing into a SharedText.
    JsonObjectText& shared(std::string_view key, const TextPart& json);
    JsonObjectText& integer(std::string_view key, long long value);
    JsonObjectText& boolean(std::string_view key, bool value);
    // Opens an object under `key`; the members that follow go into it until close().
    JsonObjectText& object(std::string_view key);
    // Closes the innermost open object; the outermost one last.
    JsonObjectText& close();

private:
    // Keys are this service's own names, plain ASCII that needs no escaping.
    void key(std::string_view key) {
        m_out += m_empty ? std::string_view("\"") : std::string_view(",\"");
        m_out += key;
        m_out += std::string_view("\":");
        m_empty = false;
    }

    std::string& m_out;
    SharedText* m_text = nullptr; // whose open part m_out is, when writing into one
    bool m_empty = true;          // the innermost open object has no member yet
};

// Adds `value` (a new reference, taken over) under `key`; a null value is ignored.
void setMember(json_t* object, const char* key, json_t* value);
inline void setString(json_t* object, const char* key, const std::string& value) {
    setMember(object, key, json_stringn(value.data(), value.size()));
}
inline void setInteger(json_t* object, const char* key, long long value) {
    setMember(object, key, json_integer(value));
}

} // namespace chatd

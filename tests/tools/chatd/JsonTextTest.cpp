// chatd writes the texts that carry large strings directly instead of building and dumping a
// jansson tree: what it writes must be the very bytes jansson gives, and a string that jansson
// refuses (not UTF-8) must be left out as setString leaves it out.
#include "tools/chatd/Json.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace chatd {
namespace {

// jansson's compact text of `text` as a JSON string; nullopt when jansson refuses the string.
std::optional<std::string> janssonText(const std::string& text) {
    JsonPtr value(json_stringn(text.data(), text.size()));
    if (!value) return std::nullopt;
    std::unique_ptr<char, decltype(&free)> dumped(json_dumps(value.get(), JSON_COMPACT | JSON_ENCODE_ANY),
                                                  &free);
    return std::string(dumped.get());
}

TEST(JsonText, StringsAreTheBytesJanssonWrites) {
    const std::string plain(40, 'a');
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"plain, shorter than a word", "abc"},
        {"plain, several words and a tail", plain + "xyz"},
        {"quotes and backslashes", R"(a"b\c")"},
        {"short escapes", "\b\f\n\r\t"},
        {"other control characters, NUL among them", std::string("\x00\x01\x1f", 3)},
        {"DEL and slash as they stand", "\x7f/"},
        // Escapes at each place in and around an eight-byte word.
        {"quote at 7", plain.substr(0, 7) + '"' + plain},
        {"quote at 8", plain.substr(0, 8) + '"' + plain},
        {"newline at 15", plain.substr(0, 15) + '\n' + plain},
        {"backslash at 9", plain.substr(0, 9) + '\\' + plain},
        {"backslash last", plain + '\\'},
        {"control last of a word", plain.substr(0, 15) + '\x1f'},
        {"two, three and four bytes", "\xC3\x9C \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"line separator, largest code point", "\xE2\x80\xA8\xF4\x8F\xBF\xBF"},
        {"non-ASCII inside a long text", plain + "\xC3\xA9" + plain},
        {"stray continuation byte", "a\x80z"},
        {"overlong two bytes", "\xC0\x80"},
        {"overlong two bytes, C1", "\xC1\xBF"},
        {"overlong three bytes", "\xE0\x80\x80"},
        {"overlong four bytes", "\xF0\x80\x80\x80"},
        {"surrogate", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"F5 and above", "\xF5\x80\x80\x80"},
        {"FF", "\xFF"},
        {"sequence cut off at the end", plain + "\xE2\x82"},
        {"lead byte then ASCII", "\xC3("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> expected = janssonText(c.text);
        std::string out = "before";
        EXPECT_EQ(appendJsonString(out, c.text), expected.has_value());
        EXPECT_EQ(out, "before" + expected.value_or(""));
        if (expected) {
            EXPECT_EQ(jsonStringSize(c.text), expected->size());
        }
    }
}

TEST(JsonText, ObjectsAreTheBytesJanssonWritesAndLeaveOutWhatItRefuses) {
    EXPECT_EQ(*JsonString().json(), "\"\"");
    const std::string bad = "\xC3(";
    struct Case {
        const char* name;
        std::string first;  // members "first" and "second", "count" between them
        std::string second; // and "inner": {"value": ...}
        std::string inner;
    };
    const Case cases[] = {
        {"all taken", "one", "two \"quoted\"", "three"},
        {"the first left out", bad, "two", "three"},
        {"the last left out", "one", bad, "three"},
        {"the inner object left empty", "one", "two", bad},
        {"all left out", bad, bad, bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonPtr tree(json_object());
        setString(tree.get(), "first", c.first);
        setInteger(tree.get(), "count", -42);
        json_object_set_new(tree.get(), "flag", json_false());
        setString(tree.get(), "second", c.second);
        JsonPtr inner(json_object());
        setString(inner.get(), "value", c.inner);
        json_object_set_new(tree.get(), "inner", inner.release());
        json_object_set_new(tree.get(), "on", json_true());

        std::string out;
        JsonObjectText text(out);
        text.string("first", c.first).integer("count", -42).boolean("flag", false).string("second", c.second);
        text.object("inner").string("value", c.inner).close().boolean("on", true).close();
        EXPECT_EQ(out, dumpJson(tree.get()));

        // The same with the strings' JSON forms made beforehand and shared.
        SharedText parts;
        JsonObjectText sharing(parts);
        sharing.shared("first", jsonStringPart(c.first)).integer("count", -42).boolean("flag", false);
        sharing.shared("second", JsonString(c.second).json());
        sharing.object("inner").shared("value", jsonStringPart(c.inner)).close().boolean("on", true).close();
        EXPECT_EQ(parts.flat(), dumpJson(tree.get()));
        EXPECT_EQ(parts.size(), out.size());
    }
}

} // namespace
} // namespace chatd

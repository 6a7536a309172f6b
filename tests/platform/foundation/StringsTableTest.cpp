// Apple .strings tables: syntax, escapes, comments and encodings, and refusal of broken tables.
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/StringsTable.h"

namespace {

using pf::StringsTable;

// Feeds byte strings to StringsTable::parse and checks either the entries found or the error
// message. The reading tests look keys up with find, which gives a null pointer for an absent key,
// while the refusing test looks for a fragment of the message naming the table and the reason. The
// helper here turns UTF-16 code units into bytes behind a byte order mark, so that one literal
// serves both byte orders.
std::string utf16(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        // Each unit is split on its own: "m" (0x006D) becomes 00 6D in big-endian order and 6D 00
        // in little-endian. A character such as 👍 arrives as two units, whose order stays the same
        // either way.
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

TEST(StringsTable, ReadsEntriesEscapesAndComments) {
    // The raw literal leaves the backslashes for the parser to resolve: \101 is octal for 65, "A",
    // and \UD83D\UDC4D is a surrogate pair that has to join into one character.
    const char* text = R"(/* Login window
   "commented.key" = "never read"; */
"login.title" = "Sign in";   // trailing comment
"quote" = "say \"hi\"\\now";
"controls" = "a\nb\tc\rd";
"unicode" = "\U4E2D\u6587 \UD83D\UDC4D";
"octal" = "\101";
unquoted_key = "unquoted key";
"bare" = value.with-dots;
"self";
"url" = "http://host/path"; // slashes inside a text are not a comment
"dup" = "first";
"dup" = "second";
"empty" = "";
)";
    auto table = StringsTable::parse(text, "Login.strings");
    ASSERT_TRUE(table) << table.error().message;
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"login.title", "Sign in"},
        {"quote", "say \"hi\"\\now"},
        {"controls", "a\nb\tc\rd"},
        {"unicode", "中文 👍"},
        {"octal", "A"},
        {"unquoted_key", "unquoted key"},
        {"bare", "value.with-dots"},
        {"self", "self"},
        {"url", "http://host/path"},
        {"dup", "second"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string* value = table->find(c.key);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, c.value);
    }
    EXPECT_EQ(table->find("commented.key"), nullptr);
    // Twelve entries are written but eleven expected: "dup" counts once, with its last value, and
    // the commented one not at all.
    EXPECT_EQ(table->size(), std::size(cases));
}

TEST(StringsTable, ReadsUtf16WithEitherByteOrderAndUtf8WithMark) {
    std::u16string text = u"/* 注释 */\n\"menu.exit\" = \"退出\";\n\"thumb\" = \"👍\";\n";
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "UTF-16 BE" : "UTF-16 LE");
        auto table = StringsTable::parse(utf16(text, bigEndian));
        ASSERT_TRUE(table) << table.error().message;
        EXPECT_EQ(*table->find("menu.exit"), "退出");
        EXPECT_EQ(*table->find("thumb"), "👍");
    }
    // The three-byte mark must not stick to the first key, or find("k") would give null.
    auto withMark = StringsTable::parse("\xEF\xBB\xBF\"k\" = \"v\";");
    ASSERT_TRUE(withMark);
    EXPECT_EQ(*withMark->find("k"), "v");
}

TEST(StringsTable, RefusesBrokenTablesWithLineAndReason) {
    struct Case {
        std::string bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"\"a\" = \"b\";\n\"c\" = \"d\"\n", "x.strings:3: expected \";\" after the value"},
        {"\"a\" \"b\";", "x.strings:1: expected \"=\" after the key"},
        {"\"a\" = \"b;\n\n", "x.strings:1: text not closed"},
        {"\n/* open comment", "x.strings:2: comment not closed"},
        {"\"a\" = ;", "x.strings:1: expected a value"},
        {"= \"b\";", "x.strings:1: expected a key"},
        {"\"a\" = \"\\UD83D\";", "x.strings:1: unpaired surrogate"},
        {"\"a\" = \"\\U12G4\";", "x.strings:1: expected four hexadecimal digits"},
        {"\"a\" = \"\xFF\";", "x.strings: neither UTF-8 nor UTF-16"},
        {utf16(u"\"a\" = \"b\";", false) + "x", "x.strings: malformed UTF-16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto table = StringsTable::parse(c.bytes, "x.strings");
        ASSERT_FALSE(table);
        EXPECT_NE(table.error().message.find(c.expected), std::string::npos) << table.error().message;
    }
}

} // namespace

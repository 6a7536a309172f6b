// User-perceived characters through ICU, and percent-encoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Text.h"

namespace {

// Checks the text helpers against inputs with known results: splitting into the characters a
// reader sees, counting them, validating UTF-8, and percent-encoding with its decoder. The
// splitting table also holds the count to the number of pieces, and the encoding table requires
// decoding to give back the original text. Input that is not UTF-8 gets different treatment: the
// splitter keeps its bytes, while the validator and the decoder refuse it.
TEST(Text, SplitsIntoUserPerceivedCharacters) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"", {}},
        {"abc", {"a", "b", "c"}},
        {"中文", {"中", "文"}},
        {"e\u0301x", {"e\u0301", "x"}},                       // combining acute
        {"👍🏽!", {"👍🏽", "!"}},                     // skin-tone modifier
        {"👨‍👩‍👧x", {"👨‍👩‍👧", "x"}}, // zero-width joiners
        {"🇨🇳🇺🇸", {"🇨🇳", "🇺🇸"}},                               // flags
        {"a\r\nb", {"a", "\r\n", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pf::splitCharacters(c.text), c.pieces);
        EXPECT_EQ(pf::characterCount(c.text), c.pieces.size());
    }
}

TEST(Text, SplittingInvalidUtf8LosesNoBytes) {
    // The literal is in two parts because a hex escape takes in every hex digit after it: \xC3b
    // would be read as one escape.
    std::string text = "a\xFF\xC3"
                       "b\xE4\xB8\xAD";
    std::string joined;
    for (const std::string& piece : pf::splitCharacters(text))
        joined += piece;
    EXPECT_EQ(joined, text);
    EXPECT_EQ(pf::characterCount(text), 5u); // a, \xFF, \xC3, b, 中: each broken byte stands alone
}

TEST(Text, ValidatesUtf8) {
    EXPECT_TRUE(pf::isValidUtf8("héllo 中 👍"));
    EXPECT_TRUE(pf::isValidUtf8(""));
    EXPECT_FALSE(pf::isValidUtf8("\xC0\xAF"));         // overlong "/"
    EXPECT_FALSE(pf::isValidUtf8("\xED\xA0\x80"));     // a surrogate
    EXPECT_FALSE(pf::isValidUtf8("\xF4\x90\x80\x80")); // past U+10FFFF
    EXPECT_FALSE(pf::isValidUtf8("\xE4\xB8"));         // cut short
}

TEST(Text, PercentEncodesEachSet) {
    struct Case {
        const char* text;
        pf::PercentSet set;
        const char* encoded;
    };
    // The same text goes through each set to show where they differ: query keeps & = + ?,
    // queryValue escapes all four, and path escapes only the "?". The space and "#" are escaped in
    // all three, the slash in none.
    const Case cases[] = {
        {"a b&c=d+e?f/g#h", pf::PercentSet::query, "a%20b&c=d+e?f/g%23h"},
        {"a b&c=d+e?f/g#h", pf::PercentSet::queryValue, "a%20b%26c%3Dd%2Be%3Ff/g%23h"},
        {"a b&c=d+e?f/g#h", pf::PercentSet::path, "a%20b&c=d+e%3Ff/g%23h"},
        {"中\n%", pf::PercentSet::query, "%E4%B8%AD%0A%25"},
        {"-._~", pf::PercentSet::queryValue, "-._~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pf::percentEncode(c.text, c.set), c.encoded);
        EXPECT_EQ(pf::percentDecode(c.encoded), std::string(c.text));
    }
}

TEST(Text, PercentDecodeRefusesBrokenEscapesAndNonUtf8) {
    // A plus sign stays a plus rather than becoming a space, and lower-case hex digits are
    // accepted.
    EXPECT_EQ(pf::percentDecode("a+b%2b"), std::string("a+b+"));
    // The last two are well-formed escapes, refused because the bytes they give are not UTF-8.
    for (const char* bad : {"%", "%4", "%zz", "abc%4", "%FF", "%C3"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(pf::percentDecode(bad));
    }
}

} // namespace

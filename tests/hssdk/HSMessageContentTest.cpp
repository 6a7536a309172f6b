// The content JSON of chat messages (its exact text, since other clients read it) and the time
// texts of sent messages.
#include "HSMessageContent.h"

#include <gtest/gtest.h>

namespace hs::engine {
namespace {

// Texts are compared whole, so the member order and the single space after each colon and comma
// are part of what is checked. The version is not passed in: it comes out as 1 for both types.
TEST(MessageContent, WritesTheThreeMembersInOrderOnOneLine) {
    struct Case {
        std::string data;
        const char* type;
        std::string json;
    };
    const Case cases[] = {
        {"hi", "txt", R"({"data": "hi", "data_version": 1, "type": "txt"})"},
        {"", "wb", R"({"data": "", "data_version": 1, "type": "wb"})"},
        // Non-ASCII text stays UTF-8 and the solidus is not escaped; quotes and new lines are.
        {"会议 😀 a/b", "txt", R"({"data": "会议 😀 a/b", "data_version": 1, "type": "txt"})"},
        {"say \"hi\"\n", "txt", R"({"data": "say \"hi\"\n", "data_version": 1, "type": "txt"})"},
        {"'; DROP TABLE x; --", "txt",
         R"({"data": "'; DROP TABLE x; --", "data_version": 1, "type": "txt"})"},
        // Not UTF-8: no JSON, so the caller sends the plain text.
        {"\xff\xfe", "txt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(makeMessageContent(c.data, c.type), c.json);
    }
}

// Success hangs on the type alone: it must be a string member of a JSON object. A version or data
// that is absent or of another kind does not fail the read.
TEST(MessageContent, ReadsTypeVersionAndData) {
    struct Case {
        const char* text;
        bool ok;
        const char* type;
        int32_t version;
        bool hasData;
        const char* data;
    };
    // The version falls back to 0 unless it is written as an integer, so both "1" in quotes and
    // 1.0 give 0. Data that is not a string, such as 5, gives hasData false and empty text, while
    // the read still returns true. Members may come in another order and without spaces.
    const Case cases[] = {
        {R"({"data": "hi", "data_version": 1, "type": "txt"})", true, "txt", 1, true, "hi"},
        {R"({"type":"txt","data":"x","data_version":2})", true, "txt", 2, true, "x"},
        {R"({"type":"wb","data":"payload"})", true, "wb", 0, true, "payload"},
        {R"({"type":"txt","data_version":"1","data":5})", true, "txt", 0, false, ""}, // neither is usable
        {R"({"type":"txt","data_version":1.0})", true, "txt", 0, false, ""},
        {R"({"type":7,"data":"x"})", false, "", 0, false, ""},
        {R"({"data":"x"})", false, "", 0, false, ""},
        {R"(["txt"])", false, "", 0, false, ""},
        {"plain text", false, "", 0, false, ""},
        {"", false, "", 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HSTXTMessage out;
        // Starts true so that the cases expecting false show the reader clearing it, not merely
        // leaving it alone.
        bool hasData = true;
        ASSERT_EQ(readMessageContent(c.text, out, hasData), c.ok);
        // After a failed read the outputs are not compared, so nothing here fixes what they hold.
        if (!c.ok) continue;
        EXPECT_EQ(out.type, c.type);
        EXPECT_EQ(out.data_version, c.version);
        EXPECT_EQ(hasData, c.hasData);
        EXPECT_EQ(out.data, c.data);
    }
}

// The cases take the epoch itself, a leap day in a year divisible by 400, an ordinary time, and
// the last second that fits a four-digit year. That last value, 253402300799, needs a 64-bit
// time_t.
TEST(MessageContent, TimeTextsAreUtcWhateverTheZone) {
    struct Case {
        time_t seconds;
        const char* text;
    };
    const Case cases[] = {{0, "1970-01-01T00:00:00Z"},
                          {951782400, "2000-02-29T00:00:00Z"},
                          {1700000000, "2023-11-14T22:13:20Z"},
                          {253402300799, "9999-12-31T23:59:59Z"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(timestamp_to_rfc3339_string(c.seconds), c.text);
        // Both functions must give the same text, ending in Z, for the same seconds.
        EXPECT_EQ(timestamp_to_rfc3339_cst_string(c.seconds), c.text);
    }
}

// The reader of our own layout must agree with the JSON library wherever it answers at all.
TEST(MessageContent, TheLayoutReaderAgreesWithTheJsonLibraryOrDeclines) {
    // Declining is not a verdict on the text: several declined cases are valid JSON that merely
    // has another layout, such as type first, no spaces, or a fourth member.
    struct Case {
        std::string text;
        bool read; // false: declined, left to the JSON library
    };
    const Case cases[] = {
        {R"({"data": "hi", "data_version": 1, "type": "txt"})", true},
        {R"({"data": "", "data_version": 0, "type": "wb"})", true},
        {R"({"data": "会议 😀 a/b \u00e9\ud83d\ude00 \"q\" \\ \/ \b\f\n\r\t", "data_version": -3, "type": "txt"})", true},
        {R"({"data": "x", "data_version": 2, "type": "t\"xt"})", true},
        {R"({"data": "x", "data_version": 12345678901234567890, "type": "txt"})", false}, // too long
        {R"({"data": "x", "data_version": 01, "type": "txt"})", false},
        {R"({"data": "x", "data_version": 1.0, "type": "txt"})", false},
        {R"({"data": "a\u0000b", "data_version": 1, "type": "txt"})", false}, // NUL
        {R"({"data": "\ud83d", "data_version": 1, "type": "txt"})", false},   // half a pair
        {R"({"data": "\ude00", "data_version": 1, "type": "txt"})", false},
        {R"({"data": "\q", "data_version": 1, "type": "txt"})", false},
        {"{\"data\": \"tab\there\", \"data_version\": 1, \"type\": \"txt\"}", false}, // raw control
        {"{\"data\": \"\xc3\x28\", \"data_version\": 1, \"type\": \"txt\"}", false},  // not UTF-8
        {"{\"data\": \"\xed\xa0\x80\", \"data_version\": 1, \"type\": \"txt\"}", false}, // a surrogate
        {R"({"data": "x", "data_version": 1, "type": "txt"} )", false},
        {R"({"type": "txt", "data": "x", "data_version": 1})", false},
        {R"({"data":"x","data_version":1,"type":"txt"})", false},
        {R"({"data": "x", "data_version": 1, "type": "txt", "more": 1})", false},
        {"plain text", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string data, type;
        // No case has the version -99, so a reader that answers true without setting it fails the
        // comparison below.
        int64_t version = -99;
        ASSERT_EQ(readCanonicalContent(c.text, data, version, type), c.read);
        // A declined text ends here: its outputs are not examined, and whether the JSON library
        // accepts it is not asked.
        if (!c.read) continue;
        HSTXTMessage expected;
        bool hasData = false;
        // The general reader serves as the reference, so the expected values need no second copy
        // in the table. An accepted text that it refuses stops the test, as there would be nothing
        // to compare with.
        ASSERT_TRUE(readMessageContent(c.text, expected, hasData));
        // Started false, so true has to come from the reader: an accepted text has usable data
        // even when that data is empty, as in the "wb" case.
        EXPECT_TRUE(hasData);
        EXPECT_EQ(data, expected.data);
        EXPECT_EQ(type, expected.type);
        EXPECT_EQ(version, expected.data_version);
    }
}

} // namespace
} // namespace hs::engine

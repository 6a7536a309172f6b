// The content JSON of chat messages (its exact text, since other clients read it) and the time
// texts of sent messages.
#include "HSMessageContent.h"

#include <gtest/gtest.h>

namespace hs::engine {
namespace {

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

TEST(MessageContent, ReadsTypeVersionAndData) {
    struct Case {
        const char* text;
        bool ok;
        const char* type;
        int32_t version;
        bool hasData;
        const char* data;
    };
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
        bool hasData = true;
        ASSERT_EQ(readMessageContent(c.text, out, hasData), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(out.type, c.type);
        EXPECT_EQ(out.data_version, c.version);
        EXPECT_EQ(hasData, c.hasData);
        EXPECT_EQ(out.data, c.data);
    }
}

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
        EXPECT_EQ(timestamp_to_rfc3339_cst_string(c.seconds), c.text);
    }
}

} // namespace
} // namespace hs::engine

// JSON through nlohmann: order and number kinds survive a round trip, errors give a position,
// values JSON cannot hold are refused by name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/foundation/Json.h"

namespace {

using pf::Json;
using pf::Value;

// JSON text is parsed into Value trees and written back, with each result checked for either its
// value or its error message. Parse errors are expected to carry the caller's source name and a
// position, while serialize errors carry the path to the offending value. The tests share no
// state, so they can run in any order.
TEST(Json, RoundTripKeepsOrderAndKindsOfValues) {
    const char* text = R"({"zeta":true,"alpha":"true","count":3,"ratio":1.0,"big":18446744073709551615,)"
                       R"("none":null,"list":[1,"二",{"k":[]}],"empty":{}})";
    auto value = Json::parse(text);
    ASSERT_TRUE(value) << value.error().message;
    EXPECT_EQ(value->asDictionary()->keys(),
              (std::vector<std::string>{"zeta", "alpha", "count", "ratio", "big", "none", "list", "empty"}));
    // Value(true) and Value("true") have to stay different kinds, because a flag written as text
    // must come back as text.
    EXPECT_EQ((*value)["zeta"], Value(true));
    EXPECT_EQ((*value)["alpha"], Value("true"));
    EXPECT_EQ((*value)["count"], Value(3));
    EXPECT_TRUE((*value)["ratio"].isReal());
    EXPECT_TRUE((*value)["big"].isReal()); // past 64-bit signed: kept as a real, not wrapped
    EXPECT_TRUE((*value)["none"].isNull());
    EXPECT_EQ((*value)["list"], Value(pf::Array{1, "二", pf::Dictionary{{"k", pf::Array{}}}}));

    auto written = Json::serialize(*value);
    ASSERT_TRUE(written) << written.error().message;
    // The real 1.0 keeps its ".0", otherwise it would be read back as an integer. The big number
    // comes out in its shortest double form, so the text differs from the input there.
    EXPECT_EQ(*written, R"({"zeta":true,"alpha":"true","count":3,"ratio":1.0,"big":1.8446744073709552e+19,)"
                        R"("none":null,"list":[1,"二",{"k":[]}],"empty":{}})");
    auto again = Json::parse(*written);
    ASSERT_TRUE(again);
    // The trees are compared because the two texts differ in how they spell the big number.
    EXPECT_EQ(*again, *value);
}

TEST(Json, ParseErrorsGiveSourceAndPosition) {
    struct Case {
        const char* text;
        const char* expected; // part of the message
    };
    const Case cases[] = {
        {"", "line 1, column 1: syntax error while parsing value - unexpected end of input"},
        {"{\"a\":tru}", "line 1, column 9: syntax error while parsing value - invalid literal"},
        {"[1,\n2", "line 2, column 2: syntax error while parsing array"},
        {"{\"a\":1} trailing", "line 1, column 11: syntax error while parsing value - invalid literal"},
        {"{\"a\" 1}", "line 1, column 6: syntax error while parsing object separator"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto value = Json::parse(c.text, "message body");
        ASSERT_FALSE(value);
        // A result of 0 from rfind with start 0 means the message begins with this prefix, so the
        // source name comes first.
        EXPECT_EQ(value.error().message.rfind("message body: invalid JSON: parse error at ", 0), 0u)
            << value.error().message;
        EXPECT_NE(value.error().message.find(c.expected), std::string::npos) << value.error().message;
    }
}

TEST(Json, RefusesNestingPastTheLimitInsteadOfOverflowing) {
    // The brackets are left unclosed, so the message also shows that the depth limit stopped the
    // parse before the missing end was noticed.
    std::string deep(100'000, '[');
    auto value = Json::parse(deep);
    ASSERT_FALSE(value);
    EXPECT_NE(value.error().message.find("nested deeper"), std::string::npos) << value.error().message;
    // Depth 500 has to pass, which keeps the limit from being set too low.
    std::string fine = std::string(500, '[') + std::string(500, ']');
    EXPECT_TRUE(Json::parse(fine));
}

TEST(Json, RefusesValuesJsonCannotHold) {
    struct Case {
        Value value;
        const char* expected;
    };
    // Dictionary keys join the path with a dot and array items by zero-based index, so the date in
    // second place is root[1]. The bytes FF and FE cannot occur in UTF-8.
    const Case cases[] = {
        {pf::Dictionary{{"avatar", pf::Data{1, 2}}}, "root.avatar: JSON cannot hold a data value"},
        {pf::Array{1, pf::Date{0}}, "root[1]: JSON cannot hold a date value"},
        {pf::Dictionary{{"x", std::nan("")}}, "root.x: JSON cannot hold"},
        {Value(std::string("\xFF\xFE")), "invalid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        auto text = Json::serialize(c.value);
        ASSERT_FALSE(text);
        EXPECT_NE(text.error().message.find(c.expected), std::string::npos) << text.error().message;
    }
}

TEST(Json, PrettyStyleIndentsByFourSpaces) {
    auto text = Json::serialize(pf::Dictionary{{"a", pf::Array{1}}}, pf::JsonStyle::pretty);
    ASSERT_TRUE(text);
    // Each level adds four spaces, so the array item sits at eight, and no newline follows the
    // last brace.
    EXPECT_EQ(*text, "{\n    \"a\": [\n        1\n    ]\n}");
}

} // namespace

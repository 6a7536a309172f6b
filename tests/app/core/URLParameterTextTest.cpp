// The text of a web link's query key: the first text of a repeated key, nothing for a key that
// is missing or holds no text.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/core/KPUtils.h"
#include "app/core/URLParameterText.h"

namespace {

TEST(URLParameterText, FirstTextOfAKeyAsTheLinksParserGivesIt) {
    struct Case {
        const char* link;
        const char* key;
        std::optional<std::string> text;
    } cases[] = {
        {"quorvane://cloud.example.com?confid=123&password=888", "confid", "123"},
        {"quorvane://cloud.example.com?confid=123&confid=456", "confid", "123"},
        {"quorvane://cloud.example.com?confid=&password=888", "confid", ""},
        {"quorvane://cloud.example.com?password=888&port=443", "confid", std::nullopt},
        {"quorvane://cloud.example.com?confid=1%202", "confid", "1 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        auto parameters = KPUtils::getURLParameters(c.link);
        ASSERT_TRUE(parameters);
        EXPECT_EQ(urlParameters::firstText(*parameters, c.key), c.text);
    }
    // Values that hold no text count as missing; a list counts by its first text.
    pf::Dictionary odd;
    odd.set("number", pf::Value(5));
    odd.set("mixed", pf::Value(pf::Array{pf::Value(1), pf::Value("b"), pf::Value("c")}));
    odd.set("none", pf::Value(pf::Array{pf::Value(true)}));
    EXPECT_EQ(urlParameters::firstText(odd, "number"), std::nullopt);
    EXPECT_EQ(urlParameters::firstText(odd, "mixed"), "b");
    EXPECT_EQ(urlParameters::firstText(odd, "none"), std::nullopt);
}

} // namespace

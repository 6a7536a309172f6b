// The safety helpers of the service's web pages: the token hidden in log lines, texts put into
// scripts as string literals that decode to exactly the text, and mail links as the only links
// a page's mail command opens; and the one trust policy of the service's servers.
#include <gtest/gtest.h>

#include <string>

#include "JavaScriptLiteral.h"
#include "app/core/HTTPManager.h"
#include "app/core/ServiceTrust.h"
#include "app/core/WebPageText.h"
#include "tests/app/core/CoreFixture.h"

namespace {

TEST(WebPageText, MasksEveryOccurrenceOfTheToken) {
    struct Case {
        const char* text;
        const char* token;
        const char* masked;
    };
    const Case cases[] = {
        {"https://p.test/webapp/#/sc?token=t0k&confId=9&lang=en", "t0k",
         "https://p.test/webapp/#/sc?token=***&confId=9&lang=en"},
        {"p/mobile/#/voting/5?token=a&b=c", "a&b=c", "p/mobile/#/voting/5?token=***"}, // a token holding "&"
        {"t0k and t0k again", "t0k", "*** and *** again"},
        {"no token here", "t0k", "no token here"},
        {"token= nothing to hide", "", "token= nothing to hide"},
        {"", "t0k", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WebPageText::maskToken(c.text, c.token), c.masked);
    }
}

TEST(WebPageText, AScriptStringLiteralDecodesToExactlyTheText) {
    const std::string texts[] = {
        "abc.DEF-123_token",
        "it's",
        "back\\slash and \\' together",
        "two\nlines\r\nand \"quotes\"",
        "ends with a backslash\\",
        "');alert(1);//",
        "</script><script>alert(1)</script>",
        "line\xE2\x80\xA8"
        "separators\xE2\x80\xA9"
        "and \x01 control",
        "中文令牌",
        "",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string literal = WebPageText::javaScriptString(text);
        EXPECT_EQ(coretest::decodeJavaScriptString(literal), text) << literal;
        EXPECT_EQ(literal.find("</"), std::string::npos) << literal;
    }
    // An ordinary token reads as it always did.
    EXPECT_EQ(WebPageText::javaScriptString("abc.DEF-123_token"), "'abc.DEF-123_token'");
}

TEST(WebPageText, OnlyMailLinksLeaveAPage) {
    struct Case {
        const char* argument;
        const char* link; // nullptr: refused
    };
    const Case cases[] = {
        {"mailto:ann@example.test?subject=Invitation&body=Line one%0ALine two",
         "mailto:ann@example.test?subject=Invitation&body=Line%20one%0ALine%20two"},
        {"MailTo:ann@example.test", "MailTo:ann@example.test"},
        {"mailto:ann@example.test?body=50%25", "mailto:ann@example.test?body=50%2525"}, // "%" is encoded too
        {"javascript:alert(1)//mailto:", nullptr},
        {"https://evil.example.test/?mailto:ann@example.test", nullptr},
        {"file:///etc/passwd", nullptr},
        {" mailto:ann@example.test", nullptr},
        {"mailto", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        auto link = WebPageText::mailLink(c.argument);
        ASSERT_EQ(link.has_value(), c.link != nullptr);
        if (link) {
            EXPECT_EQ(*link, c.link);
        }
    }
}

class ServiceTrustTest : public coretest::CoreTest {
protected:
};

TEST_F(ServiceTrustTest, SystemRootsPlusTheBundlesRootCaOrTheFileGiven) {
    // The real resources hold no "rootca.pem": the system's roots alone.
    auto trust = ServiceTrust::policy();
    EXPECT_TRUE(trust.systemRoots);
    EXPECT_TRUE(trust.caFiles.empty());

    coretest::TempFolder bundle;
    auto bundled = bundle.write("rootca.pem", "-----BEGIN CERTIFICATE-----\n");
    coretest::ScopedEnv useBundle("QUORVANE_BUNDLE", bundle.path().string());
    trust = ServiceTrust::policy();
    EXPECT_TRUE(trust.systemRoots);
    EXPECT_EQ(trust.caFiles, std::vector<std::filesystem::path>{bundled});

    // HTTPManager's option sets the same policy.
    HTTPManager::sharedInstance().setCAFile("/tmp/other-ca.pem");
    EXPECT_EQ(ServiceTrust::policy().caFiles, std::vector<std::filesystem::path>{"/tmp/other-ca.pem"});
    HTTPManager::sharedInstance().setCAFile(std::nullopt);
    EXPECT_EQ(ServiceTrust::policy().caFiles, std::vector<std::filesystem::path>{bundled});
}

} // namespace

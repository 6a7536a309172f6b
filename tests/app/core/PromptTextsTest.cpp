// The sign-in prompts built in code, in both languages and with the policy clauses that are set.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "app/core/toolsFile.h"

namespace {

using coretest::CoreTest;

// Compares whole prompt sentences, punctuation included, with the texts toolsFile builds for the
// language stored in the user defaults, and checks how it finds bundle files. The language is read
// when a sentence is built, so each test stores or removes the key before calling. Just "en" gives
// English here; "zh-Hans", an unlisted language and no stored language all give Chinese.
class PromptTextsTest : public CoreTest {};

TEST_F(PromptTextsTest, PolicySentencesListOnlyTheRequiredClasses) {
    struct Case {
        const char* language; // nullptr: none stored
        bool lower, upper, digit, special;
        const char* required;
        const char* error;
    };
    // Every class but lowercase brings its separator along, so the flags false, true, false, false
    // give "must contain , uppercase letter". The special characters appear only when their flag
    // is set, although they are passed in each row.
    const Case cases[] = {
        {"en", true, true, true, true,
         "Password length 8-16 bits, must contain lowercase letter, uppercase letter, digit, special "
         "character:#$%.",
         "Incorrect password. Password length 8-16 bits, must contain lowercase letter, uppercase letter, "
         "digit, "
         "special character:#$%."},
        {"en", false, true, false, false, "Password length 8-16 bits, must contain , uppercase letter.",
         "Incorrect password. Password length 8-16 bits, must contain , uppercase letter."},
        {"zh-Hans", false, false, true, false, "密码长度8-16位，必须包含、数字。",
         "密码错误，密码长度为8-16位，必须包含、数字。"},
        {"zh-Hans", true, false, false, true, "密码长度8-16位，必须包含小写字母、特殊字符：#$%。",
         "密码错误，密码长度为8-16位，必须包含小写字母、特殊字符：#$%。"},
        {nullptr, true, true, false, false, "密码长度8-16位，必须包含小写字母、大写字母。",
         "密码错误，密码长度为8-16位，必须包含小写字母、大写字母。"},
        {"fr", false, false, false, false, "密码长度8-16位，必须包含。",
         "密码错误，密码长度为8-16位，必须包含。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.required);
        // Rows share one store, so a row without a language must remove what the row before it
        // left. The key is matched as spelled, here and in the code that builds the texts.
        if (c.language)
            pf::UserDefaults::standard().setString("langeuageset", c.language);
        else
            pf::UserDefaults::standard().removeObject("langeuageset");
        EXPECT_EQ(
            toolsFile::translationPasswordRequired("8", "16", "#$%", c.lower, c.upper, c.digit, c.special),
            c.required);
        EXPECT_EQ(toolsFile::passwordErr("8", "16", "#$%", c.lower, c.upper, c.digit, c.special), c.error);
    }
}

TEST_F(PromptTextsTest, FixedSentencesPlaceTheirValue) {
    pf::UserDefaults::standard().setString("langeuageset", "en");
    // The number is placed as given, already masked; the Chinese sentence below also puts +86
    // before it.
    EXPECT_EQ(
        toolsFile::twoFactorPrompt("138****0000"),
        "For your account security, two-factor authentication is required. Authentication Code will be sent "
        "to 138****0000.");
    // Only the remaining tries are filled in; the limit of 5 is part of the fixed text.
    EXPECT_EQ(
        toolsFile::loginPasswordErr("3"),
        "If login fails 5 times, the account will be locked, you have 3 more opportunities. Or to confirm if "
        "have company domain name.");
    EXPECT_EQ(toolsFile::translationPasswordExpiration("7"),
              "Your password has 7 days to expire. Please consider changing it as soon as possible.");

    pf::UserDefaults::standard().removeObject("langeuageset");
    EXPECT_EQ(toolsFile::twoFactorPrompt("138****0000"),
              "为了您的账号安全，将进行安全验证。验证码将发送至 +86 138****0000。");
    EXPECT_EQ(toolsFile::loginPasswordErr("3"),
              "登录失败超过5次，账号会被锁定，您还有3次机会。或请确认是否有企业域名。");
    EXPECT_EQ(toolsFile::translationPasswordExpiration("7"),
              "您的密码还有 7 天失效，为了不影响您的登录，请尽快更改。");
}

TEST_F(PromptTextsTest, BundleFileSplitsTheExtension) {
    // A path comes back only for something that exists in the bundle, otherwise an empty string.
    // Folders count too, as en.lproj shows.
    EXPECT_EQ(toolsFile::bundleFile("Info.plist"), std::string(QV_RESOURCES_DIR) + "/Info.plist");
    EXPECT_EQ(toolsFile::bundleFile("missing.pem"), "");
    EXPECT_EQ(toolsFile::bundleFile("en.lproj"), std::string(QV_RESOURCES_DIR) + "/en.lproj");
    EXPECT_EQ(toolsFile::bundleFile("en"), ""); // no extension: looked up with an empty type
}

} // namespace

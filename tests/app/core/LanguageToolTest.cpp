// The UI language: the first launch's choice from the system, the stored code across
// launches, switching with "changeLanguage", and lookups without a language bundle.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "app/core/Notifications.h"
#include "app/core/StringExtensions.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

using coretest::CoreTest;
using coretest::ScopedEnv;

// Drives LanguageTool through launches, language switches and lookups, with the environment pinned
// to an English system so that the machine's own locale cannot decide a result. The tests share
// state through LanguageTool's static functions and the "langeuageset" entry of the standard
// defaults. initUserLanguage or a setter has to run before a lookup can find a text, and a stored
// code takes precedence over the system's language.
class LanguageToolTest : public CoreTest {
protected:
    ScopedEnv m_language{"LANGUAGE", std::nullopt};
    // In a POSIX locale lookup LC_ALL and LC_MESSAGES win over LANG, so values inherited from the
    // shell could hide the LANG a test sets.
    ScopedEnv m_all{"LC_ALL", std::nullopt};
    ScopedEnv m_messages{"LC_MESSAGES", std::nullopt};
    ScopedEnv m_lang{"LANG", "en_US.UTF-8"};
};

TEST_F(LanguageToolTest, FirstLaunchTakesTheSystemsFirstPreferredLanguage) {
    struct Case {
        // A null pointer leaves the variable unset, which is a different case from an empty value.
        const char* language; // $LANGUAGE
        const char* lang;     // $LANG
        const char* code;
    };
    // Only the first entry of $LANGUAGE counts: "fr_FR:zh_CN" gives "en" although Chinese comes
    // second. Regional variants such as zh_TW and zh_HK map to "zh-Hans", and an empty $LANGUAGE
    // falls through to $LANG.
    const Case cases[] = {{"en_GB", "C", "en"},       {"zh_TW:en", "C", "zh-Hans"},
                          {"fr_FR:zh_CN", "C", "en"}, {nullptr, "zh_CN.UTF-8", "zh-Hans"},
                          {nullptr, "C", "en"},       {"", "zh_HK", "zh-Hans"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language ? c.language : "(unset)") + " / " + c.lang);
        // Without this, the code stored by the previous row would win and the new environment
        // would be ignored.
        pf::UserDefaults::standard().removeObject("langeuageset");
        ScopedEnv language("LANGUAGE", c.language ? std::optional<std::string>(c.language) : std::nullopt);
        ScopedEnv lang("LANG", c.lang);
        LanguageTool::initUserLanguage();
        EXPECT_EQ(LanguageTool::userLanguage(), c.code);
        ASSERT_TRUE(LanguageTool::bundle());
        EXPECT_EQ(LanguageTool::bundle()->path().filename(), std::string(c.code) + ".lproj");
    }
}

TEST_F(LanguageToolTest, StoredCodeOutlivesAChangeOfTheSystemLanguage) {
    {
        ScopedEnv language("LANGUAGE", "zh_CN");
        LanguageTool::initUserLanguage();
    }
    // The system now asks for English, so the "zh-Hans" expected below can come only from the
    // stored code.
    ScopedEnv language("LANGUAGE", "en_US");
    pf::UserDefaults::standard().reload(); // the next launch
    LanguageTool::resetForTesting();
    LanguageTool::initUserLanguage();
    EXPECT_EQ(LanguageTool::userLanguage(), "zh-Hans");
}

TEST_F(LanguageToolTest, ChoosingChinesePostsOnceAndEveryTableAnswersInChinese) {
    LanguageTool::initUserLanguage();
    EXPECT_EQ(localized("menu.exit"), "Quit Quorvane");
    int posts = 0;
    auto token = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [&](const pf::Notification&) { ++posts; });
    LanguageTool::chooseLanguage("中文");
    // The count is checked without running the loop, so the notification has to be delivered
    // before chooseLanguage returns.
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(localized("menu.exit"), "退出 Quorvane");
    EXPECT_EQ(LanguageTool::localizedString("CFBundleDisplayName", "InfoPlist"), "Quorvane 会议");
    // With a bundle loaded, an unknown key answers with itself; without one the answer is empty.
    EXPECT_EQ(localized("no.such.key"), "no.such.key");

    pf::UserDefaults::standard().reload(); // persisted under "langeuageset"
    EXPECT_EQ(pf::UserDefaults::standard().string("langeuageset"), "zh-Hans");

    LanguageTool::chooseLanguage("English");
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(localized("menu.exit"), "Quit Quorvane");
}

TEST_F(LanguageToolTest, SettingTheStoredCodeWritesNothingAndKeepsTheBundle) {
    LanguageTool::setUserlanguage("en");
    auto bundle = LanguageTool::bundle();
    ASSERT_TRUE(bundle);
    auto file = pf::UserDefaults::standard().file();
    ASSERT_TRUE(file.ok());
    // With the file gone, its reappearance would show that the second call wrote the defaults.
    std::filesystem::remove(*file);
    LanguageTool::setUserlanguage("en");
    EXPECT_FALSE(std::filesystem::exists(*file)); // not written again
    EXPECT_EQ(LanguageTool::bundle(), bundle);    // the same object

    int posts = 0;
    auto token = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [&](const pf::Notification&) { ++posts; });
    LanguageTool::chooseLanguage("English"); // the settings page posts even without a change
    EXPECT_EQ(posts, 1);
}

TEST_F(LanguageToolTest, WithoutABundleEveryTextIsEmpty) {
    EXPECT_FALSE(LanguageTool::bundle()); // before initUserLanguage
    EXPECT_EQ(localized("menu.exit"), "");
    // A code without a folder of its own does not fall back to English: there is no bundle, and
    // lookups stay empty.
    LanguageTool::setUserlanguage("fr"); // no fr.lproj
    EXPECT_FALSE(LanguageTool::bundle());
    EXPECT_EQ(localized("menu.exit"), "");
    EXPECT_EQ(LanguageTool::localizedString("CFBundleDisplayName", "InfoPlist"), "");
    // The missing bundle does not stick; the next code that has a folder brings the texts back.
    LanguageTool::setUserlanguage("zh-Hans");
    EXPECT_EQ(localized("menu.send"), "发送反馈");
}

} // namespace

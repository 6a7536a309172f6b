// Bundles over a real resources folder: Info.plist, resource lookup, language folders and the
// two fallbacks the application relies on (missing key -> key, missing language -> "").
#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "TempFolder.h"

namespace {

using pf::Bundle;

// These tests read bundles from a temporary resources folder that the fixture fills before each
// test and makes the main bundle through setMainPath. That path is process-wide state, so TearDown
// sets it back to empty, and QUORVANE_BUNDLE is held unset meanwhile. Each test starts at
// Bundle::main() and goes on to resource lookup or to a language bundle, whose tables supply the
// localized text.
class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_resources.write("Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.quorvane</string>
<key>cloudServerHttps</key><string>true</string>
</dict></plist>)");
        m_resources.write("ringtone.wav", "RIFF");
        m_resources.write("certs/rootca.pem", "PEM");
        m_resources.write("en.lproj/localization.strings", "\"menu.exit\" = \"Quit\";\n");
        m_resources.write("en.lproj/InfoPlist.strings", "CFBundleDisplayName = \"Quorvane\";\n");
        m_resources.write("zh-Hans.lproj/localization.strings", "\"menu.exit\" = \"退出\";\n");
        // The entry stops after the equals sign, so this table exists on disk but cannot be
        // parsed.
        m_resources.write("zh-Hans.lproj/broken.strings", "\"a\" = ");
        Bundle::setMainPath(m_resources.path());
    }
    void TearDown() override { Bundle::setMainPath({}); }

    pftest::TempFolder m_resources;
    // The environment wins over setMainPath, so a value inherited from the shell would send these
    // tests to another folder.
    pftest::ScopedEnv m_noOverride{"QUORVANE_BUNDLE", std::nullopt};
};

TEST_F(BundleTest, MainBundleReadsInfoPlistAndStaysTheSameObject) {
    auto main = Bundle::main();
    ASSERT_TRUE(main->exists());
    EXPECT_EQ(main->bundleIdentifier(), "com.example.quorvane");
    EXPECT_EQ(main->infoDictionary().find("cloudServerHttps")->stringOr(""), "true");
    // This compares the shared pointers, so a second object for the same path would fail.
    EXPECT_EQ(Bundle::main(), main);

    pftest::TempFolder other;
    // The variable is set after the main bundle has already been handed out, so main() has to look
    // at the environment again and not just return the object it gave before.
    pftest::ScopedEnv override("QUORVANE_BUNDLE", other.path().string());
    EXPECT_EQ(Bundle::main()->path(), other.path()); // the environment wins over setMainPath
    EXPECT_TRUE(Bundle::main()->infoDictionary().empty());
}

TEST_F(BundleTest, FindsResourcesAndRefusesPathsLeavingTheBundle) {
    auto main = Bundle::main();
    EXPECT_EQ(main->pathForResource("ringtone", "wav"), m_resources / "ringtone.wav");
    EXPECT_EQ(main->pathForResource("ringtone.wav", ""), m_resources / "ringtone.wav");
    EXPECT_EQ(main->pathForResource("rootca", "pem", "certs"), m_resources / "certs/rootca.pem");
    EXPECT_EQ(main->pathForResource("zh-Hans", "lproj"), m_resources / "zh-Hans.lproj");
    // No folder is named here and the top level has no InfoPlist.strings, so the match comes from
    // en.lproj.
    EXPECT_EQ(main->pathForResource("InfoPlist", "strings"), m_resources / "en.lproj/InfoPlist.strings");
    EXPECT_FALSE(main->pathForResource("missing", "wav"));

    pftest::TempFolder outer;
    outer.write("Resources/inside.txt", "x");
    // The file really exists one level above the bundle, so the lookups below fail because they
    // leave the folder and not because nothing is there.
    outer.write("outside.txt", "x");
    auto nested = Bundle::atPath(outer / "Resources");
    EXPECT_TRUE(nested->pathForResource("inside", "txt"));
    EXPECT_FALSE(nested->pathForResource("../outside", "txt"));
    EXPECT_FALSE(nested->pathForResource("outside", "txt", ".."));
    EXPECT_FALSE(nested->pathForResource("outside", "txt", outer.path().string()));
    EXPECT_FALSE(nested->pathForResource("..", ""));
}

TEST_F(BundleTest, LocalizedStringsFallBackToKeyOrEmptyText) {
    auto main = Bundle::main();
    auto english = main->languageBundle("en");
    auto chinese = main->languageBundle("zh-Hans");
    // There is no fr.lproj, yet the result is a usable object: it answers exists() with false and
    // gives empty text, so callers need no null check.
    auto french = main->languageBundle("fr");
    struct Case {
        std::shared_ptr<Bundle> bundle;
        const char* key;
        const char* table;
        const char* expected;
    };
    const Case cases[] = {
        {english, "menu.exit", "localization", "Quit"},
        {chinese, "menu.exit", "localization", "退出"},
        {chinese, "menu.unknown", "localization", "menu.unknown"}, // missing key: the key
        {chinese, "menu.exit", "noSuchTable", "menu.exit"},        // missing table: the key
        {chinese, "a", "broken", "a"},                             // broken table: the key
        {french, "menu.exit", "localization", ""},                 // missing language: empty
        {main->languageBundle("../zh-Hans"), "menu.exit", "localization", ""},
        {main, "CFBundleDisplayName", "InfoPlist", "Quorvane"}, // development language
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bundle->path()) + " " + c.key);
        EXPECT_EQ(c.bundle->localizedString(c.key, c.table), c.expected);
    }
    EXPECT_FALSE(french->exists());
}

TEST_F(BundleTest, TablesAreReadOnceAndKept) {
    auto chinese = Bundle::main()->languageBundle("zh-Hans");
    // This first lookup loads the table. Without it the rewrite below would come before the first
    // read and the old text could not be expected.
    EXPECT_EQ(chinese->localizedString("menu.exit", "localization"), "退出");
    m_resources.write("zh-Hans.lproj/localization.strings", "\"menu.exit\" = \"changed\";\n");
    EXPECT_EQ(chinese->localizedString("menu.exit", "localization"), "退出");
    // A new call to languageBundle reads the changed file, so the kept table belongs to the bundle
    // object and lasts no longer than that object.
    EXPECT_EQ(Bundle::main()->languageBundle("zh-Hans")->localizedString("menu.exit", "localization"),
              "changed");
}

} // namespace

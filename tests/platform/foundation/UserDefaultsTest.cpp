// User defaults in a temporary home: typed reads, writes on every change, survival across a
// reload, and refusal of values a property list cannot hold.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "TempFolder.h"

namespace {

using pf::UserDefaults;
using pf::Value;

// Runs user defaults against a real property list file in a temporary home. QUORVANE_HOME points
// at that home, and an object built from an identifier keeps its file under Library/Preferences
// there. The tests change values through the setters, then judge the outcome by the file itself,
// by a second object that reads it, or by what synchronize returns. The last test leaves the
// fixture aside and uses the shared standard() object, whose file is named after the main bundle's
// identifier.
class UserDefaultsTest : public ::testing::Test {
protected:
    // Spelled out here instead of asked of the class, so that the tests also pin down where the
    // file lies.
    std::filesystem::path file() const { return m_home / "Library/Preferences/com.example.quorvane.plist"; }

    pftest::TempFolder m_home;
    // The initializer reads m_home.path(), and members are built in the order declared, so m_home
    // has to stay above this one.
    pftest::ScopedEnv m_env{"QUORVANE_HOME", m_home.path().string()};
};

TEST_F(UserDefaultsTest, ChangesAreWrittenAtOnceAndSurviveAReload) {
    {
        UserDefaults defaults("com.example.quorvane");
        EXPECT_FALSE(defaults.string("langeuageset"));
        defaults.setString("langeuageset", "zh-Hans");
        defaults.setBoolean("flag", true);
        defaults.setInteger("count", 42);
        defaults.setReal("ratio", 0.5);
        defaults.setObject("Ylogin", pf::Dictionary{{"accout", "alice"}});
        defaults.setString("gone", "soon");
        defaults.removeObject("gone");
        // Checked while the object is still alive, so a write made only by its destructor would
        // not pass.
        EXPECT_TRUE(std::filesystem::exists(file())); // no synchronize needed
    }
    UserDefaults reloaded("com.example.quorvane");
    EXPECT_EQ(reloaded.string("langeuageset"), "zh-Hans");
    EXPECT_TRUE(reloaded.boolean("flag"));
    EXPECT_EQ(reloaded.integer("count"), 42);
    EXPECT_EQ(reloaded.real("ratio"), 0.5);
    EXPECT_EQ(reloaded.object("Ylogin"), Value(pf::Dictionary{{"accout", "alice"}}));
    EXPECT_TRUE(reloaded.object("gone").isNull());
    // Vectors compare in order: the keys must come back from the file in the order they were first
    // set, with no trace of "gone".
    EXPECT_EQ(reloaded.dictionaryRepresentation().keys(),
              (std::vector<std::string>{"langeuageset", "flag", "count", "ratio", "Ylogin"}));
    EXPECT_TRUE(reloaded.synchronize());
}

TEST_F(UserDefaultsTest, TypedReadsDoNotConvertTexts) {
    UserDefaults defaults("com.example.quorvane");
    defaults.setString("textTrue", "true");
    defaults.setInteger("two", 2);
    struct Case {
        const char* key;
        bool boolean;
        std::int64_t integer;
        bool hasString;
    };
    // The text "true" reads as false and 0, just like a missing key, so those two reads cannot
    // tell the cases apart; string() can. The integer 2 does read as true, but not as a text.
    const Case cases[] = {
        {"textTrue", false, 0, true}, {"two", true, 2, false}, {"missing", false, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(defaults.boolean(c.key), c.boolean);
        EXPECT_EQ(defaults.integer(c.key), c.integer);
        EXPECT_EQ(defaults.string(c.key).has_value(), c.hasString);
    }
}

TEST_F(UserDefaultsTest, ReloadReadsChangesMadeByAnotherWriter) {
    UserDefaults defaults("com.example.quorvane");
    defaults.setBoolean("flag", true);
    ASSERT_TRUE(pf::PropertyList::writeFile(file(), pf::Dictionary{{"flag", false}, {"other", "x"}}));
    // The file already says false: reads are answered from memory until reload() is called.
    EXPECT_TRUE(defaults.boolean("flag"));
    defaults.reload();
    EXPECT_FALSE(defaults.boolean("flag"));
    EXPECT_EQ(defaults.string("other"), "x");
}

// A broken file may still hold the sign-in entries of an earlier release: it starts the
// defaults empty and is kept aside, never overwritten, when the first change is written.
TEST_F(UserDefaultsTest, ABrokenFileIsKeptAsideWhenTheNextChangeIsWritten) {
    // Two ways to be unusable: this one stops in the middle of an element, while the next is well
    // formed but has an array where a dictionary must be.
    const std::string cut = "<plist><dict><key>Ylogin</key><dict><key>accout</key><string>alice";
    const std::string list = "<plist><array><string>x</string></array></plist>";
    struct Case {
        const char* name;
        const std::string* bytes;
        const char* reason;
    };
    const Case cases[] = {{"cut short", &cut, "malformed XML"}, {"a list", &list, "expected a dictionary"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, so that the file counts below start from nothing.
        std::filesystem::remove_all(m_home / "Library");
        m_home.write("Library/Preferences/com.example.quorvane.plist", *c.bytes);
        UserDefaults defaults("com.example.quorvane");
        EXPECT_TRUE(defaults.dictionaryRepresentation().empty());

        // Capture starts after the constructor has run, so the reason looked for below has to be
        // logged by the first change, not only when the file is read.
        testing::internal::CaptureStderr();
        defaults.setBoolean("flag", true);
        std::string log = testing::internal::GetCapturedStderr();

        // The new file holds just this change; nothing is salvaged from the broken one.
        EXPECT_EQ(pf::PropertyList::readFile(file()).value(), Value(pf::Dictionary{{"flag", true}}));
        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(file().parent_path()))
            if (entry.path().filename().string().starts_with("com.example.quorvane.plist.corrupt-"))
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(pftest::readFile(aside[0]), *c.bytes);
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_NE(log.find("kept it as " + aside[0].string()), std::string::npos) << log;
        defaults.setBoolean("flag", false); // kept aside once
        // Two entries: the current file and the one kept aside. A third would mean that the second
        // write had set a file aside again or left something behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file().parent_path()), {}), 2);
    }
}

TEST_F(UserDefaultsTest, RefusesUnstorableValuesWithoutLosingOthers) {
    UserDefaults defaults("com.example.quorvane");
    defaults.setString("kept", "yes");
    // The null sits one level down, yet the whole object is refused, not just its inner entry.
    defaults.setObject("bad", pf::Dictionary{{"inner", Value()}});
    EXPECT_TRUE(defaults.object("bad").isNull());
    // The setter itself reports nothing here; the refusal comes out at the next synchronize.
    auto sync = defaults.synchronize();
    ASSERT_FALSE(sync);
    EXPECT_NE(sync.error().message.find("\"bad\" not stored"), std::string::npos) << sync.error().message;
    EXPECT_TRUE(defaults.synchronize()); // reported once
    EXPECT_EQ(pf::PropertyList::readFile(file()).value(), Value(pf::Dictionary{{"kept", "yes"}}));
}

TEST_F(UserDefaultsTest, AFailedWriteIsRetriedBySynchronize) {
    UserDefaults defaults("com.example.quorvane");
    // This first write succeeds and makes the parent folders, so that a folder can take the file's
    // place below.
    defaults.setString("a", "1");
    // A folder in the file's place makes the replacing rename fail, whatever our rights.
    std::filesystem::remove(file());
    std::filesystem::create_directory(file());
    defaults.setString("a", "2");
    EXPECT_FALSE(defaults.synchronize());
    std::filesystem::remove(file());
    // No setter is called in between: synchronize has to remember that "2" never reached the disk
    // and write it once the way is free.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults("com.example.quorvane").string("a"), "2");
}

TEST_F(UserDefaultsTest, AnIdentifierThatCannotNameAFileKeepsValuesInMemory) {
    // Joined to Library/Preferences, this name would lead to Library/escape.plist, the path
    // checked at the end.
    UserDefaults defaults("../escape");
    defaults.setString("a", "1");
    EXPECT_EQ(defaults.string("a"), "1");
    auto sync = defaults.synchronize();
    ASSERT_FALSE(sync);
    EXPECT_EQ(sync.error().code, EINVAL);
    EXPECT_FALSE(std::filesystem::exists(m_home / "Library/escape.plist"));
}

} // namespace

namespace {

TEST(StandardUserDefaults, AreNamedByTheMainBundleIdentifier) {
    pftest::TempFolder home, resources;
    pftest::ScopedEnv env("QUORVANE_HOME", home.path().string());
    // Unset for this test, so that a value from the surrounding environment cannot play a part.
    pftest::ScopedEnv noBundle("QUORVANE_BUNDLE", std::nullopt);
    resources.write("Info.plist",
                    "<plist><dict><key>CFBundleIdentifier</key><string>com.example.standard</string>"
                    "</dict></plist>");
    // Comes before standard() is asked for, since the file expected below is named after the
    // identifier in this Info.plist.
    pf::Bundle::setMainPath(resources.path());
    UserDefaults& defaults = UserDefaults::standard();
    defaults.reload(); // this home, not whatever an earlier test left
    defaults.setString("langeuageset", "en");
    EXPECT_EQ(&UserDefaults::standard(), &defaults);
    EXPECT_EQ(pf::PropertyList::readFile(home / "Library/Preferences/com.example.standard.plist").value(),
              Value(pf::Dictionary{{"langeuageset", "en"}}));
    // The main path is shared by the whole process and `resources` is deleted when the test ends,
    // so the path is cleared instead of left pointing at a removed folder.
    pf::Bundle::setMainPath({});
}

} // namespace

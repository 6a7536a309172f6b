// The utility toolbox: timers, colours, names, versions, URL queries, JSON texts, the chat's
// time labels against a fixed now and zone, dictionaries kept as property lists, and the bundle's
// pictures as the engine (by path) and the windows (by name) find them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "CoreFixture.h"
#include "app/core/KPUtils.h"
#include "app/core/toolsFile.h"
#include "platform/foundation/PropertyList.h"
#include "platform/kpsdk/KPJoinNumber.h"
#include "platform/ui/Image.h"

namespace {

using coretest::CoreTest;
using pf::ui::Color;

// Checks the text, time, link and bundle helpers mostly as tables, where a row pairs an input with
// its exact result and SCOPED_TRACE names the row that failed. The link tests also compare two
// maskers with each other and search their output for remains of the secret. Time labels depend on
// the zone and on now, so a derived fixture fixes the zone and the tests set the run loop's wall
// clock. The file tests point the main bundle at temporary folders or write into the fixture's
// Documents folder.
class ToolboxTest : public CoreTest {};

// The hours are not limited to two digits: 3725 is 1 * 3600 + 2 * 60 + 5 and gives 01:02:05, while
// 360000 gives 100:00:00. A negative duration shows as zero.
TEST_F(ToolboxTest, SecondsToTimer) {
    struct Case {
        std::int32_t seconds;
        const char* text;
    };
    for (const Case& c : {Case{0, "00:00:00"}, Case{59, "00:00:59"}, Case{3600, "01:00:00"},
                          Case{3725, "01:02:05"}, Case{36000, "10:00:00"}, Case{359999, "99:59:59"},
                          Case{360000, "100:00:00"}, Case{-5, "00:00:00"}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(KPUtils::formaterSecondsToTimer(c.seconds), c.text);
    }
}

// Surrounding blanks go first, then a 0x or 0X prefix, then a "#", which is why "0x#ff8800" is
// accepted. Exactly six characters must remain, otherwise the result is the clear colour. A pair
// that is not hexadecimal counts as 0 instead of spoiling the whole colour: "GG8800" gives 0, 136,
// 0.
TEST_F(ToolboxTest, ColourWithHexString) {
    const Color orange = Color::rgb255(255, 136, 0);
    struct Case {
        const char* text;
        Color colour;
    };
    for (const Case& c : {Case{"  #ff8800\n", orange}, Case{"0XFF8800", orange}, Case{"0x#ff8800", orange},
                          Case{"ff8800", orange}, Case{"FF88", Color::clear()}, Case{"#FF88001", Color::clear()},
                          Case{"#FFF", Color::clear()}, Case{"GG8800", Color::rgb255(0, 136, 0)},
                          Case{"", Color::clear()}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KPUtils::colorWithHexString(c.text), c.colour);
    }
}

// The name is trimmed for the comparison only: " t" matches as "t" and is replaced, but a blank
// name comes back with its spaces. Being one letter long is not the reason for a replacement,
// since "b" and "Z" stay as they are.
TEST_F(ToolboxTest, JudgeString) {
    struct Case {
        const char* name;
        const char* shown;
    };
    for (const Case& c : {Case{"?", "Mac"}, Case{"  ?  ", "Mac"}, Case{"a", "Mac"}, Case{" t", "Mac"},
                          Case{"ab", "ab"}, Case{"Z", "Z"}, Case{"b", "b"}, Case{"Bob Smith", "Bob Smith"},
                          Case{"", ""}, Case{"   ", "   "}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KPUtils::judgeString(c.name), c.shown);
    }
}

// Parts are compared as numbers, so 1.10 is above 1.9. When all shared parts are equal, the
// version with more parts is the greater one, even if the extra part is 0. Text after the digits
// is ignored ("3b" is 3), and a part without leading digits counts as 0. A missing version is
// below "1" and equal to another missing one.
TEST_F(ToolboxTest, CompareVersion) {
    using V = std::optional<std::string>;
    struct Case {
        V a, b;
        int result;
    };
    for (const Case& c : {Case{"1.10", "1.9", 1}, Case{"1.9", "1.10", -1}, Case{"1.2", "1.2.0", -1},
                          Case{"1.2.0", "1.2", 1}, Case{"2.0", "2.0", 0}, Case{"2.1.0", "2.0.9", 1},
                          Case{"2.0.9", "2.0.9", 0}, Case{"1.3b", "1.3", 0}, Case{"x.1", "0.1", 0},
                          Case{"", "0", 0}, Case{"", "1", -1}, Case{std::nullopt, std::nullopt, 0},
                          Case{std::nullopt, "1", -1}, Case{"1", std::nullopt, 1}}) {
        SCOPED_TRACE(c.a.value_or("(none)") + " vs " + c.b.value_or("(none)"));
        EXPECT_EQ(KPUtils::compareVersion(c.a, c.b), c.result);
    }
}

// A key that occurs more than once collects its values into an array in link order. A pair with a
// broken percent escape is dropped on its own, so "a=%zz&b=1" still yields b. When nothing usable
// is left, the result is no dictionary, not an empty one. A key without "=" becomes its own value
// next to other pairs, but alone in the query it yields nothing.
TEST_F(ToolboxTest, UrlParameters) {
    struct Case {
        const char* url;
        std::optional<pf::Dictionary> parameters;
    };
    const Case cases[] = {
        {"x://h?confid=1&password=2", pf::Dictionary{{"confid", "1"}, {"password", "2"}}},
        {"x://h?confid=1", pf::Dictionary{{"confid", "1"}}},
        {"x://h?confid", std::nullopt},
        {"x://h", std::nullopt},
        {"x://h?a=1&a=2&a=3", pf::Dictionary{{"a", pf::Array{"1", "2", "3"}}}},
        // Values keep their own "=" (tokens in base64).
        {"x://h?token=YWJj==&x=1", pf::Dictionary{{"token", "YWJj=="}, {"x", "1"}}},
        {"x://h?token=a=b", pf::Dictionary{{"token", "a=b"}}},
        // The fragment is not part of the last value.
        {"x://h?confid=1#join", pf::Dictionary{{"confid", "1"}}},
        {"x://h?a=1&b=2#top", pf::Dictionary{{"a", "1"}, {"b", "2"}}},
        {"x://h?name=%E4%BD%A0%20x&flag", pf::Dictionary{{"name", "你 x"}, {"flag", "flag"}}},
        {"x://h?a=%zz&b=1", pf::Dictionary{{"b", "1"}}},
        {"x://h?a=%zz", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto parameters = KPUtils::getURLParameters(c.url);
        // Must be an ASSERT: the expected value is dereferenced below on the strength of both
        // sides agreeing that there is one.
        ASSERT_EQ(parameters.has_value(), c.parameters.has_value());
        if (parameters) {
            EXPECT_EQ(pf::Value(*parameters), pf::Value(*c.parameters));
        }
    }
}

// Whatever the reader would take for a meeting's password ("secret" in every case) never reaches
// the log line, however the link spells the key or the "*" of a join number.
TEST_F(ToolboxTest, LinksForTheLogHideEveryPasswordTheReaderFinds) {
    struct Case {
        const char* url;
        const char* logged; // nullptr: as it is
    };
    // In a join number everything after the first "*" is the password, so "12*se*cret" becomes
    // "12*" followed by "***". Keys are matched in decoded form (%77 is "w", %2A is "*"), yet the
    // output keeps the link's own spelling. An empty password is left alone, because there is
    // nothing to hide, and so is the fragment.
    const Case cases[] = {
        {"x://h?confid=1&password=secret", "x://h?confid=1&password=***"},
        {"x://h?confid=1&pass%77ord=secret", "x://h?confid=1&pass%77ord=***"},
        {"x://h?%70assword=secret&port=1", "x://h?%70assword=***&port=1"},
        {"x://h?password=secret&password=secret", "x://h?password=***&password=***"},
        {"x://h?confid=12*secret", "x://h?confid=12****"},
        {"x://h?confid=12%2Asecret&port=1", "x://h?confid=12%2A***&port=1"},
        {"x://h?confid=12%2asecret", "x://h?confid=12%2a***"},
        {"x://h?co%6Efid=12*se*cret", "x://h?co%6Efid=12****"},
        {"x://h?confid=1&password=secret#password=x", "x://h?confid=1&password=***#password=x"},
        {"x://h?confid=12*", nullptr},
        {"x://h?confid=12&password=", nullptr},
        {"x://h?confid=1&password", nullptr}, // its own key and value
        {"x://h?passwords=x&confids=1*2", nullptr},
        {"x://h/join", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string logged = KPUtils::maskedLink(c.url);
        EXPECT_EQ(logged, c.logged ? c.logged : c.url);
        EXPECT_EQ(logged.find("secret"), std::string::npos);
        // Looks for the tail separately: masking that stopped at the second "*" of "se*cret" would
        // leave "cret", which a search for "secret" misses.
        EXPECT_EQ(logged.find("cret"), std::string::npos);
    }
}

// The media SDK logs the join number it is given with its own masking, which cannot use ours:
// for every "confid" value the link masking knows, it shows the number as the link's log does.
TEST_F(ToolboxTest, TheMediaSdksLogMasksAJoinNumberAsTheLinkMaskingDoes) {
    // No expected texts are listed, because the link masking supplies them. A new spelling added
    // here is therefore checked against both maskers at once.
    const char* const numbers[] = {
        "1001",
        "1001*secret",
        "1001*se*cret",
        "1001%2Asecret",
        "1001%2asecret",
        "1001*",
        "1001;password=secret",
        "1001;x=1;Pass_Word=secret;y=2",
        "1001;PASS-WORD=secret",
        "1001;pass%77ord=secret",
        "1001%3Bpassword%3Dsecret",
        "1001%3bpass%77ord%3dsecret",
        "1001;password=se*cret",
        "1001;passwords=x;password=",
        "1001;pass=x;word=y",
    };
    for (const char* number : numbers) {
        SCOPED_TRACE(number);
        const std::string sdkLog = KPJoinNumber::maskedLogText(number);
        // The SDK is given the bare number and the link masking a whole link, so the same prefix
        // is put before the SDK's text to make the two comparable.
        EXPECT_EQ("x://h?confid=" + sdkLog, KPUtils::maskedLink(std::string("x://h?confid=") + number));
        EXPECT_EQ(sdkLog.find("cret"), std::string::npos);
        // Searching backwards from position 0 can match only at the very start. The number itself
        // must stay readable, so hiding the whole text would not pass.
        EXPECT_EQ(sdkLog.rfind("1001", 0), 0u);
    }
}

// A key that reads as the password in another spelling (another case, a separator between its
// letters, or a ";key=value" part inside a pair, as a reader splitting at ";" would read it) is
// masked too, and a meeting number keeps nothing of such a part.
TEST_F(ToolboxTest, KeysThatReadAsThePasswordAreMaskedInEverySpellingAndNotKeptInANumber) {
    struct Case {
        const char* url;
        const char* logged; // nullptr: as it is
    };
    // %3B is ";" and %3D is "=", so "1001%3Bpassword%3Dsecret" hides a password part inside the
    // value of confid; only the secret is replaced and the escapes stay. In "12;password=se*cret"
    // the part's whole value is masked, not just what follows the "*". The unchanged rows show
    // that "passwords" is another key and that "pass" and "word" in separate parts are not joined.
    const Case cases[] = {
        {"x://h?confid=1&PASSWORD=secret", "x://h?confid=1&PASSWORD=***"},
        {"x://h?confid=1&pass+word=secret", "x://h?confid=1&pass+word=***"},
        {"x://h?confid=1&Pass_Word=secret&port=1", "x://h?confid=1&Pass_Word=***&port=1"},
        {"x://h?confid=1001;password=secret", "x://h?confid=1001;password=***"},
        {"x://h?confid=1001;x=2;PASS-WORD=secret;y=3", "x://h?confid=1001;x=2;PASS-WORD=***;y=3"},
        {"x://h?confid=1001%3Bpassword%3Dsecret&port=1", "x://h?confid=1001%3Bpassword%3D***&port=1"},
        {"x://h?confid=1001%3bpass%77ord%3dsecret", "x://h?confid=1001%3bpass%77ord%3d***"},
        {"x://h?confid=12;password=se*cret", "x://h?confid=12;password=***"},
        {"x://h?port=1;password=secret#a", "x://h?port=1;password=***#a"},
        {"x://h?x;password=secret", "x://h?x;password=***"},
        {"x://h?confid=1;passwords=x;password=", nullptr},
        {"x://h?confid=1;pass=x;word=y", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string logged = KPUtils::maskedLink(c.url);
        EXPECT_EQ(logged, c.logged ? c.logged : c.url);
        EXPECT_EQ(logged.find("secret"), std::string::npos);
        EXPECT_EQ(logged.find("cret"), std::string::npos);
    }

    // Unlike masking, storing removes the whole part together with its separator:
    // "1001;x=1;PassWord=secret;y=2" becomes "1001;x=1;y=2". A text that is nothing but such a
    // part becomes empty. The password after a "*" is kept, as in "1001*4321".
    struct Number {
        const char* given;
        const char* stored;
    };
    const Number numbers[] = {{"1001", "1001"},
                              {"1001*4321", "1001*4321"},
                              {"1001;password=secret", "1001"},
                              {"1001;x=1;PassWord=secret;y=2", "1001;x=1;y=2"},
                              {"password=secret", ""},
                              {"1001;pass%77ord=secret", "1001"},
                              {"1001;passwords=x", "1001;passwords=x"},
                              {"1001;password", "1001;password"}}; // no value: a part of the number
    for (const Number& n : numbers) {
        SCOPED_TRACE(n.given);
        EXPECT_EQ(KPUtils::withoutPasswordParts(n.given), n.stored);
    }
}

// A text that is not JSON and a missing text both give no dictionary, so callers have one failure
// to handle. A number in the JSON can be read back as an integer.
TEST_F(ToolboxTest, JsonTexts) {
    auto object = KPUtils::dictionaryWithJsonString(std::string(R"({"type":"join","id":7})"));
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ((*object)["type"].stringOr(""), "join");
    EXPECT_EQ((*object)["id"].asInteger(), 7);
    EXPECT_FALSE(KPUtils::dictionaryWithJsonString(std::string("not json")).has_value());
    EXPECT_FALSE(KPUtils::dictionaryWithJsonString(std::nullopt).has_value());
}

// The time zone is a process-wide setting, so it is set after the base set-up and put back to UTC
// before the base teardown; tests that run later must not inherit Shanghai.
class TimeLabelTest : public ToolboxTest {
protected:
    void SetUp() override {
        ToolboxTest::SetUp();
        ASSERT_TRUE(pf::setLocalTimeZone("Asia/Shanghai"));
    }
    void TearDown() override {
        pf::setLocalTimeZone("UTC");
        ToolboxTest::TearDown();
    }
};

// Days are calendar days in the local zone, so 01:00 in Shanghai counts as today although it is
// still the day before in UTC. The label starts with the part of the day for today, with 昨天 for
// yesterday and with the weekday for a near date, past or coming. Other dates of the year show
// month and day. The year is tested first: 31 December seen from 1 January gets a full date, not
// 昨天.
TEST_F(TimeLabelTest, LabelsAgainstNow) {
    // Times in Shanghai (UTC+8): Friday 2 April 2021 10:00 is now unless a case says otherwise.
    constexpr std::int64_t kFriday10 = 1617328800000;
    struct Case {
        const char* what;
        std::int64_t nowMs;
        std::int64_t ms;
        const char* label;
    };
    const Case cases[] = {
        {"this morning", kFriday10, 1617325500000, "上午 09:05"},
        {"this afternoon", kFriday10, 1617347400000, "下午 03:10"},
        {"today in Shanghai, yesterday in UTC", kFriday10, 1617296400000, "上午 01:00"},
        {"yesterday", kFriday10, 1617239100000, "昨天 上午09:05"},
        {"this week", kFriday10, 1617088200000, "星期二 下午03:10"},
        {"later this year", kFriday10, 1617584700000, "星期一 上午09:05"},
        {"older", kFriday10, 1616202300000, "03-20 09:05"},
        {"same day number a month ago", kFriday10, 1614647100000, "03-02 09:05"},
        {"other year", kFriday10, 1609376700000, "2020-12-31 09:05"},
        {"yesterday across a month", 1617235200000, 1617199200000, "昨天 下午10:00"},
        {"yesterday across a year", 1609462800000, 1609426800000, "2020-12-31 11:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for each row because the last two rows move now to the first day of a month and of a
        // year.
        pf::RunLoop::main().setWallNowMs(c.nowMs);
        EXPECT_EQ(KPUtils::getDateDisplayString(c.ms), c.label);
    }
}

// The text is read as UTC and labelled in the local zone: 01:05 becomes 09:05 in Shanghai. Seconds
// and fractions do not affect the label. Text that is not a valid time gives an empty label, and
// that includes 30 February, which has the right form but is no real day.
TEST_F(TimeLabelTest, Rfc3339Texts) {
    pf::RunLoop::main().setWallNowMs(1617328800000); // Friday 2 April 2021 10:00 in Shanghai
    struct Case {
        const char* text;
        const char* label;
    };
    // A text without a fraction first, then fractions of every length, in one process.
    for (const Case& c : {Case{"2021-04-02T01:05:03Z", "上午 09:05"}, Case{"2021-04-02T01:05:03.1Z", "上午 09:05"},
                          Case{"2021-04-02T01:05:03.12Z", "上午 09:05"}, Case{"2021-04-02T01:05:03.123Z", "上午 09:05"},
                          Case{"2021-04-02T01:05:03.123456Z", "上午 09:05"}, Case{"2021-04-01T01:05:03Z", "昨天 上午09:05"},
                          Case{"yesterday", ""}, Case{"", ""}, Case{"2021-02-30T01:05:03Z", ""}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KPUtils::userVisibleDateTimeStringForRFC3339DateTimeString(c.text), c.label);
    }
}

TEST_F(ToolboxTest, BundleValues) {
    coretest::TempFolder bundle;
    ASSERT_TRUE(pf::PropertyList::writeFile(bundle / "Info.plist",
                                            pf::Dictionary{{"CFBundleVersion", "2.0.9"}, {"cloudServerOnly", "true"}}));
    // These four bytes are not a playable sound; the look-up depends on the file being there, not
    // on its content.
    bundle.write("ringtone.wav", "RIFF");
    pf::Bundle::setMainPath(bundle.path());
    EXPECT_EQ(KPUtils::getLocalAppVersion(), "2.0.9");
    // The setting is stored and returned as the text "true", not as a boolean, so callers compare
    // strings.
    EXPECT_EQ(KPUtils::getCloudServerOnly(), "true");
    EXPECT_EQ(KPUtils::bundleFile("ringtone.wav"), (bundle / "ringtone.wav").string());
    EXPECT_FALSE(KPUtils::bundleFile("missing.wav").has_value());

    coretest::TempFolder empty;
    // In a folder without Info.plist both values are absent rather than empty, and a caller can
    // tell the difference.
    pf::Bundle::setMainPath(empty.path());
    EXPECT_FALSE(KPUtils::getLocalAppVersion().has_value());
    EXPECT_FALSE(KPUtils::getCloudServerOnly().has_value());
}

// A picture name is one file: the engine, handed a path by the bundle's resource look-up, and a
// window, asking for a named image, show the same drawing.
TEST_F(ToolboxTest, EveryBundlePictureNameIsOneFileThatBothLookUpsFind) {
    namespace fs = std::filesystem;
    // Keyed by the name without its extension, because that is what a window asks for: a.png and
    // a.jpg would collide even though their file names differ.
    std::map<std::string, std::vector<std::string>> filesByName;
    // Walks the resource tree recursively, since two subfolders can each hold a picture of the
    // same name.
    for (const auto& entry : fs::recursive_directory_iterator(QV_RESOURCES_DIR)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".gif")
            filesByName[entry.path().stem().string()].push_back(entry.path().string());
    }
    for (const auto& [name, files] : filesByName) {
        SCOPED_TRACE(name);
        // Prints the first and the last path found, which for a pair of duplicates names both
        // files.
        EXPECT_EQ(files.size(), 1u) << files.front() << " and " << files.back();
    }

    pf::ui::Image::addMainBundleSearchDirectory(); // as the program does at start
    // The path look-up takes the name with its extension, the named look-up takes it without.
    for (const char* file :
         {"image_defaultuser.png", "bg_videomute.png", "audioUserBg.jpg", "contentPauseImage.png"}) {
        SCOPED_TRACE(file);
        const std::string path = toolsFile::bundleFile(file);
        // This look-up reports a missing file as an empty path, unlike the one in KPUtils, which
        // returns an empty optional.
        ASSERT_FALSE(path.empty());
        auto read = pf::ui::Image::fromFile(path);
        ASSERT_TRUE(read.ok()) << read.error().message;
        auto named = pf::ui::Image::named(fs::path(file).stem().string());
        ASSERT_NE(named, nullptr);
        // Compares the pixels, so the two look-ups have to reach the same drawing and not merely
        // both find something.
        EXPECT_EQ(named->bitmap(), read.value()->bitmap());
    }
}

// Saving and loading both take a name without its extension and work in Documents, where ".plist"
// is added. The round trip has to keep the types too: "memory" comes back as an integer, not as
// text.
TEST_F(ToolboxTest, PlistFilesInDocuments) {
    const pf::Dictionary info{{"cpu", "x86_64"}, {"memory", std::int64_t{16}}};
    PlistUtils::saveUserInfoPlistFile(info, "computerinfo");
    EXPECT_TRUE(std::filesystem::exists(documents() / "computerinfo.plist"));
    auto loaded = PlistUtils::loadUserInfoPlistFilewithFileName("computerinfo");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(pf::Value(*loaded), pf::Value(info));

    EXPECT_FALSE(PlistUtils::loadUserInfoPlistFilewithFileName("missing").has_value());
    // A readable property list whose root is an array: loading has to refuse it, because callers
    // are promised a dictionary.
    ASSERT_TRUE(pf::PropertyList::writeFile(documents() / "list.plist", pf::Array{"a"}));
    EXPECT_FALSE(PlistUtils::loadUserInfoPlistFilewithFileName("list").has_value());

    // A name that would leave Documents writes nothing.
    PlistUtils::saveUserInfoPlistFile(info, "../escaped");
    // Looks beside Documents, which is where "../escaped" would lead if it were simply appended to
    // the folder's path.
    EXPECT_FALSE(std::filesystem::exists(documents().parent_path() / "escaped.plist"));
    EXPECT_FALSE(PlistUtils::loadUserInfoPlistFilewithFileName("../escaped").has_value());
}

} // namespace

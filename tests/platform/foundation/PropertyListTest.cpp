// Property lists through libplist: types survive both formats, Apple-written XML reads as
// expected, bad input is refused with the source named, and files are replaced atomically.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/foundation/PropertyList.h"
#include "HostilePlists.h"
#include "TempFolder.h"

namespace {

using pf::PlistFormat;
using pf::PropertyList;
using pf::Value;

// A settings-like dictionary where Booleans and look-alike texts sit side by side.
Value sample() {
    pf::Dictionary profile{{"name", "张三"}, {"emoji", "👍🏽"}, {"empty", ""}};
    return pf::Dictionary{
        {"enableHD", true},
        {"enableCamera", false},
        {"textTrue", "true"},
        {"textYes", "YES"},
        {"one", 1},
        {"negative", -5},
        {"largest", std::numeric_limits<long long>::max()},
        {"realOne", 1.0},
        {"tenth", 0.1},
        {"bytes", pf::Data{0, 1, 0xFF, 0}},
        {"date", pf::Date{1'600'000'000}},
        {"epoch2001", pf::Date{978'307'200}},
        {"history", pf::Array{"456", "123", Value(pf::Array{}), Value(pf::Dictionary{})}},
        {"profile", profile},
        {"markup", "a<b>&\"c\"</string>"},
    };
}

TEST(PropertyList, RoundTripKeepsTypesValuesAndOrderInBothFormats) {
    for (PlistFormat format : {PlistFormat::xml, PlistFormat::binary}) {
        SCOPED_TRACE(format == PlistFormat::xml ? "xml" : "binary");
        Value original = sample();
        auto bytes = PropertyList::serialize(original, format);
        ASSERT_TRUE(bytes) << bytes.error().message;
        auto back = PropertyList::parse(*bytes);
        ASSERT_TRUE(back) << back.error().message;
        EXPECT_EQ(*back, original); // Value equality compares types: true != "true", 1 != 1.0
        EXPECT_EQ(back->asDictionary()->keys(), original.asDictionary()->keys());
        EXPECT_TRUE((*back)["enableHD"].isBool());
        EXPECT_TRUE((*back)["textTrue"].isString());
        EXPECT_TRUE((*back)["realOne"].isReal());
        EXPECT_TRUE((*back)["one"].isInteger());
    }
}

// Past 64 KiB of objects libplist writes 3-byte offsets, which the check before reading must take.
TEST(PropertyList, ReadsBackALargeBinaryListItWrote) {
    pf::Array texts;
    for (int i = 0; i < 8000; ++i)
        texts.push_back(Value("setting " + std::to_string(i)));
    auto bytes = PropertyList::serialize(Value(texts), PlistFormat::binary);
    ASSERT_TRUE(bytes) << bytes.error().message;
    ASSERT_GT(bytes->size(), 65536u);
    EXPECT_EQ(static_cast<unsigned char>((*bytes)[bytes->size() - 26]), 3u); // the offsets' width
    auto back = PropertyList::parse(*bytes);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, Value(texts));
}

TEST(PropertyList, BinaryKeepsFractionsOfSecondsAndXmlKeepsWholeSeconds) {
    Value date = pf::Date{1'600'000'000.25};
    auto binary = PropertyList::parse(PropertyList::serialize(date, PlistFormat::binary).value());
    ASSERT_TRUE(binary);
    EXPECT_DOUBLE_EQ(binary->asDate()->secondsSince1970, 1'600'000'000.25);
    auto xml = PropertyList::serialize(date, PlistFormat::xml);
    ASSERT_TRUE(xml);
    EXPECT_NE(xml->find("<date>2020-09-13T12:26:40Z</date>"), std::string::npos) << *xml;
}

TEST(PropertyList, ReadsXmlAsAppleWritesIt) {
    const char* text = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>zeta</key><true/>
	<key>alpha</key><string>false</string>
	<key>port</key><integer>8443</integer>
	<key>ratio</key><real>0.5</real>
	<key>since</key><date>2001-01-01T00:00:10Z</date>
	<key>blob</key><data>AAEC</data>
	<key>escaped</key><string>&lt;&amp;&#x4E2D;</string>
</dict>
</plist>)";
    auto value = PropertyList::parse(text, "Info.plist");
    ASSERT_TRUE(value) << value.error().message;
    EXPECT_EQ(value->asDictionary()->keys(),
              (std::vector<std::string>{"zeta", "alpha", "port", "ratio", "since", "blob", "escaped"}));
    EXPECT_EQ((*value)["zeta"], Value(true));
    EXPECT_EQ((*value)["alpha"], Value("false"));
    EXPECT_EQ((*value)["port"], Value(8443));
    EXPECT_EQ((*value)["ratio"], Value(0.5));
    EXPECT_EQ((*value)["since"], Value(pf::Date{978'307'210}));
    EXPECT_EQ((*value)["blob"], Value(pf::Data{0, 1, 2}));
    EXPECT_EQ((*value)["escaped"], Value("<&中"));
}

TEST(PropertyList, RefusesMalformedInputNamingTheSource) {
    const char* cases[] = {
        "",
        "not a property list",
        "<plist><dict><key>a</key><string>x</dict></plist>", // mismatched tags
        "<plist><dict><string>value without key</string></dict></plist>",
        "<plist><dict><key>a</key><true/>", // cut short
        "bplist00\x01\x02garbage-garbage-garbage-garbage-garbage",
    };
    for (const char* bytes : cases) {
        SCOPED_TRACE(bytes);
        auto value = PropertyList::parse(bytes, "parameter.plist");
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error().code, EINVAL);
        EXPECT_EQ(value.error().message.rfind("parameter.plist: ", 0), 0u) << value.error().message;
    }
}

// A binary list of one dictionary {key: true}: the header, three objects, the offset table
// and the trailer, as Apple's writer lays them out.
std::string binaryDictionaryWithKey(std::string_view keyObject) {
    std::string bytes = "bplist00";
    bytes += "\xD1\x01\x02"; // a dictionary of one entry: key object 1, value object 2
    bytes += keyObject;
    bytes += '\x09'; // true
    const auto offsetTable = static_cast<char>(bytes.size());
    bytes += {'\x08', '\x0B', static_cast<char>(11 + keyObject.size())};
    bytes += std::string(6, '\0') + "\x01\x01";                    // offset and reference widths
    bytes += std::string(7, '\0') + '\x03' + std::string(8, '\0'); // three objects, root 0
    bytes += std::string(7, '\0') + offsetTable;
    return bytes;
}

TEST(PropertyList, RefusesKeysHoldingNulInsteadOfAborting) {
    using namespace std::string_literals;
    // libplist aborts the program when asked for a UTF-16 key holding U+0000, and cuts an
    // ASCII key at its NUL (merging "a\0" into "a"): such lists are refused before it reads them.
    struct Case {
        std::string bytes;
        bool accepted;
    };
    const Case cases[] = {
        {binaryDictionaryWithKey("\x52\x61\x62"s), true},
        {binaryDictionaryWithKey("\x62\0a\0b"s), true},          // UTF-16 key "ab"
        {binaryDictionaryWithKey("\x52\x61\0"s), false},         // ASCII key "a\0"
        {binaryDictionaryWithKey("\x62\0a\0\0"s), false},        // UTF-16 key "a\0"
        {binaryDictionaryWithKey("\x62\0\0\0b"s), false},        // UTF-16 key "\0b"
        {binaryDictionaryWithKey("\x5F\x10\x02\x61\0"s), false}, // its length as an integer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        auto value = PropertyList::parse(c.bytes, "hostile.plist");
        ASSERT_EQ(value.ok(), c.accepted) << (value ? "" : value.error().message);
        if (value) {
            EXPECT_EQ(*value, Value(pf::Dictionary{{"ab", true}}));
        } else {
            EXPECT_EQ(value.error().code, EINVAL);
            EXPECT_EQ(value.error().message.rfind("hostile.plist: malformed", 0), 0u);
        }
    }
}

// libplist recurses once per level when it frees a list (200,000 levels of XML overflow the
// stack there) and unfolds shared binary containers into copies, so the shape is measured
// before it reads anything. Markup that a reader might take for tags, hidden in comments,
// quotes and the like, can only make the measure deeper.
TEST(PropertyList, RefusesHostileShapesBeforeLibplistReadsThem) {
    using pftest::binaryArray;
    using pftest::binaryPlist;
    auto repeated = [](std::string_view piece, int times, std::string_view tail = "") {
        std::string text = "<plist>";
        for (int i = 0; i < times; ++i)
            text += piece;
        return text + std::string(tail) + "</plist>";
    };
    constexpr const char* kDeep = "nested deeper than 512 levels";
    constexpr const char* kUnfolds = "unfolds into more values than it has bytes";
    constexpr const char* kBroken = "malformed binary property list";
    struct Case {
        const char* name;
        std::string bytes;
        const char* refusal; // nullptr: parsed
    };
    const Case cases[] = {
        {"XML, 511 levels", pftest::deepXmlPlist(511), nullptr},
        {"XML, 200,000 levels", pftest::deepXmlPlist(200'000), kDeep},
        {"XML, 10,000 empty arrays side by side", repeated("<array/>", 10'000), nullptr},
        {"XML, a comment between levels", repeated("<array><!-- a > b --><array></array></array>", 3),
         nullptr},
        {"XML, closings hidden in comments", repeated("<array><!-- </array> -->", 1000), kDeep},
        {"XML, closings hidden in comments that hold '>'", repeated("<array><!-- > </array> -->", 1000),
         kDeep},
        {"XML, closings hidden in attributes", repeated("<array a=\"</array>\">", 1000), kDeep},
        {"XML, closings hidden in processing instructions", repeated("<array><?x </array>?>", 1000), kDeep},
        {"XML, closings hidden in CDATA", repeated("<array><![CDATA[</array>]]>", 1000), kDeep},
        {"XML, starts hidden in attributes", repeated("<plist a='<array>'>", 1000), kDeep},
        {"XML, self-closing forms a reader may open", repeated("<array x=\"1\"/>", 1000), kDeep},
        {"binary, 30 levels", pftest::deepBinaryPlist(30), nullptr},
        {"binary, 100,000 levels", pftest::deepBinaryPlist(100'000), kDeep},
        {"binary, 64 levels each holding the next twice", pftest::deepBinaryPlist(64, 2), kUnfolds},
        {"binary, an array holding itself", binaryPlist({binaryArray({0})}), kBroken},
        {"binary, a reference past the objects", binaryPlist({binaryArray({1})}), kBroken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = PropertyList::parse(c.bytes, "hostile.plist");
        ASSERT_EQ(value.ok(), c.refusal == nullptr) << (value ? "" : value.error().message);
        if (value) continue;
        EXPECT_EQ(value.error().code, EINVAL);
        EXPECT_EQ(value.error().message.rfind("hostile.plist: ", 0), 0u) << value.error().message;
        EXPECT_NE(value.error().message.find(c.refusal), std::string::npos) << value.error().message;
    }
    auto big = PropertyList::parse(std::string(PropertyList::kMaxBytes + 1, ' '), "big.plist");
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().code, EFBIG);
}

TEST(PropertyList, RefusesValuesItCannotStoreAndNamesWhere) {
    struct Case {
        Value value;
        const char* where;
    };
    const Case cases[] = {
        {pf::Dictionary{{"list", pf::Array{1, Value()}}}, "root.list[1]: null"},
        {Value(), "root: null"},
        {pf::Dictionary{{"t", std::string("a\0b", 3)}}, "root.t: a text holds a NUL"},
        // libplist writes such texts as a binary list that no reader accepts, itself included.
        {pf::Dictionary{{"t", "caf\xE9"}}, "root.t: a text is not valid UTF-8"},
        {pf::Dictionary{{"\xE2", 1}}, "root.\xE2: a key is not valid UTF-8"},
        {pf::Dictionary{{"when", pf::Date{4'102'444'800}}}, "root.when: date out of the range"}, // 2100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        for (PlistFormat format : {PlistFormat::xml, PlistFormat::binary}) {
            auto bytes = PropertyList::serialize(c.value, format);
            ASSERT_FALSE(bytes);
            EXPECT_NE(bytes.error().message.find(c.where), std::string::npos) << bytes.error().message;
        }
    }
}

// `leaf` under `levels` containers, dictionaries and arrays in turn, below a root dictionary:
// the leaf lies at depth `levels` + 1 as the reader counts (the root is 0).
Value nestedUnderRoot(int levels, Value leaf) {
    Value value = std::move(leaf);
    for (int i = 0; i < levels; ++i)
        value = i % 2 ? Value(pf::Array{std::move(value)}) : Value(pf::Dictionary{{"p", std::move(value)}});
    return pf::Dictionary{{"p2pDictionary", std::move(value)}};
}

// The writer refuses exactly the nesting the reader refuses: what it writes reads back, in both
// formats, and what it would not read is never written.
TEST(PropertyList, WritesExactlyTheNestingItReadsBack) {
    struct Case {
        const char* name;
        Value value;
        bool written;
    };
    const Case cases[] = {
        {"a text at depth 512", nestedUnderRoot(511, "x"), true},
        {"an empty list at depth 512", nestedUnderRoot(511, pf::Array{}), true},
        {"a text at depth 513", nestedUnderRoot(512, "x"), false},
        {"an empty dictionary at depth 513", nestedUnderRoot(512, pf::Dictionary{}), false},
        {"a message 600 deep", nestedUnderRoot(600, "x"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (PlistFormat format : {PlistFormat::xml, PlistFormat::binary}) {
            auto bytes = PropertyList::serialize(c.value, format);
            ASSERT_EQ(bytes.ok(), c.written) << (bytes ? "" : bytes.error().message);
            if (!bytes) {
                EXPECT_EQ(bytes.error().message.rfind("root.p2pDictionary[0].p[0].p", 0), 0u) << bytes.error().message;
                EXPECT_NE(bytes.error().message.find("nested deeper than 512 levels"), std::string::npos)
                    << bytes.error().message;
                continue;
            }
            auto back = PropertyList::parse(*bytes);
            ASSERT_TRUE(back) << back.error().message;
            EXPECT_EQ(*back, c.value);
        }
    }
}

class PropertyListFileTest : public ::testing::Test {
protected:
    pftest::TempFolder m_folder;
};

TEST_F(PropertyListFileTest, WritesOwnerOnlyFileAndReadsItBack) {
    auto file = m_folder / "parameter.plist";
    ASSERT_TRUE(PropertyList::writeFile(file, sample()));
    ASSERT_TRUE(PropertyList::writeFile(file, pf::Dictionary{{"replaced", true}})); // over an old one
    auto back = PropertyList::readFile(file);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, Value(pf::Dictionary{{"replaced", true}}));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.path()), {}),
              1); // no temporaries left

    ASSERT_TRUE(PropertyList::writeFile(file, sample(), PlistFormat::binary));
    EXPECT_EQ(pftest::readFile(file).rfind("bplist00", 0), 0u);
    EXPECT_EQ(PropertyList::readFile(file).value(), sample());
}

// A value the reader would refuse leaves the settings file as it was, readable.
TEST_F(PropertyListFileTest, ARefusedValueLeavesTheFileReadable) {
    auto file = m_folder / "parameter.plist";
    ASSERT_TRUE(PropertyList::writeFile(file, sample()));
    auto refused = PropertyList::writeFile(file, nestedUnderRoot(512, "x"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, EINVAL);
    EXPECT_NE(refused.error().message.find(file.string() + ": root.p2pDictionary"), std::string::npos)
        << refused.error().message;
    EXPECT_EQ(PropertyList::readFile(file).value(), sample());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.path()), {}), 1);
}

// A writer given its reader's size cap refuses what that reader would refuse by size, as it does
// by depth: a list of exactly the cap is written and reads back, one byte more leaves the file
// as it was, readable under the same cap.
TEST_F(PropertyListFileTest, AValueOverTheReadersSizeCapLeavesTheFileReadable) {
    constexpr std::size_t kCap = std::size_t{1} << 20; // the settings file's
    auto withText = [](std::size_t length) {
        Value value = sample();
        value.asDictionary()->set("p2pDictionary", pf::Dictionary{{"name", std::string(length, 'x')}});
        return value;
    };
    const std::size_t overhead = PropertyList::serialize(withText(0)).value().size();
    struct Case {
        const char* name;
        std::size_t text;
        bool written;
    };
    const Case cases[] = {{"exactly the cap", kCap - overhead, true},
                          {"one byte over", kCap - overhead + 1, false},
                          {"a 1.5 MB text", 1'500'000, false}};
    auto file = m_folder / "parameter.plist";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PropertyList::writeFile(file, sample()));
        const Value value = withText(c.text);
        auto written = PropertyList::writeFile(file, value, PlistFormat::xml, pf::Flush::toDisk, kCap);
        ASSERT_EQ(written.ok(), c.written) << (written ? "" : written.error().message);
        auto back = PropertyList::readFile(file, kCap);
        ASSERT_TRUE(back) << back.error().message;
        EXPECT_EQ(*back, c.written ? value : sample());
        if (!c.written) {
            EXPECT_EQ(written.error().code, EFBIG);
            EXPECT_EQ(written.error().message,
                      file.string() +
                          ": the list as written: larger than 1 MiB, too large for a property list");
            if (c.text > kCap) { // a binary list is smaller: refused only when the text alone is over
                EXPECT_EQ(PropertyList::serialize(value, PlistFormat::binary, kCap).error().code, EFBIG);
            }
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.path()), {}), 1);
    }
    // Read under a smaller cap, the list written under the larger one is refused by size.
    ASSERT_TRUE(PropertyList::writeFile(file, withText(kCap - overhead)));
    auto refused = PropertyList::readFile(file, kCap - 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, EFBIG);
}

TEST_F(PropertyListFileTest, ReportsMissingBrokenAndUnwritableFiles) {
    auto missing = PropertyList::readFile(m_folder / "absent.plist");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);

    auto broken = m_folder.write("broken.plist", "<plist><dict><key>a</key>");
    auto read = PropertyList::readFile(broken);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, EINVAL);
    EXPECT_NE(read.error().message.find(broken.string()), std::string::npos) << read.error().message;

    auto intoMissingFolder = PropertyList::writeFile(m_folder / "no" / "such.plist", sample());
    ASSERT_FALSE(intoMissingFolder);
    EXPECT_NE(intoMissingFolder.error().message.find("such.plist"), std::string::npos);

    // A folder where the file should be: the rename fails, the folder stays, no temporary remains.
    std::filesystem::create_directory(m_folder / "taken.plist");
    ASSERT_FALSE(PropertyList::writeFile(m_folder / "taken.plist", sample()));
    EXPECT_TRUE(std::filesystem::is_directory(m_folder / "taken.plist"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.path()), {}),
              2); // broken.plist, taken.plist
}

} // namespace

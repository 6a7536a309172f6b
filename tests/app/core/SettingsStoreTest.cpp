// The settings file: typed reads, the meeting-number history, re-reading on every call, the
// owner-only atomic file, a corrupt or oversized file kept aside, the token kept in the keychain, and a
// Documents folder that cannot be resolved.
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "app/core/Parameter.h"
#include "app/core/UtilsClass.h"
#include "app/core/toolsFile.h"
#include "platform/foundation/PropertyList.h"

namespace {

using coretest::CoreTest;
using testing::ElementsAreArray;
namespace fs = std::filesystem;

class SettingsStoreTest : public CoreTest {
protected:
    fs::path file() const { return documents() / "parameter.plist"; }

    // What another program writing the file would do.
    void writeRaw(const pf::Dictionary& settings) {
        ASSERT_TRUE(pf::PropertyList::writeFile(file(), pf::Value(settings)).ok());
    }
    pf::Dictionary onDisk() const {
        auto parsed = pf::PropertyList::readFile(file());
        EXPECT_TRUE(parsed.ok());
        return parsed.ok() && parsed->isDictionary() ? *parsed->asDictionary() : pf::Dictionary();
    }
    void setHistory(const std::vector<std::string>& numbers) {
        writeRaw({{Parameter::historyCallNumber, pf::Value(pf::Array(numbers.begin(), numbers.end()))}});
    }
};

TEST_F(SettingsStoreTest, FreshAccountReadsTrueAndEmptyWithoutCreatingTheFile) {
    for (const char* key : {Parameter::enableHD, Parameter::enableCamera, Parameter::launchWithWeb}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(Parameter::getParameterWithBool(key));
    }
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::privateAddress), "");
    EXPECT_FALSE(toolsFile::getPlistParameter(Parameter::port));
    EXPECT_FALSE(Parameter::getHistoryCallNumberList());
    EXPECT_FALSE(fs::exists(file()));

    Parameter::saveParameterWithBool(false, Parameter::enableHD);
    EXPECT_EQ(onDisk().size(), 1u); // the first save creates the file holding only that key
}

TEST_F(SettingsStoreTest, TypedReadsFollowTheStoredType) {
    struct Case {
        const char* name;
        pf::Value stored;
        bool asBool;
        const char* asText;
        bool isDictionary;
    };
    const Case cases[] = {
        {"Boolean true", pf::Value(true), true, "", false},
        {"Boolean false", pf::Value(false), false, "", false},
        {"text false", pf::Value("false"), true, "false", false},
        {"text NO", pf::Value("NO"), true, "NO", false},
        {"integer 0", pf::Value(0), true, "", false},
        {"empty text", pf::Value(""), true, "", false},
        {"dictionary", pf::Value(pf::Dictionary{{"a", pf::Value("b")}}), true, "", true},
        {"list", pf::Value(pf::Array{pf::Value("1")}), true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toolsFile::savePlistFile(c.stored, "probe");
        EXPECT_EQ(toolsFile::getPlistParameter("probe"), c.stored);
        EXPECT_EQ(Parameter::getParameterWithBool("probe"), c.asBool);
        EXPECT_EQ(Parameter::getParameterWithString("probe"), c.asText);
        EXPECT_EQ(Parameter::getParameterWithDictionary("probe").has_value(), c.isDictionary);
    }
    // A text saved over a Boolean replaces it; the Boolean read is then true again.
    Parameter::saveParameterWithBool(false, Parameter::enableSecure);
    Parameter::saveParameterWithString("0", Parameter::enableSecure);
    EXPECT_TRUE(Parameter::getParameterWithBool(Parameter::enableSecure));
}

TEST_F(SettingsStoreTest, EveryReadSeesAnotherWritersChangeAndEveryWriteKeepsTheirKeys) {
    Parameter::saveParameterWithString("10.0.0.1", Parameter::privateAddress);
    pf::Dictionary other = onDisk();
    other.set(Parameter::port, pf::Value("8443"));
    other.set(Parameter::privateAddress, pf::Value("10.0.0.2"));
    writeRaw(other);

    EXPECT_EQ(Parameter::getParameterWithString(Parameter::privateAddress), "10.0.0.2");
    Parameter::saveParameterWithBool(true, Parameter::enableHD);
    pf::Dictionary after = onDisk();
    EXPECT_EQ(after.find(Parameter::port)->stringOr(""), "8443");
    EXPECT_EQ(after.find(Parameter::privateAddress)->stringOr(""), "10.0.0.2");
    EXPECT_EQ(after.find(Parameter::enableHD)->asBool(), true);

    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(coretest::readFile(file()).find("<?xml"), std::string::npos);
}

TEST_F(SettingsStoreTest, HistoryKeepsNewestFirstWithoutDuplicatesAndDropsOneEntryPerSave) {
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> before; // nothing: key absent
        const char* number;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"absent", std::nullopt, "1", {"1"}},
        {"moves to front", std::vector<std::string>{"456", "123", "789"}, "123", {"123", "456", "789"}},
        {"full list drops the oldest",
         std::vector<std::string>{"1", "2", "3", "4", "5"},
         "6",
         {"6", "1", "2", "3", "4"}},
        {"full list, number present",
         std::vector<std::string>{"1", "2", "3", "4", "5"},
         "5",
         {"5", "1", "2", "3", "4"}},
        {"longer list keeps its length",
         std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"},
         "8",
         {"8", "1", "2", "3", "4", "5", "6"}},
        {"duplicates all go", std::vector<std::string>{"9", "1", "9"}, "9", {"9", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file());
        if (c.before) setHistory(*c.before);
        Parameter::saveHistoryCallNumber(c.number);
        auto list = Parameter::getHistoryCallNumberList();
        ASSERT_TRUE(list);
        EXPECT_THAT(*list, ElementsAreArray(c.after));
    }

    // Another type under the key, or a list holding a non-text, counts as no history.
    toolsFile::savePlistFile(pf::Value("123"), Parameter::historyCallNumber);
    EXPECT_FALSE(Parameter::getHistoryCallNumberList());
    Parameter::saveHistoryCallNumber("42");
    EXPECT_THAT(*Parameter::getHistoryCallNumberList(), ElementsAreArray({"42"}));
    toolsFile::savePlistFile(pf::Value(pf::Array{pf::Value("1"), pf::Value(2)}),
                             Parameter::historyCallNumber);
    EXPECT_FALSE(Parameter::getHistoryCallNumberList());
}

TEST_F(SettingsStoreTest, RemovingAHistoryRowChecksTheIndexAndAlwaysWrites) {
    struct Case {
        std::int64_t index;
        std::vector<std::string> after;
    };
    const Case cases[] = {{0, {"b", "c"}}, {2, {"a", "b"}}, {3, {"a", "b", "c"}}, {-1, {"a", "b", "c"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        setHistory({"a", "b", "c"});
        Parameter::removeHistoryCallNumberWithIndex(c.index);
        EXPECT_THAT(*Parameter::getHistoryCallNumberList(), ElementsAreArray(c.after));
    }
    fs::remove(file());
    Parameter::removeHistoryCallNumberWithIndex(0);
    auto list = Parameter::getHistoryCallNumberList();
    ASSERT_TRUE(list); // an absent key becomes an empty list
    EXPECT_TRUE(list->empty());
}

TEST_F(SettingsStoreTest, CorruptFileIsKeptAsideAndReportedBeforeAFreshOneIsWritten) {
    const std::string broken = "<?xml version=\"1.0\"?><plist><dict><key>port</key><string>80";
    m_home.write("parameter.plist", broken);
    EXPECT_FALSE(toolsFile::getPlistParameter(Parameter::port));
    EXPECT_TRUE(Parameter::getParameterWithBool(Parameter::enableHD));

    testing::internal::CaptureStderr();
    Parameter::saveParameterWithString("9000", Parameter::port);
    std::string log = testing::internal::GetCapturedStderr();

    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(documents()))
        if (entry.path().filename().string().starts_with("parameter.plist.corrupt-"))
            aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(coretest::readFile(aside[0]), broken);
    EXPECT_NE(log.find(aside[0].string()), std::string::npos) << log;
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::port), "9000");
    EXPECT_EQ(onDisk().size(), 1u);

    // A second broken file in the same second gets its own name.
    m_home.write("parameter.plist", "not a plist");
    Parameter::saveParameterWithBool(false, Parameter::enableHD);
    int count = 0;
    for (const auto& entry : fs::directory_iterator(documents()))
        count += entry.path().filename().string().starts_with("parameter.plist.corrupt-");
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(Parameter::getParameterWithBool(Parameter::enableHD));

    // A list whose root is not a dictionary is no settings file either.
    ASSERT_TRUE(pf::PropertyList::writeFile(file(), pf::Value(pf::Array{pf::Value("x")})).ok());
    EXPECT_FALSE(toolsFile::getPlistParameter("x"));
}

// What may lie in the file's place instead of a settings file: a FIFO (reading would wait for a
// writer for ever), a link to a device without end (read without end), a folder. Reads answer
// nothing at once, and the next save keeps the thing aside and starts a new file.
TEST_F(SettingsStoreTest, NoRegularFileInItsPlaceIsRefusedAtOnceAndKeptAside) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
        {"folder", [](const fs::path& file) { fs::create_directory(file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(documents()))
            fs::remove_all(entry.path());
        c.make(file());
        EXPECT_FALSE(toolsFile::getPlistParameter(Parameter::port));
        EXPECT_TRUE(Parameter::getParameterWithBool(Parameter::enableHD));

        testing::internal::CaptureStderr();
        Parameter::saveParameterWithString("9000", Parameter::port);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("kept it as " + file().string() + ".corrupt-"), std::string::npos) << log;
        EXPECT_EQ(onDisk(), (pf::Dictionary{{Parameter::port, pf::Value("9000")}}));
    }
}

// A window reads a dozen keys in a row; a large file is parsed once as long as it stays the
// same file, while another writer's change is still seen at once.
TEST_F(SettingsStoreTest, ReadingTwiceParsesAnUnchangedFileOnce) {
    auto settingsOf = [](const char* port) {
        return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>port</key><string>" +
               std::string(port) + "</string><key>padding</key><string>" + std::string(900'000, 'x') +
               "</string></dict></plist>";
    };
    auto writeInPlace = [&](const char* port) {
        std::ofstream(file(), std::ios::binary | std::ios::trunc) << settingsOf(port);
    };
    const std::time_t hourAgo = ::time(nullptr) - 3600;
    auto setModified = [&](std::time_t when) {
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file().c_str(), times, 0), 0);
    };
    writeInPlace("8443");
    setModified(hourAgo); // a settings file written long ago
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::port), "8443");

    // Bytes changed behind the file's stamp (same inode, size and time) are not parsed again:
    // the second read answers from the first parse.
    writeInPlace("9443");
    setModified(hourAgo);
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::port), "8443");

    // Any change of the stamp is seen: a new modification time, a new size, a new file.
    setModified(hourAgo + 1800);
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::port), "9443");
    writeRaw({{Parameter::port, pf::Value("10443")}});
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::port), "10443");
}

// Our own write is kept as the last read, so the reads after it parse nothing; yet another
// program that rewrites the file in place at once, keeping its inode, its size and (within the
// file system's clock tick) its time, is seen at the next read.
TEST_F(SettingsStoreTest, AnotherWritersChangeRightAfterOursIsSeenEvenUnderTheSameStamp) {
    Parameter::saveParameterWithString("8443", Parameter::port);
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::port), "8443");
    struct stat ours {};
    ASSERT_EQ(::stat(file().c_str(), &ours), 0);

    std::string bytes = coretest::readFile(file());
    const std::size_t at = bytes.find("8443");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 4, "9443");
    std::ofstream(file(), std::ios::binary | std::ios::in | std::ios::out) << bytes; // same inode and size
    const timespec times[2] = {ours.st_atim, ours.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file().c_str(), times, 0), 0);
    struct stat theirs {};
    ASSERT_EQ(::stat(file().c_str(), &theirs), 0);
    ASSERT_EQ(theirs.st_ino, ours.st_ino);
    ASSERT_EQ(theirs.st_size, ours.st_size);

    EXPECT_EQ(Parameter::getParameterWithString(Parameter::port), "9443");
    Parameter::saveParameterWithBool(false, Parameter::enableHD); // and a write keeps their change
    EXPECT_EQ(onDisk().find(Parameter::port)->stringOr(""), "9443");
}

// A settings file holds a few KiB; one past 1 MiB (a stuffed file took minutes and hundreds of
// MB to start with) is refused unparsed, with one line however often it is read, reads as the
// defaults, and is kept aside whole at the next save rather than overwritten.
TEST_F(SettingsStoreTest, AFileOverTheSettingsCapIsRefusedWithOneLineAndKeptAsideWhole) {
    auto settingsOfSize = [](std::size_t size) {
        const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>port</key>"
                                 "<string>8443</string><key>padding</key><string>";
        const std::string tail = "</string></dict></plist>";
        return head + std::string(size - head.size() - tail.size(), 'x') + tail;
    };
    struct Case {
        const char* name;
        std::size_t size;
        bool refused;
    };
    const Case cases[] = {{"1 MiB exactly", std::size_t{1} << 20, false},
                          {"one byte more", (std::size_t{1} << 20) + 1, true},
                          {"60 MB", 60'000'000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(documents()))
            fs::remove_all(entry.path());
        const std::string original = settingsOfSize(c.size);
        m_home.write("parameter.plist", original);

        testing::internal::CaptureStderr();
        const std::string port = Parameter::getParameterWithString(Parameter::port);
        const bool hd = Parameter::getParameterWithBool(Parameter::enableHD);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(hd);
        if (!c.refused) {
            EXPECT_EQ(port, "8443");
            EXPECT_EQ(log, "");
            continue;
        }
        EXPECT_EQ(port, "");
        EXPECT_EQ(log, file().string() + ": larger than 1 MiB, too large for a settings file, not read; "
                                         "the settings take their defaults\n");

        testing::internal::CaptureStderr();
        Parameter::saveParameterWithString("9000", Parameter::port);
        log = testing::internal::GetCapturedStderr();
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(documents()))
            if (entry.path().filename().string().starts_with("parameter.plist.corrupt-"))
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(coretest::readFile(aside[0]) == original) << "kept whole";
        EXPECT_NE(log.find("kept it as " + aside[0].string()), std::string::npos) << log;
        EXPECT_EQ(onDisk(), (pf::Dictionary{{Parameter::port, pf::Value("9000")}}));
    }
}

// A save that would make the file larger than its reader takes (a page's request holding a
// 1.5 MB text) is refused with one line and writes nothing: the file keeps every key, and the
// next start reads them rather than the defaults.
TEST_F(SettingsStoreTest, ASaveOverTheSettingsCapIsRefusedAndTheFileKeepsEveryKey) {
    pf::Dictionary settings;
    for (int i = 0; i < 41; ++i)
        settings.set("key" + std::to_string(i), pf::Value("value " + std::to_string(i)));
    settings.set(Parameter::port, pf::Value("8443"));
    writeRaw(settings);
    const std::string before = coretest::readFile(file());

    testing::internal::CaptureStderr();
    toolsFile::savePlistFile(pf::Dictionary{{"userId", "u-7"}, {"name", std::string(1'500'000, 'x')}},
                             Parameter::p2pDictionary);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log,
              "savePlistFile \"p2pDictionary\": " + file().string() +
                  ": the settings would be larger than 1 MiB, too large for a settings file, not written\n");
    EXPECT_TRUE(coretest::readFile(file()) == before) << "the file is as it was";
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::port), "8443");
    EXPECT_FALSE(Parameter::getParameterWithDictionary(Parameter::p2pDictionary));

    Parameter::saveParameterWithBool(false, Parameter::enableHD); // the next save keeps them all
    EXPECT_EQ(onDisk().size(), 43u);
    EXPECT_EQ(pf::PropertyList::readFile(file(), std::size_t{1} << 20).value().asDictionary()->size(), 43u);
}

TEST_F(SettingsStoreTest, TokenLivesInTheKeychainNeverInTheFile) {
    Parameter::saveParameterWithString("secret-token-1", Parameter::token);
    Parameter::saveParameterWithBool(true, Parameter::enableHD); // make sure the file exists
    EXPECT_EQ(toolsFile::getParameterTokeychain("token"), "secret-token-1");
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::token), "secret-token-1");
    EXPECT_EQ(toolsFile::getPlistParameter(Parameter::token), pf::Value("secret-token-1"));
    std::string bytes = coretest::readFile(file());
    EXPECT_EQ(bytes.find("secret-token-1"), std::string::npos);
    EXPECT_EQ(bytes.find("<key>token</key>"), std::string::npos);

    // A token that some earlier writer left in the file moves to the keychain on the next write.
    Parameter::saveParameterWithString("", Parameter::token);
    pf::Dictionary stray = onDisk();
    stray.set("token", pf::Value("old-token"));
    writeRaw(stray);
    Parameter::saveParameterWithString("x", Parameter::port);
    EXPECT_FALSE(onDisk().contains("token"));
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::token), "old-token");

    // Only a text can be a token.
    EXPECT_FALSE(toolsFile::writePlistParameter(pf::Value(true), Parameter::token).ok());
}

TEST_F(SettingsStoreTest, UnresolvableDocumentsNeverFallsBackToTheRoot) {
    coretest::ScopedEnv root("QUORVANE_HOME", "/");
    EXPECT_EQ(UtilsClass::get_current_app_path(), "");
    EXPECT_EQ(toolsFile::getDocumentsFailePath(), "");
    EXPECT_FALSE(toolsFile::parameterFile().ok());
    auto written = toolsFile::writePlistParameter(pf::Value("1"), Parameter::isFirstLaunchApp);
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().message.find("root"), std::string::npos) << written.error().message;
    EXPECT_FALSE(fs::exists("/parameter.plist"));
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::isFirstLaunchApp), "");
}

} // namespace

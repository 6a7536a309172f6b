// The legacy migration: credentials from user defaults into the keychain, setInfo.plist into
// the settings file, removal of the old sources, and credentials kept when the keychain fails.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "app/core/Parameter.h"
#include "app/core/TransferData.h"
#include "app/core/toolsFile.h"
#include "platform/foundation/PropertyList.h"

namespace {

using coretest::CoreTest;
namespace fs = std::filesystem;
namespace sec = pf::security;

// Each test plants old-style data in the user defaults or the documents folder, runs
// TransferData::transfer(), and then reads the result back through toolsFile, Parameter and the
// file system. Sources, and a swapped keychain backend, have to be in place before transfer()
// runs, because that call does the whole move. Several tests run it twice or reload the defaults,
// to show what a later launch would find.
class TransferDataTest : public CoreTest {
protected:
    pf::UserDefaults& defaults() { return pf::UserDefaults::standard(); }
    // ASSERT_TRUE returns only from the function it stands in, which must be void. A failed write
    // therefore ends this helper and is recorded as a failure, but the calling test carries on.
    void writeSetInfo(const pf::Dictionary& legacy) {
        ASSERT_TRUE(pf::PropertyList::writeFile(documents() / "setInfo.plist", pf::Value(legacy)).ok());
    }
};

// A keychain that refuses every write.
class ReadOnlyKeychain final : public sec::KeychainBackend {
public:
    // Lookups give the ordinary answer for an empty keychain, so what fails in the test is the
    // storing and not the reading.
    sec::OSStatus copyMatching(const sec::GenericPasswordQuery&, sec::Bytes*) override {
        return sec::errSecItemNotFound;
    }
    sec::OSStatus add(const sec::GenericPasswordQuery&, const sec::Bytes&) override {
        return sec::errSecNotAvailable;
    }
    sec::OSStatus update(const sec::GenericPasswordQuery&, const sec::Bytes&) override {
        return sec::errSecNotAvailable;
    }
    sec::OSStatus deleteItem(const sec::GenericPasswordQuery&) override { return sec::errSecNotAvailable; }
};

TEST_F(TransferDataTest, MovesLegacyCredentialsIntoTheKeychainAndForgetsThem) {
    // The stored key is spelled "accout", and the entry must keep that spelling to be found. This
    // login has no password, and the cloud password then reads back as empty text.
    defaults().setObject("Ylogin", pf::Value(pf::Dictionary{{"accout", pf::Value("cloud-user")}}));
    // This entry is split in two: account and password go to the keychain, while "server" becomes
    // the privateAddress setting, which is why it is read through Parameter below.
    defaults().setObject("Qlogin", pf::Value(pf::Dictionary{{"server", pf::Value("10.1.1.1")},
                                                            {"accout", pf::Value("private-user")},
                                                            {"password", pf::Value("pw")}}));
    TransferData::transfer();

    EXPECT_EQ(toolsFile::getParameterTokeychain(Parameter::cloudAccout), "cloud-user");
    EXPECT_EQ(toolsFile::getParameterTokeychain(Parameter::cloudPassword), "");
    EXPECT_EQ(toolsFile::getParameterTokeychain(Parameter::privateAccout), "private-user");
    EXPECT_EQ(toolsFile::getParameterTokeychain(Parameter::privatePassword), "pw");
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::privateAddress), "10.1.1.1");
    // Reading again after the reload shows that the removal was saved and not only made in memory.
    defaults().reload(); // as the next launch sees them
    EXPECT_TRUE(defaults().object("Ylogin").isNull());
    EXPECT_TRUE(defaults().object("Qlogin").isNull());
}

TEST_F(TransferDataTest, LeavesEntriesThatAreNotDictionariesOfTexts) {
    // Two wrong shapes are tried: an entry that is no dictionary at all, and a dictionary whose
    // account is the number 7 instead of a text.
    defaults().setObject("Ylogin", pf::Value("not a dictionary"));
    defaults().setObject("Qlogin", pf::Value(pf::Dictionary{{"accout", pf::Value(7)}}));
    TransferData::transfer();
    EXPECT_EQ(defaults().object("Ylogin"), pf::Value("not a dictionary"));
    EXPECT_FALSE(defaults().object("Qlogin").isNull());
    // The number is not turned into the text "7"; the account stays empty.
    EXPECT_EQ(toolsFile::getParameterTokeychain(Parameter::privateAccout), "");
}

TEST_F(TransferDataTest, KeepsCredentialsWhenTheKeychainCannotStoreThem) {
    // The backend belongs to the shared keychain, so it stays in force until the fixture's own
    // m_keychain is put back further down.
    sec::Keychain::shared().setBackend(std::make_shared<ReadOnlyKeychain>());
    // Both entries hold the same full login, and the whole value is compared after the reload, so
    // removing just one field would fail the test too.
    const pf::Value login(pf::Dictionary{{"accout", pf::Value("u")}, {"password", pf::Value("p")}});
    defaults().setObject("Ylogin", login);
    defaults().setObject("Qlogin", login);
    TransferData::transfer();
    defaults().reload();
    EXPECT_EQ(defaults().object("Ylogin"), login);
    EXPECT_EQ(defaults().object("Qlogin"), login);

    // The next launch, with a working keychain, finishes the move.
    sec::Keychain::shared().setBackend(m_keychain);
    // This run can finish the move only because the failed one left its sources whole.
    TransferData::transfer();
    EXPECT_EQ(toolsFile::getParameterTokeychain(Parameter::cloudPassword), "p");
    EXPECT_TRUE(defaults().object("Ylogin").isNull());
}

TEST_F(TransferDataTest, ConvertsSetInfoAndDeletesTheLegacyFiles) {
    // The legacy file below has no port, so this one must survive: the migration adds to the
    // settings file and does not replace it.
    Parameter::saveParameterWithString("7000", Parameter::port);
    // Old and new names differ: "1080p" becomes enableHD and "autoLog" becomes enableAutoLogin.
    // Two entries also change meaning: "http" with the text "http" gives enableSecure false, and
    // "iscloudLogin" with "NO" gives the meeting type "private".
    writeSetInfo({{"1080p", pf::Value("YES")},
                  {"autoAnswer", pf::Value("NO")},
                  {"autoLog", pf::Value("yes")}, // only exactly "YES" is true
                  {"camera", pf::Value("YES")},
                  {"closeTip", pf::Value(true)}, // not a text: skipped
                  {"http", pf::Value("http")},
                  {"iscloudLogin", pf::Value("NO")}});
    // The two user-info files hold no readable property list, and they are removed all the same.
    m_home.write("privateuserInfo.plist", "x");
    m_home.write("clouduserInfo.plist", "x");
    // The legacy closeTip is true, so a stored false tells a skipped entry from a converted one.
    Parameter::saveParameterWithBool(false, Parameter::enableCloseTip);
    TransferData::transfer();

    struct Case {
        const char* key;
        pf::Value expected;
    };
    const Case cases[] = {{Parameter::enableHD, pf::Value(true)},
                          {Parameter::enableAutoAnswer, pf::Value(false)},
                          {Parameter::enableAutoLogin, pf::Value(false)},
                          {Parameter::enableCamera, pf::Value(true)},
                          {Parameter::enableCloseTip, pf::Value(false)},
                          {Parameter::enableSecure, pf::Value(false)},
                          {Parameter::lastMeetingType, pf::Value("private")},
                          {Parameter::port, pf::Value("7000")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The raw stored value is compared, so a setting that is missing does not pass for a
        // stored false.
        EXPECT_EQ(toolsFile::getPlistParameter(c.key), c.expected);
    }
    for (const char* name : {"setInfo.plist", "privateuserInfo.plist", "clouduserInfo.plist"})
        EXPECT_FALSE(fs::exists(documents() / name)) << name;

    // A second run has nothing left to move and changes nothing.
    std::string before = coretest::readFile(documents() / "parameter.plist");
    TransferData::transfer();
    EXPECT_EQ(coretest::readFile(documents() / "parameter.plist"), before);
}

TEST_F(TransferDataTest, SetInfoAloneIsMovedAndDeleted) {
    // The counterparts of the values above: "https" turns enableSecure on, "YES" gives "cloud",
    // and the port is carried over as text.
    writeSetInfo(
        {{"http", pf::Value("https")}, {"iscloudLogin", pf::Value("YES")}, {"port", pf::Value("443")}});
    TransferData::transfer();
    EXPECT_TRUE(Parameter::getParameterWithBool(Parameter::enableSecure));
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::lastMeetingType), "cloud");
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::port), "443");
    EXPECT_FALSE(fs::exists(documents() / "setInfo.plist"));
}

// An unreadable setInfo.plist holds settings nobody has moved yet: it is kept aside, as a
// broken settings file is, instead of being deleted unmigrated.
TEST_F(TransferDataTest, UnreadableSetInfoIsKeptAsideNotDeleted) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // The first text does not parse; the second parses, but its root is a list. The first already
    // shows a port before it breaks off, and even that must not reach the settings.
    const Case cases[] = {
        {"cut short", "<plist><dict><key>port</key><string>7000", "malformed XML"},
        {"a list", "<plist><array><string>port</string></array></plist>", "expected a dictionary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one documents folder. Without this clearing, the file kept aside by the
        // first case would be counted again in the second.
        for (const auto& entry : fs::directory_iterator(documents()))
            fs::remove_all(entry.path());
        m_home.write("setInfo.plist", c.bytes);
        testing::internal::CaptureStderr();
        TransferData::transfer();
        std::string log = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(fs::exists(documents() / "setInfo.plist"));
        // The name continues after "corrupt-" with a part the test does not know, so the file is
        // found by its prefix.
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(documents()))
            if (entry.path().filename().string().starts_with("setInfo.plist.corrupt-"))
                aside.push_back(entry.path());
        // This must stop the test on failure, because aside[0] is read next.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(coretest::readFile(aside[0]), c.bytes);
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_NE(log.find("kept it as " + aside[0].string()), std::string::npos) << log;
        EXPECT_EQ(Parameter::getParameterWithString(Parameter::port), ""); // nothing half-moved
    }
}

} // namespace

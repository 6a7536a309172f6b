// Deployment keys: the shipped Info.plist, derived addresses with escaped slashes, missing and
// non-text keys, and the per-bundle cache.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "app/core/InfoDictionary.h"

namespace {

using coretest::CoreTest;

// Checks the InfoDictionary accessors against two kinds of main bundle: the one already in place
// when a test starts, and a temporary one whose Info.plist the test composes. useInfoPlist writes
// the file before it makes the folder the main bundle, so accessors called after it answer from
// those entries. Because answers are kept per bundle, a test calls it ahead of its first accessor.
class InfoDictionaryTest : public CoreTest {
protected:
    // The entries are pasted into the dict as they are, so they must be well-formed key and value
    // pairs. The identifier is fixed because it becomes part of the download address.
    void useInfoPlist(const std::string& entries) {
        m_bundle.write("Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                                     "<key>CFBundleIdentifier</key><string>com.example.deploy</string>" +
                                         entries + "</dict></plist>");
        pf::Bundle::setMainPath(m_bundle.path());
    }
    coretest::TempFolder m_bundle;
};

TEST_F(InfoDictionaryTest, ShippedBundleNamesEveryDeploymentKey) {
    EXPECT_EQ(InfoDictionary::bundleIdentifier(), "com.quorvane.enterprise");
    EXPECT_EQ(InfoDictionary::audioDeviceUID(), "KPAudioDevice2ch_UID");
    // Taking these addresses compiles only while the accessors return references to strings that
    // outlive the call.
    for (const std::string* value :
         {&InfoDictionary::bundleVersion(), &InfoDictionary::userAgent(),
          &InfoDictionary::cloudLocationServerAddress(), &InfoDictionary::cloudServerPort(),
          &InfoDictionary::cloudServerHttps(), &InfoDictionary::cloudServerOnly(),
          &InfoDictionary::mobileLogin(), &InfoDictionary::wechatLogin(), &InfoDictionary::enableSSOLogin(),
          &InfoDictionary::showServiceAgreement(), &InfoDictionary::serviceAgreementUrl(),
          &InfoDictionary::privacyPolicyUrl()})
        EXPECT_FALSE(value->empty());
    EXPECT_FALSE(InfoDictionary::feedbackAddress().empty());
    EXPECT_FALSE(InfoDictionary::cdrServiceAddress().empty());
    EXPECT_FALSE(InfoDictionary::text("defaultValueCamera").empty());
    EXPECT_TRUE(InfoDictionary::downloadAddress().ends_with("/com.quorvane.enterprise/appinfo.json"));
}

TEST_F(InfoDictionaryTest, DerivedAddressesUnescapeSlashes) {
    // Raw strings keep the backslashes, so the plist really holds "https:\/\/dl.example\/app".
    useInfoPlist(R"(<key>downloadAddress</key><string>https:\/\/dl.example\/app</string>)"
                 R"(<key>feedBackAddress</key><string>https:\/\/fb.example\/up</string>)"
                 R"(<key>cdrServiceAddress</key><string>http://cdr.example/x</string>)");
    EXPECT_EQ(InfoDictionary::downloadAddress(), "https://dl.example/app/com.example.deploy/appinfo.json");
    EXPECT_EQ(InfoDictionary::feedbackAddress(), "https://fb.example/up");
    EXPECT_EQ(InfoDictionary::cdrServiceAddress(), "http://cdr.example/x");
}

TEST_F(InfoDictionaryTest, MissingKeysReadEmptyAndNonTextsReadAsText) {
    useInfoPlist("<key>cloudServerHttps</key><true/><key>cloudServerPort</key><integer>8443</integer>"
                 "<key>userAgent</key><array/>");
    // Without a base address the identifier and file name are still appended, so an empty() check
    // would not reveal the missing key.
    EXPECT_EQ(InfoDictionary::downloadAddress(), "/com.example.deploy/appinfo.json");
    EXPECT_EQ(InfoDictionary::feedbackAddress(), "");
    EXPECT_EQ(InfoDictionary::mobileLogin(), ""); // not "false": the mode is offered
    EXPECT_EQ(InfoDictionary::cloudServerHttps(), "true");
    EXPECT_EQ(InfoDictionary::cloudServerPort(), "8443");
    // An array has no text to give and reads like a missing key, unlike the boolean and the
    // integer above.
    EXPECT_EQ(InfoDictionary::userAgent(), "");
}

TEST_F(InfoDictionaryTest, MembersAreReadOncePerBundle) {
    useInfoPlist("<key>cloudServerOnly</key><string>true</string>");
    const std::string& first = InfoDictionary::cloudServerOnly();
    EXPECT_EQ(first, "true");
    // The file changes under the running process: the cached member keeps its value, the
    // derived addresses read the dictionary again only through the bundle, which keeps it too.
    m_bundle.write("Info.plist",
                   "<plist><dict><key>cloudServerOnly</key><string>false</string></dict></plist>");
    // Compares addresses, not texts: the second call must hand out the same string object.
    EXPECT_EQ(&InfoDictionary::cloudServerOnly(), &first);
    EXPECT_EQ(InfoDictionary::cloudServerOnly(), "true");
}

} // namespace

// The sign-in and account operations: transport security, remembered credentials, the last
// server kind, single sign-on, the SDK's password encryption, the password change and the port
// conversion of the server list. Passwords reach the engine encrypted and never the log.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "app/core/Parameter.h"
#include "app/core/StateHolders.h"
#include "app/core/toolsFile.h"
#include "tests/app/bridge/BridgeFixture.h"

namespace {

using bridgetest::BridgeTest;
using Lines = std::vector<std::string>;

// What the stand-in's encryption makes of the test passwords, as the engine must receive them.
std::string encrypted(KPEncryptType type, std::string_view password) {
    // The table is keyed on type and password together, because the same password has a different
    // text under each type.
    struct Known {
        KPEncryptType type;
        std::string_view password;
        const char* text;
    };
    // The two texts of one password differ only in the digit before the colon, so a call made with
    // the wrong type fails the comparison. A test that encrypts another password or pair through
    // this helper needs its own row here.
    static const Known kKnown[] = {
        {KPEncryptType::ordinary, "s3cret!", "kpenc0:73336372657421"},
        {KPEncryptType::singleSignOn, "s3cret!", "kpenc1:73336372657421"},
        {KPEncryptType::ordinary, "pw", "kpenc0:7077"},
        {KPEncryptType::ordinary, "old-pw", "kpenc0:6f6c642d7077"},
        {KPEncryptType::singleSignOn, "old-pw", "kpenc1:6f6c642d7077"},
        {KPEncryptType::ordinary, "new-pw", "kpenc0:6e65772d7077"},
        {KPEncryptType::singleSignOn, "new-pw", "kpenc1:6e65772d7077"},
    };
    for (const Known& known : kKnown)
        if (known.type == type && known.password == password) return known.text;
    // ADD_FAILURE records the failure and carries on, which a function returning a value needs;
    // the fatal FAIL() compiles only in one returning void. The caller then compares against empty
    // text.
    ADD_FAILURE() << "no expected encryption of " << password;
    return {};
}

class SignIn : public BridgeTest {
protected:
    // Every log line so far, checked for a secret.
    void expectNoSecretLogged(const std::vector<std::string>& secrets) {
        // The search is for a substring, so a secret inside a longer line is found too. Pass no
        // empty secret: find would return 0 for it and every line would fail.
        for (const std::string& line : logLines()) {
            for (const std::string& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
};

TEST_F(SignIn, AccountSignInSetsSecurityCredentialsServerKindAndRoad) {
    // These selectors serve three purposes: the expected last engine call, the key for looking up
    // its arguments, and, by their address, the mark of which road a case takes.
    const std::string ordinaryRoad = "loginWithLocation:port:name:password:";
    const std::string domainRoad = "loginWithDomain:port:name:password:domain:";
    struct Case {
        const char* name;
        LoginTypes type;
        LoginMethod method;
        std::optional<bool> enableSecure;                        // setting; nullopt: absent
        std::vector<std::pair<std::string, std::string>> info;   // deployment keys
        std::string ssoAddress;                                  // setting of the server kind
        bool secure;
        const std::string* road;
        bool credentialsStored;
    };
    // A private server follows the enableSecure setting, and absent counts as true. The cloud
    // ignores that setting and is secure only for the exact text "true": with enableSecure true
    // and the key absent, false is expected. A single sign-on address selects the domain road
    // unless enableSSOLogin is "false". The mobile method stores no credentials.
    const Case cases[] = {
        {"private, enableSecure absent", LoginTypes::privateServer, LoginMethod::account, std::nullopt, {}, "", true,
         &ordinaryRoad, true},
        {"private, enableSecure false", LoginTypes::privateServer, LoginMethod::account, false, {}, "", false,
         &ordinaryRoad, true},
        {"cloud, https true", LoginTypes::cloud, LoginMethod::account, std::nullopt, {{"cloudServerHttps", "true"}}, "",
         true, &ordinaryRoad, true},
        {"cloud, https in capitals", LoginTypes::cloud, LoginMethod::account, true, {{"cloudServerHttps", "TRUE"}}, "",
         false, &ordinaryRoad, true},
        {"cloud, https absent", LoginTypes::cloud, LoginMethod::account, true, {}, "", false, &ordinaryRoad, true},
        {"mobile method", LoginTypes::cloud, LoginMethod::mobile, std::nullopt, {}, "", false, &ordinaryRoad, false},
        {"cloud single sign-on, switch absent", LoginTypes::cloud, LoginMethod::account, std::nullopt, {},
         "sso.example", false, &domainRoad, true},
        {"private single sign-on, switch false", LoginTypes::privateServer, LoginMethod::account, std::nullopt,
         {{"enableSSOLogin", "false"}}, "sso.example", true, &ordinaryRoad, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings file goes first, so that nullopt means an absent setting and not one left
        // by the case before.
        std::filesystem::remove(documents() / "parameter.plist");
        // Each case needs an empty keychain. The cloud cases store "ann" under the same keys where
        // the mobile case expects nothing, so a shared keychain would make that case fail.
        m_keychain = std::make_shared<pf::security::MemoryKeychain>();
        pf::security::Keychain::shared().setBackend(m_keychain);
        useInfoDictionary(c.info);
        // Server kind and method are not arguments of the sign-in; it takes them from this static
        // state, so they must be set before the call.
        enumClass::setLoginType(c.type);
        enumClass::setLoginMethod(c.method);
        if (c.enableSecure) Parameter::saveParameterWithBool(*c.enableSecure, Parameter::enableSecure);
        Parameter::saveParameterWithString(c.ssoAddress, c.type == LoginTypes::cloud ? Parameter::cloudssoAddress
                                                                                    : Parameter::privatessoAddress);
        // Clearing comes after the set-up and right before the sign-in, because the selectors and
        // log lines below are compared as complete lists.
        probe().clearCalls();
        (void)newLogLines();

        m_sdk->kp_loginWithLocation("srv.example", 443, "ann", "s3cret!");

        const bool cloud = c.type == LoginTypes::cloud;
        const bool domain = c.road == &domainRoad;
        const KPEncryptType kind = domain ? KPEncryptType::singleSignOn : KPEncryptType::ordinary;
        std::vector<std::string> selectors = {"enableSecure:", "encryptPassword:password:", *c.road};
        // This checks the order too: security is set before the password is encrypted and sent. It
        // must be fatal, since the lines below dereference lastCall, which holds nothing for a
        // selector that was not called.
        ASSERT_EQ(probe().selectors(), selectors);
        EXPECT_EQ(probe().lastCall("enableSecure:")->arguments, std::vector<std::string>{c.secure ? "true" : "false"});
        EXPECT_EQ(probe().lastCall("encryptPassword:password:")->arguments[0], std::to_string(static_cast<int>(kind)));
        std::vector<std::string> signIn = {"srv.example", "443", "ann", encrypted(kind, "s3cret!")};
        // The domain road takes the same four arguments and then the single sign-on address as a
        // fifth.
        if (domain) signIn.push_back("sso.example");
        EXPECT_EQ(probe().lastCall(*c.road)->arguments, signIn);

        // The value and the signature are joined without a space: a secure case logs "begin
        // enable:truekp_enableSecure(_:)".
        Lines lines = {std::string("begin enable:") + (c.secure ? "true" : "false") + "kp_enableSecure(_:)",
                       "kp_enableSecure(_:)end"};
        // The domain road logs only the encryption, while the ordinary road wraps it in its own
        // begin and end lines.
        if (domain) {
            lines.push_back("kp_encryptPassword(_:_:)");
        } else {
            lines.insert(lines.end(), {"kp_loginWithLocation(_:_:_:_:)begin", "kp_encryptPassword(_:_:)",
                                       "kp_loginWithLocation(_:_:_:_:)end"});
        }
        EXPECT_EQ(newLogLines(), lines);

        // The server kind is remembered for the mobile method as well, although its credentials
        // are not.
        EXPECT_EQ(Parameter::getParameterWithString(Parameter::lastMeetingType), cloud ? "cloud" : "private");
        const char* account = cloud ? Parameter::cloudAccout : Parameter::privateAccout;
        const char* password = cloud ? Parameter::cloudPassword : Parameter::privatePassword;
        EXPECT_EQ(toolsFile::getParameterTokeychain(account), c.credentialsStored ? "ann" : "");
        EXPECT_EQ(toolsFile::getParameterTokeychain(password), c.credentialsStored ? "s3cret!" : "");
    }
    // Run after the loop, this covers the log of all cases, for the plain password and both
    // encrypted forms.
    expectNoSecretLogged({"s3cret!", encrypted(KPEncryptType::ordinary, "s3cret!"),
                          encrypted(KPEncryptType::singleSignOn, "s3cret!")});
}

TEST_F(SignIn, EncryptPasswordLogsOnlyItsSignatureAndGivesEmptyTextForNone) {
    EXPECT_EQ(m_sdk->kp_encryptPassword(KPEncryptType::ordinary, "pw"), encrypted(KPEncryptType::ordinary, "pw"));
    // From here the engine answers with no text at all, which must come back as an empty string.
    // The log line stays the same as for a success.
    probe().programText("encryptPassword:password:", std::nullopt);
    EXPECT_EQ(m_sdk->kp_encryptPassword(KPEncryptType::singleSignOn, "pw"), "");
    EXPECT_EQ(logLines(), (Lines{"kp_encryptPassword(_:_:)", "kp_encryptPassword(_:_:)"}));
}

TEST_F(SignIn, ChangePasswordEncryptsBothAndHandsTheNewOneToSingleSignOn) {
    struct Case {
        const char* name;
        std::optional<bool> strengthCheck; // setting; nullopt: absent (reads true)
        LoginMethod method;
        std::string privateSso;
        std::int32_t engineResult;
        std::int64_t expected;
        bool updatesSso;
    };
    // The single sign-on update needs result 0, the account method and a stored address. Each row
    // without an update breaks just one of these: result 3, the mobile method, or the empty
    // address.
    const Case cases[] = {
        {"refused with strength check off", false, LoginMethod::account, "sso", 3, 3, false},
        {"changed, account method, sso stored", std::nullopt, LoginMethod::account, "sso", 0, 0, true},
        {"changed, mobile method", true, LoginMethod::mobile, "sso", 0, 0, false},
        {"changed, no sso address", true, LoginMethod::account, "", 0, 0, false},
    };
    enumClass::setLoginType(LoginTypes::privateServer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(documents() / "parameter.plist");
        if (c.strengthCheck) Parameter::saveParameterWithBool(*c.strengthCheck, Parameter::passwordStrengthCheckEnabled);
        Parameter::saveParameterWithString(c.privateSso, Parameter::privatessoAddress);
        enumClass::setLoginMethod(c.method);
        probe().clearCalls();
        // Programmed results outlast clearCalls, so they are dropped separately before this case
        // sets its own.
        probe().clearProgrammed();
        probe().programResult("changePassword:newpassword:", c.engineResult);
        probe().programResult("updateLoginPassword:", 9); // a failing update does not undo the change
        (void)newLogLines();

        EXPECT_EQ(m_sdk->kp_changePassword("old-pw", "new-pw"), c.expected);

        // The strength check selects the encryption type for both passwords; value_or(true)
        // mirrors how an absent setting reads.
        KPEncryptType kind = c.strengthCheck.value_or(true) ? KPEncryptType::singleSignOn : KPEncryptType::ordinary;
        EXPECT_EQ(probe().lastCall("changePassword:newpassword:")->arguments,
                  (std::vector<std::string>{encrypted(kind, "old-pw"), encrypted(kind, "new-pw")}));
        Lines lines = {"kp_changePassword(_:_:)begin", "kp_encryptPassword(_:_:)", "kp_encryptPassword(_:_:)",
                       "end result:" + std::to_string(c.engineResult) + "kp_changePassword(_:_:)"};
        if (c.updatesSso) {
            // The update gets the new password encrypted afresh as ordinary, whatever type the
            // change used. That is why a third encryption line follows the end line of the change.
            EXPECT_EQ(probe().lastCall("updateLoginPassword:")->arguments,
                      std::vector<std::string>{encrypted(KPEncryptType::ordinary, "new-pw")});
            // The update's result 9 shows up only in this log line; the call still returns 0. This
            // line has a space after "result:", the one for the change has none.
            lines.insert(lines.end(), {"kp_encryptPassword(_:_:)", "kp_updateLoginPassword(_:)begin",
                                       "end result: 9kp_updateLoginPassword(_:)"});
        } else {
            EXPECT_EQ(probe().callCount("updateLoginPassword:"), 0u);
        }
        EXPECT_EQ(newLogLines(), lines);
    }
    // The last two entries are the encrypted texts without their prefix, so each one matches both
    // encryption types.
    expectNoSecretLogged({"old-pw", "new-pw", "6f6c642d7077", "6e65772d7077"});
}

TEST_F(SignIn, ServerListPortTextIsReadAsSignedDecimalElseZero) {
    struct Case {
        const char* text;
        const char* sent;
    };
    // The whole text must be a number that fits 32 signed bits, with an optional sign. "44a" and "
    // 443" give 0 rather than a partial reading, and 2147483648, one above the maximum, gives 0
    // rather than being clamped.
    const Case cases[] = {{"", "0"},          {"443", "443"},   {"-5", "-5"},       {"44a", "0"},
                          {"a44", "0"},       {"-", "0"},       {"2147483647", "2147483647"},
                          {"2147483648", "0"}, {"-2147483648", "-2147483648"}, {"+443", "443"}, {" 443", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        probe().clearCalls();
        (void)m_sdk->kp_getServerList("srv", c.text, KPServerType::conference);
        EXPECT_EQ(probe().lastCall("getServerList:port:type:")->arguments,
                  (std::vector<std::string>{"srv", c.sent, "0"}));
    }
}

TEST_F(SignIn, ServerListKeepsTheEnginesLinesInOrder) {
    // The service must be on before both calls, so that the facade and the direct engine call are
    // answered from the same state.
    probe().setServiceEnabled(true);
    auto lines = m_sdk->kp_getServerList("srv", "443", KPServerType::conference);
    auto engineLines = m_engine->getServerList("srv", 443, KPServerType::conference);
    ASSERT_TRUE(engineLines.has_value());
    // Sizes are compared fatally first, because the loop indexes both lists by the facade's
    // length.
    ASSERT_EQ(lines.size(), engineLines->size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i]->address, (*engineLines)[i]->address);
}

} // namespace

// The meeting-chat sign-in against a recording messaging facade: the chat switch, the same and
// a new group, the address's security, host and port, and the two sign-in forms by server
// generation, signed in or as a guest.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/bridge/ChatSignInFacade.h"
#include "app/core/Parameter.h"
#include "app/core/StateHolders.h"
#include "app/core/toolsFile.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "tests/app/bridge/BridgeFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Each override adds one line to `calls`, the method's name and then its arguments with single
// spaces between, so comparing one vector checks which methods ran, with what and in what order.
// An empty argument still leaves its space: an empty host with port 0 reads "anonymousLogin  0 Ann
// ...", with two spaces before the 0.
class RecordingSignIn : public ChatSignInFacade {
public:
    void logout() override { calls.push_back("logout"); }
    void enableSecure(bool secure) override { calls.push_back(std::string("enableSecure ") + (secure ? "YES" : "NO")); }
    void setRootCA(const std::string& path) override { calls.push_back("setRootCA " + path); }
    void anonymousLogin(const std::string& host, std::uint32_t port, const std::string& name,
                        const std::string& external) override {
        calls.push_back("anonymousLogin " + host + " " + std::to_string(port) + " " + name + " " + external);
    }
    // Both overloads write the same method name. The longer form is recognised only by the two
    // fields at the end of its line, as in "... Ann {U} 1 g1", where 1 is the type and g1 the
    // group.
    void anonymousLogin(const std::string& host, std::uint32_t port, const std::string& name,
                        const std::string& external, std::uint64_t type, const std::string& group) override {
        calls.push_back("anonymousLogin " + host + " " + std::to_string(port) + " " + name + " " + external + " " +
                        std::to_string(type) + " " + group);
    }
    Lines calls;
};

// SetUp signs the demo account in once, so that the engine holds a user id and a device id, and
// keeps both as text. Every test then starts with the recorder in the facade's place and a
// certificate file in the bundle.
class ChatSignIn : public bridgetest::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        ChatSignInFacade::replaceForTesting(m_recorder);
        // The demo account's profile gives the engine a user and a device id.
        probe().setServiceEnabled(true);
        probe().setCallbackDelay(std::chrono::milliseconds(0));
        // The user information is read only after the pending events have been waited for, since
        // the profile comes with the sign-in's result. The service is switched off after that.
        m_sdk->kp_loginWithLocation("srv.example", 443, "demo", "demo123");
        ASSERT_TRUE(probe().waitForPendingEvents());
        probe().setServiceEnabled(false);
        auto user = m_sdk->kp_getUserInfo();
        ASSERT_NE(user, nullptr);
        m_userId = std::to_string(user->userId);
        m_deviceId = std::to_string(user->deviceId);
        // A member is told from a guest only by the id in the recorded line. If the two ids were
        // equal, a sign-in that sent the wrong one would still match.
        ASSERT_NE(m_userId, m_deviceId);
        probe().programText("getDisplayName", "Ann");
        useInfoDictionary({});
        m_bundle.write("bundle1/rootca.pem", "CA");
        m_caPath = toolsFile::bundleFile("rootca.pem");
        // An empty path would turn the expected "setRootCA {CA}" into the line for a bundle
        // without the file, and the secure rows would no longer show that the file was found.
        ASSERT_FALSE(m_caPath.empty());
    }

    // `std::nullopt` leaves a field of the notice without a value, which is not the same as an
    // empty text. The "no address" row depends on this.
    static std::shared_ptr<KPChatGroupInfo> chatInfo(std::optional<std::string> group, std::optional<std::string> address) {
        auto info = std::make_shared<KPChatGroupInfo>();
        info->chat_grp_id = std::move(group);
        info->chat_addr = std::move(address);
        return info;
    }
    // `text` with U, D and CA standing for the user id, the device id and the CA's path.
    std::string expand(std::string text) const {
        // Each search starts again at the beginning of the text until the token is no longer
        // found, so repeated tokens are all replaced. A value must not contain its own token, or
        // the loop would not end.
        for (const auto& [token, value] : {std::pair<std::string, std::string>{"{U}", m_userId},
                                           {"{D}", m_deviceId}, {"{CA}", m_caPath}})
            for (std::size_t at; (at = text.find(token)) != std::string::npos;) text.replace(at, token.size(), value);
        return text;
    }

    std::shared_ptr<RecordingSignIn> m_recorder = std::make_shared<RecordingSignIn>();
    std::string m_userId, m_deviceId, m_caPath;
};

// Each row sets the stored state, sends one chat notice, then compares the recorded calls, the
// stored group and the two flags.
TEST_F(ChatSignIn, SignsInOnceForTheMeetingsGroupWithTheAddressAndIdsItNames) {
    struct Case {
        const char* name;
        // With no value the loop stores the text "yes", which is not a Boolean. That row expects
        // the sign-in to go ahead, so only a stored false turns the chat off.
        std::optional<bool> chatSwitch;  // "chatInConference"; none: missing
        std::optional<std::string> generation; // "oskeliGeneration"; none: not a text
        bool signedIn;     // BoolClass::isLogin
        bool hasUser;      // the engine has user information
        // This flag and the stored group together decide what a notice does. In the chat of "g1",
        // a notice for "g1" makes no call; in the chat of "g0", it logs out first; with the flag
        // false, "g1" signs in again although it is already stored.
        bool inChat;       // BoolClass::isIMLogin before
        std::optional<std::string> groupBefore;
        std::optional<std::string> group, address;
        Lines calls;
        // The group is stored even when no address comes with it: the "no address" row ends with
        // "g1" and no calls. With the chat switched off the old group stays.
        std::optional<std::string> groupAfter;
        bool addressTaken; // BoolClass::isGetIMAdress after
        // Signing in does not set this flag by itself. It stays true only for the repeated group,
        // and moving from "g0" to "g1" clears it.
        bool inChatAfter;
    };
    // Only a readable "ws" address goes without security. A missing scheme or an unreadable
    // address gives the secure form with the certificate path. A missing port keeps the host and
    // sends 0, while port 70000 makes the whole address unreadable, so the host is empty too. Only
    // the text "2" selects the longer sign-in, with type 1 for a member and 2 for a guest.
    const Case cases[] = {
        {"chat switched off", false, std::nullopt, true, true, false, "old", "g1", "ws://chat.test:8080",
         {}, "old", false, false},
        {"chat switch not a Boolean", std::nullopt, std::nullopt, true, true, false, std::nullopt, "g1",
         "ws://chat.test:8080", {"enableSecure NO", "anonymousLogin chat.test 8080 Ann {U}"}, "g1", true, false},
        {"same group while in its chat", true, std::nullopt, true, true, true, "g1", "g1", "ws://chat.test:8080",
         {}, "g1", false, true},
        {"new group while in another's chat", true, std::nullopt, true, true, true, "g0", "g1",
         "ws://chat.test:8080", {"logout", "enableSecure NO", "anonymousLogin chat.test 8080 Ann {U}"}, "g1", true,
         false},
        {"same group, sign-in not yet joined", true, std::nullopt, true, true, false, "g1", "g1",
         "ws://chat.test:8080", {"enableSecure NO", "anonymousLogin chat.test 8080 Ann {U}"}, "g1", true, false},
        {"wss", true, std::nullopt, true, true, false, std::nullopt, "g1", "wss://chat.test:8443/x",
         {"enableSecure YES", "setRootCA {CA}", "anonymousLogin chat.test 8443 Ann {U}"}, "g1", true, false},
        {"no scheme", true, std::nullopt, true, true, false, std::nullopt, "g1", "//chat.test:9000",
         {"enableSecure YES", "setRootCA {CA}", "anonymousLogin chat.test 9000 Ann {U}"}, "g1", true, false},
        {"no port", true, std::nullopt, true, true, false, std::nullopt, "g1", "wss://chat.test",
         {"enableSecure YES", "setRootCA {CA}", "anonymousLogin chat.test 0 Ann {U}"}, "g1", true, false},
        {"not a URL", true, std::nullopt, true, true, false, std::nullopt, "g1", "chat test:80",
         {"enableSecure YES", "setRootCA {CA}", "anonymousLogin  0 Ann {U}"}, "g1", true, false},
        {"a port past 65535", true, std::nullopt, true, true, false, std::nullopt, "g1", "ws://chat.test:70000",
         {"enableSecure YES", "setRootCA {CA}", "anonymousLogin  0 Ann {U}"}, "g1", true, false},
        {"no address", true, std::nullopt, true, true, false, std::nullopt, "g1", std::nullopt, {}, "g1", false,
         false},
        {"generation 2 signed in", true, "2", true, true, false, std::nullopt, "g1", "ws://chat.test:1",
         {"enableSecure NO", "anonymousLogin chat.test 1 Ann {U} 1 g1"}, "g1", true, false},
        {"generation 2 as a guest", true, "2", false, true, false, std::nullopt, "g1", "ws://chat.test:1",
         {"enableSecure NO", "anonymousLogin chat.test 1 Ann {D} 2 g1"}, "g1", true, false},
        {"generation 2 without user information", true, "2", false, false, false, std::nullopt, "g1",
         "ws://chat.test:1", {"enableSecure NO", "anonymousLogin chat.test 1 Ann 0 2 g1"}, "g1", true, false},
        {"another generation signed in", true, "1", true, true, false, std::nullopt, "g1", "ws://chat.test:1",
         {"enableSecure NO", "anonymousLogin chat.test 1 Ann {U}"}, "g1", true, false},
        // A guest's user id is 0, as every guest's: the chat knows a guest by the device id.
        {"another generation as a guest", true, "1", false, true, false, std::nullopt, "g1", "ws://chat.test:1",
         {"enableSecure NO", "anonymousLogin chat.test 1 Ann {D}"}, "g1", true, false},
        {"a guest without user information", true, std::nullopt, false, false, false, std::nullopt, "g1",
         "ws://chat.test:1", {"enableSecure NO", "anonymousLogin chat.test 1 Ann 0"}, "g1", true, false},
    };
    // All rows run in one fixture, so every switch, flag and stored text is written again for
    // each. Otherwise the "g1" or the address flag left by one row would affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.chatSwitch)
            toolsFile::savePlistFile(pf::Value(*c.chatSwitch), Parameter::chatInConference);
        else
            toolsFile::savePlistFile(pf::Value("yes"), Parameter::chatInConference);
        // No text: the number 2, which is not the text "2".
        toolsFile::savePlistFile(c.generation ? pf::Value(*c.generation) : pf::Value(2), Parameter::oskeliGeneration);
        BoolClass::setIsLogin(c.signedIn);
        BoolClass::setIsIMLogin(c.inChat);
        BoolClass::setIsGetIMAdress(false);
        StringClass::saveGroupID(c.groupBefore);
        // Clearing removes the absent user information of an earlier row, but also the display
        // name programmed in SetUp, so the name has to be programmed again afterwards.
        probe().clearProgrammed();
        probe().programText("getDisplayName", "Ann");
        if (!c.hasUser) probe().programAbsent("getUserInfo");
        m_recorder->calls.clear();

        // The reaction is called directly and its results are compared straight away, with no wait
        // between.
        m_sdk->ui_onNotifyChatInfo(chatInfo(c.group, c.address));

        Lines expected;
        for (const std::string& line : c.calls) expected.push_back(expand(line));
        EXPECT_EQ(m_recorder->calls, expected);
        EXPECT_EQ(StringClass::getGroupID(), c.groupAfter);
        EXPECT_EQ(BoolClass::getIsGetIMAdress(), c.addressTaken);
        EXPECT_EQ(BoolClass::getIMLoggedState(), c.inChatAfter);
    }
}

// After the second useInfoDictionary call the bundle no longer offers the file written in SetUp.
// The root certificate is still set, with an empty path, which is why the expected line ends in a
// space.
TEST_F(ChatSignIn, WithoutACertificateAuthorityInTheBundleTheSystemsAreUsed) {
    useInfoDictionary({});
    BoolClass::setIsLogin(true); // demo, as the fixture signed in
    m_sdk->ui_onNotifyChatInfo(chatInfo("g1", "wss://chat.test:8443"));
    EXPECT_EQ(m_recorder->calls,
              (Lines{"enableSecure YES", "setRootCA ", "anonymousLogin chat.test 8443 Ann " + m_userId}));
}

} // namespace

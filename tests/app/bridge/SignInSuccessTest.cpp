// A named sign-in through the recording engine: the profile, token and feature switches stored
// in order (the token in the keychain only), web data cleared only after a platform change, the
// chat stores emptied as the previous sign-in's chat switch decides, the delegate told after the
// stores, and a join that a web link left pending taken up afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/bridge/ChatServicesSeam.h"
#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/bridge/SignInProfile.h"
#include "app/core/HomeWindowSeam.h"
#include "app/core/JoinDialogSeam.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/web/WebsiteDataStore.h"
#include "tests/app/bridge/BridgeFixture.h"
#include "tests/app/bridge/NullChatServices.h"

namespace {

using Lines = std::vector<std::string>;
using Window = windowCenter::Window;

// Filled by the fakes in the order they are called. Tests clear it again before each case, so
// every comparison covers one sign-in.
std::vector<std::string> g_calls;

class FakeChat : public bridgetest::NullChatServices {
public:
    void clearLocalStores() override {
        // What is stored when the purge runs shows where it sits among the writes.
        auto generation = toolsFile::getPlistParameter(Parameter::oskeliGeneration);
        // deviceId is the last of the profile rows and oskeliGeneration the first of the switch
        // rows. "deviceId stored, oskeliGeneration missing" therefore places the purge exactly
        // between the two groups, provided the settings held neither before the sign-in.
        g_calls.push_back(std::string("clearLocalStores, deviceId ") +
                          (toolsFile::getPlistParameter(Parameter::deviceId) ? "stored" : "missing") +
                          ", oskeliGeneration " + (generation ? "stored" : "missing"));
    }
};

// Notes the mode by number, the meeting number and whether the window was already key at that
// moment, as in "setJoinMeetingMode 1 123*888 (key)". A dialog filled in before it is brought
// forward would lack the ending and fail the comparison.
class FakeJoinDialog : public pf::ui::WindowController, public JoinDialogSeam {
public:
    void setJoinMeetingMode(joinMeetingTypes type, const std::string& number) override {
        g_calls.push_back("setJoinMeetingMode " + std::to_string(static_cast<int>(type)) + " " + number +
                          (window() && window()->isKeyWindow() ? " (key)" : ""));
    }
};

// Placed as the content of the home window, where HomeWindowSeam is looked up. Its note shows that
// a pending link led to a sign-out instead of a join.
class FakeHomeView : public pf::ui::ViewController, public HomeWindowSeam {
public:
    void logOut() override { g_calls.push_back("logOut"); }
};

// A user with every field that the row lists read filled in, so that each row has a value to
// compare. The tests change single fields of a fresh copy.
std::shared_ptr<KPUserInfo> demoUser() {
    auto user = std::make_shared<KPUserInfo>();
    user->username = "demo";
    user->displayName = "Demo User";
    user->org = "Quorvane";
    user->cellphone = "13800000000";
    user->email = "demo@example.com";
    user->dept = "Sales";
    user->telephone = "010-1234";
    user->token = "tok-SECRET-123";
    user->customizedH5UrlPrefix = "https://h5.example.com";
    user->vantrelVersion = "5.2";
    // The largest 64-bit value. It does not fit a signed integer or survive a trip through a
    // double, so finding "18446744073709551615" in the row shows that the id is kept as text.
    user->deviceId = std::numeric_limits<std::uint64_t>::max();
    user->passwordStrengthCheckEnabled = true;
    auto features = std::make_shared<KPFeatureSupport>();
    features->oskeliGeneration = 7;
    features->contactWebPage = true;
    features->p2pCall = false;
    // Sign-ins with this user leave the chat switch on, which is what the purge test reads back
    // afterwards.
    features->chatInConference = true;
    features->switchingToAudioConference = false;
    features->sitenameIsChangeable = true;
    features->passwordChangeEnabled = false;
    features->enabledGrouping = true;
    features->cameraEnabled = false;
    features->inviteInConference = true;
    features->screenShareEnabled = false;
    features->confManagementWeb = true;
    features->visitSelfServicePortal = false;
    user->featureSupport = features;
    return user;
}

// Shows the type of a value as well as the value: text gets quotes and a Boolean does not, so
// oskeliGeneration="7" is text and p2pCall=false a real Boolean. A value of any other type would
// leave nothing after the "=" and so be noticed.
std::string rowText(const signInProfile::Row& row) {
    std::string value;
    if (const std::string* text = row.value.asString()) value = "\"" + *text + "\"";
    else if (auto flag = row.value.asBool()) value = *flag ? "true" : "false";
    return (row.keychain ? "keychain " : "") + row.key + "=" + value;
}

// Drives the sign-in through the recording engine, with handlers, windows and the pending link
// reset on both sides of each test.
class SignInSuccess : public bridgetest::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // signIn() runs the main loop itself, which needs that loop bound to the thread of the
        // test.
        pf::RunLoop::main().bindToCurrentThread();
        ASSERT_TRUE(m_sdk->init_kp_sdk(documents().string()));
        g_calls.clear();
        // Handlers, window factories and the web link outlive a single test. They are cleared here
        // as well as in TearDown, so a test starts clean whatever ran before it in the process.
        seam::forgetHandlersForTesting();
        windowCenter::shared().resetForTesting();
        StringClass::saveWebJoinUrl(std::nullopt);
        (void)newLogLines();
    }
    void TearDown() override {
        // Drops the subscriptions first. One of them captures local variables of its test by
        // reference, and those are already gone here, so no event may reach it during the rest of
        // the teardown.
        m_bag = pf::rx::DisposeBag();
        seam::forgetHandlersForTesting();
        windowCenter::shared().resetForTesting();
        StringClass::saveWebJoinUrl(std::nullopt);
        BridgeTest::TearDown();
    }

    // Completes a whole sign-in before it returns: the engine reports success, the wait lets the
    // event leave the engine, and the main loop then runs until nothing is queued. Checks can
    // follow the call directly. A failed wait leaves only this method, not the test that called
    // it.
    void signIn(std::shared_ptr<KPUserInfo> user) {
        probe().emitOnLoginSucceed(std::move(user));
        ASSERT_TRUE(probe().waitForPendingEvents());
        pf::RunLoop::main().runUntilIdle();
    }
    // Reads the settings file as raw text rather than through toolsFile, so a search sees what is
    // really on disk, under whichever key it stands.
    std::string settingsFileText() {
        auto file = toolsFile::parameterFile();
        std::ifstream in(file.value());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Registers the chat handler, the join dialog as a window controller and the home view as
    // window content. The windows are made by factories, so none exists until something asks for
    // it.
    void registerFakes() {
        seam::registerHandler<ChatServicesSeam>(std::make_shared<FakeChat>());
        (void)windowCenter::shared().registerFactory(Window::joinMeetingWindow, [] {
            auto controller = std::make_shared<FakeJoinDialog>();
            // The dialog needs a real window, since its note asks that window whether it is key.
            controller->setWindow(pf::ui::Window::create());
            return controller;
        });
        (void)windowCenter::shared().registerFactory(Window::homeWindow, [] {
            auto controller = pf::ui::WindowController::create(pf::ui::Window::create());
            controller->setContentViewController(std::make_shared<FakeHomeView>());
            return controller;
        });
    }

    pf::rx::DisposeBag m_bag;
};

// Checks the order in two ways: first the row lists as they are computed, without any sign-in,
// then a real sign-in through what the chat fake and the delegate found stored when they were
// called.
TEST_F(SignInSuccess, StoresTheRowsInOrderTheTokenOnlyInTheKeychainAndTellsTheDelegateAfter) {
    auto user = demoUser();
    // The writing order itself.
    Lines rows;
    for (const auto& row : signInProfile::profileRows(*user)) rows.push_back(rowText(row));
    // Added by the test itself to mark the place. The version is in neither row list, because it
    // is written only when it differs from the stored one.
    rows.push_back("lastLoginVantrelVersion (when changed)");
    for (const auto& row : signInProfile::switchRows(*user)) rows.push_back(rowText(row));
    // Some fields fill two rows: the phone number goes to userPhoneAccout in the keychain and to
    // userCellphone, the org to userOrg and org. The token row has no keychain mark, yet the
    // checks further down find its value in the keychain and not in the file, so the mark alone
    // does not tell where a value ends up.
    EXPECT_EQ(rows, (Lines{"launchWithWeb=false",
                           "keychain userPhoneAccout=\"13800000000\"",
                           "username=\"demo\"",
                           "userDisplayName=\"Demo User\"",
                           "userOrg=\"Quorvane\"",
                           "userCellphone=\"13800000000\"",
                           "userEmail=\"demo@example.com\"",
                           "dept=\"Sales\"",
                           "org=\"Quorvane\"",
                           "userTelephone=\"010-1234\"",
                           "token=\"tok-SECRET-123\"",
                           "customizedH5UrlPrefix=\"https://h5.example.com\"",
                           "deviceId=\"18446744073709551615\"",
                           "lastLoginVantrelVersion (when changed)",
                           "oskeliGeneration=\"7\"",
                           "contactWebPage=true",
                           "p2pCall=false",
                           "chatInConference=true",
                           "switchingToAudioConference=false",
                           "sitenameIsChangeable=true",
                           "passwordChangeEnabled=false",
                           "enabledGrouping=true",
                           "cameraEnabled=false",
                           "passwordStrengthCheckEnabled=true",
                           "inviteInConference=true",
                           "screenShareEnabled=false",
                           "confManagementWeb=true",
                           "visitSelfServicePortal=false"}));

    registerFakes();
    // Stored as true beforehand, so that finding false after the sign-in proves the row was
    // written and not merely absent.
    toolsFile::savePlistFile(pf::Value(true), Parameter::launchWithWeb);
    // The delegate hears the event after everything is stored.
    Lines seenByDelegate;
    // Looks at the settings at the moment the event arrives. Each switch not yet stored adds a
    // "missing" line, so the single line expected below shows both that all were stored and that
    // the delegate was told once.
    m_sdk->rx().loginSucceed().subscribe([&](const std::shared_ptr<KPUserInfo>&) {
        for (const auto& row : signInProfile::switchRows(*user))
            if (!toolsFile::getPlistParameter(row.key)) seenByDelegate.push_back("missing " + row.key);
        seenByDelegate.push_back("told, last switch " +
                                 std::string(toolsFile::getPlistParameter(Parameter::visitSelfServicePortal) ? "stored" : "missing"));
    }).disposed(m_bag);
    signIn(user);

    EXPECT_EQ(seenByDelegate, (Lines{"told, last switch stored"}));
    // Also shows that the purge ran once. The settings held no chat switch before this first
    // sign-in, and a missing switch purges.
    EXPECT_EQ(g_calls, (Lines{"clearLocalStores, deviceId stored, oskeliGeneration missing"}));
    // Both functions have the same signature, so one loop can read back the rows of either.
    for (auto* rowsOf : {&signInProfile::profileRows, &signInProfile::switchRows})
        for (const auto& row : (*rowsOf)(*user)) {
            SCOPED_TRACE(row.key);
            if (row.keychain) {
                // Rows marked for the keychain have to hold text, since the pointer from
                // asString() is used unchecked.
                EXPECT_EQ(toolsFile::getParameterTokeychain(row.key), *row.value.asString());
                continue;
            }
            // Reads the value back through the same settings functions the app uses, which also
            // give the token. Comparing pf::Value with pf::Value catches a changed type, such as a
            // Boolean stored as text.
            auto stored = toolsFile::getPlistParameter(row.key);
            ASSERT_TRUE(stored);
            EXPECT_EQ(*stored, row.value);
        }
    EXPECT_EQ(Parameter::getParameterWithBool(Parameter::launchWithWeb), false);
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::lastLoginVantrelVersion), "5.2");
    EXPECT_EQ(toolsFile::getParameterTokeychain("token"), "tok-SECRET-123");
    const std::string file = settingsFileText();
    EXPECT_EQ(file.find("tok-SECRET-123"), std::string::npos);
    // Not even the key may be in the file, which an emptied or masked value would leave behind.
    EXPECT_EQ(file.find("<key>token</key>"), std::string::npos);
    // Searches for the beginning of the token only, so a shortened token in the log is found as
    // well.
    for (const auto& line : logLines()) EXPECT_EQ(line.find("tok-SECRET"), std::string::npos) << line;
    const Lines lines = newLogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "featureSupport.oskeliGeneration = 7"), lines.end());
}

// Any difference between the stored version and the new one counts as a change, a downgrade to
// nothing included. A missing version equals an empty one, so a user without a version on fresh
// settings clears nothing.
TEST_F(SignInSuccess, WebDataIsClearedOnlyWhenThePlatformVersionChanged) {
    struct Case {
        const char* name;
        std::optional<std::string> stored; // nullopt: no key
        std::optional<std::string> now;
        bool cleared;
    } cases[] = {
        {"same version", "5.2", "5.2", false},
        {"upgrade", "5.1", "5.2", true},
        {"first sign-in", std::nullopt, "5.2", true},
        {"both empty", std::nullopt, std::nullopt, false},
        {"version withdrawn", "5.2", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = toolsFile::parameterFile();
        // Each sign-in stores its own version, so without removing the file the "first sign-in"
        // case would still find the 5.2 of the case before it.
        std::filesystem::remove(file.value());
        if (c.stored) toolsFile::savePlistFile(pf::Value(*c.stored), Parameter::lastLoginVantrelVersion);
        auto store = pf::web::WebsiteDataStore::defaultDataStore();
        // Puts one cookie record in the store for each case. Without it an empty store would say
        // nothing about whether the sign-in cleared it.
        store->addData("h5.example.com", pf::web::WKWebsiteDataTypeCookies);
        (void)newLogLines();
        auto user = demoUser();
        user->vantrelVersion = c.now;
        signIn(user);
        const Lines lines = newLogLines();
        // A missing version appears as nothing at all: for the first sign-in the line reads
        // "lastLoginVantrelVersion: ", directly followed by " now: 5.2".
        const std::string expected = "delete webcache lastLoginVantrelVersion: " + c.stored.value_or("") +
                                     " now: " + c.now.value_or("");
        const bool logged = std::find(lines.begin(), lines.end(), expected) != lines.end();
        EXPECT_EQ(logged, c.cleared);
        // Checked apart from the log line, so that the line cannot appear without the data being
        // gone, nor the data go without the line.
        EXPECT_EQ(store->records().empty(), c.cleared);
        // The stored version follows the new one even when it was withdrawn: 5.2 followed by no
        // version reads back as empty.
        EXPECT_EQ(Parameter::getParameterWithString(Parameter::lastLoginVantrelVersion), c.now.value_or(""));
    }
}

// Only a stored false keeps the chat stores. True, a missing key and a value that is not a Boolean
// all purge them, so settings that cannot be read count as "chat was on".
TEST_F(SignInSuccess, TheChatStoresAreEmptiedAsThePreviousSignInsSwitchDecides) {
    struct Case {
        const char* name;
        std::optional<pf::Value> before;
        bool purged;
    } cases[] = {
        {"stored false keeps", pf::Value(false), false},
        {"stored true purges", pf::Value(true), true},
        {"missing purges", std::nullopt, true},
        {"not a Boolean purges", pf::Value("no"), true},
    };
    seam::registerHandler<ChatServicesSeam>(std::make_shared<FakeChat>());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(toolsFile::parameterFile().value());
        // Has to be in place before signIn(), because the sign-in itself overwrites the switch
        // with true. If the decision used the new value, the "stored false keeps" case would
        // purge.
        if (c.before) toolsFile::savePlistFile(*c.before, Parameter::chatInConference);
        g_calls.clear();
        signIn(demoUser()); // turns chat on
        EXPECT_EQ(g_calls.size(), c.purged ? 1u : 0u);
        // True in all four cases, which shows that the purge decision does not hold back the new
        // switch.
        EXPECT_EQ(Parameter::getParameterWithBool(Parameter::chatInConference), true);
    }

    // Without the chat area: one line saying so.
    seam::forgetHandlersForTesting();
    // With the file gone the switch is missing, so a purge is wanted and the lookup for the chat
    // area really takes place. A stored false would not ask for one.
    std::filesystem::remove(toolsFile::parameterFile().value());
    (void)newLogLines();
    signIn(demoUser());
    const Lines lines = newLogLines();
    // Counted rather than compared as a whole list, since a sign-in writes other lines too. The
    // name before the colon is the caller that the sign-in passes to the seam.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "onLoginSucceed(_:): no meeting chat: nothing registered"), 1);
}

// A link leads to a join, a sign-out or nothing, and it is used up or kept. Host and confid decide
// for an ordinary user, while a guest's link stays untouched.
TEST_F(SignInSuccess, APendingWebLinkIsTakenUpAfterTheSignIn) {
    // The number handed on is the confid, followed by "*" and the password if there is one: 123
    // and 888 give "123*888", an empty password gives plain "123". The first confid wins when it
    // is repeated. A link with an empty confid is used up without a call, but one with no confid
    // at all stays pending.
    struct Case {
        const char* name;
        std::optional<std::string> link;
        const char* displayName;
        Lines calls;
        bool staysPending;
    } cases[] = {
        {"link with password", "quorvane://cloud.example.com?confid=123&password=888", "Demo",
         {"setJoinMeetingMode 1 123*888 (key)"}, false},
        {"link without password", "quorvane://cloud.example.com?confid=123", "Demo",
         {"setJoinMeetingMode 1 123 (key)"}, false},
        {"repeated confid", "quorvane://cloud.example.com?confid=123&confid=456&password=888", "Demo",
         {"setJoinMeetingMode 1 123*888 (key)"}, false},
        {"empty password", "quorvane://cloud.example.com?confid=123&password=", "Demo",
         {"setJoinMeetingMode 1 123 (key)"}, false},
        {"other host", "quorvane://other.example.com?confid=123", "Demo", {"logOut"}, false},
        {"empty confid", "quorvane://cloud.example.com?confid=&password=888", "Demo", {}, false},
        {"no confid", "quorvane://cloud.example.com?password=888&port=443", "Demo", {}, true},
        {"guest", "quorvane://cloud.example.com?confid=123", "my anonymous guest", {}, true},
        {"nothing pending", std::nullopt, "Demo", {}, false},
    };
    // The address a link's host is compared with while the login type is cloud. A link to another
    // host makes the home view sign out and is used up.
    useInfoDictionary({{"CLOUD_LOCATION_SERVER_ADDRESS", "cloud.example.com"}});
    registerFakes();
    // Removes handlers only. The window factories from registerFakes stay registered, so the join
    // dialog and the home view are still reached.
    seam::forgetHandlersForTesting(); // the chat stores are another test's matter
    enumClass::setLoginType(LoginTypes::cloud);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Also written when the case has no link: the guest case before it leaves its link
        // pending, and nullopt clears that.
        StringClass::saveWebJoinUrl(c.link);
        g_calls.clear();
        auto user = demoUser();
        // The name is what makes the guest case a guest. Its link is the same as that of "link
        // without password", which does lead to a join.
        user->displayName = c.displayName;
        signIn(user);
        EXPECT_EQ(g_calls, c.calls);
        // A kept link must come back unchanged, and a used one as nullopt, so that the next
        // sign-in does not join again.
        EXPECT_EQ(StringClass::getWebJoinUrl(), c.staysPending ? c.link : std::nullopt);
    }

    // Signed in to a private server: its address is the link's server.
    enumClass::setLoginType(LoginTypes::privateServer);
    // With a private server the stored privateAddress takes the place of the cloud address. The
    // link names that host and has no password, so the dialog gets "55" and no sign-out follows.
    toolsFile::savePlistFile(pf::Value("meet.corp.example"), Parameter::privateAddress);
    StringClass::saveWebJoinUrl("quorvane://meet.corp.example?confid=55");
    g_calls.clear();
    signIn(demoUser());
    EXPECT_EQ(g_calls, (Lines{"setJoinMeetingMode 1 55 (key)"}));
    // Nothing in this fixture's TearDown resets the login type, so it is put back here for the
    // tests that follow.
    enumClass::setLoginType(LoginTypes::cloud);
}

} // namespace

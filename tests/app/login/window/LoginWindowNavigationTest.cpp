// The login window's pages: where it starts, the page moves, the back step from every page and
// overlay, the back lock, the server-settings save with its Enter guard, the single-sign-on
// address and button, and showing the window again.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/app/login/window/LoginWindowFixture.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"

namespace logintest {
namespace {

// These tests open the login window through the fixture, drive it with clicks, typed text, Enter
// or posted notifications, and then compare two views of the same state: shownPages(), the visible
// parts as one spaced string, and pageIndex(), the page in front. What a deployment decides goes
// in through useDeployment() before open(), while saved settings travel through the settings file
// and can change while the window is up. The sign-in type is shared state outside the window, so
// tests that depend on it set it themselves. Engine calls are counted through probe(), which is
// cleared just before the step under test.
class LoginWindowNavigation : public LoginWindowTest {
protected:
    // The settings file without `key`.
    static void removeSetting(const char* key) {
        const std::string file = toolsFile::getDocumentsFailePath() + "/parameter.plist";
        // The whole dictionary is read, changed as a copy and written back, so the other settings
        // survive. A failed ASSERT here returns from this helper alone, and the calling test goes
        // on with the key still in the file.
        auto read = pf::PropertyList::readFile(file);
        ASSERT_TRUE(read.ok() && read->asDictionary());
        pf::Dictionary all = *read->asDictionary();
        all.remove(key);
        ASSERT_TRUE(pf::PropertyList::writeFile(file, pf::Value(all)).ok());
    }
};

// The start page depends on the exact text "true". With "True", "1" or no key the window starts on
// the choice of server kind, where shownPages() is empty and the index is loginMode.
TEST_F(LoginWindowNavigation, StartsOnTheJoinOrSignInPageOnlyInACloudOnlyDeployment) {
    struct Case {
        const char* cloudServerOnly; // nullptr: the key is missing
        const char* shown;
        LoginPages index;
    };
    const Case cases[] = {{"true", "joinModes", LoginPages::joinMode},
                          {"True", "", LoginPages::loginMode},
                          {"1", "", LoginPages::loginMode},
                          {nullptr, "", LoginPages::loginMode}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cloudServerOnly ? c.cloudServerOnly : "missing");
        pf::Dictionary keys;
        // A missing key is left out of the dictionary altogether, which is a different case from a
        // key with an empty text.
        if (c.cloudServerOnly) keys.set("cloudServerOnly", pf::Value(c.cloudServerOnly));
        useDeployment(keys);
        // Starting from the private kind makes the cloud check below meaningful: the type can only
        // have become cloud because opening the window set it.
        enumClass::setLoginType(LoginTypes::privateServer);
        LoginVC& login = open();
        EXPECT_EQ(shownPages(), c.shown);
        EXPECT_EQ(login.pageIndex(), c.index);
        EXPECT_TRUE(loginWindow()->isKeyWindow());
        if (c.index == LoginPages::joinMode) {
            EXPECT_EQ(enumClass::loginType(), LoginTypes::cloud);
            EXPECT_EQ(login.joinModes()->loginModeLb()->stringValue(), text("cloudUser"));
        }
    }
}

// Moving forward adds a page to the visible ones and leaves the earlier ones in place, so the
// string grows from "joinModes backBtn" to "joinModes loginPage setPage backBtn". The index is
// what tells which of them is in front.
TEST_F(LoginWindowNavigation, PageMovesFromTheServerKindToEachPage) {
    LoginVC& login = open();
    click(*login.loginModes()->privateBtn());
    EXPECT_EQ(enumClass::loginType(), LoginTypes::privateServer);
    EXPECT_EQ(shownPages(), "joinModes backBtn");
    EXPECT_EQ(login.joinModes()->loginModeLb()->stringValue(), text("privateUser"));

    click(*login.joinModes()->loginBtn());
    EXPECT_EQ(login.pageIndex(), LoginPages::loginPage);
    EXPECT_EQ(shownPages(), "joinModes loginPage backBtn");
    // The account field takes the focus as the page arrives, so a person can type without clicking
    // first.
    EXPECT_TRUE(login.loginPage()->accoutTf()->isEditing());

    // The method switch, twice, comes back to the first method.
    click(*login.loginPage()->changeLoginMethodBtn());
    // The first switch must lead to the mobile method, so this also pins the account method as the
    // one the page starts with. The text-message code field is visible for mobile and hidden for
    // account.
    EXPECT_EQ(enumClass::loginMethod(), LoginMethod::mobile);
    EXPECT_FALSE(login.loginPage()->secureTf()->isHidden());
    click(*login.loginPage()->changeLoginMethodBtn());
    EXPECT_EQ(enumClass::loginMethod(), LoginMethod::account);
    EXPECT_TRUE(login.loginPage()->secureTf()->isHidden());

    click(*login.loginPage()->serverBtn());
    // The index value tells settings opened from the sign-in page apart from settings opened
    // elsewhere. The way back differs between the two, as the back-step cases show.
    EXPECT_EQ(login.pageIndex(), LoginPages::setServerPageFromLogin);
    EXPECT_EQ(shownPages(), "joinModes loginPage setPage backBtn");
}

// One back click is made from each start page. The same start can end differently by deployment:
// from "LoginPage" the result is "joinModes backBtn" normally but plain "joinModes" when cloud
// only, because that page is then the first one and has nothing behind it.
TEST_F(LoginWindowNavigation, BackStepFromEachPage) {
    struct Case {
        const char* name;
        bool cloudOnly;
        const char* start;             // the page brought forward as the console does
        const char* fromJoinServerBtn; // non-null: then the guest-join page's server button
        const char* shownAfter;
        LoginPages indexAfter;
    };
    const Case cases[] = {
        {"join-or-sign-in", false, "JoinModes", nullptr, "", LoginPages::loginMode},
        {"sign-in page", false, "LoginPage", nullptr, "joinModes backBtn", LoginPages::joinMode},
        {"sign-in page, cloud only", true, "LoginPage", nullptr, "joinModes", LoginPages::joinMode},
        {"WeChat page shown, cloud only", true, "WxWebPage", nullptr, "joinModes loginPage backBtn",
         LoginPages::loginPage},
        {"guest-join page", false, "JoinPage", nullptr, "joinModes backBtn", LoginPages::joinMode},
        {"guest-join page, cloud only", true, "JoinPage", nullptr, "joinModes", LoginPages::joinMode},
        {"server settings from the sign-in page", false, "SetPage", nullptr, "joinModes loginPage backBtn",
         LoginPages::loginPage},
        {"server settings from the guest-join page", false, "JoinPage", "serverBtn",
         "joinModes joinPage backBtn", LoginPages::joinPage},
        {"single sign-on", false, "SSOPage", nullptr, "joinModes loginPage backBtn", LoginPages::loginPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::Dictionary keys;
        if (c.cloudOnly) keys.set("cloudServerOnly", pf::Value("true"));
        useDeployment(keys);
        enumClass::setLoginType(LoginTypes::privateServer); // the guest-join page's server row shows
        LoginVC& login = open();
        // A failed ASSERT ends the whole test, not just this case, so later rows are not run.
        ASSERT_TRUE(login.bringPageForward(c.start));
        // Bringing "SetPage" forward counts as opening it from the sign-in page. The route from
        // the guest-join page therefore has to go through that page's own button, which makes the
        // same back click end on joinPage.
        if (c.fromJoinServerBtn) click(*login.joinPage()->serverBtn());
        probe().clearCalls();
        click("backBtn");
        EXPECT_EQ(shownPages(), c.shownAfter);
        EXPECT_EQ(login.pageIndex(), c.indexAfter);
        EXPECT_EQ(probe().callCount("logout"), 0u); // stepping back between pages never signs out
    }
}

// An overlay lies over the sign-in page, so back first closes the overlay and leaves the index at
// loginPage. Unlike a step between pages it also signs out, exactly once.
TEST_F(LoginWindowNavigation, BackClosesAnOverlayAndSignsOut) {
    LoginVC& login = open();
    ASSERT_TRUE(login.bringPageForward("TwoFactorPage"));
    auto overlay = login.twoFactorPage();
    // The button and the field are put into a state that differs from the expected one, so the
    // checks after the back click prove that closing resets them.
    overlay->sendBtn()->setButtonState(QNSTAnswerButtonState::disabled);
    overlay->verificationTf()->setStringValue("65");
    probe().clearCalls();

    click("backBtn");
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_EQ(overlay->sendBtn()->buttonState(), QNSTAnswerButtonState::normal);
    EXPECT_EQ(overlay->verificationTf()->stringValue(), "");
    EXPECT_EQ(probe().callCount("logout"), 1u);
    EXPECT_EQ(login.pageIndex(), LoginPages::loginPage);

    click("backBtn"); // the second back leaves the sign-in page
    EXPECT_EQ(login.pageIndex(), LoginPages::joinMode);

    // The same window goes on from the join-or-sign-in page to the other overlay. Clearing the
    // calls again matters, because the sign-out of the first overlay would otherwise be counted
    // here too.
    ASSERT_TRUE(login.bringPageForward("ChangePasswordLoginPage"));
    probe().clearCalls();
    click("backBtn");
    EXPECT_TRUE(login.passwordPage()->isHidden());
    EXPECT_EQ(probe().callCount("logout"), 1u);
    EXPECT_EQ(login.pageIndex(), LoginPages::loginPage);
}

// The lock needs a stored boolean false. The text "false" and a missing key both leave the back
// button working, and a locked button must neither move the page nor close an overlay nor sign
// out.
TEST_F(LoginWindowNavigation, BackIsLockedOnlyByTheBooleanFalse) {
    struct Case {
        const char* name;
        std::optional<pf::Value> canClickBackBtn; // nothing: the key is missing
        const char* start;
        bool locked;
    };
    const Case cases[] = {
        {"false, on a page", pf::Value(false), "JoinModes", true},
        {"false, with the second-factor overlay", pf::Value(false), "TwoFactorPage", true},
        {"false, with the change-password overlay", pf::Value(false), "ChangePasswordLoginPage", true},
        {"missing", std::nullopt, "JoinModes", false},
        {"a text", pf::Value("false"), "JoinModes", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginVC& login = open();
        ASSERT_TRUE(login.bringPageForward(c.start));
        // The setting is changed after the page is in front, so the test passes only if the lock
        // follows the stored value at the click and not the one at opening.
        if (c.canClickBackBtn)
            toolsFile::savePlistFile(*c.canClickBackBtn, Parameter::canClickBackBtn);
        else
            removeSetting(Parameter::canClickBackBtn);
        const std::string before = shownPages();
        probe().clearCalls();
        click("backBtn");
        // Locked means that the visible parts are the same before and after the click, so one
        // comparison serves both outcomes.
        EXPECT_EQ(shownPages() == before, c.locked) << shownPages();
        // Adding the bool to 0u gives an unsigned 0 or 1 to compare with the count. A sign-out is
        // expected for an unlocked back from an overlay. The overlay rows here are all locked and
        // the unlocked rows start on "JoinModes", so the value comes to 0 in all five.
        EXPECT_EQ(probe().callCount("logout"), 0u + (!c.locked && std::string(c.start) != "JoinModes"));
        // The unlocked value is put back before the next case opens its window. This also restores
        // the key that removeSetting() took out.
        toolsFile::savePlistFile(pf::Value(true), Parameter::canClickBackBtn);
    }
}

// Saving leads back to the page that opened the settings, here the guest-join page, and stores
// address, port and secure switch together.
TEST_F(LoginWindowNavigation, ServerSettingsSaveReturnsWhereTheyWereOpened) {
    enumClass::setLoginType(LoginTypes::privateServer);
    LoginVC& login = open();
    ASSERT_TRUE(login.bringPageForward("JoinPage"));
    click(*login.joinPage()->serverBtn());
    auto settings = login.setPage();
    type(*settings->serverTf(), "meet.example.org");
    type(*settings->portTf(), "8443");
    click(*settings->httpsBtn()); // the secure switch, on by default, now off
    click(*settings->saveBtn());

    EXPECT_EQ(Parameter::getParameterWithString(Parameter::privateAddress), "meet.example.org");
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::port), "8443");
    EXPECT_FALSE(Parameter::getParameterWithBool(Parameter::enableSecure));
    EXPECT_EQ(login.pageIndex(), LoginPages::joinPage);
    EXPECT_EQ(shownPages(), "joinModes joinPage backBtn");
    // The new address must appear in the server row of both pages, not just the one that comes
    // back into view.
    EXPECT_EQ(login.joinPage()->serverValue()->stringValue(), "meet.example.org");
    EXPECT_EQ(login.loginPage()->serverValue()->stringValue(), "meet.example.org");
}

// Enter in either field saves once the server field is filled. With it empty the settings page
// stays in front and nothing is stored, which is why the check asks whether the key exists and not
// whether its text is empty.
TEST_F(LoginWindowNavigation, EnterSavesOnlyWithAServerAddress) {
    LoginVC& login = open();
    ASSERT_TRUE(login.bringPageForward("SetPage"));
    auto settings = login.setPage();
    for (auto field : {settings->portTf(), settings->serverTf()}) {
        type(*field, "");
        enter(*field);
        EXPECT_EQ(shownPages(), "joinModes loginPage setPage backBtn");
        EXPECT_FALSE(toolsFile::getPlistParameter(Parameter::privateAddress).has_value());
    }
    type(*settings->serverTf(), "10.0.0.5");
    enter(*settings->portTf());
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::privateAddress), "10.0.0.5");
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::port), "");
    EXPECT_EQ(login.pageIndex(), LoginPages::loginPage);
}

// Only the exact text "false" hides the button. "False" and a missing key leave it visible.
TEST_F(LoginWindowNavigation, SingleSignOnButtonHiddenOnlyByFalseAfterEveryLanguageChange) {
    struct Case {
        const char* enableSSOLogin; // nullptr: the key is missing
        bool hidden;
    };
    const Case cases[] = {{"false", true}, {"False", false}, {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enableSSOLogin ? c.enableSSOLogin : "missing");
        pf::Dictionary keys;
        if (c.enableSSOLogin) keys.set("enableSSOLogin", pf::Value(c.enableSSOLogin));
        useDeployment(keys);
        LoginVC& login = open();
        ASSERT_TRUE(login.bringPageForward("LoginPage"));
        for (const char* language : {"zh-Hans", "en"}) {
            // The button is first set to the opposite of the expected state, so the check can pass
            // only if handling the language change applies the deployment's choice again. Two
            // languages in a row show that this happens on repeated changes.
            login.loginPage()->ssoBtn()->setHidden(!c.hidden); // whatever the page last did
            LanguageTool::setUserlanguage(language);
            pf::NotificationCenter::defaultCenter().post(kChangeLanguageNotification);
            drain();
            EXPECT_EQ(login.loginPage()->ssoBtn()->isHidden(), c.hidden) << language;
        }
    }
}

TEST_F(LoginWindowNavigation, SingleSignOnAddressSavedForTheCurrentServerKind) {
    // A cloud address is stored beforehand so that the test can show it is left alone when the
    // private one is saved.
    toolsFile::savePlistFile(pf::Value("cloud.example"), Parameter::cloudssoAddress);
    LoginVC& login = open();
    click(*login.loginModes()->privateBtn());
    ASSERT_TRUE(login.bringPageForward("SSOPage"));
    type(*login.ssoPage()->inputTf(), "corp.example");
    click(*login.ssoPage()->loginBtn());
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::privatessoAddress), "corp.example");
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::cloudssoAddress), "cloud.example");
    EXPECT_EQ(login.pageIndex(), LoginPages::loginPage);
    EXPECT_TRUE(login.ssoPage()->isHidden());
}

// The window is closed and shown by notification with no second open(), and the guest-join page
// must still be in front afterwards.
TEST_F(LoginWindowNavigation, ShowingTheWindowAgainKeepsThePageInFront) {
    LoginVC& login = open();
    ASSERT_TRUE(login.bringPageForward("JoinPage"));
    // The flag starts as true, so finding it false at the end proves that showing the login window
    // clears it.
    BoolClass::setIsLogin(true);
    pf::NotificationCenter::defaultCenter().post(kCloseLoginWindowNotification);
    drain();
    EXPECT_FALSE(loginWindow()->isVisible());
    pf::NotificationCenter::defaultCenter().post(kShowLoginWindowNotification);
    drain();
    EXPECT_TRUE(loginWindow()->isKeyWindow());
    EXPECT_FALSE(BoolClass::getIsLogin());
    EXPECT_EQ(login.pageIndex(), LoginPages::joinPage);
    EXPECT_EQ(shownPages(), "joinModes joinPage backBtn");
}

// While the login window is open, the console command must act on that window and not build a host
// window of its own, so looking up the host's identifier has to find nothing.
TEST_F(LoginWindowNavigation, ConsolePageCommandWalksTheLoginWindowItself) {
    LoginVC& login = open();
    ASSERT_TRUE(LoginPagesHost::shared().show("SetPage").ok());
    EXPECT_EQ(login.pageIndex(), LoginPages::setServerPageFromLogin);
    EXPECT_EQ(shownPages(), "joinModes loginPage setPage backBtn");
    EXPECT_EQ(pf::ui::automation::findWindow(LoginPagesHost::kWindowIdentifier),
              nullptr); // no second set of pages
    // A refused page name must leave the window as it was: the back click that follows still steps
    // from the server settings to the sign-in page.
    EXPECT_FALSE(LoginPagesHost::shared().show("BindingPage").ok());
    click("backBtn");
    EXPECT_EQ(login.pageIndex(), LoginPages::loginPage);
}

TEST_F(LoginWindowNavigation, SettingsButtonOpensTheRegistrysSettingsWindow) {
    LoginVC& login = open();
    // Before the settings window is part of the build: one line, nothing opens.
    click("advanceSetBtn");
    // Each matching message adds 1 and any other adds 0, so the sum is the number of matching
    // lines. Exactly one is expected for the one click.
    std::size_t lines = 0;
    for (const std::string& message : m_log.messages())
        lines += message.find("settingWindow is not available in this build") != std::string::npos;
    EXPECT_EQ(lines, 1u);
    EXPECT_TRUE(loginWindow()->isKeyWindow());

    // A stand-in for the settings window, found through the registry as the real one will be.
    windowCenter::shared().resetForTesting();
    auto settings = pf::ui::Window::create({0, 0, 600, 400});
    settings->setIdentifier("settingWindow");
    (void)windowCenter::shared().registerFactory(windowCenter::Window::settingWindow, [settings] {
        return pf::ui::WindowController::create(settings);
    });
    click(*login.advanceSetBtn());
    EXPECT_TRUE(settings->isKeyWindow());
}

} // namespace
} // namespace logintest

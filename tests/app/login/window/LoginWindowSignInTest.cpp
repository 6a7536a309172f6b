// The login window's sign-in actions: the mobile-number rule, the text-message code with its
// countdown on the manual clock, the three Enter keys, a private server without address, and
// the WeChat sign-in without an authorization page.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/login/window/LoginWindowFixture.h"

namespace logintest {
namespace {

// Each test puts the sign-in page in front with openSignIn(), fills in the fields, presses a
// button or Enter, and reads the result from the probe's recorded engine calls, the notice text
// and the spinner. Engine answers are programmed through the probe before the click that asks for
// them. The sign-in type and method are shared state, so openSignIn() sets them before it opens
// the window. Countdown time passes only through advance(), which makes the second-by-second
// checks exact.
class LoginWindowSignIn : public LoginWindowTest {
protected:
    // The sign-in page of `type` in front, for `method`.
    LoginVC& openSignIn(LoginTypes type, LoginMethod method) {
        enumClass::setLoginType(type);
        enumClass::setLoginMethod(method);
        LoginVC& login = open();
        // This is an EXPECT because an ASSERT returns without a value and does not compile in a
        // function that returns a reference.
        EXPECT_TRUE(login.bringPageForward("LoginPage"));
        probe().clearCalls();
        return login;
    }
    static void advance(std::int64_t ms) { pf::RunLoop::main().advance(ms); }
    // The expected title is the number, "s" and the localized text, so codeTitle(59) begins with
    // "59s".
    static std::string codeTitle(int second) { return std::to_string(second) + "s" + text("getCodeAgain"); }
};

// The passing numbers have 11 digits and begin with 1. Ten or twelve digits, a leading 2, a letter
// at the end, the "+86" prefix and an empty field all fail. A number leads to either one request
// or the notice, never both.
TEST_F(LoginWindowSignIn, MobileNumberRuleDecidesWhetherACodeIsRequested) {
    struct Case {
        const char* number;
        bool passes;
    };
    const Case cases[] = {
        {"13800138000", true},   {"19999999999", true},  {"+8613800138000", false}, {"1380013800", false},
        {"138001380001", false}, {"23800138000", false}, {"1380013800a", false},    {"", false}};
    // One window serves all the cases, so the notice, the calls and the button title are put back
    // at the start of each round.
    LoginVC& login = openSignIn(LoginTypes::cloud, LoginMethod::mobile);
    auto page = login.loginPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        probe().clearCalls();
        ProgressHUD::resetSharedForTesting();
        page->getVCodeBtn()->setTitle(text("getCode")); // no countdown from the case before
        type(*page->accoutTf(), c.number);
        click(*page->getVCodeBtn());
        EXPECT_EQ(probe().callCount("getVerificationCode:port:phone_number:"), c.passes ? 1u : 0u);
        EXPECT_EQ(notice(), c.passes ? "" : text("inputCorrectMobileNumber"));
    }
}

TEST_F(LoginWindowSignIn, CodeCountdownBlocksARepeatUntilZeroThenANewTokenReplacesTheOld) {
    // The answer has to be in place before the click, since the token is checked right after it.
    probe().programText("getVerificationCode:port:phone_number:", std::string("token-1"));
    LoginVC& login = openSignIn(LoginTypes::cloud, LoginMethod::mobile);
    auto page = login.loginPage();
    auto button = page->getVCodeBtn();
    type(*page->accoutTf(), "13800138000");
    click(*button);
    EXPECT_EQ(login.verificationCode(), std::optional<std::string>("token-1"));
    // The countdown shows 59 at once, before any time has passed.
    EXPECT_EQ(button->title(), codeTitle(59));

    advance(1000);
    EXPECT_EQ(button->title(), codeTitle(58));
    click(*button); // during the countdown
    EXPECT_EQ(probe().callCount("getVerificationCode:port:phone_number:"), 1u);

    // Together with the first second this makes 58,999 ms, so 58 full seconds are gone and the
    // title shows 59 - 58 = 1. The next millisecond completes second 59 and brings the plain title
    // back.
    advance(57'999);
    EXPECT_EQ(button->title(), codeTitle(1));
    advance(1);
    EXPECT_EQ(button->title(), text("getCode")); // 0 reported, then done

    // A different token makes the second request distinguishable: if the old one were kept, the
    // later checks would see "token-1".
    probe().programText("getVerificationCode:port:phone_number:", std::string("token-2"));
    click(*button);
    EXPECT_EQ(probe().callCount("getVerificationCode:port:phone_number:"), 2u);
    EXPECT_EQ(login.verificationCode(), std::optional<std::string>("token-2"));

    // The mobile sign-in hands over the code and the latest token.
    type(*page->secureTf(), "123456");
    click(*page->animationButton()->customButton());
    auto signIn =
        probe().lastCall("loginWithPhoneNumber:port:phone_number:verification_code:authcode_requestId:");
    // The test stops here if no such call was made, because the lines below dereference it.
    ASSERT_TRUE(signIn);
    // Arguments are counted in the order of the selector's parts, so index 2 is the phone number
    // and index 4 the request id.
    EXPECT_EQ(signIn->arguments.at(2), "13800138000");
    EXPECT_EQ(signIn->arguments.at(4), "token-2");
}

// The three fields ask for different things. The password field needs an account and no overlay.
// The account field also needs a known code token and a password. The code field needs the token,
// and it signs in without starting the spinner.
TEST_F(LoginWindowSignIn, EnterKeysSignInOnlyWhenTheirConditionsHold) {
    struct Case {
        const char* name;
        const char* field;  // accoutTf, passwordTf or secureTf
        bool codeRequested; // a code token is known
        const char* account;
        const char* password;
        bool overlay; // the change-password page is shown
        bool signsIn;
        bool spinner;
    };
    const Case cases[] = {
        {"password field", "passwordTf", false, "demo", "demo123", false, true, true},
        {"password field, empty account", "passwordTf", false, "", "demo123", false, false, false},
        {"password field under the overlay", "passwordTf", false, "demo", "demo123", true, false, false},
        {"account field before any code", "accoutTf", false, "demo", "demo123", false, false, false},
        {"account field after a code", "accoutTf", true, "demo", "demo123", false, true, true},
        {"account field, empty password", "accoutTf", true, "demo", "", false, false, false},
        {"account field under the overlay", "accoutTf", true, "demo", "demo123", true, false, false},
        {"code field after a code", "secureTf", true, "demo", "demo123", false, true, false},
        {"code field before any code", "secureTf", false, "demo", "demo123", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginVC& login = openSignIn(LoginTypes::cloud, LoginMethod::account);
        auto page = login.loginPage();
        if (c.codeRequested) {
            // A token can only come from a request, so the case takes a detour through the mobile
            // method. The token must outlast the switch back, which the ASSERT confirms.
            click(*page->changeLoginMethodBtn()); // to the mobile sign-in
            type(*page->accoutTf(), "13800138000");
            click(*page->getVCodeBtn());
            click(*page->changeLoginMethodBtn()); // back to the account sign-in
            ASSERT_TRUE(login.verificationCode().has_value());
        }
        // The fields are filled after the detour because the same account field held the mobile
        // number during it.
        page->accoutTf()->setStringValue(c.account);
        page->passwordTf()->setStringValue(c.password);
        page->secureTf()->setHidden(false); // the code field takes Enter whatever the method shows
        // The overlay is shown by its hidden flag alone, so the sign-in page keeps its state and
        // the overlay is the one thing that differs.
        login.passwordPage()->setHidden(!c.overlay);
        probe().clearCalls();
        auto field = std::string(c.field) == "accoutTf"     ? page->accoutTf()
                     : std::string(c.field) == "passwordTf" ? page->passwordTf()
                                                            : page->secureTf();
        enter(*field);
        EXPECT_EQ(probe().callCount("loginWithLocation:port:name:password:"), c.signsIn ? 1u : 0u);
        EXPECT_EQ(page->animationButton()->isLoading(), c.spinner);
    }
}

// Without a stored private address the click must end in a notice, with the spinner stopped and no
// engine call made.
TEST_F(LoginWindowSignIn, PrivateServerWithoutAddressStopsTheSpinnerWithANotice) {
    LoginVC& login = openSignIn(LoginTypes::privateServer, LoginMethod::account);
    auto page = login.loginPage();
    type(*page->accoutTf(), "demo");
    type(*page->passwordTf(), "demo123");
    click(*page->animationButton()->customButton());
    EXPECT_EQ(notice(), text("noServerPrompt"));
    EXPECT_FALSE(page->animationButton()->isLoading());
    EXPECT_EQ(probe().callCount("loginWithLocation:port:name:password:"), 0u);

    // With an address, the sign-in goes to it.
    dismissNotice();
    // The address and port are stored while the window is already open, so the second click must
    // pick up the settings as they are at that moment.
    toolsFile::savePlistFile(pf::Value("meet.example.org"), Parameter::privateAddress);
    toolsFile::savePlistFile(pf::Value("8443"), Parameter::port);
    click(*page->animationButton()->customButton());
    auto signIn = probe().lastCall("loginWithLocation:port:name:password:");
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->arguments.at(0), "meet.example.org");
    EXPECT_EQ(signIn->arguments.at(1), "8443");
    EXPECT_EQ(signIn->arguments.at(2), "demo");
    // This time the spinner keeps turning, because the sign-in has gone out and is not yet
    // answered.
    EXPECT_TRUE(page->animationButton()->isLoading());
}

// A port text with a stray letter is rejected as a whole: "44x3" becomes "0", not "44". The
// sign-in still goes out to the configured address, and the log names the bad value.
TEST_F(LoginWindowSignIn, CloudPortThatIsNoNumberSignsInOnPortZeroAndSaysSo) {
    useDeployment({{"CLOUD_LOCATION_SERVER_ADDRESS", pf::Value("cloud.example.com")},
                   {"cloudServerPort", pf::Value("44x3")}});
    LoginVC& login = openSignIn(LoginTypes::cloud, LoginMethod::account);
    type(*login.loginPage()->accoutTf(), "demo");
    type(*login.loginPage()->passwordTf(), "demo123");
    click(*login.loginPage()->animationButton()->customButton());
    auto signIn = probe().lastCall("loginWithLocation:port:name:password:");
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->arguments.at(0), "cloud.example.com");
    EXPECT_EQ(signIn->arguments.at(1), "0");
    std::size_t lines = 0;
    for (const std::string& message : m_log.messages())
        lines += message.find("cloudServerPort \"44x3\" is not a port number") != std::string::npos;
    // One sign-in gives exactly one log line, so the message is neither lost nor repeated.
    EXPECT_EQ(lines, 1u);
}

TEST_F(LoginWindowSignIn, WeChatWithoutAuthorizationPageClosesAgain) {
    LoginVC& login = openSignIn(LoginTypes::cloud, LoginMethod::account);
    // The engine is set to give back no address, so the WeChat page has nothing to load: a notice
    // appears, the web page is hidden and the sign-in page stays in front.
    probe().programText("getThirdPartyAuthorizationUrl:port:thirdPartyName:", std::string());
    click(*login.loginPage()->wxBtn());
    EXPECT_EQ(notice(), text("noWxService"));
    EXPECT_TRUE(login.loginPage()->webPage()->isHidden());
    EXPECT_EQ(login.pageIndex(), LoginPages::loginPage);

    dismissNotice();
    // The same window is used again with an address, which shows that the earlier failure does not
    // block a new try. The web page is now visible and loading.
    probe().programText("getThirdPartyAuthorizationUrl:port:thirdPartyName:",
                        std::string("https://auth.example.com/wechat?state=1"));
    click(*login.loginPage()->wxBtn());
    EXPECT_FALSE(login.loginPage()->webPage()->isHidden());
    EXPECT_TRUE(login.loginPage()->webPage()->webView()->isLoading());
}

} // namespace
} // namespace logintest

// The sign-in page: its layout by method and server kind, the remembered credentials, the
// enabling of the sign-in button by what a person types, the wrong-password warning and the
// one live pair of engine subscriptions.
#include <memory>

#include "LoginFixture.h"
#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/kpsdk/KPEnums.h"

namespace logintest {
namespace {

// A sign-in page that counts the engine events it handles.
class CountingLoginPage : public LoginPage {
public:
    // Runs setUp() on the finished object, not from a constructor, so virtual calls made during
    // the set-up reach the overrides below.
    static std::shared_ptr<CountingLoginPage> create(pf::ui::Rect frame) {
        std::shared_ptr<CountingLoginPage> page(new CountingLoginPage(frame));
        page->setUp();
        return page;
    }
    // Counts first and then passes the event on, so the page reacts as a plain LoginPage would.
    // The count is the number of deliveries, so two live subscriptions would make one engine error
    // count as 2.
    void handleError(const std::shared_ptr<KPError>& error) override {
        ++errors;
        LoginPage::handleError(error);
    }
    void handleLoginSucceed(const std::shared_ptr<KPUserInfo>& info) override {
        ++signIns;
        LoginPage::handleLoginSucceed(info);
    }
    int errors = 0;
    int signIns = 0;

private:
    using LoginPage::LoginPage;
};

// Keeps the page under test in a window of its own instead of the shared page window, because the
// tests need the counting subclass and a new page for each table row.
class LoginPageTest : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        // Has to come before the first create(), so that the subclass's name is registered by the
        // time a page is built under it.
        LoginPage::registerNib("CountingLoginPage");
        m_pageWindow = pf::ui::Window::create({0, 0, 420, 560});
        m_pageWindow->makeKeyAndOrderFront();
    }
    // Lets go of the page and its window while the keychain, the language tables and the state
    // holders are still the test's own. As plain members they would otherwise live on until after
    // the base class has reset all of these.
    void TearDown() override {
        m_page.reset();
        m_pageWindow.reset();
        LoginTest::TearDown();
    }

    // A new page in its own window, laid out for `method` on `kind`.
    void makePage(LoginMethod method, LoginTypes kind) {
        // Replacing m_page alone would leave the earlier page in the window beside the new one.
        // Tests that loop over cases come through here once per row.
        if (m_page) m_page->removeFromSuperview();
        m_page = CountingLoginPage::create({0, 0, 420, 560});
        m_pageWindow->contentView()->addSubview(m_page);
        // changeLanguage() receives only the method, so the server kind has to be stored before
        // the call for the layout to follow it.
        enumClass::setLoginMethod(method);
        enumClass::setLoginType(kind);
        m_page->changeLanguage(method);
        drain();
    }
    // Only the state `normal` counts as enabled; every other button state reads as not enabled.
    bool signInEnabled() const {
        return m_page->animationButton()->customButton()->buttonState() == QNSTAnswerButtonState::normal;
    }
    // `args` keeps a missing list (nullopt) apart from an empty one, since the engine's error can
    // carry either and the page has to cope with both.
    static std::shared_ptr<KPError> error(std::int32_t code, std::optional<std::vector<std::string>> args) {
        auto made = std::make_shared<KPError>();
        made->type = KPErrorType::server;
        made->code = code;
        made->args = std::move(args);
        return made;
    }
    // Takes the item name first, so a call reads like a row of the tables; the call underneath
    // wants the text first.
    static void remember(const char* item, const std::string& text) { toolsFile::saveParameterTokeychain(text, item); }

    std::shared_ptr<pf::ui::Window> m_pageWindow;
    std::shared_ptr<CountingLoginPage> m_page;
};

// The button needs text in both the account field and the second field of the current method.
// Remembered text counts as well as typed text: with "demo" remembered, typing just "x" as the
// password enables it. Credentials count only for their own server kind, so cloud ones leave a
// private server's page disabled.
TEST_F(LoginPageTest, TheSignInButtonFollowsWhatIsRememberedAndTyped) {
    // Text set with setStringValue() does not count as an edit, so the button keeps the state the
    // layout gave it. That is why the fourth row holds both the number and the code and still
    // expects a disabled button.
    enum class Entry { typed, setByProgram };
    struct Case {
        const char* name;
        LoginMethod method;
        LoginTypes kind;
        std::vector<std::pair<const char*, const char*>> remembered; // keychain item, text
        // Stored before the page is laid out, because it is the layout that fills the fields from
        // the keychain.
        Entry entry;
        const char* account; // entered into accoutTf after the layout ("" : nothing)
        const char* second;  // entered into the password (account) or code (mobile) field
        bool enabled;
    };
    const Case cases[] = {
        {"mobile, nothing remembered", LoginMethod::mobile, LoginTypes::cloud, {}, Entry::typed, "", "", false},
        {"mobile, number typed only", LoginMethod::mobile, LoginTypes::cloud, {}, Entry::typed, "13800000000", "",
         false},
        {"mobile, number and code typed", LoginMethod::mobile, LoginTypes::cloud, {}, Entry::typed, "13800000000",
         "123456", true},
        {"mobile, number and code set by the program", LoginMethod::mobile, LoginTypes::cloud, {},
         Entry::setByProgram, "13800000000", "123456", false},
        {"account, cloud credentials remembered", LoginMethod::account, LoginTypes::cloud,
         {{"cloudAccout", "demo"}, {"cloudPassword", "demo123"}}, Entry::typed, "", "", true},
        {"account, private credentials remembered", LoginMethod::account, LoginTypes::privateServer,
         {{"privateAccout", "demo"}, {"privatePassword", "demo123"}}, Entry::typed, "", "", true},
        {"account on a private server, only cloud credentials remembered", LoginMethod::account,
         LoginTypes::privateServer, {{"cloudAccout", "demo"}, {"cloudPassword", "demo123"}}, Entry::typed, "", "",
         false},
        {"account, only the account remembered", LoginMethod::account, LoginTypes::cloud,
         {{"cloudAccout", "demo"}}, Entry::typed, "", "", false},
        {"account, password typed after the remembered account", LoginMethod::account, LoginTypes::cloud,
         {{"cloudAccout", "demo"}}, Entry::typed, "", "x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty keychain for every row. With a shared one, the row that remembers only the
        // account would still find "demo123" from an earlier row, and its button would be enabled.
        m_keychain = std::make_shared<pf::security::MemoryKeychain>();
        pf::security::Keychain::shared().setBackend(m_keychain);
        for (const auto& [item, text] : c.remembered) remember(item, text);
        makePage(c.method, c.kind);
        // The two methods use different second fields, and the one that does not belong to the
        // method is hidden.
        auto second = c.method == LoginMethod::account ? m_page->passwordTf() : m_page->secureTf();
        // The account is entered before the second field, so the last edit happens with both texts
        // in place.
        for (auto [field, value] : {std::pair{m_page->accoutTf(), c.account}, std::pair{second, c.second}}) {
            // An empty string means no entry at all, which leaves the field as the layout filled
            // it.
            if (*value == '\0') continue;
            if (c.entry == Entry::setByProgram) {
                field->setStringValue(value);
            } else {
                ASSERT_TRUE(pf::ui::automation::type(*field, value).ok());
            }
        }
        drain();
        EXPECT_EQ(signInEnabled(), c.enabled);
    }
}

TEST_F(LoginPageTest, MobileLayoutAfterAccountKeepsThePasswordFieldInThePrefillTest) {
    remember("cloudAccout", "demo");
    remember("cloudPassword", "demo123");
    remember("userPhoneAccout", "13800000000");
    makePage(LoginMethod::account, LoginTypes::cloud);
    // Switching to the mobile number: the hidden password field still holds the password, so
    // the remembered number alone enables the button.
    enumClass::setLoginMethod(LoginMethod::mobile);
    // Lays out the same page a second time. makePage() would build a new page, whose password
    // field would not carry over the text filled in by the account layout.
    m_page->changeLanguage(LoginMethod::mobile);
    drain();
    EXPECT_TRUE(m_page->passwordTf()->isHidden());
    EXPECT_FALSE(m_page->secureTf()->isHidden());
    EXPECT_FALSE(m_page->getVCodeBtn()->isHidden());
    EXPECT_EQ(m_page->accoutTf()->stringValue(), "13800000000");
    EXPECT_EQ(m_page->secureTf()->stringValue(), "");
    EXPECT_TRUE(signInEnabled());
    // The next edit recomputes from the number and the code: the code is empty.
    ASSERT_TRUE(pf::ui::automation::type(*m_page->accoutTf(), "13900000000").ok());
    drain();
    EXPECT_FALSE(signInEnabled());
    // A single character is enough: the button asks whether the code is empty, not how long it is.
    ASSERT_TRUE(pf::ui::automation::type(*m_page->secureTf(), "1").ok());
    drain();
    EXPECT_TRUE(signInEnabled());
}

TEST_F(LoginPageTest, TextsAndFieldsFollowTheMethod) {
    makePage(LoginMethod::account, LoginTypes::cloud);
    EXPECT_EQ(m_page->titleLb()->stringValue(), text("accountLogin"));
    // The switch button names the method it leads to, not the current one, so its text is the
    // opposite of the title in both layouts.
    EXPECT_EQ(m_page->changeLoginMethodBtn()->title(), text("mobileLogin"));
    EXPECT_EQ(m_page->accoutTf()->placeholderString(), text("enterAccout"));
    EXPECT_FALSE(m_page->passwordTf()->isHidden());
    EXPECT_TRUE(m_page->secureTf()->isHidden());
    EXPECT_TRUE(m_page->getVCodeBtn()->isHidden());
    EXPECT_TRUE(m_page->serverStack()->isHidden());
    EXPECT_EQ(m_page->animationButton()->customButton()->title(), text("login"));
    // The embedded web page gets its texts along with the sign-in page; the test never lays it out
    // separately.
    EXPECT_EQ(m_page->webPage()->cancelBtn()->title(), text("cancel"));

    makePage(LoginMethod::mobile, LoginTypes::cloud);
    EXPECT_EQ(m_page->titleLb()->stringValue(), text("mobileLogin"));
    EXPECT_EQ(m_page->changeLoginMethodBtn()->title(), text("accountLogin"));
    EXPECT_EQ(m_page->accoutTf()->placeholderString(), text("enterPhoneNum"));
    EXPECT_EQ(m_page->secureTf()->placeholderString(), text("enterCode"));
    EXPECT_EQ(m_page->getVCodeBtn()->title(), text("getCode"));
}

// The deployment's value is compared as exact text. "False" with a capital leaves both buttons
// visible, and so does a missing key, so a deployment has to opt out explicitly.
TEST_F(LoginPageTest, DeploymentHidesTheMethodAndWeChatButtonsOnlyForExactlyFalse) {
    struct Case {
        const char* value; // nullptr: the keys are missing
        bool hidden;
    };
    const Case cases[] = {{"false", true}, {"False", false}, {"true", false}, {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "missing");
        pf::Dictionary keys;
        if (c.value) {
            keys.set("mobileLogin", pf::Value(std::string(c.value)));
            keys.set("wechatLogin", pf::Value(std::string(c.value)));
        }
        // Comes before makePage(), so that the page is laid out with this row's bundle already in
        // place.
        useDeployment(keys);
        makePage(LoginMethod::account, LoginTypes::cloud);
        EXPECT_EQ(m_page->changeLoginMethodBtn()->isHidden(), c.hidden);
        EXPECT_EQ(m_page->wxBtn()->isHidden(), c.hidden);
    }
}

TEST_F(LoginPageTest, ThePrivateServerRowShowsTheStoredAddress) {
    makePage(LoginMethod::account, LoginTypes::privateServer);
    EXPECT_FALSE(m_page->serverStack()->isHidden());
    EXPECT_EQ(m_page->serverLb()->stringValue(), text("noServer"));
    EXPECT_TRUE(m_page->serverValue()->isHidden());
    EXPECT_EQ(m_page->serverBtn()->title(), text("goToSet"));

    Parameter::saveParameterWithString("meet.example.test", Parameter::privateAddress);
    // Saving the address does not touch the page by itself; the row changes when the page is laid
    // out again.
    m_page->changeLanguage(LoginMethod::account);
    EXPECT_EQ(m_page->serverLb()->stringValue(), text("server"));
    EXPECT_FALSE(m_page->serverValue()->isHidden());
    EXPECT_EQ(m_page->serverValue()->stringValue(), "meet.example.test");
    EXPECT_EQ(m_page->serverBtn()->title(), text("goToModify"));
}

TEST_F(LoginPageTest, TheCodeDistanceFollowsTheCodeField) {
    makePage(LoginMethod::mobile, LoginTypes::cloud);
    EXPECT_EQ(m_page->vcodeConstraint()->constant(), LoginPage::kCodeEmptyDistance);
    ASSERT_TRUE(pf::ui::automation::type(*m_page->secureTf(), "1").ok());
    drain();
    EXPECT_EQ(m_page->vcodeConstraint()->constant(), LoginPage::kCodeTypedDistance);
    // The key press names no field: it goes to the code field that was just typed into. One press
    // empties it, since it holds one character.
    ASSERT_TRUE(pf::ui::automation::pressKeyNamed("delete").ok());
    drain();
    EXPECT_EQ(m_page->secureTf()->stringValue(), "");
    EXPECT_EQ(m_page->vcodeConstraint()->constant(), LoginPage::kCodeEmptyDistance);
}

// makePage() lays the page out once and the loop nine times more. If a layout added subscriptions
// without dropping the earlier ones, a single event would be counted up to ten times.
TEST_F(LoginPageTest, TenLayoutsLeaveOneSubscriptionToEachEngineStream) {
    makePage(LoginMethod::account, LoginTypes::cloud);
    for (int i = 0; i < 9; ++i) m_page->changeLanguage(LoginMethod::account);
    kpsdk::shared().onError(error(KPServerCode::kSessionExpired, std::nullopt));
    drain();
    EXPECT_EQ(m_page->errors, 1);
    kpsdk::shared().onLoginSucceed(std::make_shared<KPUserInfo>());
    drain();
    EXPECT_EQ(m_page->signIns, 1);
}

// The attempts left come from the first entry of the error's args. Without one, whether the list
// is missing or empty, the warning still shows, with an empty count. The error code decides
// whether it shows at all: an expired session has "3" in its args and gives no warning.
TEST_F(LoginPageTest, WrongPasswordShowsTheRedWarningWithTheAttemptsLeft) {
    struct Case {
        const char* name;
        std::int32_t code;
        std::optional<std::vector<std::string>> args;
        // An empty string is not the same as nullopt here: it expects the warning, but with no
        // number to put in it.
        std::optional<std::string> attempts; // nullopt: no warning
    };
    const Case cases[] = {
        {"wrong password, 3 left", KPServerCode::kWrongPassword, std::vector<std::string>{"3"}, "3"},
        {"locked account", KPServerCode::kTooManyAttempts, std::vector<std::string>{"0"}, "0"},
        {"wrong password without args", KPServerCode::kWrongPassword, std::nullopt, ""},
        {"wrong password with empty args", KPServerCode::kWrongPassword, std::vector<std::string>{}, ""},
        {"session expired", KPServerCode::kSessionExpired, std::vector<std::string>{"3"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makePage(LoginMethod::account, LoginTypes::cloud);
        // Started by hand, as no sign-in is under way. Each error has to stop it, including the
        // one that shows no warning, or the page would seem to go on signing in.
        m_page->animationButton()->startLoading();
        kpsdk::shared().onError(error(c.code, c.args));
        drain();
        EXPECT_FALSE(m_page->animationButton()->isLoading());
        auto warning = m_page->passwordErrAlertLb();
        EXPECT_EQ(warning->isHidden(), !c.attempts);
        // The space is reserved only while the warning shows; at 0 the hidden label takes no room
        // in the layout.
        EXPECT_EQ(m_page->errConstraint()->constant(), c.attempts ? LoginPage::kWarningSpace : 0);
        // The checks below read the expected count, which a row without a warning does not have.
        if (!c.attempts) continue;
        EXPECT_EQ(warning->stringValue(), toolsFile::loginPasswordErr(*c.attempts));
        EXPECT_EQ(warning->textColor(), pf::ui::Color::rgb255(255, 47, 68));
    }
    // In English, the count stands in its sentence.
    EXPECT_NE(toolsFile::loginPasswordErr("3").find("you have 3 more opportunities"), std::string::npos);
}

} // namespace
} // namespace logintest

// The change-password page at sign-in: the save button's enabling, the save steps in their
// order against the simulated service (signed in as demo), the policy's rule and rejection
// texts, and what happens when nothing is remembered to compare the old password with.
#include <fstream>

#include "LoginFixture.h"
#include "app/login/ChangePasswordLoginPage.h"
#include "platform/kpsdk/KPEngineObj.h"
#include "platform/kpsdk/KPEnums.h"
#include "platform/kpsdk/KPServiceConfig.h"

namespace logintest {
namespace {

// Drives the change-password page through simulated typing and clicks, then compares what the page
// shows, what its callback received and which engine calls were recorded. Each test starts signed
// in with these two values, because a password can only be changed for a signed-in account. The
// engine and its service are shared between tests, so SetUp keeps the password policy and TearDown
// puts it back. The usual path is fill(), then save(), then the checks; both helpers call drain()
// at their end, so the checks see the settled page.
constexpr const char* kAccount = "demo";
constexpr const char* kPassword = "demo123";

// Fixture that holds the page and everything its success callback saw. A test that succeeds in
// changing the password must also call restorePassword(), since TearDown restores only the policy.
class ChangePasswordLoginPageTest : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        // Copied before any test touches the policy; a later copy could keep a test's own policy
        // and hand it to the tests that follow.
        probe().configure([this](KPServiceConfig& config) { m_policy = config.passwordPolicy; });
        signIn();
        m_page = showPage("ChangePasswordLoginPage").passwordPage();
        // Takes snapshots at the moment of the call. Once save() has returned, the notice is up
        // and the fields are empty, so the order could no longer be told.
        m_page->changePasswordSuccess = [this](const std::string& password) {
            m_changed.push_back(password);
            m_noticeAtCallback = notice();
            m_oldFieldAtCallback = m_page->oldPsdTF()->stringValue();
        };
    }
    void TearDown() override {
        // The callback captures this fixture, so it is dropped before the fixture goes. The page
        // is null when SetUp stopped before showing it.
        if (m_page) m_page->changePasswordSuccess = nullptr;
        auto engine = kpsdk::shared().getKPEngine();
        engine->logout();
        // The clock is still manual here, so the logout gets its time only through this step.
        probe().advance(std::chrono::seconds(1));
        probe().configure([this](KPServiceConfig& config) { config.passwordPolicy = m_policy; });
        LoginTest::TearDown();
    }

    // Signs in as demo on the engine's manual clock; the sign-in event reaches nobody here.
    static void signIn() {
        auto engine = kpsdk::shared().getKPEngine();
        probe().useManualClock();
        probe().setServiceEnabled(true);
        // A failed encryption passes on an empty text through value_or, where reading the missing
        // value directly would be an error.
        engine->loginWithLocation("meet.example.test", 443, kAccount,
                                  engine->encryptPassword(KPEncryptType::ordinary, kPassword).value_or(""));
        // Nothing moves the manual clock by itself; without this second the page would be shown
        // before the sign-in had run.
        probe().advance(std::chrono::seconds(1));
    }
    // Gives the service back its password, after a test changed it. The built-in password is
    // shorter than the built-in policy allows: the policy is relaxed for it (TearDown restores it).
    static void restorePassword(const std::string& changed) {
        // The account's demo123 has 7 characters, one fewer than the built-in minimum of 8, so
        // changing back under that policy would be refused.
        probe().configure([](KPServiceConfig& config) {
            config.passwordPolicy = KPPasswordPolicyInfo();
            config.passwordPolicy.maxLength = 1024;
        });
        auto engine = kpsdk::shared().getKPEngine();
        // The engine wants the current password first, which is the changed one here, and answers
        // 0 for success. A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_EQ(
            engine->changePassword(engine->encryptPassword(KPEncryptType::ordinary, changed).value_or(""),
                                   engine->encryptPassword(KPEncryptType::ordinary, kPassword).value_or("")),
            0);
    }
    // The service's policy from a service file's "password_policy" section.
    static void usePolicyFile(const std::filesystem::path& file, const std::string& policyJson) {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before loadFile reads it. The policy goes in unquoted and must therefore be a JSON
        // object itself.
        std::ofstream(file) << "{\"password_policy\": " << policyJson << "}";
        auto loaded = KPServiceConfig::loadFile(file.string());
        // Returns before the next statement can dereference a missing config, and prints the
        // loader's error.
        ASSERT_TRUE(loaded.config) << loaded.error;
        // Only the policy is taken over; the service's other settings stay as they were.
        probe().configure(
            [&](KPServiceConfig& config) { config.passwordPolicy = loaded.config->passwordPolicy; });
    }

    // Types the three texts from old to confirmation, so the last non-empty one keeps the focus.
    // An empty text is skipped and leaves its field empty.
    void fill(const std::string& old, const std::string& fresh, const std::string& again) {
        // A refused save leaves the fields filled, so without this the next case would start with
        // the previous one's text.
        m_page->clearInfo();
        for (auto [field, text] : {std::pair{m_page->oldPsdTF(), old}, std::pair{m_page->newPsdTF(), fresh},
                                   std::pair{m_page->confirmPsdTF(), again}}) {
            if (!text.empty()) {
                ASSERT_TRUE(pf::ui::automation::type(*field, text).ok());
            }
        }
        drain();
    }
    void save() {
        // Drops the notice of an earlier save, so that notice() can only find one raised by this
        // click.
        ProgressHUD::resetSharedForTesting();
        // The click fails on a disabled button, so all three fields must be filled before save()
        // is called.
        ASSERT_TRUE(pf::ui::automation::click(*m_page->saveBtn()).ok());
        drain();
    }
    std::vector<std::string> fields() const {
        return {m_page->oldPsdTF()->stringValue(), m_page->newPsdTF()->stringValue(),
                m_page->confirmPsdTF()->stringValue()};
    }
    static std::string homeText(const std::string& key) { return LanguageTool::localizedString(key, "home"); }

    std::shared_ptr<ChangePasswordLoginPage> m_page;
    std::vector<std::string> m_changed;
    std::string m_noticeAtCallback;
    std::string m_oldFieldAtCallback;
    KPPasswordPolicyInfo m_policy;
};

TEST_F(ChangePasswordLoginPageTest, ShowsItsTextsAndSavesOnlyWithAllThreeFields) {
    EXPECT_EQ(m_page->changePsdTitleLb()->stringValue(), homeText("cp_wintitle"));
    EXPECT_EQ(m_page->promptLb()->stringValue(), homeText("cp_alert"));
    EXPECT_EQ(m_page->confirmPsdTF()->placeholderString(), homeText("cp_confirmpsd"));
    EXPECT_EQ(m_page->saveBtn()->title(), homeText("cp_save"));
    EXPECT_FALSE(m_page->rulesPromptLb()->isHidden());
    // The service's built-in policy.
    EXPECT_EQ(m_page->rulesPromptLb()->stringValue(),
              "Password length 8-32 bits, must contain lowercase letter, digit.");

    auto state = [&] { return m_page->saveBtn()->buttonState(); };
    // Three different letters that break the policy and do not match still enable the button: it
    // depends on the fields being filled, not on their content.
    fill("a", "b", "c");
    EXPECT_EQ(state(), QNSTAnswerButtonState::normal);
    // The confirmation emptied again (the last field typed in keeps the focus).
    ASSERT_TRUE(pf::ui::automation::pressKeyNamed("delete").ok());
    drain();
    EXPECT_EQ(m_page->confirmPsdTF()->stringValue(), "");
    EXPECT_EQ(state(), QNSTAnswerButtonState::disabled);
    // The counts below should cover only the click on the disabled button.
    probe().clearCalls();
    EXPECT_FALSE(pf::ui::automation::click(*m_page->saveBtn()).ok()) << "a disabled button takes no click";
    drain();
    EXPECT_EQ(probe().callCount("validatePassword:"), 0u);
    EXPECT_EQ(probe().callCount("changePassword:newpassword:"), 0u);
    // Filling the one empty field is enough to bring the button back; the other two kept their
    // text.
    ASSERT_TRUE(pf::ui::automation::type(*m_page->confirmPsdTF(), "c").ok());
    drain();
    EXPECT_EQ(state(), QNSTAnswerButtonState::normal);
}

// Each case gets past the checks before the one it should fail. The order is the remembered old
// password, the equal confirmation, the policy, then the engine. The first case breaks two at
// once, "nope" for demo123 and "other" for abcdefg12, and the old-password notice shows which
// comes first.
TEST_F(ChangePasswordLoginPageTest, SaveStepsStopAtTheFirstFailingCheck) {
    enum class Refusal { none, engine };
    struct Case {
        const char* name;
        const char* stored; // the remembered cloud password ("": none)
        bool strengthCheck;
        Refusal refusal;
        const char* old;
        const char* fresh;
        const char* again;
        std::string notice; // expected on screen
        bool engineAsked;   // changePassword reached the engine
        bool changed;       // the callback ran
    };
    // The new password "short1" has a lowercase letter and a digit but only 6 characters, so its
    // length alone breaks the built-in rule. The text still recites the whole rule.
    const std::string rejected =
        "Incorrect password. Password length 8-32 bits, must contain lowercase letter, digit.";
    const Case cases[] = {
        {"wrong old password, confirmation also differs", kPassword, true, Refusal::none, "nope", "abcdefg12",
         "other", homeText("cp_passwordErr"), false, false},
        {"unequal confirmation", kPassword, true, Refusal::none, kPassword, "abcdefg12", "abcdefg13",
         homeText("cp_notmatch"), false, false},
        {"policy rejects the new password", kPassword, true, Refusal::none, kPassword, "short1", "short1",
         rejected, false, false},
        {"engine refuses", kPassword, true, Refusal::engine, kPassword, "abcdefg12", "abcdefg12",
         homeText("cp_failed"), true, false},
        {"strength check off: the engine's own policy decides", kPassword, false, Refusal::none, kPassword,
         "short1", "short1", homeText("cp_failed"), true, false},
        {"nothing remembered: the engine refuses a wrong old password", "", true, Refusal::none, "nope",
         "abcdefg12", "abcdefg12", homeText("cp_failed"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new, empty keychain for each case. With an empty stored value nothing is written
        // below, so the entry is really missing and not left over from the case before.
        m_keychain = std::make_shared<pf::security::MemoryKeychain>();
        pf::security::Keychain::shared().setBackend(m_keychain);
        if (*c.stored) toolsFile::saveParameterTokeychain(c.stored, Parameter::cloudPassword);
        // Written in every case, because the one that turns the check off would otherwise pass its
        // setting on to the next.
        Parameter::saveParameterWithBool(c.strengthCheck, Parameter::passwordStrengthCheckEnabled);
        // Removes the refusal programmed by an earlier case; the last two cases need the engine's
        // own answer.
        probe().clearProgrammed();
        if (c.refusal == Refusal::engine) probe().refuse("changePassword:newpassword:", KPSdkCode::kFailed);
        probe().clearCalls();
        fill(c.old, c.fresh, c.again);
        save();
        EXPECT_EQ(notice(), c.notice);
        // With nothing remembered the page cannot judge the old password and lets any text through
        // to the later checks.
        const bool oldAccepted = !*c.stored || std::string(c.old) == c.stored;
        // The policy check is asked for only when it is switched on and both earlier checks
        // passed. With abcdefg12 against abcdefg13 the confirmation differs, so no call is
        // expected. The comparison tests whether it was asked, not how often.
        EXPECT_EQ(probe().callCount("validatePassword:") > 0,
                  c.strengthCheck && oldAccepted && std::string(c.fresh) == c.again);
        EXPECT_EQ(probe().callCount("changePassword:newpassword:"), c.engineAsked ? 1u : 0u);
        // The list is not emptied between cases, which works because every case here expects no
        // callback. A case that succeeds would need a clear() first.
        EXPECT_EQ(m_changed.size(), c.changed ? 1u : 0u);
        // A failure keeps what was typed, and the remembered password.
        EXPECT_EQ(fields(), (std::vector<std::string>{c.old, c.fresh, c.again}));
        // A missing entry reads as an empty text, which equals the stored value of the last case.
        EXPECT_EQ(toolsFile::getParameterTokeychain(Parameter::cloudPassword), c.stored);
    }
    // The last case reached the engine, which refused the wrong old password itself.
    EXPECT_EQ(probe().lastCall("changePassword:newpassword:")->selector, "changePassword:newpassword:");
    // The notice cp_failed is the same for every refusal by the engine. The result code in the log
    // is what tells a wrong old password from the other causes.
    bool refusedOld = false;
    for (const std::string& line : m_log.messages())
        refusedOld =
            refusedOld ||
            line.find("end result:" + std::to_string(KPServerCode::kWrongOldPassword)) != std::string::npos;
    EXPECT_TRUE(refusedOld);
}

TEST_F(ChangePasswordLoginPageTest, SuccessTellsTheWindowThenShowsTheNoticeThenEmptiesTheFields) {
    struct Case {
        const char* name;
        const char* stored;
    };
    // Both cases must end alike: a remembered password only adds a check on the page and changes
    // nothing about a successful save.
    const Case cases[] = {{"old password remembered", kPassword}, {"nothing remembered", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_keychain = std::make_shared<pf::security::MemoryKeychain>();
        pf::security::Keychain::shared().setBackend(m_keychain);
        if (*c.stored) toolsFile::saveParameterTokeychain(c.stored, Parameter::cloudPassword);
        // The comparison below is with the whole list, so the first case's entry would make the
        // second fail.
        m_changed.clear();
        fill(kPassword, "newpass123", "newpass123");
        save();
        ASSERT_EQ(m_changed, std::vector<std::string>{"newpass123"});
        // No notice yet and demo123 still in the old field: the callback ran before the notice was
        // raised and before the fields were emptied.
        EXPECT_EQ(m_noticeAtCallback, "");
        EXPECT_EQ(m_oldFieldAtCallback, kPassword);
        EXPECT_EQ(notice(), homeText("cp_successed"));
        EXPECT_EQ(fields(), (std::vector<std::string>{"", "", ""}));
        // The next case types demo123 as the old password again, so the service must have it back.
        // This also leaves the relaxed policy in force for that case.
        restorePassword("newpass123");
    }
}

TEST_F(ChangePasswordLoginPageTest, RulesAndRejectionNameOnlyTheRequiredClassesInBothLanguages) {
    pftest::TempFolder folder;
    // Lowercase and uppercase are required, digits and special characters are not. The list of
    // special characters is given all the same, to show that it alone does not put them into the
    // texts.
    usePolicyFile(folder.path() / "service.json",
                  R"({"min_length": 10, "max_length": 20, "special_chars": "#!", "lowercase": true,
                      "uppercase": true, "numerals": false, "special_characters": false})");
    // Remembered and typed old password agree, so the save gets as far as the policy check.
    toolsFile::saveParameterTokeychain(kPassword, Parameter::cloudPassword);
    struct Case {
        const char* language;
        const char* rules;
        const char* rejection;
    };
    const Case cases[] = {
        {"en", "Password length 10-20 bits, must contain lowercase letter, uppercase letter.",
         "Incorrect password. Password length 10-20 bits, must contain lowercase letter, uppercase letter."},
        {"zh-Hans", "密码长度10-20位，必须包含小写字母、大写字母。",
         "密码错误，密码长度为10-20位，必须包含小写字母、大写字母。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        useLanguage(c.language);
        // The page is already on screen in the previous language, so it has to be told to fetch
        // its texts again.
        m_page->changeLanguage();
        EXPECT_EQ(m_page->rulesPromptLb()->stringValue(), c.rules);
        // 13 characters lie within 10 to 20 and lowercase is there, so the missing uppercase
        // letter is the only reason for the rejection.
        fill(kPassword, "alllowercase1", "alllowercase1");
        save();
        EXPECT_EQ(notice(), c.rejection);
        EXPECT_EQ(probe().callCount("changePassword:newpassword:"), 0u);
    }
}

TEST_F(ChangePasswordLoginPageTest, WithTheStrengthCheckOffTheRulesAreNotShown) {
    Parameter::saveParameterWithBool(false, Parameter::passwordStrengthCheckEnabled);
    // The showing in SetUp had already filled in the rules. Emptied first, the label proves that
    // the second showing writes nothing into it.
    m_page->rulesPromptLb()->setStringValue("");
    probe().clearCalls();
    // Shows the page again so that it reads the changed setting; m_page is expected to be that
    // same page.
    showPage("ChangePasswordLoginPage");
    EXPECT_TRUE(m_page->rulesPromptLb()->isHidden());
    EXPECT_EQ(m_page->rulesPromptLb()->stringValue(), "");
    EXPECT_EQ(probe().callCount("getPasswordPolicy"), 0u);
}

} // namespace
} // namespace logintest

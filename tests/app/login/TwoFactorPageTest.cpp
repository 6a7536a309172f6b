// The second-factor page on the manual clock: the code request and its 59-second countdown on
// the send button, the sign-in with the typed code, and the prompt built from the phone text.
#include "LoginFixture.h"
#include "app/login/TwoFactorPage.h"

namespace logintest {
namespace {

// Works the page by simulated clicks and typing and checks two things: what its labels and buttons
// show, and which engine calls the probe recorded. SetUp shows the page anew for every test, so no
// countdown carries over. The press and advance helpers both end in drain(), so queued work has
// run before the next check reads the page.
class TwoFactorPageTest : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        m_page = showPage("TwoFactorPage").twoFactorPage();
    }
    void advance(pf::Millis ms) {
        pf::RunLoop::main().advance(ms);
        drain();
    }
    // The click goes through the automation layer, which refuses a disabled button, so this helper
    // also asserts that the button could be pressed. A failed ASSERT leaves only the helper; the
    // calling test runs on.
    void press(pf::ui::View& button) {
        ASSERT_TRUE(pf::ui::automation::click(button).ok());
        drain();
    }
    std::string sendTitle() const { return m_page->sendBtn()->title(); }
    bool sendEnabled() const { return m_page->sendBtn()->buttonState() == QNSTAnswerButtonState::normal; }

    std::shared_ptr<TwoFactorPage> m_page;
};

TEST_F(TwoFactorPageTest, GetCodeAsksOnceAndCountsDownBeforeItCanAskAgain) {
    EXPECT_EQ(m_page->twoFactorTitle()->stringValue(), text("twoFactor"));
    EXPECT_EQ(m_page->verificationTf()->placeholderString(), text("enterCode"));
    EXPECT_EQ(m_page->loginBtn()->customButton()->title(), text("login"));
    ASSERT_EQ(sendTitle(), text("getCode"));
    ASSERT_TRUE(sendEnabled());

    press(*m_page->sendBtn());
    EXPECT_EQ(probe().callCount("getTwoFactorAuthCode:index:"), 1u);
    EXPECT_EQ(probe().lastCall("getTwoFactorAuthCode:index:")->arguments,
              (std::vector<std::string>{"cellphone", "1"}));
    EXPECT_EQ(sendTitle(), "59s" + text("getCodeAgain"));
    EXPECT_FALSE(sendEnabled());
    // The label changes on whole seconds after the press: at 999 ms it still reads 59s, and the
    // next millisecond brings 58s.
    advance(999);
    EXPECT_EQ(sendTitle(), "59s" + text("getCodeAgain"));
    advance(1);
    EXPECT_EQ(sendTitle(), "58s" + text("getCodeAgain"));

    // Pressed during the countdown: nothing.
    EXPECT_FALSE(pf::ui::automation::click(*m_page->sendBtn()).ok()) << "a disabled button takes no click";
    drain();
    EXPECT_EQ(probe().callCount("getTwoFactorAuthCode:index:"), 1u);

    // With the 1,000 ms already passed this makes 58,999 ms, so 59 - 58 = 1 second is left. One
    // more millisecond ends the countdown: "0s" is never expected, the plain title returns at
    // once.
    advance(57'999);
    EXPECT_EQ(sendTitle(), "1s" + text("getCodeAgain"));
    EXPECT_FALSE(sendEnabled());
    advance(1);
    EXPECT_EQ(sendTitle(), text("getCode"));
    EXPECT_TRUE(sendEnabled());
    press(*m_page->sendBtn());
    EXPECT_EQ(probe().callCount("getTwoFactorAuthCode:index:"), 2u);
    // The second countdown is crossed in a single step, so the button must also recover when the
    // clock jumps over all the ticks.
    advance(59'000);
    EXPECT_TRUE(sendEnabled());
}

TEST_F(TwoFactorPageTest, TheCountdownGoesOnWhileThePageIsHidden) {
    press(*m_page->sendBtn());
    m_page->setHidden(true);
    advance(30'000);
    EXPECT_EQ(sendTitle(), "29s" + text("getCodeAgain"));
    // 30,000 + 29,000 ms make the full 59 seconds, all but the press itself spent hidden.
    advance(29'000);
    EXPECT_EQ(sendTitle(), text("getCode"));
    EXPECT_TRUE(sendEnabled());
}

TEST_F(TwoFactorPageTest, SignInSendsTheTypedCodeUnchangedAndEmptiesTheField) {
    auto signIn = m_page->loginBtn();
    // An empty field: no call, no spinner.
    press(*signIn->customButton());
    EXPECT_EQ(probe().callCount("loginWithTwoFactorAuthCode:verification_type:index:"), 0u);
    EXPECT_FALSE(signIn->isLoading());

    // The leading and the inner space would reveal any trimming or digit filtering on the way to
    // the engine.
    ASSERT_TRUE(pf::ui::automation::type(*m_page->verificationTf(), " 6543 21").ok());
    press(*signIn->customButton());
    auto call = probe().lastCall("loginWithTwoFactorAuthCode:verification_type:index:");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->arguments, (std::vector<std::string>{" 6543 21", "cellphone", "1"}));
    EXPECT_TRUE(signIn->isLoading());
    EXPECT_EQ(m_page->verificationTf()->stringValue(), "");
    signIn->stopLoading(); // as the login window does on the engine's answer
}

TEST_F(TwoFactorPageTest, ThePromptNamesThePhoneTextInTheUiLanguage) {
    m_page->setInfo("session-1", "138****0001", "a@example.test");
    EXPECT_EQ(m_page->sessionCode(), "session-1");
    EXPECT_EQ(m_page->emailList(), "a@example.test");
    EXPECT_EQ(m_page->twoFactorPrompt()->stringValue(),
              "For your account security, two-factor authentication is required. Authentication Code will be "
              "sent to 138****0001.");
    useLanguage("zh-Hans");
    // setInfo is not called again, so the new prompt has to come from the phone text the page
    // kept.
    m_page->changeLanguage();
    const std::string prompt = m_page->twoFactorPrompt()->stringValue();
    EXPECT_NE(prompt.find("+86 138****0001。"), std::string::npos) << prompt;
    EXPECT_EQ(m_page->sendBtn()->title(), "获取验证码");
    EXPECT_EQ(m_page->twoFactorTitle()->stringValue(), "双重认证");
}

} // namespace
} // namespace logintest

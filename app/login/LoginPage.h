// LoginPage: the sign-in page of the login window, for an account and password or for a
// mobile number and a text-message code. It lays its fields out for the method and the server
// kind, fills the credentials remembered in the keychain for them, keeps the sign-in button
// (`animationButton.customButton`) enabled only while the form is complete, shows the red
// wrong-password warning with the attempts left, and reacts to the engine's sign-in result.
// The login window binds its buttons, hides the warning before a sign-in and calls
// changeLanguage(_:) whenever the page must be laid out again. The WeChat overlay `webPage`
// lies over it, hidden until the login window shows it. Clicks on its background reach no
// view below it. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "app/core/NibView.h"
#include "app/core/StateHolders.h"
#include "app/login/WxWebPage.h"
#include "app/widgets/AlertWC.h"
#include "app/widgets/AnimationButton.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/kpsdk/Forward.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/StackView.h"
#include "platform/ui/TextField.h"

class LoginPage : public NibView {
public:
    // Layout distances, in points.
    static constexpr double kCodeTypedDistance = 60; // vcodeConstraint while the code field holds text
    static constexpr double kCodeEmptyDistance = 37; // ... while it is empty
    static constexpr double kWarningSpace = 8;       // errConstraint while the warning shows

    static std::shared_ptr<LoginPage> create(pf::ui::Rect frame = {});
    // Registers the nib "LoginPage" (and, for a subclass made by tests, under `name` too).
    static void registerNib(const std::string& name = "LoginPage");

    // Lays the page out for `method` and enumClass::loginType: texts, hidden fields, the
    // remembered credentials, new form bindings (replacing the previous ones) and a new pair of
    // engine subscriptions (error and sign-in success, replacing the previous pair).
    void changeLanguage(LoginMethod method);
    // Fill the server row and the remembered credentials for the method of the last
    // changeLanguage; called by changeLanguage only.
    void setCloudMode();
    void setPrivateMode();

    // The engine's error: stops the spinner; a wrong password (1101) or a locked account
    // (1124) shows the red warning with the attempts left (the first of the error's args; the
    // empty text when there is none).
    virtual void handleError(const std::shared_ptr<KPError>& error);
    // The engine's sign-in success.
    virtual void handleLoginSucceed(const std::shared_ptr<KPUserInfo>& info);

    // Every redraw: `serverBtn` in state 0 and the content's white background.
    void draw(pf::ui::Rect dirtyRect) override;
    void mouseDown(const pf::ui::Event& event) override;
    void mouseUp(const pf::ui::Event& event) override;
    // Inspection adds the two layout distances.
    pf::ui::AutomationProperties automationProperties() const override;

    // Set by the login window: run when the user asks to change an expired password.
    std::function<void()> changePassword;
    // The password-expired alert, made with the page.
    const std::shared_ptr<AlertWC>& alert() const { return m_alert; }

    // Outlets; null before the nib is loaded.
    std::shared_ptr<pf::ui::TextField> titleLb() const { return m_titleLb.lock(); }
    std::shared_ptr<QNSTAnswerButton> changeLoginMethodBtn() const { return m_changeLoginMethodBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> accoutTf() const { return m_accoutTf.lock(); }
    std::shared_ptr<pf::ui::TextField> passwordTf() const { return m_passwordTf.lock(); }
    std::shared_ptr<pf::ui::TextField> secureTf() const { return m_secureTf.lock(); }
    std::shared_ptr<pf::ui::View> placeHolderView() const { return m_placeHolderView.lock(); }
    std::shared_ptr<pf::ui::TextField> passwordErrAlertLb() const { return m_passwordErrAlertLb.lock(); }
    std::shared_ptr<pf::ui::StackView> serverStack() const { return m_serverStack.lock(); }
    std::shared_ptr<pf::ui::TextField> serverLb() const { return m_serverLb.lock(); }
    std::shared_ptr<pf::ui::TextField> serverValue() const { return m_serverValue.lock(); }
    std::shared_ptr<QNSTAnswerButton> serverBtn() const { return m_serverBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> getVCodeBtn() const { return m_getVCodeBtn.lock(); }
    std::shared_ptr<AnimationButton> animationButton() const { return m_animationButton.lock(); }
    std::shared_ptr<pf::ui::Button> wxBtn() const { return m_wxBtn.lock(); }
    std::shared_ptr<pf::ui::Button> ssoBtn() const { return m_ssoBtn.lock(); }
    std::shared_ptr<pf::ui::LayoutConstraint> errConstraint() const { return m_errConstraint.lock(); }
    std::shared_ptr<pf::ui::LayoutConstraint> vcodeConstraint() const { return m_vcodeConstraint.lock(); }
    std::shared_ptr<WxWebPage> webPage() const { return m_webPage.lock(); }

protected:
    explicit LoginPage(pf::ui::Rect frame) : NibView(frame) {}
    // Loads the nib and makes the alert; every create() of this class or a subclass calls it.
    void setUp();

private:
    void bindForm(LoginMethod method);
    void subscribeToEngine();
    // State 0 for the sign-in button when the account and password fields both hold text.
    void enableWhenPrefilled();

    std::weak_ptr<pf::ui::TextField> m_titleLb;
    std::weak_ptr<QNSTAnswerButton> m_changeLoginMethodBtn;
    std::weak_ptr<pf::ui::TextField> m_accoutTf;
    std::weak_ptr<pf::ui::TextField> m_passwordTf;
    std::weak_ptr<pf::ui::TextField> m_secureTf;
    std::weak_ptr<pf::ui::View> m_placeHolderView;
    std::weak_ptr<pf::ui::TextField> m_passwordErrAlertLb;
    std::weak_ptr<pf::ui::StackView> m_serverStack;
    std::weak_ptr<pf::ui::TextField> m_serverLb;
    std::weak_ptr<pf::ui::TextField> m_serverValue;
    std::weak_ptr<QNSTAnswerButton> m_serverBtn;
    std::weak_ptr<QNSTAnswerButton> m_getVCodeBtn;
    std::weak_ptr<AnimationButton> m_animationButton;
    std::weak_ptr<pf::ui::Button> m_wxBtn;
    std::weak_ptr<pf::ui::Button> m_ssoBtn;
    std::weak_ptr<pf::ui::LayoutConstraint> m_errConstraint;
    std::weak_ptr<pf::ui::LayoutConstraint> m_vcodeConstraint;
    std::weak_ptr<WxWebPage> m_webPage;
    std::shared_ptr<AlertWC> m_alert;
    LoginMethod m_method = LoginMethod::account; // of the last changeLanguage
    pf::rx::DisposeBag m_disposeBag; // the form bindings; replaced by each changeLanguage
    pf::rx::DisposeBag m_disposable; // the engine pair; replaced by each changeLanguage
};

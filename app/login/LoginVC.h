// LoginVC: the content of the login window, the program's first window. Its view is a stack of
// the login pages (server kind, join-or-sign-in, sign-in, guest join, server settings, single
// sign-on, and the two overlays for an expired password and a second factor) under the back and
// settings buttons. It builds its pages, holds its outlets, re-applies its texts on
// "changeLanguage", and shows or orders out its window on "SHOWLOGINWINDOW" and
// "CLOSELOGINWINDOW"; the rest lives in collaborators that each own their part: the pages in
// front and the moves between them, the sign-in, the guest join, the engine's events, and the
// bindings that wire the controls to them. The window and this controller are the "Main"
// storyboard's initial controller: made once by the program, kept for the process. Main thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/core/StateHolders.h"
#include "app/login/LoginBindings.h"
#include "app/login/LoginEngineEvents.h"
#include "app/login/LoginGuestJoin.h"
#include "app/login/LoginPageMoves.h"
#include "app/login/LoginSignIn.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"

class ChangePasswordLoginPage;
class JoinModes;
class JoinPage;
class LoginModes;
class LoginPage;
class QNSTAnswerButton;
class SSOPage;
class SetPage;
class TwoFactorPage;

class LoginVC : public pf::ui::ViewController {
public:
    static constexpr const char* kStoryboard = "Main";
    static constexpr const char* kWindowIdentifier = "loginWindow";
    static constexpr double kWidth = 420;
    static constexpr double kHeight = 560;
    static constexpr std::int64_t kCodeSeconds = 59; // before another text-message code
    static constexpr double kWeChatPageTimeout = 60; // seconds

    static std::shared_ptr<LoginVC> create();
    // The "Main" storyboard's initial controller: the login window's controller, its window
    // made at once with this view controller as content, so that its notices are observed
    // before the start-up routine posts them.
    static void registerInitialController();
    // The login window's controller made last in this process and still alive, if any.
    static std::shared_ptr<LoginVC> current();
    ~LoginVC() override;

    void loadView() override;
    void viewDidLoad() override;
    // White content background; the zoom button hidden.
    void viewWillAppear() override;

    // Every page's texts with the current shared values; the single-sign-on button hidden
    // exactly when "enableSSOLogin" is "false".
    void changeLanguage();
    // isLogin false, the sign-in page refilled, the window key and in front, and its controller
    // the application's main window controller. The page in front is kept.
    void showWindow(const pf::Notification& notification);
    // Orders the window out; it is not closed.
    void hiddenWindow();
    // Restores the pages of the last sign-in when its kind and credentials are all stored.
    void enableAutoLogin() { m_events.enableAutoLogin(); }

    // The Enter keys of the pages' fields.
    void loginAccoutEnterAction() { m_signIn.loginAccoutEnterAction(); }
    void loginPasswordEnterAction() { m_signIn.loginPasswordEnterAction(); }
    void loginSecureEnterAction() { m_signIn.loginSecureEnterAction(); }
    void joinEnterAction() { m_guestJoin.joinEnterAction(); }
    void joinNameEnterAction() { m_guestJoin.joinNameEnterAction(); }
    void setPagePortEnterAction() { m_pages.setPagePortEnterAction(); }
    void setPageServerEnterAction() { m_pages.setPageServerEnterAction(); }

    // The console's way in: puts the page named by its class (LoginModes, JoinModes, LoginPage,
    // WxWebPage, SetPage, SSOPage, JoinPage, ChangePasswordLoginPage, TwoFactorPage) in front
    // as the window's own moves would and shows the window. False for any other name.
    bool bringPageForward(const std::string& name) { return m_pages.bringPageForward(name); }

    LoginPages pageIndex() const { return m_pages.pageIndex(); }
    const std::optional<std::string>& verificationCode() const { return m_signIn.verificationCode(); }

    // ---- The collaborators ----
    LoginPageMoves& pages() { return m_pages; }
    LoginSignIn& signIn() { return m_signIn; }
    LoginGuestJoin& joining() { return m_guestJoin; }
    LoginEngineEvents& engineEvents() { return m_events; }

    // Outlets; null before the view is loaded.
    std::shared_ptr<LoginModes> loginModes() const { return m_loginModes.lock(); }
    std::shared_ptr<JoinModes> joinModes() const { return m_joinModes.lock(); }
    std::shared_ptr<LoginPage> loginPage() const { return m_loginPage.lock(); }
    std::shared_ptr<JoinPage> joinPage() const { return m_joinPage.lock(); }
    std::shared_ptr<SetPage> setPage() const { return m_setPage.lock(); }
    std::shared_ptr<SSOPage> ssoPage() const { return m_ssoPage.lock(); }
    std::shared_ptr<ChangePasswordLoginPage> passwordPage() const { return m_passwordPage.lock(); }
    std::shared_ptr<TwoFactorPage> twoFactorPage() const { return m_twoFactorPage.lock(); }
    std::shared_ptr<QNSTAnswerButton> advanceSetBtn() const { return m_advanceSetBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> backBtn() const { return m_backBtn.lock(); }

protected:
    LoginVC();

private:
    std::weak_ptr<LoginModes> m_loginModes;
    std::weak_ptr<JoinModes> m_joinModes;
    std::weak_ptr<LoginPage> m_loginPage;
    std::weak_ptr<JoinPage> m_joinPage;
    std::weak_ptr<SetPage> m_setPage;
    std::weak_ptr<SSOPage> m_ssoPage;
    std::weak_ptr<ChangePasswordLoginPage> m_passwordPage;
    std::weak_ptr<TwoFactorPage> m_twoFactorPage;
    std::weak_ptr<QNSTAnswerButton> m_advanceSetBtn;
    std::weak_ptr<QNSTAnswerButton> m_backBtn;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    std::unique_ptr<pf::ObserverToken> m_showObserver;
    std::unique_ptr<pf::ObserverToken> m_closeObserver;
    // The collaborators hold this controller by reference: they are made with it and go with it.
    LoginPageMoves m_pages;
    LoginSignIn m_signIn;
    LoginGuestJoin m_guestJoin;
    LoginEngineEvents m_events;
    LoginBindings m_bindings; // last: its subscriptions end first
};

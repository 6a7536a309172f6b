// LoginVC: the content of the login window, the program's first window. Its view is a stack of
// the login pages (server kind, join-or-sign-in, sign-in, guest join, server settings, single
// sign-on, and the two overlays for an expired password and a second factor) under the back and
// settings buttons. It keeps which page is in front (pageIndex), moves between the pages, binds
// every control of its pages to its actions (sign-in, guest join), reacts to the engine's
// sign-in events, performs the automatic sign-in the start-up routine asks for, re-applies its
// texts on "changeLanguage", and shows or orders out its window on "SHOWLOGINWINDOW" and
// "CLOSELOGINWINDOW". The window and this controller are the "Main" storyboard's initial
// controller: made once by the program, kept for the process. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/core/StateHolders.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kpsdk/Forward.h"
#include "platform/rx/DisposeBag.h"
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
    void enableAutoLogin();

    // The Enter keys of the pages' fields.
    void loginAccoutEnterAction();
    void loginPasswordEnterAction();
    void loginSecureEnterAction();
    void joinEnterAction();
    void joinNameEnterAction();
    void setPagePortEnterAction();
    void setPageServerEnterAction();

    // The console's way in: puts the page named by its class (LoginModes, JoinModes, LoginPage,
    // WxWebPage, SetPage, SSOPage, JoinPage, ChangePasswordLoginPage, TwoFactorPage) in front
    // as the window's own moves would and shows the window. False for any other name.
    bool bringPageForward(const std::string& name);

    LoginPages pageIndex() const { return m_pageIndex; }
    const std::optional<std::string>& verificationCode() const { return m_verificationCode; }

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
    LoginVC() = default;

private:
    // Bindings (LoginVC.cpp).
    void allRxActions();
    void bindEngine();
    void bindPageMoves();
    void bindJoinPage();
    void bindEnterKeys();

    // Page moves, back step, saves and the overlays (LoginVCPages.cpp).
    void chooseLoginType(LoginTypes type);
    void openJoinPage();
    void openLoginPage();
    void switchLoginMethod();
    void openSSOPage();
    void openSetPage(LoginPages from);
    void switchSSOType();
    void saveSSOAddress();
    void saveServerSettings();
    void backAction();
    void openChangePasswordPage();
    void passwordChanged(const std::string& password);
    void showJoinModes();
    void showLoginPage();
    void hideWarning();

    // Sign-in actions (LoginVCSignIn.cpp).
    void loginAction();
    void loginByCurrentMethod();
    void requestVerificationCode();
    void wxLoginAction();

    // Guest join (LoginVCGuestJoin.cpp).
    enum class JoinEntry { enterKey, videoButton, audioButton };
    void guestJoin(JoinEntry entry);
    void cameraSwitched();
    void micSwitched();
    void filterDisplayName(const std::string& typed);

    // Engine events (LoginVCEvents.cpp).
    void handleError(const std::shared_ptr<KPError>& error);
    void handleLoginSucceed();
    void handleAutoLogin(bool enabled);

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
    LoginPages m_pageIndex = LoginPages::loginMode;
    std::optional<std::string> m_verificationCode; // token of the last code request; never cleared
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    std::unique_ptr<pf::ObserverToken> m_showObserver;
    std::unique_ptr<pf::ObserverToken> m_closeObserver;
    pf::rx::DisposeBag m_disposable; // the engine's error and sign-in subscriptions
    pf::rx::DisposeBag m_disposeBag; // every other binding of the window
};

// LoginPageMoves: which login page is in front (pageIndex) and the moves between the pages: the
// server kind chosen, the join and sign-in pages opened, the back step, the two saves (server
// settings, single sign-on address), the change-password overlay, and the console's way to a
// page. Owned by the login window's controller, which outlives it. Main thread only.
#pragma once

#include <string>

#include "app/core/StateHolders.h"

class LoginVC;

class LoginPageMoves {
public:
    explicit LoginPageMoves(LoginVC& view);

    LoginPages pageIndex() const { return m_pageIndex; }

    // A cloud-only deployment starts on the join-or-sign-in page and never shows the
    // server-kind page.
    void showCloudOnlyStart();
    // The server kind chosen on the first page: the join-or-sign-in page follows.
    void chooseLoginType(LoginTypes type);
    void openJoinPage();
    void openLoginPage();
    void switchLoginMethod();
    void openSSOPage();
    // The server settings, opened from the sign-in or the guest-join page (`from`).
    void openSetPage(LoginPages from);
    void switchSSOType();
    void saveSSOAddress();
    void saveServerSettings();
    // The Enter keys of the server settings' two fields.
    void setPagePortEnterAction();
    void setPageServerEnterAction();
    // One step back: an overlay closes first (signing out), else the page in front.
    void backAction();
    void openChangePasswordPage();
    // The overlay's new password in the sign-in page's field and remembered; no sign-in starts.
    void passwordChanged(const std::string& password);
    void showJoinModes();
    void showLoginPage();
    void hideWarning();

    // The console's way in: see LoginVC::bringPageForward.
    bool bringPageForward(const std::string& name);

private:
    LoginVC& m_view;
    LoginPages m_pageIndex = LoginPages::loginMode;
};

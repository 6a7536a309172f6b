// LoginSignIn: the sign-in actions of the sign-in page: the sign-in button and the Enter keys of
// its three fields, the text-message code with its countdown, and the start of the WeChat
// sign-in. None waits for a result: the outcome arrives later as the engine's events. Owned by
// the login window's controller, which outlives it. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/rx/DisposeBag.h"

class LoginVC;

class LoginSignIn {
public:
    explicit LoginSignIn(LoginVC& view);

    // Token of the last code request; never cleared.
    const std::optional<std::string>& verificationCode() const { return m_verificationCode; }

    void loginAction();
    void loginByCurrentMethod();
    void loginAccoutEnterAction();
    void loginPasswordEnterAction();
    void loginSecureEnterAction();
    void requestVerificationCode();
    void wxLoginAction();

private:
    LoginVC& m_view;
    std::optional<std::string> m_verificationCode;
    pf::rx::DisposeBag m_countdowns; // the code's countdown: it runs to its end with the window
};

// LoginEngineEvents: the engine's events as the login window takes them: errors (the
// second-factor page opened on 1127, closed on an expired second-factor session), sign-in
// success (the overlays tidied), and the automatic sign-in that the start-up routine asks for
// with the credentials of the last server kind. Owned by the login window's controller, which
// outlives it. Main thread only.
#pragma once

#include <memory>

#include "platform/kpsdk/Forward.h"

class LoginVC;

class LoginEngineEvents {
public:
    explicit LoginEngineEvents(LoginVC& view);

    void handleError(const std::shared_ptr<KPError>& error);
    void handleLoginSucceed();
    void handleAutoLogin(bool enabled);
    // Restores the pages of the last sign-in when its kind and credentials are all stored.
    void enableAutoLogin();

private:
    LoginVC& m_view;
};

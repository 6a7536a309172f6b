// LoginBindings: the login window's event wiring: every control of its pages bound to the
// action of the collaborator concerned (page moves, sign-in, guest join), the fields' Enter
// keys, and the engine's error, sign-in and automatic-sign-in events. It owns the
// subscriptions, which end with it. Owned by the login window's controller, which outlives it;
// every binding holds the controller weakly. Main thread only.
#pragma once

#include "platform/rx/DisposeBag.h"

class LoginVC;

class LoginBindings {
public:
    explicit LoginBindings(LoginVC& view);

    // Binds everything, once, after the view has loaded.
    void allRxActions();

private:
    void bindEngine();
    void bindPageMoves();
    void bindJoinPage();
    void bindEnterKeys();

    LoginVC& m_view;
    pf::rx::DisposeBag m_disposable; // the engine's error and sign-in subscriptions
    pf::rx::DisposeBag m_disposeBag; // every other binding of the window
};

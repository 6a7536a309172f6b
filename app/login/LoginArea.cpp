// The login area's registration.
#include "app/login/LoginArea.h"

#include "app/login/BindingPage.h"
#include "app/login/ChangePasswordLoginPage.h"
#include "app/login/JoinModes.h"
#include "app/login/JoinPage.h"
#include "app/login/LoginModes.h"
#include "app/login/LoginPage.h"
#include "app/login/LoginPagesHost.h"
#include "app/login/LoginVC.h"
#include "app/login/SSOPage.h"
#include "app/login/SetPage.h"
#include "app/login/TwoFactorPage.h"
#include "app/login/WxWebPage.h"

void registerLoginArea() {
    // The pages of the login window, and the console's window that shows them one by one.
    LoginModes::registerNib();
    JoinModes::registerNib();
    BindingPage::registerNib();
    WxWebPage::registerNib();
    LoginPage::registerNib();
    SetPage::registerNib();
    SSOPage::registerNib();
    LoginPagesHost::registerConsoleCommand();
    // The guest-join page and the two overlays: change an expired password, second factor.
    JoinPage::registerNib();
    ChangePasswordLoginPage::registerNib();
    TwoFactorPage::registerNib();
    // The login window: the "Main" storyboard's initial controller, which the program makes
    // before the launch runs the start-up routine.
    LoginVC::registerInitialController();
}

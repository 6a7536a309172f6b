// LoginBindings: the login window's controls, Enter keys and engine events bound to the
// actions of the controller's collaborators. Each binding holds the controller weakly.
#include "app/login/LoginBindings.h"

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/windowCenter.h"
#include "app/login/ChangePasswordLoginPage.h"
#include "app/login/JoinModes.h"
#include "app/login/JoinPage.h"
#include "app/login/LoginModes.h"
#include "app/login/LoginPage.h"
#include "app/login/LoginVC.h"
#include "app/login/SSOPage.h"
#include "app/login/SetPage.h"
#include "app/login/TwoFactorPage.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"

// Connects the login window's buttons, fields and Enter keys, and the engine's events, to the
// controller's collaborators. allRxActions starts it all: engine events first, then the window's
// own buttons, then the pages. The closures that need the controller get it from a weak pointer
// and do nothing once it is gone, while m_view is a plain reference used during binding, so the
// controller must outlive those calls. Subscriptions live in two holders, m_disposable for errors
// and successful sign-ins and m_disposeBag for the rest.
LoginBindings::LoginBindings(LoginVC& view) : m_view(view) {}

// Meant to run once, after the pages have loaded their nibs. A control that is missing at this
// moment is skipped without notice and not bound later, and the holders are not emptied first, so
// a second call would add a second set of subscriptions.
void LoginBindings::allRxActions() {
    auto view = pf::weakSelf(&m_view);
    bindEngine();
    if (auto button = m_view.advanceSetBtn())
        pf::rx::onTap(button, view, m_disposeBag, [](LoginVC&) {
            // The settings window is asked for at each tap, not kept from binding time. If that
            // fails, the reason is logged and the tap has no other effect.
            auto settings = windowCenter::shared().settingWindow();
            if (!settings) {
                DDlogWrapper::info("login window: no settings window: " + settings.error().message);
                return;
            }
            if (auto shown = settings.value()->window()) shown->makeKeyAndOrderFront();
        });
    if (auto button = m_view.backBtn())
        pf::rx::onTap(button, view, m_disposeBag, [](LoginVC& self) { self.pages().backAction(); });
    bindPageMoves();
    bindJoinPage();
    bindEnterKeys();
}

void LoginBindings::bindEngine() {
    auto view = pf::weakSelf(&m_view);
    auto streams = kpsdk::shared().rx();
    // The handler needs the error object, so this subscribes directly and locks the weak pointer
    // itself; pf::rx::onEach, used for the successful sign-in, passes on only the controller.
    streams.error()
        .subscribe([weak = view](const std::shared_ptr<KPError>& error) {
            if (auto self = weak.lock()) self->engineEvents().handleError(error);
        })
        .disposed(m_disposable);
    pf::rx::onEach(streams.loginSucceed(), view, m_disposable,
                   [](LoginVC& self) { self.engineEvents().handleLoginSucceed(); });
    // This one goes into m_disposeBag, unlike the two above, so dropping the subscriptions in
    // m_disposable leaves the automatic sign-in setting still followed.
    streams.autoLogin()
        .subscribe([weak = view](bool enabled) {
            if (auto self = weak.lock()) self->engineEvents().handleAutoLogin(enabled);
        })
        .disposed(m_disposeBag);
}

// Binds the moves between pages and the sign-in actions. Each page and each button is checked on
// its own, so one missing control does not stop the others from being bound.
void LoginBindings::bindPageMoves() {
    auto view = pf::weakSelf(&m_view);
    auto& bag = m_disposeBag;
    if (auto page = m_view.loginModes()) {
        if (auto button = page->privateBtn()) {
            button->setButtonState(QNSTAnswerButtonState::normal);
            pf::rx::onTap(button, view, bag,
                          [](LoginVC& self) { self.pages().chooseLoginType(LoginTypes::privateServer); });
        }
        if (auto button = page->cloudBtn()) {
            button->setButtonState(QNSTAnswerButtonState::normal);
            pf::rx::onTap(button, view, bag,
                          [](LoginVC& self) { self.pages().chooseLoginType(LoginTypes::cloud); });
        }
    }
    if (auto page = m_view.joinModes()) {
        if (auto button = page->joinBtn())
            pf::rx::onTap(button, view, bag, [](LoginVC& self) { self.pages().openJoinPage(); });
        if (auto button = page->loginBtn())
            pf::rx::onTap(button, view, bag, [](LoginVC& self) { self.pages().openLoginPage(); });
    }
    if (auto page = m_view.loginPage()) {
        if (auto button = page->changeLoginMethodBtn()) {
            button->setButtonState(QNSTAnswerButtonState::normal);
            pf::rx::onTap(button, view, bag, [](LoginVC& self) { self.pages().switchLoginMethod(); });
        }
        // The tappable part is the custom button inside the animation button, so both levels must
        // exist for the sign-in tap to be bound.
        if (auto signIn = page->animationButton())
            if (auto face = signIn->customButton()) {
                face->setButtonState(QNSTAnswerButtonState::normal);
                pf::rx::onTap(face, view, bag, [](LoginVC& self) { self.signIn().loginAction(); });
            }
        if (auto button = page->wxBtn())
            pf::rx::onTap(button, view, bag, [](LoginVC& self) { self.signIn().wxLoginAction(); });
        if (auto overlay = page->webPage())
            if (auto cancel = overlay->cancelBtn())
                pf::rx::onTap(cancel, view, bag, [](LoginVC& self) {
                    // The overlay is looked up again at tap time instead of being captured, so
                    // this subscription does not keep it alive. Cancelling only hides it; it stays
                    // in the page.
                    if (auto sheet = self.loginPage() ? self.loginPage()->webPage() : nullptr)
                        sheet->setHidden(true);
                });
        if (auto button = page->ssoBtn())
            pf::rx::onTap(button, view, bag, [](LoginVC& self) { self.pages().openSSOPage(); });
        if (auto button = page->serverBtn())
            pf::rx::onTap(button, view, bag, [](LoginVC& self) {
                // The join page's server button opens the same settings page with
                // setServerPageFromJoin; the argument tells the two starting points apart.
                self.pages().openSetPage(LoginPages::setServerPageFromLogin);
            });
        if (auto button = page->getVCodeBtn())
            pf::rx::onTap(button, view, bag, [](LoginVC& self) { self.signIn().requestVerificationCode(); });
    }
}

// Besides the join page this binds the settings page's save button and the SSO page's buttons.
// They come after the early return, so they are bound only when a join page exists.
void LoginBindings::bindJoinPage() {
    auto view = pf::weakSelf(&m_view);
    auto& bag = m_disposeBag;
    auto page = m_view.joinPage();
    if (!page) return;
    // Subscribing delivers the text already in the field first, and skip(1) drops exactly that one
    // value. Later texts go to filterDisplayName.
    if (auto field = page->userTf())
        // Only what a person types is cleaned: the text the page itself put there is left as is.
        pf::rx::text(*field)
            .skip(1)
            .subscribe([weak = view](const std::string& typed) {
                if (auto self = weak.lock()) self->joining().filterDisplayName(typed);
            })
            .disposed(bag);
    if (auto button = page->serverBtn())
        pf::rx::onTap(button, view, bag,
                      [](LoginVC& self) { self.pages().openSetPage(LoginPages::setServerPageFromJoin); });
    if (auto button = page->cameraBtn())
        pf::rx::onTap(button, view, bag, [](LoginVC& self) { self.joining().cameraSwitched(); });
    if (auto button = page->micBtn())
        pf::rx::onTap(button, view, bag, [](LoginVC& self) { self.joining().micSwitched(); });
    auto video = page->videoBtn();
    auto audio = page->audioBtn();
    if (auto field = page->confNumTf()) {
        // Each text becomes a yes or no for both join buttons: "" gives false and "1" gives true,
        // with no check that the text is a number. The buttons are captured weakly, so a missing
        // or destroyed one is passed over.
        pf::rx::text(*field)
            .map([](const std::string& number) { return !number.empty(); })
            .subscribe([weakVideo = std::weak_ptr(video), weakAudio = std::weak_ptr(audio)](bool valid) {
                for (const auto& weakButton : {weakVideo, weakAudio})
                    if (auto button = weakButton.lock()) button->ex_validState()(valid);
            })
            .disposed(bag);
        field->setIsNeedLeft(true);
    }
    if (video) {
        video->setButtonState(QNSTAnswerButtonState::normal);
        // Both join buttons run guestJoin; the JoinEntry value is the only difference, telling it
        // which button was used.
        pf::rx::onTap(video, view, bag, [](LoginVC& self) {
            self.joining().guestJoin(LoginGuestJoin::JoinEntry::videoButton);
        });
    }
    if (audio) {
        audio->setButtonState(QNSTAnswerButtonState::normal);
        pf::rx::onTap(audio, view, bag, [](LoginVC& self) {
            self.joining().guestJoin(LoginGuestJoin::JoinEntry::audioButton);
        });
    }
    // The save button is set to normal once, at binding; its tap hands over to saveServerSettings,
    // which gets no values from here.
    if (auto settings = m_view.setPage())
        if (auto button = settings->saveBtn()) {
            button->setButtonState(QNSTAnswerButtonState::normal);
            pf::rx::onTap(button, view, bag, [](LoginVC& self) { self.pages().saveServerSettings(); });
        }
    if (auto sso = m_view.ssoPage()) {
        if (auto button = sso->changeModeBtn())
            pf::rx::onTap(button, view, bag, [](LoginVC& self) { self.pages().switchSSOType(); });
        // Despite its name, this button runs saveSSOAddress and not the loginAction bound to the
        // login page's sign-in button.
        if (auto button = sso->loginBtn())
            pf::rx::onTap(button, view, bag, [](LoginVC& self) { self.pages().saveSSOAddress(); });
    }
}

// Enter keys call the controller's own action methods, whereas taps go straight to a collaborator.
// A change to what a button does therefore has to be checked against the matching Enter action as
// well.
void LoginBindings::bindEnterKeys() {
    auto view = pf::weakSelf(&m_view);
    // The layout's connections of the fields' Enter keys to this controller's actions.
    auto& bag = m_disposeBag;
    if (auto page = m_view.loginPage()) {
        if (auto field = page->accoutTf())
            pf::rx::onEach(pf::rx::enter(*field), view, bag,
                           [](LoginVC& self) { self.loginAccoutEnterAction(); });
        if (auto field = page->passwordTf())
            pf::rx::onEach(pf::rx::enter(*field), view, bag,
                           [](LoginVC& self) { self.loginPasswordEnterAction(); });
        if (auto field = page->secureTf())
            pf::rx::onEach(pf::rx::enter(*field), view, bag,
                           [](LoginVC& self) { self.loginSecureEnterAction(); });
    }
    // The number field and the name field have separate actions, so Enter can do something
    // different in each.
    if (auto page = m_view.joinPage()) {
        if (auto field = page->confNumTf())
            pf::rx::onEach(pf::rx::enter(*field), view, bag, [](LoginVC& self) { self.joinEnterAction(); });
        if (auto field = page->userTf())
            pf::rx::onEach(pf::rx::enter(*field), view, bag,
                           [](LoginVC& self) { self.joinNameEnterAction(); });
    }
    // The port and server fields follow the same pattern and are bound here even if the join page
    // is missing, unlike the save button.
    if (auto page = m_view.setPage()) {
        if (auto field = page->portTf())
            pf::rx::onEach(pf::rx::enter(*field), view, bag,
                           [](LoginVC& self) { self.setPagePortEnterAction(); });
        if (auto field = page->serverTf())
            pf::rx::onEach(pf::rx::enter(*field), view, bag,
                           [](LoginVC& self) { self.setPageServerEnterAction(); });
    }
}

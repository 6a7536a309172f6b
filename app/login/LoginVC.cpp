// LoginVC: the window and its layout, loading, texts, showing and hiding, and the bindings.
#include "app/login/LoginVC.h"

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/bridge/kpsdk.h"
#include "app/core/AppDelegate.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/InfoDictionary.h"
#include "app/core/LanguageTool.h"
#include "app/core/Notifications.h"
#include "app/core/StateHolders.h"
#include "app/core/windowCenter.h"
#include "app/login/ChangePasswordLoginPage.h"
#include "app/login/JoinModes.h"
#include "app/login/JoinPage.h"
#include "app/login/LoginModes.h"
#include "app/login/LoginPage.h"
#include "app/login/LoginPageParts.h"
#include "app/login/LoginTexts.h"
#include "app/login/SSOPage.h"
#include "app/login/SetPage.h"
#include "app/login/TwoFactorPage.h"
#include "app/widgets/DialogParts.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"

namespace {

constexpr double kCornerButtonWidth = 72;
constexpr double kCornerButtonHeight = 28;
constexpr double kCornerMargin = 8;
constexpr const char* kAppearance = "NSAppearanceNameVibrantLight";

// Weak, so that remembering the controller does not keep it alive; each create() overwrites it, so
// the one made last is found.
std::weak_ptr<LoginVC> s_current; // the login window's controller of this process

// A page filling the window, hidden unless it is the bottom one.
template <class Page> std::shared_ptr<Page> addPage(pf::ui::View& root, const char* id, bool hidden = true) {
    auto page = Page::create({0, 0, LoginVC::kWidth, LoginVC::kHeight});
    page->setIdentifier(id);
    // Both masks together let the page go on filling the root when the root's size changes from
    // the initial 420 by 560.
    page->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
    page->setHidden(hidden);
    // The view tree is what keeps the page alive. Callers store the returned pointer in a weak
    // outlet, which would be empty at once if the page were not added here.
    root.addSubview(page);
    return page;
}

// Runs `action` on the controller each time `stream` delivers, while the controller lives.
template <class Stream, class Action>
void onEach(const Stream& stream, LoginVC* self, pf::rx::DisposeBag& bag, Action action) {
    // The closure holds the controller weakly because the bag belongs to that controller: a strong
    // capture would form a cycle and neither would be freed. The locked pointer keeps the
    // controller alive while the action runs. The delivered value is dropped, so a stream whose
    // value matters has to subscribe by itself, as bindEngine() does.
    stream
        .subscribe([weak = pf::weakSelf(self), action](const auto&) {
            if (auto strong = weak.lock()) action(*strong);
        })
        .disposed(bag);
}

} // namespace

std::shared_ptr<LoginVC> LoginVC::create() {
    // The constructor is protected, which rules out std::make_shared; the object is made with new
    // and handed to the shared_ptr at once.
    std::shared_ptr<LoginVC> controller(new LoginVC());
    s_current = controller;
    return controller;
}

std::shared_ptr<LoginVC> LoginVC::current() {
    // Null before the first create() and again once the last controller made is gone, so callers
    // have to test the result.
    return s_current.lock();
}

LoginVC::~LoginVC() = default; // the observer tokens end the three observations

void LoginVC::registerInitialController() {
    // Only registers a factory: no window or controller exists until the storyboard runs the
    // closure. The window is then handed to a window controller, which is what the caller
    // receives.
    pf::ui::Storyboard::registerInitialController(kStoryboard, [] {
        auto window =
            pf::ui::Window::create({0, 0, kWidth, kHeight},
                                   pf::ui::styleTitled | pf::ui::styleClosable | pf::ui::styleMiniaturizable);
        window->setIdentifier(kWindowIdentifier);
        window->setAppearanceName(kAppearance);
        // Loads the view now: the notices and the automatic-sign-in request of the start-up
        // routine find their observers.
        window->setContentViewController(create());
        window->center();
        return std::static_pointer_cast<pf::ui::Responder>(pf::ui::WindowController::create(window));
    });
}

// Builds the whole page stack up front and leaves only the server-kind page visible. Until
// setView() takes it, the local root is the sole strong owner of the tree, as the outlets are
// weak. Texts and bindings follow in viewDidLoad(), which relies on the outlets set here.
void LoginVC::loadView() {
    auto root = pf::ui::View::create({0, 0, kWidth, kHeight});
    root->setIdentifier("loginView");
    // Bottom to top: a later page covers the earlier ones; the two buttons stay above all.
    m_loginModes = addPage<LoginModes>(*root, "loginModes", false);
    m_joinModes = addPage<JoinModes>(*root, "joinModes");
    m_loginPage = addPage<LoginPage>(*root, "loginPage");
    m_joinPage = addPage<JoinPage>(*root, "joinPage");
    m_setPage = addPage<SetPage>(*root, "setPage");
    m_ssoPage = addPage<SSOPage>(*root, "ssoPage");
    m_passwordPage = addPage<ChangePasswordLoginPage>(*root, "passwordPage");
    m_twoFactorPage = addPage<TwoFactorPage>(*root, "twoFactorPage");
    // Right-aligned by arithmetic: 420 - 8 - 72 puts the left edge at 340, so the button ends at
    // 412, 8 short of the page's edge.
    auto settings = dialogParts::button(
        "advanceSetBtn",
        {kWidth - kCornerMargin - kCornerButtonWidth, kCornerMargin, kCornerButtonWidth, kCornerButtonHeight},
        dialogParts::ButtonRole::secondary);
    auto back = dialogParts::button("backBtn",
                                    {kCornerMargin, kCornerMargin, kCornerButtonWidth, kCornerButtonHeight},
                                    dialogParts::ButtonRole::secondary);
    // The window opens on the bottom page of the stack, from which there is nothing to go back to.
    back->setHidden(true);
    root->addSubview(settings);
    root->addSubview(back);
    // Assigned after addSubview(), though the local pointers would keep the buttons alive until
    // the end of the method in any case; from then on the root owns them.
    m_advanceSetBtn = settings;
    m_backBtn = back;
    setView(root);
}

// The order matters: the language is chosen before any text is looked up, the observers and page
// callbacks are set, then the texts are filled in and the controls bound. The cloud-only case
// comes last because it overrides the login type and page that the general set-up used.
void LoginVC::viewDidLoad() {
    ViewController::viewDidLoad();
    LanguageTool::initUserLanguage();
    auto& center = pf::NotificationCenter::defaultCenter();
    auto weak = pf::weakSelf(this);
    // The observation lasts as long as its token, so the token is kept in a member; a discarded
    // one would end it immediately. The closure is weak so that a notice arriving late finds no
    // controller instead of a dangling one.
    m_languageObserver =
        center.addObserver(kChangeLanguageNotification, nullptr, [weak](const pf::Notification&) {
            if (auto self = weak.lock()) self->changeLanguage();
        });
    m_showObserver =
        center.addObserver(kShowLoginWindowNotification, nullptr, [weak](const pf::Notification& note) {
            if (auto self = weak.lock()) self->showWindow(note);
        });
    m_closeObserver =
        center.addObserver(kCloseLoginWindowNotification, nullptr, [weak](const pf::Notification&) {
            if (auto self = weak.lock()) self->hiddenWindow();
        });
    // The callback is stored in the page, which the controller's own view owns. Capturing the
    // controller strongly here would close a cycle through the view.
    if (auto page = loginPage())
        page->changePassword = [weak] {
            if (auto self = weak.lock()) self->openChangePasswordPage();
        };
    if (auto page = passwordPage())
        page->changePasswordSuccess = [weak](const std::string& password) {
            if (auto self = weak.lock()) self->passwordChanged(password);
        };
    // Runs before the bindings are made, so that any text it puts into a field is already there
    // when the field's stream is subscribed to.
    changeLanguage();
    allRxActions();
    // Only the exact text "true" selects this case; an empty or differently written value keeps
    // the choice between the two server kinds.
    if (InfoDictionary::cloudServerOnly() == "true") {
        // A cloud-only deployment starts on the join-or-sign-in page and never shows the
        // server-kind page.
        enumClass::setLoginType(LoginTypes::cloud);
        m_pageIndex = LoginPages::joinMode;
        if (auto page = joinModes()) {
            // The server-kind page is not hidden: it lies lower in the stack and this page covers
            // it.
            page->setHidden(false);
            // The texts are applied again because changeLanguage() above used the login type that
            // was current before it was set to cloud.
            page->changeLanguage(LoginTypes::cloud);
        }
        if (auto button = backBtn()) button->setHidden(true);
    }
}

void LoginVC::viewWillAppear() {
    ViewController::viewWillAppear();
    loginParts::whiteBackground(view());
    // The view may not be in a window, hence the test; the setting is repeated on each appearance.
    if (auto shown = window()) shown->setStandardButtonHidden(pf::ui::WindowButton::zoom, true);
}

// Hands each page the shared value its texts depend on, so a language change keeps the current
// login type, method and single-sign-on type. Outlets that are null are skipped, which makes a
// call before the view is loaded do nothing.
void LoginVC::changeLanguage() {
    if (auto page = loginModes()) page->changeLanguage();
    if (auto page = joinModes()) page->changeLanguage(enumClass::loginType());
    if (auto page = loginPage()) page->changeLanguage(enumClass::loginMethod());
    if (auto page = joinPage()) page->changeLanguage(enumClass::loginType());
    if (auto page = setPage()) page->changeLanguage();
    if (auto page = ssoPage()) page->changeLanguage(enumClass::ssoType());
    if (auto page = passwordPage()) page->changeLanguage();
    if (auto page = twoFactorPage()) page->changeLanguage();
    // Done after the page's own changeLanguage(), so this setting has the last word on the button.
    // A missing or empty key leaves the button visible.
    if (auto page = loginPage())
        if (auto button = page->ssoBtn()) button->setHidden(InfoDictionary::enableSSOLogin() == "false");
    if (auto button = advanceSetBtn()) button->setTitle(loginTexts::text("settings"));
    if (auto button = backBtn()) button->setTitle(loginTexts::text("back"));
}

void LoginVC::showWindow(const pf::Notification&) {
    // The flag is lowered and the sign-in page refilled even when there is no window; only the
    // steps after the test below need one.
    BoolClass::setIsLogin(false);
    if (auto page = loginPage()) page->changeLanguage(enumClass::loginMethod());
    auto shown = window();
    if (!shown) return;
    shown->makeKeyAndOrderFront();
    if (auto delegate = AppDelegate::current()) delegate->setMainWindowController(shown->windowController());
}

void LoginVC::hiddenWindow() {
    if (auto shown = window()) shown->orderOut();
}

// Meant to run once, from viewDidLoad(): a second call would add a second set of subscriptions,
// and every tap would then run its action twice.
void LoginVC::allRxActions() {
    bindEngine();
    if (auto button = advanceSetBtn())
        onEach(pf::rx::tap(*button), this, m_disposeBag, [](LoginVC&) {
            // The settings window is asked for at each tap rather than kept. When it cannot be
            // had, the reason is logged and the login window stays as it is.
            auto settings = windowCenter::shared().settingWindow();
            if (!settings) {
                DDlogWrapper::info("login window: no settings window: " + settings.error().message);
                return;
            }
            if (auto shown = settings.value()->window()) shown->makeKeyAndOrderFront();
        });
    if (auto button = backBtn())
        onEach(pf::rx::tap(*button), this, m_disposeBag, [](LoginVC& self) { self.backAction(); });
    bindPageMoves();
    bindJoinPage();
    bindEnterKeys();
}

// Errors and sign-in success are held in m_disposable, the automatic sign-in in m_disposeBag, so
// emptying one bag leaves the other's subscriptions running. Errors and the automatic sign-in
// subscribe directly because their handlers need the delivered value, which onEach() drops.
void LoginVC::bindEngine() {
    auto streams = kpsdk::shared().rx();
    streams.error()
        .subscribe([weak = pf::weakSelf(this)](const std::shared_ptr<KPError>& error) {
            if (auto self = weak.lock()) self->handleError(error);
        })
        .disposed(m_disposable);
    onEach(streams.loginSucceed(), this, m_disposable, [](LoginVC& self) { self.handleLoginSucceed(); });
    streams.autoLogin()
        .subscribe([weak = pf::weakSelf(this)](bool enabled) {
            if (auto self = weak.lock()) self->handleAutoLogin(enabled);
        })
        .disposed(m_disposeBag);
}

void LoginVC::bindPageMoves() {
    auto& bag = m_disposeBag;
    // Each outlet and button is tested before use, so a page without one of its controls just
    // leaves that move unbound.
    if (auto page = loginModes()) {
        if (auto button = page->privateBtn()) {
            button->setButtonState(QNSTAnswerButtonState::normal);
            onEach(pf::rx::tap(*button), this, bag,
                   [](LoginVC& self) { self.chooseLoginType(LoginTypes::privateServer); });
        }
        if (auto button = page->cloudBtn()) {
            button->setButtonState(QNSTAnswerButtonState::normal);
            onEach(pf::rx::tap(*button), this, bag,
                   [](LoginVC& self) { self.chooseLoginType(LoginTypes::cloud); });
        }
    }
    if (auto page = joinModes()) {
        if (auto button = page->joinBtn())
            onEach(pf::rx::tap(*button), this, bag, [](LoginVC& self) { self.openJoinPage(); });
        if (auto button = page->loginBtn())
            onEach(pf::rx::tap(*button), this, bag, [](LoginVC& self) { self.openLoginPage(); });
    }
    if (auto page = loginPage()) {
        if (auto button = page->changeLoginMethodBtn()) {
            button->setButtonState(QNSTAnswerButtonState::normal);
            onEach(pf::rx::tap(*button), this, bag, [](LoginVC& self) { self.switchLoginMethod(); });
        }
        // The tap is taken from the inner customButton(), not from the animated button around it;
        // both have to exist for sign-in by click to work.
        if (auto signIn = page->animationButton())
            if (auto face = signIn->customButton()) {
                face->setButtonState(QNSTAnswerButtonState::normal);
                onEach(pf::rx::tap(*face), this, bag, [](LoginVC& self) { self.loginAction(); });
            }
        if (auto button = page->wxBtn())
            onEach(pf::rx::tap(*button), this, bag, [](LoginVC& self) { self.wxLoginAction(); });
        // Cancelling only hides the overlay. The closure looks the page up again at tap time
        // instead of capturing it, so the subscription does not keep a page alive.
        if (auto overlay = page->webPage())
            if (auto cancel = overlay->cancelBtn())
                onEach(pf::rx::tap(*cancel), this, bag, [](LoginVC& self) {
                    if (auto sheet = self.loginPage() ? self.loginPage()->webPage() : nullptr)
                        sheet->setHidden(true);
                });
        if (auto button = page->ssoBtn())
            onEach(pf::rx::tap(*button), this, bag, [](LoginVC& self) { self.openSSOPage(); });
        // The settings page is shared with the guest join; the value passed says that it was
        // opened from the sign-in page, while bindJoinPage() passes setServerPageFromJoin.
        if (auto button = page->serverBtn())
            onEach(pf::rx::tap(*button), this, bag,
                   [](LoginVC& self) { self.openSetPage(LoginPages::setServerPageFromLogin); });
        if (auto button = page->getVCodeBtn())
            onEach(pf::rx::tap(*button), this, bag, [](LoginVC& self) { self.requestVerificationCode(); });
    }
}

// Also wires the save button of the settings page and the single-sign-on page, after the early
// return for a missing join page. loadView() makes these pages together, so their outlets are
// filled as a group.
void LoginVC::bindJoinPage() {
    auto& bag = m_disposeBag;
    auto page = joinPage();
    if (!page) return;
    // skip(1) drops the first text delivered, and each later one goes to filterDisplayName().
    if (auto field = page->userTf())
        // Only what a person types is cleaned: the text the page itself put there is left as is.
        pf::rx::text(*field)
            .skip(1)
            .subscribe([weak = pf::weakSelf(this)](const std::string& typed) {
                if (auto self = weak.lock()) self->filterDisplayName(typed);
            })
            .disposed(bag);
    if (auto button = page->serverBtn())
        onEach(pf::rx::tap(*button), this, bag,
               [](LoginVC& self) { self.openSetPage(LoginPages::setServerPageFromJoin); });
    if (auto button = page->cameraBtn())
        onEach(pf::rx::tap(*button), this, bag, [](LoginVC& self) { self.cameraSwitched(); });
    if (auto button = page->micBtn())
        onEach(pf::rx::tap(*button), this, bag, [](LoginVC& self) { self.micSwitched(); });
    // Fetched once here because the conference-number binding and the tap bindings below both use
    // them; the number's closure takes weak copies so that it does not own the buttons.
    auto video = page->videoBtn();
    auto audio = page->audioBtn();
    // Only emptiness is tested: "" marks both join buttons invalid, "8001" marks both valid.
    // Whether such a conference exists is not checked here.
    if (auto field = page->confNumTf()) {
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
        // Both join buttons lead to guestJoin(); the JoinEntry value is the only thing that tells
        // it which one was pressed.
        onEach(pf::rx::tap(*video), this, bag, [](LoginVC& self) { self.guestJoin(JoinEntry::videoButton); });
    }
    if (audio) {
        audio->setButtonState(QNSTAnswerButtonState::normal);
        onEach(pf::rx::tap(*audio), this, bag, [](LoginVC& self) { self.guestJoin(JoinEntry::audioButton); });
    }
    if (auto settings = setPage())
        if (auto button = settings->saveBtn()) {
            button->setButtonState(QNSTAnswerButtonState::normal);
            onEach(pf::rx::tap(*button), this, bag, [](LoginVC& self) { self.saveServerSettings(); });
        }
    if (auto sso = ssoPage()) {
        if (auto button = sso->changeModeBtn())
            onEach(pf::rx::tap(*button), this, bag, [](LoginVC& self) { self.switchSSOType(); });
        if (auto button = sso->loginBtn())
            onEach(pf::rx::tap(*button), this, bag, [](LoginVC& self) { self.saveSSOAddress(); });
    }
}

void LoginVC::bindEnterKeys() {
    // The layout's connections of the fields' Enter keys to this controller's actions.
    auto& bag = m_disposeBag;
    // Each field gets its own action instead of sharing the button's, so Enter can act differently
    // from field to field.
    if (auto page = loginPage()) {
        if (auto field = page->accoutTf())
            onEach(pf::rx::enter(*field), this, bag, [](LoginVC& self) { self.loginAccoutEnterAction(); });
        if (auto field = page->passwordTf())
            onEach(pf::rx::enter(*field), this, bag, [](LoginVC& self) { self.loginPasswordEnterAction(); });
        if (auto field = page->secureTf())
            onEach(pf::rx::enter(*field), this, bag, [](LoginVC& self) { self.loginSecureEnterAction(); });
    }
    if (auto page = joinPage()) {
        if (auto field = page->confNumTf())
            onEach(pf::rx::enter(*field), this, bag, [](LoginVC& self) { self.joinEnterAction(); });
        if (auto field = page->userTf())
            onEach(pf::rx::enter(*field), this, bag, [](LoginVC& self) { self.joinNameEnterAction(); });
    }
    if (auto page = setPage()) {
        if (auto field = page->portTf())
            onEach(pf::rx::enter(*field), this, bag, [](LoginVC& self) { self.setPagePortEnterAction(); });
        if (auto field = page->serverTf())
            onEach(pf::rx::enter(*field), this, bag, [](LoginVC& self) { self.setPageServerEnterAction(); });
    }
}

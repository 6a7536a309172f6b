// LoginVC: the window and its layout, loading, texts, showing and hiding.
#include "app/login/LoginVC.h"

#include "app/core/AppDelegate.h"
#include "app/core/InfoDictionary.h"
#include "app/core/LanguageTool.h"
#include "app/core/Notifications.h"
#include "app/core/StateHolders.h"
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
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"

namespace {

constexpr double kCornerButtonWidth = 72;
constexpr double kCornerButtonHeight = 28;
constexpr double kCornerMargin = 8;
constexpr const char* kAppearance = "NSAppearanceNameVibrantLight";

std::weak_ptr<LoginVC> s_current; // the login window's controller of this process

// A page filling the window, hidden unless it is the bottom one.
template <class Page> std::shared_ptr<Page> addPage(pf::ui::View& root, const char* id, bool hidden = true) {
    auto page = Page::create({0, 0, LoginVC::kWidth, LoginVC::kHeight});
    page->setIdentifier(id);
    page->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
    page->setHidden(hidden);
    root.addSubview(page);
    return page;
}

} // namespace

LoginVC::LoginVC()
    : m_pages(*this), m_signIn(*this), m_guestJoin(*this), m_events(*this), m_bindings(*this) {}

std::shared_ptr<LoginVC> LoginVC::create() {
    std::shared_ptr<LoginVC> controller(new LoginVC());
    s_current = controller;
    return controller;
}

std::shared_ptr<LoginVC> LoginVC::current() {
    return s_current.lock();
}

LoginVC::~LoginVC() = default; // the observer tokens end the three observations

void LoginVC::registerInitialController() {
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
    auto settings = dialogParts::button(
        "advanceSetBtn",
        {kWidth - kCornerMargin - kCornerButtonWidth, kCornerMargin, kCornerButtonWidth, kCornerButtonHeight},
        dialogParts::ButtonRole::secondary);
    auto back = dialogParts::button("backBtn",
                                    {kCornerMargin, kCornerMargin, kCornerButtonWidth, kCornerButtonHeight},
                                    dialogParts::ButtonRole::secondary);
    back->setHidden(true);
    root->addSubview(settings);
    root->addSubview(back);
    m_advanceSetBtn = settings;
    m_backBtn = back;
    setView(root);
}

void LoginVC::viewDidLoad() {
    ViewController::viewDidLoad();
    LanguageTool::initUserLanguage();
    auto& center = pf::NotificationCenter::defaultCenter();
    auto weak = pf::weakSelf(this);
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
    if (auto page = loginPage())
        page->changePassword = [weak] {
            if (auto self = weak.lock()) self->pages().openChangePasswordPage();
        };
    if (auto page = passwordPage())
        page->changePasswordSuccess = [weak](const std::string& password) {
            if (auto self = weak.lock()) self->pages().passwordChanged(password);
        };
    changeLanguage();
    m_bindings.allRxActions();
    if (InfoDictionary::cloudServerOnly() == "true") m_pages.showCloudOnlyStart();
}

void LoginVC::viewWillAppear() {
    ViewController::viewWillAppear();
    loginParts::whiteBackground(view());
    if (auto shown = window()) shown->setStandardButtonHidden(pf::ui::WindowButton::zoom, true);
}

void LoginVC::changeLanguage() {
    if (auto page = loginModes()) page->changeLanguage();
    if (auto page = joinModes()) page->changeLanguage(enumClass::loginType());
    if (auto page = loginPage()) page->changeLanguage(enumClass::loginMethod());
    // The join page hands the stored camera and microphone to the engine only while a person
    // sees it outside a meeting: a hidden page or a meeting keeps them as they are.
    if (auto page = joinPage())
        page->changeLanguage(enumClass::loginType(), joinFormDevices::onLanguageChange(*page));
    if (auto page = setPage()) page->changeLanguage();
    if (auto page = ssoPage()) page->changeLanguage(enumClass::ssoType());
    if (auto page = passwordPage()) page->changeLanguage();
    if (auto page = twoFactorPage()) page->changeLanguage();
    if (auto page = loginPage())
        if (auto button = page->ssoBtn()) button->setHidden(InfoDictionary::enableSSOLogin() == "false");
    if (auto button = advanceSetBtn()) button->setTitle(loginTexts::text("settings"));
    if (auto button = backBtn()) button->setTitle(loginTexts::text("back"));
}

void LoginVC::showWindow(const pf::Notification&) {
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

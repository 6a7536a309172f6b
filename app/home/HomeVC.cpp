// HomeVC: the home view's layout, tabs, avatar, registration indicator and sign-out.
#include "app/home/HomeVC.h"

#include <filesystem>
#include <system_error>

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/bridge/kpsdk.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/StringExtensions.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "app/home/HomeSettingTab.h"
#include "app/home/HomeTexts.h"
#include "app/home/ProfileWindowSeam.h"
#include "app/widgets/ProgressHUD.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/Window.h"

namespace {

using pf::ui::Rect;

// Builds the home view in code and wires it to the engine's event streams, the language
// notification and the window registry. loadView creates the controls; the view tree owns them
// while the outlets are weak, so their users test for null. viewDidLoad relies on those outlets
// when it sets titles, subscribes and selects the first tab. Avatar events end in showAvatar, tab
// taps go through showTab to select, and the profile window that the avatar opens is ordered out
// by mouseDown.
constexpr double kBarHeight = 72;
constexpr double kAvatarSize = 48;
constexpr double kTabWidth = 120;
constexpr double kTabHeight = 36;
// Where a click closes the profile window on every tab, in the home view, as the console says
// it: below the tab buttons and left of the profile window, and no control of a tab is there.
constexpr const char* kWayOutPoint = "10,10";

// Orders out the window of the registry's `which`, when the registry can make it.
void orderOut(windowCenter::Window which) {
    auto controller = windowCenter::shared().get(which);
    if (!controller) return;
    if (auto window = controller.value()->window()) window->orderOut();
}

// A readable picture file that is not empty; a size that cannot be read counts as empty.
bool holdsPicture(const std::string& path) {
    // The error_code overloads do not throw, so a missing or unreadable path just gives false.
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
    const auto size = std::filesystem::file_size(path, ec);
    return !ec && size != 0;
}

} // namespace

std::shared_ptr<HomeVC> HomeVC::create() {
    // The constructor is protected, so std::make_shared could not call it; new inside a member
    // can.
    return std::shared_ptr<HomeVC>(new HomeVC());
}

void HomeVC::loadView() {
    auto root = pf::ui::View::create({0, 0, kWidth, kHeight});
    root->setIdentifier("homeView");
    // The bar along the top: the avatar, its registration dot, then the three tabs.
    auto avatar = pf::ui::Button::create({24, kHeight - kBarHeight + (kBarHeight - kAvatarSize) / 2, kAvatarSize, kAvatarSize});
    avatar->setIdentifier("userHeadBtn");
    avatar->setBordered(false);
    root->addSubview(avatar);
    m_userHeadBtn = avatar;
    // The origin is at the bottom left: the avatar covers x 24 to 72 and y 580 to 628, and the dot
    // at (60, 580) sits in its lower right corner. It is added after the avatar so that it is
    // drawn on top.
    auto dot = pf::ui::ImageView::create({24 + kAvatarSize - 12, kHeight - kBarHeight + 12, 12, 12});
    dot->setIdentifier("registerBtn");
    root->addSubview(dot);
    m_registerBtn = dot;
    double x = 24 + kAvatarSize + 48;
    // Each pair carries the address of an outlet, so one loop fills three members. The tabs start
    // at x = 120, 248 and 376: each is 120 wide with a gap of 8.
    for (auto [name, outlet] : {std::pair{"meetingBtn", &m_meetingBtn}, std::pair{"contactBtn", &m_contactBtn},
                                std::pair{"settingBtn", &m_settingBtn}}) {
        auto tab = QNSTAnswerButton::create({x, kHeight - kBarHeight + (kBarHeight - kTabHeight) / 2, kTabWidth, kTabHeight});
        tab->setIdentifier(name);
        root->addSubview(tab);
        *outlet = tab;
        x += kTabWidth + 8;
    }
    // The three tab contents fill the rest; their pages arrive with their own windows.
    for (auto [name, outlet] : {std::pair{"meetingView", &m_meetingView}, std::pair{"contactView", &m_contactView},
                                std::pair{"settingView", &m_settingView}}) {
        auto content = pf::ui::View::create({0, 0, kWidth, kHeight - kBarHeight});
        content->setIdentifier(name);
        content->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
        root->addSubview(content);
        *outlet = content;
    }
    if (auto settings = settingView()) homeSettingTab::install(*settings);
    setView(root);
    // Comes after the tab views are in the tree, because embedPages reads their outlets and skips
    // a tab whose view is null.
    embedPages();
}

void HomeVC::viewDidLoad() {
    ViewController::viewDidLoad();
    // The callback holds the controller weakly, so observing does not keep it alive and a post
    // that comes after its end does nothing.
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak = pf::weakSelf(this)](const pf::Notification&) {
            if (auto self = weak.lock()) self->changeLanguage();
        });
    changeLanguage();
    allRxActions();
    // loadView hides none of the three contents, which share one frame, so this call is what
    // leaves only Meetings showing.
    select(Tab::meetings);
    if (auto avatar = userHeadBtn()) {
        // The layer has to be asked for before layer() is used. The radius of 24 is half of the
        // avatar's side of 48, which turns the square into a circle, so the two constants must
        // change together.
        avatar->setWantsLayer(true);
        avatar->layer()->setCornerRadius(kAvatarCornerRadius);
        showDefaultAvatar();
    }
    // Moving the pointer over the home view brings its window forward.
    if (auto root = view())
        root->addTrackingArea(pf::ui::TrackingArea::create(
            root->bounds(),
            pf::ui::trackingMouseEnteredAndExited | pf::ui::trackingActiveAlways | pf::ui::trackingInVisibleRect,
            pf::weakSelf(this)));
}

void HomeVC::viewWillAppear() {
    ViewController::viewWillAppear();
    pf::NotificationCenter::defaultCenter().post(kCreateWKWebViewNotification);
    const auto contacts = toolsFile::getPlistParameter(Parameter::contactWebPage);
    // An empty optional does not equal one that holds false, so a missing parameter or one that is
    // not a Boolean leaves the tab visible. The result is applied at every appearance, so a hidden
    // tab can also come back.
    const bool off = contacts && contacts->asBool() == std::optional<bool>(false);
    if (auto tab = contactBtn()) tab->setHidden(off);
}

void HomeVC::changeLanguage() {
    if (auto tab = meetingBtn()) tab->setTitle(homeTexts::text("meetingtitle"));
    if (auto tab = contactBtn()) tab->setTitle(homeTexts::text("contactstitle"));
    if (auto tab = settingBtn()) tab->setTitle(homeTexts::text("settitle"));
    if (auto settings = settingView()) homeSettingTab::changeLanguage(*settings);
}

void HomeVC::allRxActions() {
    auto streams = kpsdk::shared().rx();
    // Every subscription below captures this weak reference. The dispose bag is a member, so a
    // strong one would close a cycle from controller to bag to callback and back.
    auto weak = pf::weakSelf(this);
    streams.downloadUserImageComplete()
        .subscribe([weak](const std::string& path) {
            auto self = weak.lock();
            if (!self) return;
            if (!holdsPicture(path)) return self->showDefaultAvatar();
            auto picture = pf::ui::Image::fromFile(path);
            self->showAvatar(picture.ok() ? picture.value() : nullptr);
        })
        .disposed(m_disposeBag);
    streams.downloadUserImageFailed()
        .subscribe([weak](const std::string&) {
            if (auto self = weak.lock()) self->showDefaultAvatar();
        })
        .disposed(m_disposeBag);
    streams.uploadUserImageComplete()
        .subscribe([weak](const std::string& path) {
            auto self = weak.lock();
            if (!self) return;
            ProgressHUD::show(localized("alert.uploaded.successfully"), "",
                              ProgressHUDMode::text, ProgressHUDStyle::dark, ProgressHUDMaskType::clear,
                              ProgressHUDPosition::center, true);
            auto picture = pf::ui::Image::fromFile(path);
            self->showAvatar(picture.ok() ? picture.value() : nullptr);
            orderOut(windowCenter::Window::headWindow);
        })
        .disposed(m_disposeBag);
    streams.registered()
        .subscribe([weak](bool registered) {
            auto self = weak.lock();
            if (!self) return;
            if (auto dot = self->registerBtn()) dot->setImageNamed(registered ? "status_success" : "status_fail");
        })
        .disposed(m_disposeBag);

    pf::rx::onTap(userHeadBtn(), weak, m_disposeBag, &HomeVC::showProfileWindow);
    // The tab value is copied into each handler, since the loop variable is gone by the time a tap
    // arrives.
    for (auto [tab, button] : {std::pair{Tab::meetings, meetingBtn()}, std::pair{Tab::contacts, contactBtn()},
                               std::pair{Tab::settings, settingBtn()}})
        pf::rx::onTap(button, weak, m_disposeBag, [tab](HomeVC& self) { self.showTab(tab); });
}

// Sets every content and button from the one argument instead of toggling, so repeating a call
// changes nothing and content and buttons agree. For Tab::contacts, contactView is shown and its
// button selected, while the other two views are hidden and their buttons normal.
void HomeVC::select(Tab tab) {
    if (auto content = meetingView()) content->setHidden(tab != Tab::meetings);
    if (auto content = contactView()) content->setHidden(tab != Tab::contacts);
    if (auto content = settingView()) content->setHidden(tab != Tab::settings);
    auto state = [tab](Tab own) {
        return own == tab ? QNSTAnswerButtonState::selected : QNSTAnswerButtonState::normal;
    };
    if (auto button = meetingBtn()) button->setButtonState(state(Tab::meetings));
    if (auto button = contactBtn()) button->setButtonState(state(Tab::contacts));
    if (auto button = settingBtn()) button->setButtonState(state(Tab::settings));
}

void HomeVC::showAvatar(const std::shared_ptr<pf::ui::Image>& image) {
    if (auto avatar = userHeadBtn()) avatar->setImage(image);
}

void HomeVC::showDefaultAvatar() {
    showAvatar(pf::ui::Image::named(kDefaultAvatar));
}

// Shows the profile window first, then fills and places it. Without a home window it is still
// shown and filled, but gets no parent and keeps its position.
void HomeVC::showProfileWindow() {
    auto controller = windowCenter::shared().get(windowCenter::Window::userInfoWindow);
    if (!controller) {
        DDlogWrapper::info("userHeadBtn: no profile window: " + controller.error().message);
        return;
    }
    auto profile = controller.value()->window();
    if (!profile) return;
    profile->makeKeyAndOrderFront();
    auto home = window();
    if (home) home->addChildWindow(profile);
    // It has no close button: a click into this view that no control takes closes it
    // (mouseDown, or the tab's web page); a tab's centre may hold a button.
    if (auto root = view())
        profile->setAutomationWayOut("a click into the home window closes it: click " + root->identifier() +
                                     " " + kWayOutPoint);
    // Runs at every opening, not just the first, so the profile is filled anew each time.
    if (auto filler = seam::controller<ProfileWindowSeam>(windowCenter::Window::userInfoWindow, "userHeadBtn"))
        filler->setUserInfo();
    if (!home) return;
    const Rect homeFrame = home->frame();
    const Rect profileFrame = profile->frame();
    // Lines up the top edges, with y growing upwards. For a home frame at (100, 200) that is 640
    // high and a profile 400 high, the origin is (196, 440), and both tops lie at 840.
    profile->setFrameOrigin({homeFrame.minX() + kProfileOffset,
                             homeFrame.minY() + homeFrame.height() - profileFrame.height()});
}

void HomeVC::mouseDown(const pf::ui::Event& event) {
    ViewController::mouseDown(event);
    orderOut(windowCenter::Window::userInfoWindow);
}

// Reached through the tracking area added in viewDidLoad, whose active-always option reports the
// pointer even while the window is not key.
void HomeVC::mouseEntered(const pf::ui::Event& event) {
    ViewController::mouseEntered(event);
    if (auto home = window()) home->makeKeyAndOrderFront();
}

void HomeVC::logOut() {
    // The flag goes first, so whatever runs during the engine's sign-out or in answer to the
    // notification already reads isLogin as false.
    BoolClass::setIsLogin(false);
    kpsdk::shared().kp_logout();
    pf::NotificationCenter::defaultCenter().post(kShowLoginWindowNotification);
    for (auto which : {windowCenter::Window::headWindow, windowCenter::Window::indicationWindow,
                       windowCenter::Window::needPasswordWindow, windowCenter::Window::changePasswordWindow})
        orderOut(which);
    if (auto home = window()) home->orderOut();
}

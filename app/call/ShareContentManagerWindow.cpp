// ShareContentManagerWindow: its nib, set-up, the choice callbacks, the share, the refresh and
// the reset on any window's close.
#include "app/call/ShareContentManagerWindow.h"

#include <optional>
#include <vector>

#include "app/bridge/kpsdk.h"
#include "app/call/CallTexts.h"
#include "app/core/InCallViewSeam.h"
#include "app/core/KPUtils.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "app/widgets/DialogParts.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"

namespace {

using State = QNSTAnswerButtonState;

constexpr double kWidth = 720, kHeight = 560, kMargin = 20;

// A missing button counts as off, and so does a state other than 1.
bool isOn(const std::shared_ptr<pf::ui::Button>& button) {
    return button && button->state() == 1;
}

} // namespace

// The constructor is protected, so make_shared cannot reach it. The picker has to be owned by a
// shared_ptr, because sendAction calls shared_from_this and the callbacks hold weak references.
std::shared_ptr<ShareContentManagerWindow> ShareContentManagerWindow::create() {
    return std::shared_ptr<ShareContentManagerWindow>(new ShareContentManagerWindow());
}

void ShareContentManagerWindow::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        // The content is 720 - 2 * 20 = 680 points wide; only the bar spans the full 720. Going up
        // from the bar at 0, the applications take 66 to 296, their heading 300 to 320, the
        // screens 330 to 486, their heading 490 to 510 and the title 520 to 544.
        const double inner = kWidth - 2 * kMargin;
        auto window = pf::ui::Window::create({0, 0, kWidth, kHeight},
                                             pf::ui::styleTitled | pf::ui::styleClosable |
                                                 pf::ui::styleMiniaturizable | pf::ui::styleResizable);
        window->setIdentifier(kNibName);
        auto title = dialogParts::label("winTitleLb", {kMargin, 520, inner, 24});
        auto screenHeading =
            dialogParts::label("screenLb", {kMargin, 490, inner, 20}, callTexts::text("shareScreenHeading"));
        auto screens = ShareScreenCollectionView::create({kMargin, 330, inner, 156});
        screens->setIdentifier("shareScreenView");
        auto applicationHeading = dialogParts::label("applicationLb", {kMargin, 300, inner, 20},
                                                     callTexts::text("shareApplicationHeading"));
        auto applications = ShareApplicationContentView::create({kMargin, 66, inner, 230});
        applications->setIdentifier("shareApplicationView");
        auto bar = ShareManagerBottomView::create({0, 0, kWidth, ShareManagerBottomView::kHeight});
        bar->setIdentifier("shareBottomView");
        for (const auto& view : std::vector<std::shared_ptr<pf::ui::View>>{
                 title, screenHeading, screens, applicationHeading, applications, bar})
            window->contentView()->addSubview(view);
        if (auto* picker = dynamic_cast<ShareContentManagerWindow*>(&owner)) {
            picker->m_winTitleLb = title;
            picker->m_screenLb = screenHeading;
            picker->m_shareScreenView = screens;
            picker->m_applicationLb = applicationHeading;
            picker->m_shareApplicationView = applications;
            picker->m_shareBottomView = bar;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{window};
    });
}

void ShareContentManagerWindow::windowDidLoad() {
    WindowController::windowDidLoad();
    auto own = window();
    own->setStandardButtonHidden(pf::ui::WindowButton::miniaturize, true);
    own->setStandardButtonHidden(pf::ui::WindowButton::zoom, true);
    own->contentView()->ensureLayer().setBackgroundColor(pf::ui::Color::rgb(1, 1, 1));
    own->setLevel(kFloatingLevel);
    observe();
    // The nib creates the title label without a text, so this first call fills it; later calls
    // come from the language notification.
    changeLanguage();
    setShareEnabled(false);
    // The button leads straight to sendAction, which shares whatever choice is stored. A double
    // click in a list takes the same path after storing its choice.
    if (auto bar = shareBottomView())
        pf::rx::onTap(bar->shareBtn(), pf::weakSelf(this), m_disposeBag,
                      &ShareContentManagerWindow::sendAction);
    installChoiceCallbacks();
}

void ShareContentManagerWindow::observe() {
    // Both handlers hold the picker weakly, so being registered does not keep it alive, and a
    // notification that comes after its end does nothing.
    auto weak = pf::weakSelf(this);
    auto& center = pf::NotificationCenter::defaultCenter();
    // Any window: the closing of another window of the application resets the choice too.
    m_closeObserver =
        center.addObserver(pf::ui::kWindowWillCloseNotification, nullptr, [weak](const pf::Notification&) {
            if (auto self = weak.lock()) self->windowWillClose();
        });
    m_languageObserver =
        center.addObserver(kChangeLanguageNotification, nullptr, [weak](const pf::Notification&) {
            if (auto self = weak.lock()) self->changeLanguage();
        });
}

void ShareContentManagerWindow::installChoiceCallbacks() {
    auto weak = pf::weakSelf(this);
    if (auto screens = shareScreenView()) {
        screens->chooseScreenIDBlock = [weak](std::int32_t displayNumber) {
            if (auto self = weak.lock()) self->chooseScreen(displayNumber);
        };
        // The choice has to be stored first: sendAction takes no argument and reads the members,
        // so the other order would share the previous choice.
        screens->sendScreenIDBlock = [weak](std::int32_t displayNumber) {
            if (auto self = weak.lock()) {
                self->chooseScreen(displayNumber);
                self->sendAction();
            }
        };
    }
    if (auto applications = shareApplicationView()) {
        applications->chooseAppIDBlock = [weak](std::shared_ptr<KPContentSourceInfo> source) {
            if (auto self = weak.lock()) self->chooseApplication(std::move(source));
        };
        applications->sendAppIDBlock = [weak](std::shared_ptr<KPContentSourceInfo> source) {
            if (auto self = weak.lock()) {
                self->chooseApplication(std::move(source));
                self->sendAction();
            }
        };
    }
}

// Makes a screen the current choice. Reloading the application list clears its selection, so the
// two lists do not both show one. If a window was chosen before and display 7 is chosen now,
// m_appInfo still holds the window, but m_isChooseScreen makes sendAction share 7.
void ShareContentManagerWindow::chooseScreen(std::int32_t displayNumber) {
    m_screenID = displayNumber;
    setShareEnabled(true);
    m_isChooseScreen = true;
    // A window chosen before stays in appInfo; the list shows it unselected.
    if (auto applications = shareApplicationView()) applications->getscreenCaptures();
}

void ShareContentManagerWindow::chooseApplication(std::shared_ptr<KPContentSourceInfo> source) {
    m_appInfo = std::move(source);
    m_screenID = 0;
    m_isChooseScreen = false;
    setShareEnabled(true);
    // Reloads only the screen list, to drop its selection. The full getscreenCaptures would also
    // rebuild the application list, losing the selection just made, and would switch both options
    // off.
    recaptureScreens();
}

void ShareContentManagerWindow::recaptureScreens() {
    auto screens = shareScreenView();
    if (!screens) return;
    // No readable display gives an empty list; the picker goes on without screens.
    screens->setCaptureList(KPUtils::getscreenCapture().value_or(std::vector<pf::Data>{}));
    // Comes after setCaptureList so that the items are rebuilt from the new pictures.
    screens->reloadData();
}

// Hands the options to the engine before the in-call view is asked to start the share, then uses
// up the choice and hides the picker. The next share needs a new choice.
void ShareContentManagerWindow::sendAction() {
    auto self = shared_from_this(); // the in-call view may drop windows while it starts the share
    auto& sdk = kpsdk::shared();
    auto bar = shareBottomView();
    const bool sound = bar && isOn(bar->shareAudioBtn());
    // The virtual audio device's UID goes to the engine before every share, sound or not.
    sdk.kp_setVirtualDeviceUID();
    sdk.kp_enableContentHighFPS(bar && isOn(bar->fluencyBtn()));
    sdk.kp_enableContentAudio(sound);
    // Only the sound option is stored; the frame rate option goes to the engine alone.
    toolsFile::savePlistFile(pf::Value(sound), Parameter::enableContentAudio);
    // The flag decides, not which member is filled, since a window chosen earlier may still be in
    // m_appInfo. If the in-call view is not found, nothing is shared, yet the choice is still
    // cleared and the picker hidden.
    if (m_isChooseScreen) {
        if (auto view = seam::content<InCallViewSeam>(windowCenter::Window::videoHomeWindow, "sendAction"))
            view->shareScreen(m_screenID);
        m_screenID = 0;
    } else {
        // This return also skips the disabling and hiding below, so the picker stays on screen.
        if (!m_appInfo) return; // the window close cleared the choice: nothing to share
        if (auto view = seam::content<InCallViewSeam>(windowCenter::Window::videoHomeWindow, "sendAction"))
            view->shareApplication(m_appInfo);
        m_appInfo.reset();
        m_screenID = 0;
    }
    // Hiding does not run windowWillClose, so the choice is cleared above and the button disabled
    // here by hand.
    setShareEnabled(false);
    // Hidden, not closed: no window-will-close follows.
    if (auto own = window()) own->orderOut();
}

void ShareContentManagerWindow::getscreenCaptures() {
    window(); // the lists come with the window
    recaptureScreens();
    if (auto applications = shareApplicationView()) applications->getscreenCaptures();
    if (auto bar = shareBottomView()) {
        // Changes just the buttons: the engine and the stored setting keep the last share's values
        // until sendAction runs again.
        if (auto sound = bar->shareAudioBtn()) sound->setState(0);
        if (auto fluency = bar->fluencyBtn()) fluency->setState(0);
    }
}

// m_isChooseScreen keeps its value. After a window choice, sendAction would still take the
// application branch and stop at its null check.
void ShareContentManagerWindow::windowWillClose() {
    m_appInfo.reset();
    m_screenID = 0;
    setShareEnabled(false);
}

void ShareContentManagerWindow::changeLanguage() {
    if (auto title = winTitleLb()) title->setStringValue(callTexts::text("chooseShareContent"));
}

// Sets the state of the button and nothing else; sendAction does not look at it. Without a bar or
// button the call has no effect.
void ShareContentManagerWindow::setShareEnabled(bool enabled) {
    if (auto bar = shareBottomView())
        if (auto share = bar->shareBtn()) share->setButtonState(enabled ? State::normal : State::disabled);
}

// InCallShare: the own share's start and end, the content events, the frame around a shared
// application window and the full-screen handlers. The share control window and the frame window
// are reached through the registry, the tiles through the delegate.
#include "app/video/InCallShare.h"

#include "app/bridge/kpsdk.h"
#include "app/call/ShareWindowsSeam.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/StringExtensions.h"
#include "app/core/windowCenter.h"
#include "app/video/InCallViews.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

using Window = windowCenter::Window;

constexpr double kFrameOutset = 3; // the shared-window frame's border outside the window

} // namespace

// The constructor is private, so std::make_shared cannot call it; new inside this member can.
std::shared_ptr<InCallShare> InCallShare::create() {
    return std::shared_ptr<InCallShare>(new InCallShare());
}

// Views and delegate are held weakly, so each use locks first. Until this has run, or once the
// view is gone, the locks give null: button and window steps are skipped, and the handlers that
// need the delegate stop there.
void InCallShare::connect(Views views, std::weak_ptr<InCallShareDelegate> delegate) {
    m_views = std::move(views);
    m_delegate = std::move(delegate);
}

// Looked up through the root view on each call and never stored. The result is null once the root
// view is gone, so test it before calling anything on it.
std::shared_ptr<pf::ui::Window> InCallShare::inCallWindow() const {
    auto root = m_views.root.lock();
    return root ? root->window() : nullptr;
}

void InCallShare::hideShareWindows(std::string_view caller) {
    auto& center = windowCenter::shared();
    center.orderOutIfCreated(Window::shareContentWindow);
    if (center.isCreated(Window::shareContentWindow))
        if (auto control = seam::controller<ShareContentWindowSeam>(Window::shareContentWindow, caller))
            control->stopTimer();
    center.orderOutIfCreated(Window::shareApplicationWindow);
}

// m_isShareContent keeps its value here; shareApplication, or a shareScreen that finds its
// display, writes it before the next share is sent.
void InCallShare::setUp() {
    BoolClass::setIsShareScreene(false);
    setShareButton(false);
    m_isFullScreen = false;
}

// ---- The own share ----

void InCallShare::shareScreen(std::int32_t displayNumber) {
    // Every screen with that number is shared, as the engine is told of each; none matching
    // shares nothing.
    for (const auto& screen : pf::ui::Screen::screens()) {
        if (static_cast<std::int32_t>(screen->displayId()) != displayNumber) continue;
        // The id is kept in Parameter::screenID because the engine is given its address, and
        // because ownShareStarted and windowDidEnterFullScreen later compare displays with it to
        // place the share control window.
        Parameter::screenID = screen->displayId();
        kpsdk::shared().kp_setLocalContentWindow(&Parameter::screenID, KPContentMode::screen);
        // Set before kp_sendContent, since placeShareControl hands this flag to the control window
        // once the engine reports the share as started.
        m_isShareContent = true;
        kpsdk::shared().kp_sendContent();
    }
}

// The source is named before kp_sendContent asks for the share. The share flag and the button stay
// as they are here; ownShareStarted changes them when the engine's content event arrives.
void InCallShare::shareApplication(std::shared_ptr<KPContentSourceInfo> source) {
    m_isShareContent = false;
    kpsdk::shared().kp_setLocalContentSourceInfo(std::move(source));
    kpsdk::shared().kp_sendContent();
}

// The flag is cleared first because windowDidExitFullScreen orders the in-call window out while it
// is set, which would undo bringing that window back.
void InCallShare::localContentClose() {
    BoolClass::setIsShareScreene(false);
    auto window = inCallWindow();
    if (window) window->makeKeyAndOrderFront();
    resetShareButton();
    kpsdk::shared().kp_stopContent();
    if (window) window->orderFront();
    hideShareWindows("localContentClose");
}

// With no own share running this returns before touching anything, so a transfer without a share
// neither stops content nor brings the in-call window forward.
void InCallShare::stopForTransfer() {
    if (!BoolClass::getIsShareScreene()) return;
    kpsdk::shared().kp_stopContent();
    frontInCallWindow();
    BoolClass::setIsShareScreene(false);
    resetShareButton();
    hideShareWindows("onTransferInfo:");
}

void InCallShare::hideReceivedContent() {
    auto others = delegate();
    if (!others) return;
    others->hideContent();
    // Cleared before the tiles are placed: the placement in InCallTiles reads this flag and would
    // otherwise still leave room for the hidden content tile. Unlike contentClosed, no new layout
    // is asked of the engine.
    BoolClass::setIsReceivedContent(false);
    others->relayoutTiles();
}

void InCallShare::resetShareButton() {
    setShareButton(false);
}

// Changes only the button's title and image. The flag in BoolClass is separate, so a caller that
// starts or ends a share has to change both.
void InCallShare::setShareButton(bool sharing) {
    if (auto button = m_views.shareBtn.lock()) {
        button->setTitle(localized(sharing ? "video.stopshare" : "video.share"));
        button->setImage(pf::ui::Image::named(sharing ? "stop" : "share_content"));
    }
}

void InCallShare::frontInCallWindow() {
    if (auto window = inCallWindow()) window->makeKeyAndOrderFront();
}

// ---- Content events ----

void InCallShare::onContent(std::shared_ptr<KPContentInfo> info) {
    // A null event is dropped before it is queued. The lambda holds its own shared_ptr, so the
    // information lives until applyContent runs.
    if (!info) return;
    incall::later(*this, [info](InCallShare& share) { share.applyContent(*info); });
}

// The share control window over `screen`, then told of the share: the conference, whether a
// whole screen is shared, the meeting button's title and the hold count ("0" while the hold
// badge is hidden).
void InCallShare::placeShareControl(const pf::ui::Screen& screen) {
    auto found = windowCenter::shared().getShareContentWindow();
    // A failed lookup and an empty result both end here, and then the control is told nothing of
    // the share.
    if (!found.ok() || !found.value()) return;
    if (auto own = found.value()->window()) {
        own->makeKeyAndOrderFront();
        own->setFrame(screen.frame());
    }
    auto control = seam::controller<ShareContentWindowSeam>(Window::shareContentWindow, "onContent:");
    if (!control) return;
    auto meeting = m_views.meetingBtn.lock();
    auto hold = m_views.holdBg.lock();
    auto waiting = m_views.numberTitle.lock();
    // With the badge visible and a label of "3" this gives "3"; with the badge hidden or gone it
    // gives "0"; with the badge visible but the label gone it is empty.
    const std::string holdCount = !hold || hold->isHidden() ? "0" : waiting ? waiting->stringValue() : "";
    auto others = delegate();
    control->setConfID(others ? others->confId() : std::string(), m_isShareContent,
                       meeting ? meeting->title() : std::string(), holdCount);
}

// Reached from applyContent when the engine reports the own share as running. It swaps the in-call
// window for the share control window, drops received content, and only then marks the share as
// on.
void InCallShare::ownShareStarted() {
    auto others = delegate();
    if (!others) return;
    others->showNotice("alert.sharesuccess", 1);
    auto window = inCallWindow();
    // toggleFullScreen works both ways, so it is called only while in full screen. If the exit
    // finishes after the share flag is set below, windowDidExitFullScreen orders the window out
    // again.
    if (m_isFullScreen && window) window->toggleFullScreen();
    if (window) window->orderOut();
    // Own and received content are not shown together: the remote tile goes and its flag is
    // cleared before the layout is asked for and the tiles are placed.
    if (BoolClass::getIsReceivedContent()) {
        others->hideContent();
        BoolClass::setIsReceivedContent(false);
        others->requestContentLayout();
        others->relayoutTiles();
    } else {
        others->requestContentLayout();
    }
    const auto screens = pf::ui::Screen::screens();
    // With a single display there is nothing to choose, so Parameter::screenID is not consulted.
    if (screens.size() == 1) {
        placeShareControl(*screens.front());
        setShareButton(true);
        // Set before relayoutTiles, because the choice of the small-window call in InCallTiles
        // depends on this flag.
        BoolClass::setIsShareScreene(true);
        BoolClass::setIsReceivedContent(false);
        others->relayoutTiles();
        return;
    }
    // The control goes to the display whose id is in Parameter::screenID, while hiding and placing
    // are repeated for each display. With displays 1 and 2 and screenID 2, the first pass only
    // places the tiles; the second shows the control, sets the flag and places them again, so the
    // last placement sees the flag.
    for (const auto& screen : screens) {
        if (screen->displayId() == Parameter::screenID) {
            placeShareControl(*screen);
            BoolClass::setIsShareScreene(true);
            setShareButton(true);
        }
        others->hideContent();
        BoolClass::setIsReceivedContent(false);
        others->relayoutTiles();
    }
}

void InCallShare::remoteContentArrived(const KPContentInfo& info) {
    // Incoming content ends the own share. This happens before the delegate is asked for, so the
    // share stops even when the in-call view is gone.
    if (BoolClass::getIsShareScreene()) {
        BoolClass::setIsShareScreene(false);
        setShareButton(false);
        kpsdk::shared().kp_stopContent();
        hideShareWindows("onContent:");
    }
    DDlogWrapper::info("[Info] 10047 user receive open contentWindow");
    auto others = delegate();
    if (!others) return;
    others->showContent(info.senderName.value_or(std::string()));
    // Set before the tiles are placed, so that the placement counts the content tile in.
    BoolClass::setIsReceivedContent(true);
    others->requestContentLayout();
    others->relayoutTiles();
}

// Remote content closed: its tile hidden, the tiles handed over again and placed without it.
void InCallShare::contentClosed() {
    auto others = delegate();
    if (!others) return;
    others->handOverTiles();
    others->hideContent();
    // Cleared before the speaker layout is asked for: while it is set, applyLayoutMode in
    // InCallTiles keeps the old mode and button whatever the answering indication says.
    BoolClass::setIsReceivedContent(false);
    others->requestSpeakerLayout();
    others->relayoutTiles();
}

void InCallShare::showNoSharePermission() {
    auto alert = pf::ui::Alert::create();
    alert->addButton(localized("alert.cancel"));
    alert->setInformativeText(localized("alert.nosharepermission"));
    alert->setAlertStyle(pf::ui::AlertStyle::critical);
    alert->window()->setLevel(pf::ui::levelFloating);
    // The handler captures the alert so that it outlives this method while the sheet is open. Its
    // body is empty because the only button is Cancel.
    alert->beginSheetModal(inCallWindow(), [alert](int) {});
}

void InCallShare::applyContent(const KPContentInfo& info) {
    switch (info.status) {
    case 3:
        showNoSharePermission();
        return;
    case 1:
        // Status 1 counts only for types 2 and 3. For type 2, enabled with dir 0 leads to
        // ownShareStarted, enabled with any other dir to remoteContentArrived, and not enabled to
        // contentClosed.
        if (info.type != 2 && info.type != 3) return;
        if (info.enabled && info.dir == 0) {
            ownShareStarted();
        } else if (info.enabled) {
            remoteContentArrived(info);
        } else {
            DDlogWrapper::info("[Info] 10048 user receive close contentWindow");
            contentClosed();
        }
        return;
    // The own share has ended: the flag is cleared before windows move, the tiles go back to the
    // engine, and the in-call window is fronted again after the share windows are gone so that it
    // ends up key.
    case 4:
        BoolClass::setIsShareScreene(false);
        frontInCallWindow();
        if (auto others = delegate()) others->handOverTiles();
        setShareButton(false);
        kpsdk::shared().kp_stopContent();
        hideShareWindows("onContent:");
        frontInCallWindow();
        return;
    case 2:
        contentClosed();
        return;
    default:
        return;
    }
}

// Acts at once, without the queueing onContent uses. The checks are ranked: a source that is no
// longer alive ends the share, whatever its other fields say.
void InCallShare::onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> status) {
    if (!status) return;
    if (!status->isAlive) {
        BoolClass::setIsShareScreene(false);
        frontInCallWindow();
        resetShareButton();
        kpsdk::shared().kp_stopContent();
        hideShareWindows("onContentSourceStatusChange:");
        return;
    }
    // Minimizing hides only the frame; the share goes on, and a later status with isOverlaidor set
    // brings the frame back.
    if (status->isMinimized) {
        windowCenter::shared().orderOutIfCreated(Window::shareApplicationWindow);
        return;
    }
    if (!status->isOverlaidor) return;
    auto found = windowCenter::shared().get(Window::shareApplicationWindow);
    if (!found.ok() || !found.value()) {
        DDlogWrapper::info("onContentSourceStatusChange: " +
                           (found.ok() ? std::string("no window") : found.error().message));
        return;
    }
    auto window = found.value()->window();
    if (!window) return;
    window->makeKeyAndOrderFront();
    // The SDK's origin is the main screen's top left; the window system's its bottom left.
    const double screenHeight = pf::ui::Screen::mainScreen()->frame().height();
    // The y axis is flipped and the border added on each side. On a screen 1080 high, a window at
    // x 100, y 200, sized 800 by 600, gives origin 97, 277 (1080 - 200 - 600 - 3) and size 806 by
    // 606.
    window->setFrame({status->x - kFrameOutset, screenHeight - status->y - status->height - kFrameOutset,
                      status->width + 2 * kFrameOutset, status->height + 2 * kFrameOutset});
}

// ---- Full screen ----

void InCallShare::setFullScreenLook(const char* normal, const char* hover) {
    // Hover and highlight share one picture. The state is put back to normal last, once the new
    // images are in.
    auto button = m_views.fullScreenBtn.lock();
    if (!button) return;
    button->setImage(pf::ui::Image::named(normal));
    button->setNormalImage(pf::ui::Image::named(normal));
    button->setHoverImage(pf::ui::Image::named(hover));
    button->setHighlightImage(pf::ui::Image::named(hover));
    button->setButtonState(QNSTAnswerButtonState::normal);
}

// The flag follows the window's events, not the calls that toggle it, and the button then shows
// the pictures for leaving full screen.
void InCallShare::windowEnterFullScreen() {
    m_isFullScreen = true;
    setFullScreenLook("exit_fullScreen_n", "exit_fullScreen_h");
}

void InCallShare::windowExitFullScreen() {
    m_isFullScreen = false;
    setFullScreenLook("fullScreen_n", "fullScreen_h");
}

void InCallShare::windowDidEnterFullScreen() {
    if (auto others = delegate()) others->showWatermarkAgain();
    // isCreated is asked first, so entering full screen without a share or without a control
    // window stops here.
    if (!BoolClass::getIsShareScreene() || !windowCenter::shared().isCreated(Window::shareContentWindow))
        return;
    auto control = windowCenter::shared().getShareContentWindow();
    if (!control) return;
    auto window = control.value()->window();
    if (!window) return;
    const auto screens = pf::ui::Screen::screens();
    if (screens.size() == 1) {
        window->setFrame(screens.front()->frame());
        return;
    }
    // A display that no longer matches screenID leaves the control window's frame as it was.
    for (const auto& screen : screens)
        if (screen->displayId() == Parameter::screenID) window->setFrame(screen->frame());
}

void InCallShare::windowDidExitFullScreen() {
    if (auto others = delegate()) others->showWatermarkAgain();
    // During an own share the in-call window stays out of sight, so it is ordered out once the
    // exit that ownShareStarted began is complete.
    if (!BoolClass::getIsShareScreene()) return;
    if (auto window = inCallWindow()) window->orderOut();
}

void InCallShare::leaveFullScreen() {
    auto window = inCallWindow();
    // Both the stored flag and the window itself must say full screen, because a toggle on a
    // window outside full screen would put it in.
    if (m_isFullScreen && window && window->isFullScreen()) window->toggleFullScreen();
}

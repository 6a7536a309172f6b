// kpsdkCallReactions: the reactions that open a call or offer one: the connected call (a conference, or the
// ringing of a point-to-point peer), the point-to-point peer's answer, an invitation and the inviting peer's
// picture. They switch the registry's windows, keep the meeting flag and the call's settings, and start the
// in-call view. Windows above the bridge are reached through their seams; one whose area is absent costs a
// log line. Main thread only (the dispatch re-posts).
#include "app/bridge/kpsdkCallReactions.h"

#include <memory>
#include <string>

#include "app/bridge/IncomingCallWindowSeam.h"
#include "app/bridge/P2pConnectingWindowSeam.h"
#include "app/bridge/SmallVideoWindowSeam.h"
#include "app/bridge/kpsdk.h"
#include "app/bridge/kpsdkCallWindows.h"
#include "app/core/AppDelegate.h"
#include "app/core/InCallViewSeam.h"
#include "app/core/LanguageTool.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/PeerPicture.h"
#include "app/core/toolsFile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

namespace {

using Window = windowCenter::Window;
using kpsdkwindows::orderOutIfMade;
using kpsdkwindows::windowOf;

constexpr const char* kConference = "normal";
constexpr const char* kPointToPoint = "p2p";

// Stops a window's ring when its player exists and is playing.
template <class Seam> void stopRing(const std::shared_ptr<Seam>& window) {
    if (!window) return;
    auto player = window->musicPlayer();
    if (player && player->isPlaying()) player->stop();
}

// Starts a window's ring when its player exists and is not playing yet.
template <class Seam> void startRing(const std::shared_ptr<Seam>& window) {
    if (!window) return;
    auto player = window->musicPlayer();
    if (player && !player->isPlaying()) player->play();
}

// A window's seam when the window was ever made, else null without a log line: a window never
// shown has no ring to stop.
template <class Seam> std::shared_ptr<Seam> ifMade(Window which, const char* caller) {
    if (!windowCenter::shared().isCreated(which)) return nullptr;
    return seam::controller<Seam>(which, caller);
}

// The in-call window's controller, made on first use; null when its area is absent.
std::shared_ptr<pf::ui::WindowController> inCallWindowController() {
    auto controller = windowCenter::shared().get(Window::videoHomeWindow);
    return controller ? controller.value() : nullptr;
}

// Shown as a window controller shows its window: key and in front, whether or not a connecting
// window was key before it (a quick connection may show none).
void showInCallWindow() {
    if (auto controller = inCallWindowController())
        if (auto window = controller->window()) window->makeKeyAndOrderFront();
}

// The in-call window becomes the application's main window controller.
void makeInCallWindowMain() {
    auto delegate = AppDelegate::current();
    auto controller = inCallWindowController();
    if (delegate && controller) delegate->setMainWindowController(controller);
}

std::shared_ptr<InCallViewSeam> inCallView(const char* caller) {
    return seam::content<InCallViewSeam>(Window::videoHomeWindow, caller);
}

void postCloseLoginWindow() {
    pf::NotificationCenter::defaultCenter().post(kCloseLoginWindowNotification);
}

// The text under `key` of the stored point-to-point request ("p2pDictionary", written by the
// contacts page); empty when the request, the key or a text under it is missing.
std::string p2pRequestText(std::string_view key) {
    auto stored = toolsFile::getPlistParameter(Parameter::p2pDictionary);
    const pf::Dictionary* request = stored ? stored->asDictionary() : nullptr;
    const pf::Value* value = request ? request->find(key) : nullptr;
    const std::string* text = value ? value->asString() : nullptr;
    return text ? *text : std::string();
}

// Stops the incoming-call window's ring and orders it out, when it was ever made.
void silenceAndHideIncomingCall(const char* caller) {
    auto incoming = ifMade<IncomingCallWindowSeam>(Window::indicationWindow, caller);
    stopRing(incoming);
    if (auto window = windowOf(incoming)) window->orderOut();
}

// The connected call of a point-to-point call: the peer is rung while the local camera shows
// in the point-to-point connecting window with the callee's name and picture.
void ringPeer(kpsdk& sdk) {
    auto p2p = seam::controller<P2pConnectingWindowSeam>(Window::p2pConnectingWindow, "ui_onCallConnected");
    if (auto window = windowOf(p2p)) window->orderFront();
    (void)sdk.kp_enableCamera(true);
    if (!p2p) return;
    if (auto local = p2p->localVideo())
        sdk.kp_setLocalVideoWindow(local.get());
    else
        DDlogWrapper::info("ui_onCallConnected: the point-to-point window has no local video view");
    if (auto name = p2p->inviteName()) name->setStringValue(p2pRequestText("displayName"));
    if (auto picture = p2p->headImg())
        PeerPicture::load(p2pRequestText("imageUrl"), picture, PeerPicture::Fit::toView);
    startRing(p2p);
}

// The connected call of a conference: the in-call window takes over with the duration timer
// and the mode the user chose.
void openConference(const KPCallInfo& info) {
    Parameter::saveParameterWithString(kConference, Parameter::meetingType);
    BoolClass::setIsInMeeting(true);
    makeInCallWindowMain();
    stopRing(kpsdkwindows::connectingWindowIfMade("ui_onCallConnected"));
    postCloseLoginWindow();
    orderOutIfMade(Window::headWindow);
    if (auto view = inCallView("ui_onCallConnected")) {
        view->setTimer();
        auto audioBackground = view->audioViewBg();
        if (audioBackground && !audioBackground->isHidden())
            view->enterAudioMode();
        else if (!Parameter::getParameterWithBool(Parameter::joinConferenceWithVideo))
            view->enterAudioMode();
        else
            view->enterVideoMode();
        view->setOnHoldMode(info.isOnHold);
        if (info.isAudioOnly) view->enterAudioMode();
    }
    showInCallWindow();
}

} // namespace

void kpsdkCallReactions::onCallConnected(const std::shared_ptr<KPCallInfo>& info) {
    if (!info) {
        DDlogWrapper::info("ui_onCallConnected: no call information");
        return;
    }
    orderOutIfMade(Window::joinMeetingWindow);
    Parameter::saveParameterWithString(info->conference_number.value_or(""), Parameter::joinMeetingNumber);
    orderOutIfMade(Window::callendPromptWindow);
    // The raw type may be neither kind; such a call only gets the common hiding below.
    switch (static_cast<std::int32_t>(info->svcCallType)) {
    case static_cast<std::int32_t>(KPSvcCallType::pointToPoint):
        ringPeer(m_sdk);
        break;
    case static_cast<std::int32_t>(KPSvcCallType::conference):
        openConference(*info);
        break;
    default:
        break;
    }
    orderOutIfMade(Window::homeWindow);
    if (auto connecting = kpsdkwindows::connectingWindowIfMade("ui_onCallConnected"))
        if (auto window = windowOf(connecting)) window->orderOut();
    silenceAndHideIncomingCall("ui_onCallConnected");
    orderOutIfMade(Window::userInfoWindow);
    orderOutIfMade(Window::needPasswordWindow);
    orderOutIfMade(Window::changePasswordWindow);
}

void kpsdkCallReactions::onCallPeerConnected() {
    Parameter::saveParameterWithString(kPointToPoint, Parameter::meetingType);
    BoolClass::setIsInMeeting(true);
    makeInCallWindowMain();
    (void)m_sdk.kp_enableCamera(Parameter::getParameterWithBool(Parameter::enableCamera));
    (void)m_sdk.kp_enableMic(Parameter::getParameterWithBool(Parameter::enableMicphone));
    orderOutIfMade(Window::homeWindow);
    silenceAndHideIncomingCall("ui_onCallPeerConnected");
    orderOutIfMade(Window::userInfoWindow);
    auto p2p = ifMade<P2pConnectingWindowSeam>(Window::p2pConnectingWindow, "ui_onCallPeerConnected");
    if (auto window = windowOf(p2p)) window->orderOut();
    stopRing(p2p);
    showInCallWindow();
    if (auto small = seam::controller<SmallVideoWindowSeam>(Window::localWC, "ui_onCallPeerConnected")) {
        if (auto window = windowOf(small)) window->orderFront();
        small->setLocalVideo();
        small->setLocalName(m_sdk.kp_getDisplayName());
    }
    postCloseLoginWindow();
    orderOutIfMade(Window::headWindow);
    if (auto view = inCallView("ui_onCallPeerConnected")) view->setTimer();
}

void kpsdkCallReactions::onJoinConferenceIndication(const std::shared_ptr<KPCallInfo>& info) {
    if (BoolClass::getIsInMeeting() || !info) return;
    Parameter::saveParameterWithString(info->svcCallType == KPSvcCallType::pointToPoint ? kPointToPoint
                                                                                        : kConference,
                                       Parameter::meetingType);
    if (info->svcCallAction == KPSvcCallAction::present) {
        auto incoming = seam::controller<IncomingCallWindowSeam>(Window::indicationWindow,
                                                                 "ui_onJoinConferenceIndication");
        if (auto window = windowOf(incoming)) window->makeKeyAndOrderFront();
        if (incoming) incoming->setCallInfo(info);
        startRing(incoming);
        return;
    }
    m_sdk.kp_declineIncommingCall(info->conference_number.value_or(""));
    silenceAndHideIncomingCall("ui_onJoinConferenceIndication");
    kpsdkwindows::showNotice("ui_onJoinConferenceIndication",
                             LanguageTool::localizedString("error.101", "localization"),
                             StatusNoticeMode::text);
}

void kpsdkCallReactions::onPeerImageUrl(const std::string& address) {
    auto incoming = seam::controller<IncomingCallWindowSeam>(Window::indicationWindow, "ui_onPeerImageUrl");
    if (!incoming) return;
    if (auto picture = incoming->headImg())
        PeerPicture::load(address, picture, PeerPicture::Fit::asIs);
    else
        DDlogWrapper::info("ui_onPeerImageUrl: the incoming-call window has no picture view");
}

// kpsdkCallEnd: the end of a call, after the dispatch has logged it and told the event proxy: the reaction
// ui_onCallEnd tears the meeting down in the in-call view, tells the chat listeners and settles
// the set-up windows (a meeting that needs a password brings its prompt), then the facade
// returns the user to the home window (signed in) or the login window (a guest) and shows why
// the call ended when the code has a text. Windows above the bridge are reached through their
// seams. Main thread only.
#include "app/bridge/kpsdkCallEnd.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "app/bridge/ChatServicesSeam.h"
#include "app/bridge/MeetingPasswordSeam.h"
#include "app/bridge/P2pConnectingWindowSeam.h"
#include "app/bridge/kpsdk.h"
#include "app/bridge/kpsdkCallWindows.h"
#include "app/core/InCallViewSeam.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/StateHolders.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kpsdk/KPCallObjects.h"

namespace {

using Window = windowCenter::Window;
using kpsdkwindows::orderOutIfMade;
using kpsdkwindows::windowOf;

// Call-end codes whose text is "callErr." followed by the code itself.
constexpr std::int32_t kCodesWithText[] = {103,  1001, 1003, 1005, 1007, 1009, 2001, 2002, 2003, 2005,
                                           2007, 2009, 2011, 2013, 2017, 2019, 2021, 2023, 2024, 2025,
                                           2027, 2029, 2031, 2033, 2035, 2999, 4049, 4051, 4055, 4061,
                                           4067, 4069, 4071, 4073, 4075, 4076, 4079, 4082};

// The key of the text of a call-end code; none for codes that show nothing.
std::optional<std::string> callEndTextKey(std::int32_t code) {
    if (code == KPCallCode::kCode3700) return "callErr.2005";
    if (std::find(std::begin(kCodesWithText), std::end(kCodesWithText), code) == std::end(kCodesWithText))
        return std::nullopt;
    return "callErr." + std::to_string(code);
}

// The call's end code; an end without an error object is a normal end.
std::int32_t endCode(const std::shared_ptr<KPCallInfo>& info) {
    return info && info->err ? info->err->code : KPCallCode::kNormal;
}

// Stops a window's ring when its player exists and is playing.
template <class Seam> void stopRing(const std::shared_ptr<Seam>& window) {
    if (!window) return;
    auto player = window->musicPlayer();
    if (player && player->isPlaying()) player->stop();
}

// Stops the ring of a set-up window that was ever made and orders it out; one never made is
// neither ringing nor showing.
template <class Seam> void silenceAndHide(Window which, const char* caller) {
    if (!windowCenter::shared().isCreated(which)) return;
    auto window = seam::controller<Seam>(which, caller);
    stopRing(window);
    if (auto shown = windowOf(window)) shown->orderOut();
}

// The meeting-password prompt, ordered front; null (after a log line) while its area is absent.
std::shared_ptr<MeetingPasswordSeam> bringPasswordPrompt() {
    auto prompt = seam::controller<MeetingPasswordSeam>(Window::needPasswordWindow, "ui_onCallEnd");
    if (auto window = windowOf(prompt)) window->orderFront();
    return prompt;
}

} // namespace

void kpsdkCallEnd::onCallEnd(const std::shared_ptr<KPCallInfo>& info) {
    // A call refused while it was being set up never reached the in-call view.
    if (BoolClass::getIsInMeeting())
        if (auto view = seam::content<InCallViewSeam>(Window::videoHomeWindow, "ui_onCallEnd"))
            view->onCallEnd(info);
    BoolClass::setIsInMeeting(false);
    if (auto chat = seam::handler<ChatServicesSeam>("ui_onCallEnd")) chat->notifyCallEnd();

    const std::int32_t code = endCode(info);
    const bool pointToPoint = info && info->svcCallType != KPSvcCallType::conference;
    if (pointToPoint) {
        if (code == KPCallCode::kNormal || code == KPCallCode::kDeclined || code == KPCallCode::kNoAnswer)
            silenceAndHide<P2pConnectingWindowSeam>(Window::p2pConnectingWindow, "ui_onCallEnd");
        else if (code == KPCallCode::kMeetingNeedsPassword)
            (void)bringPasswordPrompt();
        return;
    }
    silenceAndHide<ConnectingWindowSeam>(Window::connectingWindow, "ui_onCallEnd");
    if (code != KPCallCode::kMeetingNeedsPassword) return;
    // The prompt joins again with the ended call's number and the name the user joined with.
    if (auto prompt = bringPasswordPrompt())
        prompt->setConfInfo(info ? info->conference_number.value_or("") : std::string(),
                            Parameter::getParameterWithString(Parameter::userNameInMeeting));
}

void kpsdkCallEnd::returnFromCall(const std::shared_ptr<KPCallInfo>& info) {
    orderOutIfMade(Window::settingWindow);
    if (BoolClass::getIsLogin()) {
        (void)windowCenter::shared().opHomeWin(true, false);
    } else {
        orderOutIfMade(Window::connectingWindow);
        pf::NotificationCenter::defaultCenter().post(kShowLoginWindowNotification);
    }
    if (auto connecting = kpsdkwindows::connectingWindowIfMade("onCallEnd(_:)")) {
        auto window = windowOf(connecting);
        if (window && window->isVisible()) {
            stopRing(connecting);
            window->orderOut();
        }
    }
    // The text carries no code; a code without one (or a missing language bundle) shows nothing.
    const auto key = callEndTextKey(endCode(info));
    if (!key) return;
    const std::string text = kpsdk::localized(*key);
    if (!text.empty()) kpsdkwindows::showNotice("onCallEnd(_:)", text, StatusNoticeMode::text);
}

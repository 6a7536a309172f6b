// The application's reactions to SDK events, called by the dispatch on the main thread with
// the event's value. They reach windows only through seams, so a window whose area is not in
// this build, or not made yet, costs one log line and nothing else. The in-meeting events go
// unchanged to the in-call view (made from the event table), the layout, site and page events
// also to the small-video window; the reactions that switch windows and keep state arrive with
// their own logic.
#include "app/bridge/kpsdk.h"

#include <utility>

#include "app/bridge/SmallVideoWindowSeam.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/InCallViewSeam.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"

namespace {

// Whether the in-call window exists. Looking the view up would make the window, so an event
// before any call is dropped here with one line instead.
bool inCallWindowMade(const char* reaction) {
    if (windowCenter::shared().isCreated(windowCenter::Window::videoHomeWindow)) return true;
    DDlogWrapper::info(std::string(reaction) + ": no " + InCallViewSeam::kSeamName +
                       ": the in-call window was never made");
    return false;
}

// The in-call view, found anew for every event; null (after one line) when its window was never
// made or its content is not the in-call view.
std::shared_ptr<InCallViewSeam> inCallView(const char* reaction) {
    if (!inCallWindowMade(reaction)) return nullptr;
    return seam::content<InCallViewSeam>(windowCenter::Window::videoHomeWindow, reaction);
}

std::shared_ptr<SmallVideoWindowSeam> smallVideoWindow(const char* reaction) {
    return seam::controller<SmallVideoWindowSeam>(windowCenter::Window::localWC, reaction);
}

} // namespace

// The in-meeting events that only the in-call view hears, each under its own name.
#define KPSDK_DEFINE_FORWARDER(Stem, sdkCallback, SdkArg, Value, DelegateArg, Route, ...)                    \
    KPSDK_IF_FORWARD_##Route(void kpsdk::ui_on##Stem(Value value) {                                          \
        if (auto view = inCallView("ui_on" #Stem)) view->on##Stem(std::move(value));                         \
    })
#define KPSDK_DEFINE_FORWARDER0(Stem, sdkCallback, DelegateArg, Route, ...)                                  \
    KPSDK_IF_FORWARD_##Route(void kpsdk::ui_on##Stem() {                                                     \
        if (auto view = inCallView("ui_on" #Stem)) view->on##Stem();                                         \
    })
KPSDK_EVENTS(KPSDK_DEFINE_FORWARDER, KPSDK_DEFINE_FORWARDER0, KPSDK_SKIP_NOTICE)
#undef KPSDK_DEFINE_FORWARDER
#undef KPSDK_DEFINE_FORWARDER0

// The layout, site and page events reach the in-call view first, then the small-video window;
// before any call (no in-call window) neither.
void kpsdk::ui_onLayoutIndication(std::shared_ptr<KPLayoutIndication> indication) {
    if (!inCallWindowMade("ui_onLayoutIndication")) return;
    if (auto view = inCallView("ui_onLayoutIndication")) view->onLayoutIndication(indication);
    if (auto window = smallVideoWindow("ui_onLayoutIndication")) window->onLayoutIndication(indication);
}

void kpsdk::ui_onLayoutSiteIndication(std::shared_ptr<KPSite> site) {
    if (!inCallWindowMade("ui_onLayoutSiteIndication")) return;
    if (auto view = inCallView("ui_onLayoutSiteIndication")) view->onLayoutSiteIndication(site);
    if (auto window = smallVideoWindow("ui_onLayoutSiteIndication")) window->onLayoutSiteIndication(site);
}

// Paging means nothing outside a meeting.
void kpsdk::ui_onPageInfo(std::shared_ptr<KPPageInfo> info) {
    if (!BoolClass::getIsInMeeting()) return;
    if (!inCallWindowMade("ui_onPageInfo")) return;
    if (auto view = inCallView("ui_onPageInfo")) view->onPageInfo(info);
    if (auto window = smallVideoWindow("ui_onPageInfo")) window->onPageInfo(info);
}

// ui_onError, the error reporting, is in kpsdkError.cpp; the reactions that open or offer a
// call (connected, peer connected, invitation, peer picture) in kpsdkCallReactions.cpp; the
// call end in kpsdkCallEnd.cpp; the meeting-chat sign-in, ui_onNotifyChatInfo, in
// kpsdkChatSignIn.cpp.

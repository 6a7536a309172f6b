// kpsdk_delegate: the facade's listener protocol, made from the event table (kpsdkEvents.h):
// one method per engine event (kp_on...) and one per notice that windows send one another
// through the facade's delegate (kp_autoLogin, ui_hideDeviceView, ui_enablePreview,
// ui_deleteHistory, ui_downloadUserImageFailed). Every method takes one argument and is
// optional (empty default body). Senders ask respondsTo(name) first where the application does
// so; a plain listener answers yes to every method it is asked about. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/bridge/kpsdkEvents.h"

class kpsdk_delegate {
public:
    virtual ~kpsdk_delegate() = default;

    // Whether the method named `name` ("kp_onRegister") is handled by this listener.
    virtual bool respondsTo(const std::string& /*name*/) const { return true; }

#define KPSDK_DELEGATE_EVENT(Stem, sdkCallback, SdkArg, Value, DelegateArg, ...)                             \
    virtual void kp_on##Stem(DelegateArg) {}
#define KPSDK_DELEGATE_EVENT0(Stem, sdkCallback, DelegateArg, ...)                                           \
    virtual void kp_on##Stem(DelegateArg) {}
#define KPSDK_DELEGATE_NOTICE(method, Arg)                                                                   \
    virtual void method(Arg) {}
    KPSDK_EVENTS(KPSDK_DELEGATE_EVENT, KPSDK_DELEGATE_EVENT0, KPSDK_DELEGATE_NOTICE)
#undef KPSDK_DELEGATE_EVENT
#undef KPSDK_DELEGATE_EVENT0
#undef KPSDK_DELEGATE_NOTICE
};

// The event proxy's delegate methods (each forwards, then publishes its one argument) and the
// facade's streams over them.
#include "app/bridge/RxKpsdkDelegateProxy.h"

// Turns delegate calls into streams by method name. A call on the proxy goes through invoke with
// its kpsdkNames entry and member pointer, and a stream read goes from kpsdk::rx() through
// installed() to the stream of that same name. Both sides take the name from kpsdkNames, which
// keeps publisher and reader matched.
RxKpsdkDelegateProxy::RxKpsdkDelegateProxy(const std::shared_ptr<kpsdk>& sdk) : DelegateProxy(sdk) {}

std::shared_ptr<RxKpsdkDelegateProxy> RxKpsdkDelegateProxy::installed(const std::shared_ptr<kpsdk>& sdk) {
    // The static's initializer runs on the first call only, and before proxy() needs the factory.
    // The factory makes this class, which is what the static cast below relies on.
    static const bool registered = registerFactory(
        [](const std::shared_ptr<kpsdk>& parent) { return std::make_shared<RxKpsdkDelegateProxy>(parent); });
    (void)registered;
    return std::static_pointer_cast<RxKpsdkDelegateProxy>(proxy(sdk));
}

// The caller's retain choice is ignored: even a request not to retain ends in a strong hold.
void RxKpsdkDelegateProxy::setForwardToDelegate(std::shared_ptr<kpsdk_delegate> delegate,
                                                pf::rx::RetainDelegate) {
    DelegateProxy::setForwardToDelegate(std::move(delegate), pf::rx::RetainDelegate::yes);
}

// The facade must already be owned by a shared_ptr, or shared_from_this throws. The returned
// object then keeps the facade alive.
kpsdkReactive kpsdk::rx() {
    return kpsdkReactive(shared_from_this());
}

// A Stem of Error would paste into kp_onError for the method, the name and the member pointer
// alike, so the three cannot drift apart.
#define KPSDK_PROXY_EVENT(Stem, sdkCallback, SdkArg, Value, DelegateArg, ...)                                \
    void RxKpsdkDelegateProxy::kp_on##Stem(DelegateArg value) {                                              \
        invoke(kpsdkNames::kp_on##Stem, &kpsdk_delegate::kp_on##Stem, value);                                \
    }
// The two empty arguments keep DelegateArg in fifth place.
#define KPSDK_PROXY_EVENT0(Stem, sdkCallback, DelegateArg, ...)                                              \
    KPSDK_PROXY_EVENT(Stem, sdkCallback, , , DelegateArg)
// Takes the whole method name, so names without the kp_on prefix, such as ui_hideDeviceView, fit
// too.
#define KPSDK_PROXY_NOTICE(method, Arg)                                                                      \
    void RxKpsdkDelegateProxy::method(Arg value) {                                                           \
        invoke(kpsdkNames::method, &kpsdk_delegate::method, value);                                          \
    }
KPSDK_EVENTS(KPSDK_PROXY_EVENT, KPSDK_PROXY_EVENT0, KPSDK_PROXY_NOTICE)
#undef KPSDK_PROXY_EVENT
#undef KPSDK_PROXY_EVENT0
#undef KPSDK_PROXY_NOTICE

// Each stream names its method once: the name and the element type come from the method.
#define KPSDK_STREAM(method) stream(kpsdkNames::method, &kpsdk_delegate::method)

pf::rx::Observable<std::shared_ptr<KPUserInfo>> kpsdkReactive::loginSucceed() const {
    return KPSDK_STREAM(kp_onLoginSucceed);
}

pf::rx::Observable<std::shared_ptr<KPError>> kpsdkReactive::error() const {
    return KPSDK_STREAM(kp_onError);
}

pf::rx::Observable<std::shared_ptr<KPCallInfo>> kpsdkReactive::callEnd() const {
    return KPSDK_STREAM(kp_onCallEnd);
}

pf::rx::Observable<std::int32_t> kpsdkReactive::participant() const {
    return KPSDK_STREAM(kp_onParticipant);
}

// The element type is deduced from the delegate method's parameter, so the return type here must
// follow any change to it.
pf::rx::Observable<std::int64_t> kpsdkReactive::participantHold() const {
    return KPSDK_STREAM(kp_onParticipantHold);
}

pf::rx::Observable<std::shared_ptr<KPCommonInfo>> kpsdkReactive::commonInfo() const {
    return KPSDK_STREAM(kp_onCommonInfo);
}

pf::rx::Observable<std::shared_ptr<KPFrame>> kpsdkReactive::deliver() const {
    return KPSDK_STREAM(kp_onDeliver);
}

pf::rx::Observable<bool> kpsdkReactive::hideDeviceView() const {
    return KPSDK_STREAM(ui_hideDeviceView);
}

// Decay strips reference and const, so subscribers get a std::string element even if the method
// takes a const reference.
pf::rx::Observable<std::string> kpsdkReactive::deleteHistory() const {
    return KPSDK_STREAM(ui_deleteHistory);
}

pf::rx::Observable<std::string> kpsdkReactive::downloadUserImageComplete() const {
    return KPSDK_STREAM(kp_onDownloadUserImageComplete);
}

pf::rx::Observable<std::int32_t> kpsdkReactive::micMutedShow() const {
    return KPSDK_STREAM(kp_onMicMutedShow);
}

pf::rx::Observable<std::int32_t> kpsdkReactive::uploadFeedback() const {
    return KPSDK_STREAM(kp_onUploadFeedback);
}

pf::rx::Observable<bool> kpsdkReactive::autoLogin() const {
    return KPSDK_STREAM(kp_autoLogin);
}

pf::rx::Observable<bool> kpsdkReactive::registered() const {
    return KPSDK_STREAM(kp_onRegister);
}

pf::rx::Observable<std::string> kpsdkReactive::uploadUserImageComplete() const {
    return KPSDK_STREAM(kp_onUploadUserImageComplete);
}

// Fed by its own delegate method, apart from downloadUserImageComplete(), so following both
// outcomes takes two subscriptions.
pf::rx::Observable<std::string> kpsdkReactive::downloadUserImageFailed() const {
    return KPSDK_STREAM(ui_downloadUserImageFailed);
}

// RxKpsdkDelegateProxy: the facade's delegate as event streams. The proxy sits in the facade's
// weak delegate slot from the first read of any stream on (one proxy per facade, kept while
// the facade lives) and publishes each kpsdk_delegate call on the stream of that method. It
// reports a method as handled only while its stream has a subscriber, so an event nobody
// listens to is not even sent. kpsdkReactive (kpsdk::rx()) offers the streams windows use.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "app/bridge/kpsdk.h"
#include "platform/rx/DelegateProxy.h"
#include "platform/rx/Observable.h"

class RxKpsdkDelegateProxy : public pf::rx::DelegateProxy<kpsdk, kpsdk_delegate>, public kpsdk_delegate {
public:
    explicit RxKpsdkDelegateProxy(const std::shared_ptr<kpsdk>& sdk);

    // The proxy of `sdk`, installed on first use (registering the factory once per process).
    static std::shared_ptr<RxKpsdkDelegateProxy> installed(const std::shared_ptr<kpsdk>& sdk);

    bool respondsTo(const std::string& name) const override { return DelegateProxy::respondsTo(name); }
    // The delegate found in the slot before the proxy is always kept strongly.
    void setForwardToDelegate(std::shared_ptr<kpsdk_delegate> delegate, pf::rx::RetainDelegate) override;

    // One method per delegate method of the event table: forwards, then publishes its argument
    // on the stream named after the method.
#define KPSDK_PROXY_EVENT(Stem, sdkCallback, SdkArg, Value, DelegateArg, ...)                                \
    void kp_on##Stem(DelegateArg value) override;
#define KPSDK_PROXY_EVENT0(Stem, sdkCallback, DelegateArg, ...) void kp_on##Stem(DelegateArg value) override;
#define KPSDK_PROXY_NOTICE(method, Arg) void method(Arg value) override;
    KPSDK_EVENTS(KPSDK_PROXY_EVENT, KPSDK_PROXY_EVENT0, KPSDK_PROXY_NOTICE)
#undef KPSDK_PROXY_EVENT
#undef KPSDK_PROXY_EVENT0
#undef KPSDK_PROXY_NOTICE

protected:
    std::shared_ptr<kpsdk_delegate> currentDelegate(kpsdk& sdk) const override {
        return sdk.delegate();
    }
    void setCurrentDelegate(kpsdk& sdk, const std::shared_ptr<kpsdk_delegate>& delegate) override {
        sdk.setDelegate(delegate);
    }
    bool forwardTargetResponds(const kpsdk_delegate& target, const std::string& name) const override {
        return target.respondsTo(name);
    }
};

// The facade's event streams. Each read installs the proxy when needed and gives a new view on
// the proxy's one record of that method; elements arrive on the main thread in event order.
class kpsdkReactive {
public:
    explicit kpsdkReactive(std::shared_ptr<kpsdk> sdk) : m_sdk(std::move(sdk)) {}

    pf::rx::Observable<std::shared_ptr<KPUserInfo>> loginSucceed() const;
    pf::rx::Observable<std::shared_ptr<KPError>> error() const;
    pf::rx::Observable<std::shared_ptr<KPCallInfo>> callEnd() const;
    pf::rx::Observable<std::int32_t> participant() const;
    pf::rx::Observable<std::int64_t> participantHold() const;
    pf::rx::Observable<std::shared_ptr<KPCommonInfo>> commonInfo() const;
    pf::rx::Observable<std::shared_ptr<KPFrame>> deliver() const;
    pf::rx::Observable<bool> hideDeviceView() const;
    pf::rx::Observable<std::string> deleteHistory() const;
    pf::rx::Observable<std::string> downloadUserImageComplete() const;
    pf::rx::Observable<std::int32_t> micMutedShow() const;
    pf::rx::Observable<std::int32_t> uploadFeedback() const;
    pf::rx::Observable<bool> autoLogin() const;
    pf::rx::Observable<bool> registered() const; // the stream "register" (a reserved word here)
    pf::rx::Observable<std::string> uploadUserImageComplete() const;
    pf::rx::Observable<std::string> downloadUserImageFailed() const;

private:
    // The stream of delegate method `method` (named `name`), typed by the method's parameter.
    template <class Param>
    pf::rx::Observable<std::decay_t<Param>> stream(const char* name,
                                                   void (kpsdk_delegate::*method)(Param)) const {
        (void)method;
        return RxKpsdkDelegateProxy::installed(m_sdk)->methodInvoked<std::decay_t<Param>>(name);
    }

    std::shared_ptr<kpsdk> m_sdk;
};

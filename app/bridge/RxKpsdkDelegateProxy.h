// RxKpsdkDelegateProxy: the facade's delegate as event streams. The proxy sits in the facade's
// weak delegate slot from the first read of any stream on (one proxy per facade, kept while
// the facade lives) and publishes each kpsdk_delegate call on the stream of that method. It
// reports a method as handled only while its stream has a subscriber, so an event nobody
// listens to is not even sent. kpsdkReactive (kpsdk::rx()) offers the streams windows use.
// Main thread only.
#pragma once

#include <memory>
#include <string>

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

    void kp_onRegister(bool value) override;
    void kp_onLoginSucceed(std::shared_ptr<KPUserInfo> value) override;
    void kp_onError(std::shared_ptr<KPError> value) override;
    void kp_onDownloadUserImageComplete(std::string value) override;
    void kp_onUploadUserImageComplete(std::string value) override;
    void kp_onCallConnected(std::shared_ptr<KPCallInfo> value) override;
    void kp_onPeerImageUrl(std::string value) override;
    void kp_onCallPeerConnected(std::shared_ptr<KPCallInfo> value) override;
    void kp_onCallEnd(std::shared_ptr<KPCallInfo> value) override;
    void kp_onJoinConferenceIndication(std::shared_ptr<KPCallInfo> value) override;
    void kp_onContent(std::shared_ptr<KPContentInfo> value) override;
    void kp_onNetworkQuality(float value) override;
    void kp_onWarn(std::shared_ptr<KPWarn> value) override;
    void kp_onLayoutIndication(std::shared_ptr<KPLayoutIndication> value) override;
    void kp_onLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication> value) override;
    void kp_onLayoutSiteIndication(std::shared_ptr<KPSite> value) override;
    void kp_onMessageOverlay(std::shared_ptr<KPMessageOverlay> value) override;
    void kp_onRecordingIndication(std::shared_ptr<KPRecordingInfo> value) override;
    void kp_onParticipant(std::int32_t value) override;
    void kp_onMuteSpeakingDetected(std::int64_t value) override;
    void kp_onMicMutedShow(std::int32_t value) override;
    void kp_onUploadFeedback(std::int32_t value) override;
    void kp_onNotifyChatInfo(std::shared_ptr<KPChatGroupInfo> value) override;
    void kp_onVoteInvitation(std::string value) override;
    void kp_onPageInfo(std::shared_ptr<KPPageInfo> value) override;
    void kp_onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> value) override;
    void kp_onAttendenceCheck(std::string value) override;
    void kp_onInConfChatOptions(KPChatOptionsType value) override;
    void kp_onParticipantHold(std::int64_t value) override;
    void kp_onConferenceInfo(std::shared_ptr<KPConferenceInfo> value) override;
    void kp_onTransferConference(std::string value) override;
    void kp_onTransferInfo(std::shared_ptr<KPTransferInfo> value) override;
    void kp_onHosterInfo(std::shared_ptr<KPHosterInfo> value) override;
    void kp_onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> value) override;
    void kp_onCommonInfo(std::shared_ptr<KPCommonInfo> value) override;
    void kp_onDeliver(std::shared_ptr<KPFrame> value) override;
    void kp_autoLogin(bool value) override;
    void ui_hideDeviceView(bool value) override;
    void ui_enablePreview(bool value) override;
    void ui_deleteHistory(std::string value) override;
    void ui_downloadUserImageFailed(std::string value) override;

protected:
    std::shared_ptr<kpsdk_delegate> currentDelegate(kpsdk& sdk) const override { return sdk.delegate(); }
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
    template <class T> pf::rx::Observable<T> stream(const char* method) const {
        return RxKpsdkDelegateProxy::installed(m_sdk)->methodInvoked<T>(method);
    }

    std::shared_ptr<kpsdk> m_sdk;
};

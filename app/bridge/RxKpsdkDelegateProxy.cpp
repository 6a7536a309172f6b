// The event proxy's delegate methods (each forwards, then publishes its one argument) and the
// facade's streams over them.
#include "app/bridge/RxKpsdkDelegateProxy.h"

RxKpsdkDelegateProxy::RxKpsdkDelegateProxy(const std::shared_ptr<kpsdk>& sdk) : DelegateProxy(sdk) {}

std::shared_ptr<RxKpsdkDelegateProxy> RxKpsdkDelegateProxy::installed(const std::shared_ptr<kpsdk>& sdk) {
    static const bool registered = registerFactory([](const std::shared_ptr<kpsdk>& parent) {
        return std::make_shared<RxKpsdkDelegateProxy>(parent);
    });
    (void)registered;
    return std::static_pointer_cast<RxKpsdkDelegateProxy>(proxy(sdk));
}

void RxKpsdkDelegateProxy::setForwardToDelegate(std::shared_ptr<kpsdk_delegate> delegate, pf::rx::RetainDelegate) {
    DelegateProxy::setForwardToDelegate(std::move(delegate), pf::rx::RetainDelegate::yes);
}

kpsdkReactive kpsdk::rx() { return kpsdkReactive(shared_from_this()); }

void RxKpsdkDelegateProxy::kp_onRegister(bool value) {
    invoke("kp_onRegister", &kpsdk_delegate::kp_onRegister, value);
}

void RxKpsdkDelegateProxy::kp_onLoginSucceed(std::shared_ptr<KPUserInfo> value) {
    invoke("kp_onLoginSucceed", &kpsdk_delegate::kp_onLoginSucceed, value);
}

void RxKpsdkDelegateProxy::kp_onError(std::shared_ptr<KPError> value) {
    invoke("kp_onError", &kpsdk_delegate::kp_onError, value);
}

void RxKpsdkDelegateProxy::kp_onDownloadUserImageComplete(std::string value) {
    invoke("kp_onDownloadUserImageComplete", &kpsdk_delegate::kp_onDownloadUserImageComplete, value);
}

void RxKpsdkDelegateProxy::kp_onUploadUserImageComplete(std::string value) {
    invoke("kp_onUploadUserImageComplete", &kpsdk_delegate::kp_onUploadUserImageComplete, value);
}

void RxKpsdkDelegateProxy::kp_onCallConnected(std::shared_ptr<KPCallInfo> value) {
    invoke("kp_onCallConnected", &kpsdk_delegate::kp_onCallConnected, value);
}

void RxKpsdkDelegateProxy::kp_onPeerImageUrl(std::string value) {
    invoke("kp_onPeerImageUrl", &kpsdk_delegate::kp_onPeerImageUrl, value);
}

void RxKpsdkDelegateProxy::kp_onCallPeerConnected(std::shared_ptr<KPCallInfo> value) {
    invoke("kp_onCallPeerConnected", &kpsdk_delegate::kp_onCallPeerConnected, value);
}

void RxKpsdkDelegateProxy::kp_onCallEnd(std::shared_ptr<KPCallInfo> value) {
    invoke("kp_onCallEnd", &kpsdk_delegate::kp_onCallEnd, value);
}

void RxKpsdkDelegateProxy::kp_onJoinConferenceIndication(std::shared_ptr<KPCallInfo> value) {
    invoke("kp_onJoinConferenceIndication", &kpsdk_delegate::kp_onJoinConferenceIndication, value);
}

void RxKpsdkDelegateProxy::kp_onContent(std::shared_ptr<KPContentInfo> value) {
    invoke("kp_onContent", &kpsdk_delegate::kp_onContent, value);
}

void RxKpsdkDelegateProxy::kp_onNetworkQuality(float value) {
    invoke("kp_onNetworkQuality", &kpsdk_delegate::kp_onNetworkQuality, value);
}

void RxKpsdkDelegateProxy::kp_onWarn(std::shared_ptr<KPWarn> value) {
    invoke("kp_onWarn", &kpsdk_delegate::kp_onWarn, value);
}

void RxKpsdkDelegateProxy::kp_onLayoutIndication(std::shared_ptr<KPLayoutIndication> value) {
    invoke("kp_onLayoutIndication", &kpsdk_delegate::kp_onLayoutIndication, value);
}

void RxKpsdkDelegateProxy::kp_onLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication> value) {
    invoke("kp_onLayoutSpeakerIndication", &kpsdk_delegate::kp_onLayoutSpeakerIndication, value);
}

void RxKpsdkDelegateProxy::kp_onLayoutSiteIndication(std::shared_ptr<KPSite> value) {
    invoke("kp_onLayoutSiteIndication", &kpsdk_delegate::kp_onLayoutSiteIndication, value);
}

void RxKpsdkDelegateProxy::kp_onMessageOverlay(std::shared_ptr<KPMessageOverlay> value) {
    invoke("kp_onMessageOverlay", &kpsdk_delegate::kp_onMessageOverlay, value);
}

void RxKpsdkDelegateProxy::kp_onRecordingIndication(std::shared_ptr<KPRecordingInfo> value) {
    invoke("kp_onRecordingIndication", &kpsdk_delegate::kp_onRecordingIndication, value);
}

void RxKpsdkDelegateProxy::kp_onParticipant(std::int32_t value) {
    invoke("kp_onParticipant", &kpsdk_delegate::kp_onParticipant, value);
}

void RxKpsdkDelegateProxy::kp_onMuteSpeakingDetected(std::int64_t value) {
    invoke("kp_onMuteSpeakingDetected", &kpsdk_delegate::kp_onMuteSpeakingDetected, value);
}

void RxKpsdkDelegateProxy::kp_onMicMutedShow(std::int32_t value) {
    invoke("kp_onMicMutedShow", &kpsdk_delegate::kp_onMicMutedShow, value);
}

void RxKpsdkDelegateProxy::kp_onUploadFeedback(std::int32_t value) {
    invoke("kp_onUploadFeedback", &kpsdk_delegate::kp_onUploadFeedback, value);
}

void RxKpsdkDelegateProxy::kp_onNotifyChatInfo(std::shared_ptr<KPChatGroupInfo> value) {
    invoke("kp_onNotifyChatInfo", &kpsdk_delegate::kp_onNotifyChatInfo, value);
}

void RxKpsdkDelegateProxy::kp_onVoteInvitation(std::string value) {
    invoke("kp_onVoteInvitation", &kpsdk_delegate::kp_onVoteInvitation, value);
}

void RxKpsdkDelegateProxy::kp_onPageInfo(std::shared_ptr<KPPageInfo> value) {
    invoke("kp_onPageInfo", &kpsdk_delegate::kp_onPageInfo, value);
}

void RxKpsdkDelegateProxy::kp_onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> value) {
    invoke("kp_onPeopleWatermarkOptions", &kpsdk_delegate::kp_onPeopleWatermarkOptions, value);
}

void RxKpsdkDelegateProxy::kp_onAttendenceCheck(std::string value) {
    invoke("kp_onAttendenceCheck", &kpsdk_delegate::kp_onAttendenceCheck, value);
}

void RxKpsdkDelegateProxy::kp_onInConfChatOptions(KPChatOptionsType value) {
    invoke("kp_onInConfChatOptions", &kpsdk_delegate::kp_onInConfChatOptions, value);
}

void RxKpsdkDelegateProxy::kp_onParticipantHold(std::int64_t value) {
    invoke("kp_onParticipantHold", &kpsdk_delegate::kp_onParticipantHold, value);
}

void RxKpsdkDelegateProxy::kp_onConferenceInfo(std::shared_ptr<KPConferenceInfo> value) {
    invoke("kp_onConferenceInfo", &kpsdk_delegate::kp_onConferenceInfo, value);
}

void RxKpsdkDelegateProxy::kp_onTransferConference(std::string value) {
    invoke("kp_onTransferConference", &kpsdk_delegate::kp_onTransferConference, value);
}

void RxKpsdkDelegateProxy::kp_onTransferInfo(std::shared_ptr<KPTransferInfo> value) {
    invoke("kp_onTransferInfo", &kpsdk_delegate::kp_onTransferInfo, value);
}

void RxKpsdkDelegateProxy::kp_onHosterInfo(std::shared_ptr<KPHosterInfo> value) {
    invoke("kp_onHosterInfo", &kpsdk_delegate::kp_onHosterInfo, value);
}

void RxKpsdkDelegateProxy::kp_onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> value) {
    invoke("kp_onContentSourceStatusChange", &kpsdk_delegate::kp_onContentSourceStatusChange, value);
}

void RxKpsdkDelegateProxy::kp_onCommonInfo(std::shared_ptr<KPCommonInfo> value) {
    invoke("kp_onCommonInfo", &kpsdk_delegate::kp_onCommonInfo, value);
}

void RxKpsdkDelegateProxy::kp_onDeliver(std::shared_ptr<KPFrame> value) {
    invoke("kp_onDeliver", &kpsdk_delegate::kp_onDeliver, value);
}

void RxKpsdkDelegateProxy::kp_autoLogin(bool value) {
    invoke("kp_autoLogin", &kpsdk_delegate::kp_autoLogin, value);
}

void RxKpsdkDelegateProxy::ui_hideDeviceView(bool value) {
    invoke("ui_hideDeviceView", &kpsdk_delegate::ui_hideDeviceView, value);
}

void RxKpsdkDelegateProxy::ui_enablePreview(bool value) {
    invoke("ui_enablePreview", &kpsdk_delegate::ui_enablePreview, value);
}

void RxKpsdkDelegateProxy::ui_deleteHistory(std::string value) {
    invoke("ui_deleteHistory", &kpsdk_delegate::ui_deleteHistory, value);
}

void RxKpsdkDelegateProxy::ui_downloadUserImageFailed(std::string value) {
    invoke("ui_downloadUserImageFailed", &kpsdk_delegate::ui_downloadUserImageFailed, value);
}

pf::rx::Observable<std::shared_ptr<KPUserInfo>> kpsdkReactive::loginSucceed() const { return stream<std::shared_ptr<KPUserInfo>>("kp_onLoginSucceed"); }

pf::rx::Observable<std::shared_ptr<KPError>> kpsdkReactive::error() const { return stream<std::shared_ptr<KPError>>("kp_onError"); }

pf::rx::Observable<std::shared_ptr<KPCallInfo>> kpsdkReactive::callEnd() const { return stream<std::shared_ptr<KPCallInfo>>("kp_onCallEnd"); }

pf::rx::Observable<std::int32_t> kpsdkReactive::participant() const { return stream<std::int32_t>("kp_onParticipant"); }

pf::rx::Observable<std::int64_t> kpsdkReactive::participantHold() const { return stream<std::int64_t>("kp_onParticipantHold"); }

pf::rx::Observable<std::shared_ptr<KPCommonInfo>> kpsdkReactive::commonInfo() const { return stream<std::shared_ptr<KPCommonInfo>>("kp_onCommonInfo"); }

pf::rx::Observable<std::shared_ptr<KPFrame>> kpsdkReactive::deliver() const { return stream<std::shared_ptr<KPFrame>>("kp_onDeliver"); }

pf::rx::Observable<bool> kpsdkReactive::hideDeviceView() const { return stream<bool>("ui_hideDeviceView"); }

pf::rx::Observable<std::string> kpsdkReactive::deleteHistory() const { return stream<std::string>("ui_deleteHistory"); }

pf::rx::Observable<std::string> kpsdkReactive::downloadUserImageComplete() const { return stream<std::string>("kp_onDownloadUserImageComplete"); }

pf::rx::Observable<std::int32_t> kpsdkReactive::micMutedShow() const { return stream<std::int32_t>("kp_onMicMutedShow"); }

pf::rx::Observable<std::int32_t> kpsdkReactive::uploadFeedback() const { return stream<std::int32_t>("kp_onUploadFeedback"); }

pf::rx::Observable<bool> kpsdkReactive::autoLogin() const { return stream<bool>("kp_autoLogin"); }

pf::rx::Observable<bool> kpsdkReactive::registered() const { return stream<bool>("kp_onRegister"); }

pf::rx::Observable<std::string> kpsdkReactive::uploadUserImageComplete() const { return stream<std::string>("kp_onUploadUserImageComplete"); }

pf::rx::Observable<std::string> kpsdkReactive::downloadUserImageFailed() const { return stream<std::string>("ui_downloadUserImageFailed"); }

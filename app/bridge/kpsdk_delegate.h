// kpsdk_delegate: the facade's listener protocol. 36 methods carry SDK events (kp_on...), five
// are notices that windows send one another through the facade's delegate (kp_autoLogin,
// ui_hideDeviceView, ui_enablePreview, ui_deleteHistory, ui_downloadUserImageFailed). Every
// method takes one argument and is optional (empty default body). Senders ask
// respondsTo(name) first where the application does so; a plain listener answers yes to every
// method it is asked about. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/kpsdk/Forward.h"
#include "platform/kpsdk/KPEnums.h"

class kpsdk_delegate {
public:
    virtual ~kpsdk_delegate() = default;

    // Whether the method named `name` ("kp_onRegister") is handled by this listener.
    virtual bool respondsTo(const std::string& /*name*/) const { return true; }

    virtual void kp_onRegister(bool) {}
    virtual void kp_onLoginSucceed(std::shared_ptr<KPUserInfo>) {}
    virtual void kp_onError(std::shared_ptr<KPError>) {}
    virtual void kp_onDownloadUserImageComplete(std::string) {}
    virtual void kp_onUploadUserImageComplete(std::string) {}
    virtual void kp_onCallConnected(std::shared_ptr<KPCallInfo>) {}
    virtual void kp_onPeerImageUrl(std::string) {}
    virtual void kp_onCallPeerConnected(std::shared_ptr<KPCallInfo>) {}
    virtual void kp_onCallEnd(std::shared_ptr<KPCallInfo>) {}
    virtual void kp_onJoinConferenceIndication(std::shared_ptr<KPCallInfo>) {}
    virtual void kp_onContent(std::shared_ptr<KPContentInfo>) {}
    virtual void kp_onNetworkQuality(float) {}
    virtual void kp_onWarn(std::shared_ptr<KPWarn>) {}
    virtual void kp_onLayoutIndication(std::shared_ptr<KPLayoutIndication>) {}
    virtual void kp_onLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication>) {}
    virtual void kp_onLayoutSiteIndication(std::shared_ptr<KPSite>) {}
    virtual void kp_onMessageOverlay(std::shared_ptr<KPMessageOverlay>) {}
    virtual void kp_onRecordingIndication(std::shared_ptr<KPRecordingInfo>) {}
    virtual void kp_onParticipant(std::int32_t) {}
    virtual void kp_onMuteSpeakingDetected(std::int64_t) {}
    virtual void kp_onMicMutedShow(std::int32_t) {}
    virtual void kp_onUploadFeedback(std::int32_t) {}
    virtual void kp_onNotifyChatInfo(std::shared_ptr<KPChatGroupInfo>) {}
    virtual void kp_onVoteInvitation(std::string) {}
    virtual void kp_onPageInfo(std::shared_ptr<KPPageInfo>) {}
    virtual void kp_onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions>) {}
    virtual void kp_onAttendenceCheck(std::string) {}
    virtual void kp_onInConfChatOptions(KPChatOptionsType) {}
    virtual void kp_onParticipantHold(std::int64_t) {}
    virtual void kp_onConferenceInfo(std::shared_ptr<KPConferenceInfo>) {}
    virtual void kp_onTransferConference(std::string) {}
    virtual void kp_onTransferInfo(std::shared_ptr<KPTransferInfo>) {}
    virtual void kp_onHosterInfo(std::shared_ptr<KPHosterInfo>) {}
    virtual void kp_onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus>) {}
    virtual void kp_onCommonInfo(std::shared_ptr<KPCommonInfo>) {}
    virtual void kp_onDeliver(std::shared_ptr<KPFrame>) {}
    virtual void kp_autoLogin(bool) {}
    virtual void ui_hideDeviceView(bool) {}
    virtual void ui_enablePreview(bool) {}
    virtual void ui_deleteHistory(std::string) {}
    virtual void ui_downloadUserImageFailed(std::string) {}
};

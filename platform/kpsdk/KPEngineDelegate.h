// The delegate protocols of the engine. Every method is optional: the default body does
// nothing. The engine holds its delegate weakly and calls it on the engine's own worker thread,
// never on the thread that called the engine, so a delegate that touches UI must hop to the
// main thread itself. Texts that the SDK may leave out arrive as std::nullopt.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/kpsdk/KPEnums.h"
#include "platform/kpsdk/KPExport.h"
#include "platform/kpsdk/KPLayoutObjects.h"
#include "platform/kpsdk/KPMediaObjects.h"

using KPText = std::optional<std::string>;

// Account, registration and call set-up events.
class KPSDK_EXPORT KPCommonDelegate {
public:
    virtual ~KPCommonDelegate();

    virtual void onRegister(bool /*registered*/) {}
    virtual void onLoginSucceed(std::shared_ptr<KPUserInfo> /*info*/) {}
    virtual void onError(std::shared_ptr<KPError> /*error*/) {}
    virtual void onDownloadUserImageComplete(KPText /*path*/) {}
    virtual void onUploadUserImageComplete(KPText /*path*/) {}
    virtual void onUploadFeedback(std::int32_t /*progress*/) {} // 0..100, negative: failed
    virtual void onCommonInfo(std::shared_ptr<KPCommonInfo> /*info*/) {}
    virtual void onCallConnected(std::shared_ptr<KPCallInfo> /*info*/) {}
    virtual void onCallPeerConnected(std::shared_ptr<KPCallInfo> /*info*/) {}
    virtual void onCallEnd(std::shared_ptr<KPCallInfo> /*info*/) {}
    virtual void onJoinConferenceIndication(std::shared_ptr<KPCallInfo> /*info*/) {}
    virtual void onPeerImageUrl(KPText /*url*/) {}
    virtual void onNetworkQuality(float /*quality*/) {}
    virtual void onWarn(std::shared_ptr<KPWarn> /*warn*/) {}

    // Declared for completeness; the simulated service raises none of them (a probe can).
    virtual void onRegisterState(std::int32_t /*registerType*/, std::int32_t /*state*/) {}
    virtual void onRegisterInfo(KPText /*info*/) {}
    virtual void onNetworkState(std::int32_t /*state*/) {}
    virtual void onProvision(KPText /*provision*/) {}
    virtual void onCallState(std::shared_ptr<KPCallInfo> /*info*/) {}
    virtual void onCallIncoming(std::shared_ptr<KPCallInfo> /*info*/) {}
    virtual void onCallLogUpdated(KPText /*log*/) {}
    virtual void onWaitQueue(std::int32_t /*position*/) {}
    virtual void onAudioData(std::int32_t /*audioType*/, const std::uint8_t* /*data*/, std::int32_t /*len*/) {}
    virtual void onVolume(KPDeviceType /*device*/, std::int32_t /*volume*/) {}
};

// In-meeting events: layouts, content, notices and delivered frames.
class KPSDK_EXPORT KPEngineDelegate : public KPCommonDelegate {
public:
    ~KPEngineDelegate() override;

    virtual void onContent(std::shared_ptr<KPContentInfo> /*info*/) {}
    virtual void onLayoutIndication(std::shared_ptr<KPLayoutIndication> /*indication*/) {}
    virtual void onLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication> /*indication*/) {}
    virtual void onLayoutSiteIndication(std::shared_ptr<KPSite> /*site*/) {}
    virtual void onMessageOverlay(std::shared_ptr<KPMessageOverlay> /*overlay*/) {}
    virtual void onRecordingIndication(std::shared_ptr<KPRecordingInfo> /*info*/) {}
    virtual void onParticipant(std::int32_t /*count*/) {}
    virtual void onMuteSpeakingDetected() {}
    virtual void onMicMutedShow(std::int32_t /*muted*/) {} // non-zero: muted by the host
    virtual void onNotifyChatInfo(std::shared_ptr<KPChatGroupInfo> /*info*/) {}
    virtual void onVoteInvitation(KPText /*voteId*/) {}
    virtual void onPageInfo(std::shared_ptr<KPPageInfo> /*info*/) {}
    virtual void onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> /*options*/) {}
    virtual void onAttendenceCheck(KPText /*attendanceId*/) {}
    virtual void onInConfChatOptions(std::shared_ptr<KPConfChatOption> /*option*/) {}
    virtual void onParticipantHold(std::int32_t /*waiting*/) {}
    virtual void onConferenceInfo(std::shared_ptr<KPConferenceInfo> /*info*/) {}
    virtual void onTransferConference(KPText /*info*/) {}
    virtual void onTransferInfo(std::shared_ptr<KPTransferInfo> /*info*/) {}
    virtual void onHosterInfo(std::shared_ptr<KPHosterInfo> /*info*/) {}
    virtual void onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> /*status*/) {}
    // The frame stays the engine's until releaseFrame() when delivery asked for manual release.
    virtual void onDeliverFrame(std::shared_ptr<KPFrame> /*frame*/) {}

    // Declared for completeness; this engine raises onSiteJoined and onSiteLeft when
    // participants come and go.
    virtual void onConferenceEndIndication(std::shared_ptr<KPCallInfo> /*info*/) {}
    virtual void onWhiteBoardIndication(KPText /*info*/) {}
    virtual void onSiteJoined(std::shared_ptr<KPSite> /*site*/) {}
    virtual void onSiteLeft(std::shared_ptr<KPSite> /*site*/) {}
    virtual void onSiteNameChanged(std::shared_ptr<KPSite> /*site*/) {}
    virtual void onSiteResolutionChanged(std::shared_ptr<KPSite> /*site*/) {}
    virtual void onSiteVideoActiveChanged(std::shared_ptr<KPSite> /*site*/) {}
};

// The facade's side of the SDK delegate protocols. The SDK may call on any of its threads, so
// every callback only posts a work item (a weak reference to the facade and the argument) to
// the main run loop and returns. On the main thread the item logs the event, then runs the
// facade's reaction and tells the delegate (the event proxy) in the order each event needs:
// most events react first; the error and call-end events tell the delegate first; registration,
// common information, uploads, downloads and frames only go to the delegate. When the facade is
// gone by then, the log line, the call-number history and the frame's return still happen.
#include "app/bridge/kpsdk.h"

#include <charconv>
#include <cstdio>

#include "app/bridge/kpsdkLog.h"
#include "app/core/Parameter.h"
#include "platform/foundation/RunLoop.h"

namespace {

using kpsdklog::text;

std::string textOf(const KPText& value) { return value.value_or(""); }

template <class Object, class Field> std::string fieldOf(const std::shared_ptr<Object>& object, Field Object::*field) {
    return object ? textOf((*object).*field) : std::string();
}

// The float in its shortest decimal text ("0.5", "4").
std::string shortest(float value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

void logEvent(const char* signature, const char* suffix, const std::string& value) {
    DDlogWrapper::info(std::string(signature) + suffix + value);
}

} // namespace

void kpsdk::post(std::function<void(kpsdk*)> work) {
    pf::dispatchMain([weak = weak_from_this(), work = std::move(work)] {
        std::shared_ptr<kpsdk> self = weak.lock(); // held for the whole item
        work(self.get());
    });
}

void kpsdk::onRegister(bool registered) {
    post([registered](kpsdk* sdk) {
        logEvent("onRegister(_:)", " :", text(registered));
        if (sdk) sdk->tellDelegate("kp_onRegister", &kpsdk_delegate::kp_onRegister, registered);
    });
}

void kpsdk::onLoginSucceed(std::shared_ptr<KPUserInfo> info) {
    post([info](kpsdk* sdk) {
        logEvent("onLoginSucceed(_:)", " user:", fieldOf(info, &KPUserInfo::username));
        if (!sdk) return;
        sdk->storeSignedInProfile(info);
        sdk->tellDelegate("kp_onLoginSucceed", &kpsdk_delegate::kp_onLoginSucceed, info);
        sdk->resumeWebLinkJoin(info);
    });
}

void kpsdk::onError(std::shared_ptr<KPError> error) {
    post([error](kpsdk* sdk) {
        // Listeners (the login window) hear of the error before the facade shows its text.
        if (sdk) sdk->tellDelegate("kp_onError", &kpsdk_delegate::kp_onError, error);
        logEvent("onError(_:)", " error code:", error ? std::to_string(error->code) : std::string());
        if (sdk) sdk->ui_onError(error);
    });
}

void kpsdk::onDownloadUserImageComplete(KPText path) {
    post([path = textOf(path)](kpsdk* sdk) {
        logEvent("onDownloadUserImageComplete(_:)", " path:", path);
        if (sdk) sdk->tellDelegate("kp_onDownloadUserImageComplete", &kpsdk_delegate::kp_onDownloadUserImageComplete, path);
    });
}

void kpsdk::onUploadUserImageComplete(KPText path) {
    post([path = textOf(path)](kpsdk* sdk) {
        logEvent("onUploadUserImageComplete(_:)", " path:", path);
        if (sdk) sdk->tellDelegate("kp_onUploadUserImageComplete", &kpsdk_delegate::kp_onUploadUserImageComplete, path);
    });
}

void kpsdk::onCallConnected(std::shared_ptr<KPCallInfo> info) {
    post([info](kpsdk* sdk) {
        DDlogWrapper::info("onCallConnected(_:)");
        // Only conferences go into the call-number history, not point-to-point calls.
        if (info && info->svcCallType == KPSvcCallType::conference)
            Parameter::saveHistoryCallNumber(textOf(info->conference_number));
        if (!sdk) return;
        sdk->ui_onCallConnected(info);
        sdk->tellDelegate("kp_onCallConnected", &kpsdk_delegate::kp_onCallConnected, info);
    });
}

void kpsdk::onPeerImageUrl(KPText url) {
    post([url = textOf(url)](kpsdk* sdk) {
        logEvent("onPeerImageUrl(_:)", " imageUrl:", url);
        if (!sdk) return;
        sdk->ui_onPeerImageUrl(url);
        sdk->tellDelegate("kp_onPeerImageUrl", &kpsdk_delegate::kp_onPeerImageUrl, url);
    });
}

void kpsdk::onCallPeerConnected(std::shared_ptr<KPCallInfo> info) {
    post([info](kpsdk* sdk) {
        logEvent("onCallPeerConnected(_:)", " info:", fieldOf(info, &KPCallInfo::peer));
        if (!sdk) return;
        sdk->ui_onCallPeerConnected(info);
        sdk->tellDelegate("kp_onCallPeerConnected", &kpsdk_delegate::kp_onCallPeerConnected, info);
    });
}

void kpsdk::onCallEnd(std::shared_ptr<KPCallInfo> info) {
    post([info](kpsdk* sdk) {
        logEvent("onCallEnd(_:)", " info:", fieldOf(info, &KPCallInfo::conference_number));
        if (!sdk) return;
        // Subscribers (the web-page host) see the end before the windows are switched.
        sdk->tellDelegate("kp_onCallEnd", &kpsdk_delegate::kp_onCallEnd, info);
        sdk->ui_onCallEnd(info);
        // FIXME: the rest of the call end (settings window, home or login window, connecting
        // window, the reason text) arrives with the call-end handling.
    });
}

void kpsdk::onJoinConferenceIndication(std::shared_ptr<KPCallInfo> info) {
    post([info](kpsdk* sdk) {
        logEvent("onJoinConferenceIndication(_:)", " info:", fieldOf(info, &KPCallInfo::conference_number));
        if (!sdk) return;
        sdk->ui_onJoinConferenceIndication(info);
        sdk->tellDelegate("kp_onJoinConferenceIndication", &kpsdk_delegate::kp_onJoinConferenceIndication, info);
    });
}

void kpsdk::onContent(std::shared_ptr<KPContentInfo> info) {
    post([info](kpsdk* sdk) {
        DDlogWrapper::info("onContent(_:)");
        if (!sdk) return;
        sdk->ui_onContent(info);
        sdk->tellDelegate("kp_onContent", &kpsdk_delegate::kp_onContent, info);
    });
}

void kpsdk::onNetworkQuality(float quality) {
    post([quality](kpsdk* sdk) {
        logEvent("onNetworkQuality(_:)", " info:", shortest(quality));
        if (!sdk) return;
        sdk->ui_onNetworkQuality(quality);
        sdk->tellDelegate("kp_onNetworkQuality", &kpsdk_delegate::kp_onNetworkQuality, quality);
    });
}

void kpsdk::onWarn(std::shared_ptr<KPWarn> warn) {
    post([warn](kpsdk* sdk) {
        logEvent("onWarn(_:)", " info:", warn ? kpDescribe(warn->code) : std::string());
        if (!sdk) return;
        sdk->ui_onWarn(warn);
        sdk->tellDelegate("kp_onWarn", &kpsdk_delegate::kp_onWarn, warn);
    });
}

void kpsdk::onLayoutIndication(std::shared_ptr<KPLayoutIndication> indication) {
    post([indication](kpsdk* sdk) {
        DDlogWrapper::info("onLayoutIndication(_:)");
        if (!sdk) return;
        sdk->ui_onLayoutIndication(indication);
        sdk->tellDelegate("kp_onLayoutIndication", &kpsdk_delegate::kp_onLayoutIndication, indication);
    });
}

void kpsdk::onLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication> indication) {
    post([indication](kpsdk* sdk) {
        logEvent("onLayoutSpeakerIndication(_:)", " info:",
                 fieldOf(indication, &KPLayoutSpeakerIndication::speaker_name));
        if (!sdk) return;
        sdk->ui_onLayoutSpeakerIndication(indication);
        sdk->tellDelegate("kp_onLayoutSpeakerIndication", &kpsdk_delegate::kp_onLayoutSpeakerIndication, indication);
    });
}

void kpsdk::onLayoutSiteIndication(std::shared_ptr<KPSite> site) {
    post([site](kpsdk* sdk) {
        DDlogWrapper::info("onLayoutSiteIndication(_:)");
        if (!sdk) return;
        sdk->ui_onLayoutSiteIndication(site);
        sdk->tellDelegate("kp_onLayoutSiteIndication", &kpsdk_delegate::kp_onLayoutSiteIndication, site);
    });
}

void kpsdk::onMessageOverlay(std::shared_ptr<KPMessageOverlay> overlay) {
    post([overlay](kpsdk* sdk) {
        logEvent("onMessageOverlay(_:)", " info:", fieldOf(overlay, &KPMessageOverlay::content));
        if (!sdk) return;
        sdk->ui_onMessageOverlay(overlay);
        sdk->tellDelegate("kp_onMessageOverlay", &kpsdk_delegate::kp_onMessageOverlay, overlay);
    });
}

void kpsdk::onRecordingIndication(std::shared_ptr<KPRecordingInfo> info) {
    post([info](kpsdk* sdk) {
        DDlogWrapper::info("onRecordingIndication(_:)");
        if (!sdk) return;
        sdk->ui_onRecordingIndication(info);
        sdk->tellDelegate("kp_onRecordingIndication", &kpsdk_delegate::kp_onRecordingIndication, info);
    });
}

void kpsdk::onParticipant(std::int32_t count) {
    post([count](kpsdk* sdk) {
        logEvent("onParticipant(_:)", " info:", std::to_string(count));
        if (!sdk) return;
        sdk->ui_onParticipant(count);
        sdk->tellDelegate("kp_onParticipant", &kpsdk_delegate::kp_onParticipant, count);
    });
}

void kpsdk::onMuteSpeakingDetected() {
    post([](kpsdk* sdk) {
        DDlogWrapper::info("onMuteSpeakingDetected()");
        if (!sdk) return;
        sdk->ui_onMuteSpeakingDetected();
        // The protocol's methods all take one argument; this event has none to give.
        sdk->tellDelegate("kp_onMuteSpeakingDetected", &kpsdk_delegate::kp_onMuteSpeakingDetected, std::int64_t{0});
    });
}

void kpsdk::onMicMutedShow(std::int32_t muted) {
    post([muted](kpsdk* sdk) {
        logEvent("onMicMutedShow(_:)", " info:", std::to_string(muted));
        if (!sdk) return;
        sdk->ui_onMicMutedShow(muted);
        sdk->tellDelegate("kp_onMicMutedShow", &kpsdk_delegate::kp_onMicMutedShow, muted);
    });
}

void kpsdk::onUploadFeedback(std::int32_t progress) {
    post([progress](kpsdk* sdk) {
        logEvent("onUploadFeedback(_:)", " info:", std::to_string(progress));
        if (sdk) sdk->tellDelegate("kp_onUploadFeedback", &kpsdk_delegate::kp_onUploadFeedback, progress);
    });
}

void kpsdk::onNotifyChatInfo(std::shared_ptr<KPChatGroupInfo> info) {
    post([info](kpsdk* sdk) {
        logEvent("onNotifyChatInfo(_:)", " info:", fieldOf(info, &KPChatGroupInfo::chat_grp_id));
        if (!sdk) return;
        sdk->ui_onNotifyChatInfo(info);
        sdk->tellDelegate("kp_onNotifyChatInfo", &kpsdk_delegate::kp_onNotifyChatInfo, info);
    });
}

void kpsdk::onVoteInvitation(KPText voteId) {
    post([voteId = textOf(voteId)](kpsdk* sdk) {
        logEvent("onVoteInvitation(_:)", " info:", voteId);
        if (!sdk) return;
        sdk->ui_onVoteInvitation(voteId);
        sdk->tellDelegate("kp_onVoteInvitation", &kpsdk_delegate::kp_onVoteInvitation, voteId);
    });
}

void kpsdk::onPageInfo(std::shared_ptr<KPPageInfo> info) {
    post([info](kpsdk* sdk) {
        DDlogWrapper::info("onPageInfo(_:)");
        if (!sdk) return;
        sdk->ui_onPageInfo(info);
        sdk->tellDelegate("kp_onPageInfo", &kpsdk_delegate::kp_onPageInfo, info);
    });
}

void kpsdk::onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> options) {
    post([options](kpsdk* sdk) {
        logEvent("onPeopleWatermarkOptions(_:)", " info:", options ? text(options->enabled) : std::string());
        if (!sdk) return;
        sdk->ui_onPeopleWatermarkOptions(options);
        sdk->tellDelegate("kp_onPeopleWatermarkOptions", &kpsdk_delegate::kp_onPeopleWatermarkOptions, options);
    });
}

void kpsdk::onAttendenceCheck(KPText attendanceId) {
    post([attendanceId = textOf(attendanceId)](kpsdk* sdk) {
        logEvent("onAttendenceCheck(_:)", " info:", attendanceId);
        if (!sdk) return;
        sdk->ui_onAttendenceCheck(attendanceId);
        sdk->tellDelegate("kp_onAttendenceCheck", &kpsdk_delegate::kp_onAttendenceCheck, attendanceId);
    });
}

void kpsdk::onInConfChatOptions(std::shared_ptr<KPConfChatOption> option) {
    // Reaction and delegate get the option's value, not the option object.
    KPChatOptionsType chatOption = option ? option->chatOption : KPChatOptionsType::publicAndPrivate;
    post([chatOption](kpsdk* sdk) {
        logEvent("on(inConfChatOptions:)", " info:", kpDescribe(chatOption));
        if (!sdk) return;
        sdk->ui_onInConfChatOptions(chatOption);
        sdk->tellDelegate("kp_onInConfChatOptions", &kpsdk_delegate::kp_onInConfChatOptions, chatOption);
    });
}

void kpsdk::onParticipantHold(std::int32_t waiting) {
    post([waiting](kpsdk* sdk) {
        logEvent("onParticipantHold(_:)", " info:", std::to_string(waiting));
        if (!sdk) return;
        sdk->ui_onParticipantHold(waiting);
        sdk->tellDelegate("kp_onParticipantHold", &kpsdk_delegate::kp_onParticipantHold,
                          static_cast<std::int64_t>(waiting));
    });
}

void kpsdk::onConferenceInfo(std::shared_ptr<KPConferenceInfo> info) {
    post([info](kpsdk* sdk) {
        logEvent("onConferenceInfo(_:)", " info:", fieldOf(info, &KPConferenceInfo::confName));
        if (!sdk) return;
        sdk->ui_onConferenceInfo(info);
        sdk->tellDelegate("kp_onConferenceInfo", &kpsdk_delegate::kp_onConferenceInfo, info);
    });
}

void kpsdk::onTransferConference(KPText info) {
    post([info = textOf(info)](kpsdk* sdk) {
        logEvent("onTransferConference(_:)", " info:", info);
        if (!sdk) return;
        sdk->ui_onTransferConference(info);
        sdk->tellDelegate("kp_onTransferConference", &kpsdk_delegate::kp_onTransferConference, info);
    });
}

void kpsdk::onTransferInfo(std::shared_ptr<KPTransferInfo> info) {
    post([info](kpsdk* sdk) {
        logEvent("onTransferInfo(_:)", " info:", fieldOf(info, &KPTransferInfo::conference_no));
        if (!sdk) return;
        sdk->ui_onTransferInfo(info);
        sdk->tellDelegate("kp_onTransferInfo", &kpsdk_delegate::kp_onTransferInfo, info);
    });
}

void kpsdk::onHosterInfo(std::shared_ptr<KPHosterInfo> info) {
    post([info](kpsdk* sdk) {
        // The id and "isHoster:" follow each other without a space.
        logEvent("onHosterInfo(_:)", " info:",
                 fieldOf(info, &KPHosterInfo::confId) + "isHoster:" + text(info && info->isHoster));
        if (!sdk) return;
        sdk->ui_onHosterInfo(info);
        sdk->tellDelegate("kp_onHosterInfo", &kpsdk_delegate::kp_onHosterInfo, info);
    });
}

void kpsdk::onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> status) {
    post([status](kpsdk* sdk) {
        if (!sdk) return;
        sdk->ui_onContentSourceStatusChange(status);
        sdk->tellDelegate("kp_onContentSourceStatusChange", &kpsdk_delegate::kp_onContentSourceStatusChange, status);
    });
}

void kpsdk::onCommonInfo(std::shared_ptr<KPCommonInfo> info) {
    post([info](kpsdk* sdk) {
        if (sdk) sdk->tellDelegate("kp_onCommonInfo", &kpsdk_delegate::kp_onCommonInfo, info);
    });
}

void kpsdk::onDeliverFrame(std::shared_ptr<KPFrame> frame) {
    // The engine that handed the frame out takes it back, even when the facade is gone by then.
    post([frame, engine = std::weak_ptr<KPEngineObj>(m_engine)](kpsdk* sdk) {
        if (frame) std::printf("vsize: %d, %d\n", frame->vsize.width, frame->vsize.height);
        if (sdk) sdk->tellDelegate("kp_onDeliver", &kpsdk_delegate::kp_onDeliver, frame);
        if (std::shared_ptr<KPEngineObj> owner = engine.lock()) owner->releaseFrame(frame);
    });
}

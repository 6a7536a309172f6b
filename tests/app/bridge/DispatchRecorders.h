// Recorders of the dispatch: a facade whose reactions, and a delegate whose methods, note what
// they were called with (an object by its address, a value as text) and whether they ran on
// the main run loop, in one shared list so their order shows.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/bridge/kpsdk.h"
#include "platform/foundation/RunLoop.h"

namespace bridgetest {

struct Step {
    std::string method;
    std::string argument; // "@<address>" for objects
    bool onMain = false;
};

inline std::string argumentText(const std::string& value) { return value; }
inline std::string argumentText(bool value) { return value ? "true" : "false"; }
inline std::string argumentText(float value) { std::ostringstream out; out << value; return out.str(); }
inline std::string argumentText(std::int32_t value) { return std::to_string(value); }
inline std::string argumentText(std::int64_t value) { return "i64:" + std::to_string(value); }
inline std::string argumentText(KPChatOptionsType value) { return kpDescribe(value); }
template <class T> std::string argumentText(const std::shared_ptr<T>& value) {
    std::ostringstream out;
    out << "@" << static_cast<const void*>(value.get());
    return out.str();
}

class StepLog {
public:
    template <class T> void note(const char* method, const T& argument) {
        m_steps.push_back({method, argumentText(argument), pf::RunLoop::main().isMainThread()});
    }
    std::vector<Step> take() { return std::exchange(m_steps, {}); }
    std::size_t size() const { return m_steps.size(); }

private:
    std::vector<Step> m_steps; // main thread (a step off it is a failure the test reports)
};

class RecordingFacade : public kpsdk {
public:
    RecordingFacade(std::shared_ptr<KPEngineObj> engine, std::shared_ptr<StepLog> log)
        : kpsdk(std::move(engine)), m_log(std::move(log)) {}

    void ui_onError(std::shared_ptr<KPError> value) override { m_log->note("ui_onError", value); }
    void ui_onCallConnected(std::shared_ptr<KPCallInfo> value) override { m_log->note("ui_onCallConnected", value); }
    void ui_onPeerImageUrl(std::string value) override { m_log->note("ui_onPeerImageUrl", value); }
    void ui_onCallPeerConnected(std::shared_ptr<KPCallInfo> value) override { m_log->note("ui_onCallPeerConnected", value); }
    void ui_onCallEnd(std::shared_ptr<KPCallInfo> value) override { m_log->note("ui_onCallEnd", value); }
    void ui_onJoinConferenceIndication(std::shared_ptr<KPCallInfo> value) override { m_log->note("ui_onJoinConferenceIndication", value); }
    void ui_onContent(std::shared_ptr<KPContentInfo> value) override { m_log->note("ui_onContent", value); }
    void ui_onNetworkQuality(float value) override { m_log->note("ui_onNetworkQuality", value); }
    void ui_onWarn(std::shared_ptr<KPWarn> value) override { m_log->note("ui_onWarn", value); }
    void ui_onLayoutIndication(std::shared_ptr<KPLayoutIndication> value) override { m_log->note("ui_onLayoutIndication", value); }
    void ui_onLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication> value) override { m_log->note("ui_onLayoutSpeakerIndication", value); }
    void ui_onLayoutSiteIndication(std::shared_ptr<KPSite> value) override { m_log->note("ui_onLayoutSiteIndication", value); }
    void ui_onMessageOverlay(std::shared_ptr<KPMessageOverlay> value) override { m_log->note("ui_onMessageOverlay", value); }
    void ui_onRecordingIndication(std::shared_ptr<KPRecordingInfo> value) override { m_log->note("ui_onRecordingIndication", value); }
    void ui_onParticipant(std::int32_t value) override { m_log->note("ui_onParticipant", value); }
    void ui_onMicMutedShow(std::int32_t value) override { m_log->note("ui_onMicMutedShow", value); }
    void ui_onNotifyChatInfo(std::shared_ptr<KPChatGroupInfo> value) override { m_log->note("ui_onNotifyChatInfo", value); }
    void ui_onVoteInvitation(std::string value) override { m_log->note("ui_onVoteInvitation", value); }
    void ui_onPageInfo(std::shared_ptr<KPPageInfo> value) override { m_log->note("ui_onPageInfo", value); }
    void ui_onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> value) override { m_log->note("ui_onPeopleWatermarkOptions", value); }
    void ui_onAttendenceCheck(std::string value) override { m_log->note("ui_onAttendenceCheck", value); }
    void ui_onInConfChatOptions(KPChatOptionsType value) override { m_log->note("ui_onInConfChatOptions", value); }
    void ui_onParticipantHold(std::int32_t value) override { m_log->note("ui_onParticipantHold", value); }
    void ui_onConferenceInfo(std::shared_ptr<KPConferenceInfo> value) override { m_log->note("ui_onConferenceInfo", value); }
    void ui_onTransferConference(std::string value) override { m_log->note("ui_onTransferConference", value); }
    void ui_onTransferInfo(std::shared_ptr<KPTransferInfo> value) override { m_log->note("ui_onTransferInfo", value); }
    void ui_onHosterInfo(std::shared_ptr<KPHosterInfo> value) override { m_log->note("ui_onHosterInfo", value); }
    void ui_onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> value) override { m_log->note("ui_onContentSourceStatusChange", value); }
    void storeSignedInProfile(std::shared_ptr<KPUserInfo> value) override { m_log->note("storeSignedInProfile", value); }
    void resumeWebLinkJoin(std::shared_ptr<KPUserInfo> value) override { m_log->note("resumeWebLinkJoin", value); }
    void ui_onMuteSpeakingDetected() override { m_log->note("ui_onMuteSpeakingDetected", std::string()); }

private:
    std::shared_ptr<StepLog> m_log;
};

class RecordingDelegate : public kpsdk_delegate {
public:
    explicit RecordingDelegate(std::shared_ptr<StepLog> log) : m_log(std::move(log)) {}

    void kp_onRegister(bool value) override { m_log->note("kp_onRegister", value); }
    void kp_onLoginSucceed(std::shared_ptr<KPUserInfo> value) override { m_log->note("kp_onLoginSucceed", value); }
    void kp_onError(std::shared_ptr<KPError> value) override { m_log->note("kp_onError", value); }
    void kp_onDownloadUserImageComplete(std::string value) override { m_log->note("kp_onDownloadUserImageComplete", value); }
    void kp_onUploadUserImageComplete(std::string value) override { m_log->note("kp_onUploadUserImageComplete", value); }
    void kp_onCallConnected(std::shared_ptr<KPCallInfo> value) override { m_log->note("kp_onCallConnected", value); }
    void kp_onPeerImageUrl(std::string value) override { m_log->note("kp_onPeerImageUrl", value); }
    void kp_onCallPeerConnected(std::shared_ptr<KPCallInfo> value) override { m_log->note("kp_onCallPeerConnected", value); }
    void kp_onCallEnd(std::shared_ptr<KPCallInfo> value) override { m_log->note("kp_onCallEnd", value); }
    void kp_onJoinConferenceIndication(std::shared_ptr<KPCallInfo> value) override { m_log->note("kp_onJoinConferenceIndication", value); }
    void kp_onContent(std::shared_ptr<KPContentInfo> value) override { m_log->note("kp_onContent", value); }
    void kp_onNetworkQuality(float value) override { m_log->note("kp_onNetworkQuality", value); }
    void kp_onWarn(std::shared_ptr<KPWarn> value) override { m_log->note("kp_onWarn", value); }
    void kp_onLayoutIndication(std::shared_ptr<KPLayoutIndication> value) override { m_log->note("kp_onLayoutIndication", value); }
    void kp_onLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication> value) override { m_log->note("kp_onLayoutSpeakerIndication", value); }
    void kp_onLayoutSiteIndication(std::shared_ptr<KPSite> value) override { m_log->note("kp_onLayoutSiteIndication", value); }
    void kp_onMessageOverlay(std::shared_ptr<KPMessageOverlay> value) override { m_log->note("kp_onMessageOverlay", value); }
    void kp_onRecordingIndication(std::shared_ptr<KPRecordingInfo> value) override { m_log->note("kp_onRecordingIndication", value); }
    void kp_onParticipant(std::int32_t value) override { m_log->note("kp_onParticipant", value); }
    void kp_onMuteSpeakingDetected(std::int64_t value) override { m_log->note("kp_onMuteSpeakingDetected", value); }
    void kp_onMicMutedShow(std::int32_t value) override { m_log->note("kp_onMicMutedShow", value); }
    void kp_onUploadFeedback(std::int32_t value) override { m_log->note("kp_onUploadFeedback", value); }
    void kp_onNotifyChatInfo(std::shared_ptr<KPChatGroupInfo> value) override { m_log->note("kp_onNotifyChatInfo", value); }
    void kp_onVoteInvitation(std::string value) override { m_log->note("kp_onVoteInvitation", value); }
    void kp_onPageInfo(std::shared_ptr<KPPageInfo> value) override { m_log->note("kp_onPageInfo", value); }
    void kp_onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> value) override { m_log->note("kp_onPeopleWatermarkOptions", value); }
    void kp_onAttendenceCheck(std::string value) override { m_log->note("kp_onAttendenceCheck", value); }
    void kp_onInConfChatOptions(KPChatOptionsType value) override { m_log->note("kp_onInConfChatOptions", value); }
    void kp_onParticipantHold(std::int64_t value) override { m_log->note("kp_onParticipantHold", value); }
    void kp_onConferenceInfo(std::shared_ptr<KPConferenceInfo> value) override { m_log->note("kp_onConferenceInfo", value); }
    void kp_onTransferConference(std::string value) override { m_log->note("kp_onTransferConference", value); }
    void kp_onTransferInfo(std::shared_ptr<KPTransferInfo> value) override { m_log->note("kp_onTransferInfo", value); }
    void kp_onHosterInfo(std::shared_ptr<KPHosterInfo> value) override { m_log->note("kp_onHosterInfo", value); }
    void kp_onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> value) override { m_log->note("kp_onContentSourceStatusChange", value); }
    void kp_onCommonInfo(std::shared_ptr<KPCommonInfo> value) override { m_log->note("kp_onCommonInfo", value); }
    void kp_onDeliver(std::shared_ptr<KPFrame> value) override { m_log->note("kp_onDeliver", value); }

private:
    std::shared_ptr<StepLog> m_log;
};

} // namespace bridgetest

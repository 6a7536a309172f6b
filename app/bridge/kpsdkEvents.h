// The facade's events, declared once. KPSDK_EVENTS lists every media-engine event the facade
// hears and every notice that windows send one another through the facade's delegate. From it
// come the delegate protocol (kpsdk_delegate), the facade's callbacks with their re-posting to
// the main thread and their log lines, the reactions' declarations and the in-call view
// forwarders (kpsdk), the event proxy's methods and their names (RxKpsdkDelegateProxy) and the
// tests' recorders. Adding an event is one line here; every name is made from the line's own
// tokens, so a misspelt one does not compile.
//
// KPSDK_EVENTS(EVENT, EVENT0, NOTICE) expands, for each entry, to one of:
//   EVENT(Stem, sdkCallback, SdkArg, Value, DelegateArg, Route, signature, logged)
//     Stem         the event's name: the delegate hears kp_on<Stem>, the reaction is ui_on<Stem>,
//                  and a forwarded event reaches the in-call view's on<Stem>
//     sdkCallback  the engine delegate's method (KPEngineDelegate) that the facade overrides
//     SdkArg       its parameter as the engine declares it
//     Value        what the main thread carries (a missing text becomes the empty text): the
//                  reaction's parameter
//     DelegateArg  the delegate method's parameter (Value, converted where the types differ)
//     Route        what runs on the main thread, in order (kpsdkRoute below)
//     signature    the log line's signature text; nullptr: no log line
//     logged       what the log line adds after the signature: an expression of `value`
//   EVENT0(Stem, sdkCallback, DelegateArg, Route, signature)
//     an event without an argument; the delegate gets DelegateArg{}
//   NOTICE(method, Arg)
//     an application notice: a delegate method that only the event proxy hears
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/kpsdk/KPEngineDelegate.h"

// What the main thread does with an event, in order. "log" is the event's log line, "react" the
// facade's reaction (ui_on<Stem>), "tell" the delegate (the event proxy, when it listens).
enum class kpsdkRoute {
    react,          // log, react, tell
    forward,        // the same; the reaction hands the event to the in-call view unchanged
    connected,      // log, the call-number history, react, tell
    tellFirst,      // log, tell, react, return from the call: subscribers see the end first
    listenersFirst, // tell, log, react: listeners hear of an error before the facade shows it
    tell,           // log, tell
    signIn,         // log, store the signed-in profile, tell, resume a pending web-link join
    frame,          // the frame's size when it changed, tell, the frame back to the engine
};

// clang-format off
#define KPSDK_EVENTS(EVENT, EVENT0, NOTICE) \
    EVENT(Register, onRegister, bool, bool, bool, tell, "onRegister(_:)", " :" + text(value)) \
    EVENT(LoginSucceed, onLoginSucceed, std::shared_ptr<KPUserInfo>, std::shared_ptr<KPUserInfo>, std::shared_ptr<KPUserInfo>, signIn, "onLoginSucceed(_:)", " user:" + fieldOf(value, &KPUserInfo::username)) \
    EVENT(Error, onError, std::shared_ptr<KPError>, std::shared_ptr<KPError>, std::shared_ptr<KPError>, listenersFirst, "onError(_:)", " error code:" + (value ? std::to_string(value->code) : std::string())) \
    EVENT(DownloadUserImageComplete, onDownloadUserImageComplete, KPText, std::string, std::string, tell, "onDownloadUserImageComplete(_:)", " path:" + value) \
    EVENT(UploadUserImageComplete, onUploadUserImageComplete, KPText, std::string, std::string, tell, "onUploadUserImageComplete(_:)", " path:" + value) \
    EVENT(CallConnected, onCallConnected, std::shared_ptr<KPCallInfo>, std::shared_ptr<KPCallInfo>, std::shared_ptr<KPCallInfo>, connected, "onCallConnected(_:)", std::string()) \
    EVENT(PeerImageUrl, onPeerImageUrl, KPText, std::string, std::string, react, "onPeerImageUrl(_:)", " imageUrl:" + value) \
    EVENT(CallPeerConnected, onCallPeerConnected, std::shared_ptr<KPCallInfo>, std::shared_ptr<KPCallInfo>, std::shared_ptr<KPCallInfo>, react, "onCallPeerConnected(_:)", " info:" + fieldOf(value, &KPCallInfo::peer)) \
    EVENT(CallEnd, onCallEnd, std::shared_ptr<KPCallInfo>, std::shared_ptr<KPCallInfo>, std::shared_ptr<KPCallInfo>, tellFirst, "onCallEnd(_:)", " info:" + fieldOf(value, &KPCallInfo::conference_number)) \
    EVENT(JoinConferenceIndication, onJoinConferenceIndication, std::shared_ptr<KPCallInfo>, std::shared_ptr<KPCallInfo>, std::shared_ptr<KPCallInfo>, react, "onJoinConferenceIndication(_:)", " info:" + fieldOf(value, &KPCallInfo::conference_number)) \
    EVENT(Content, onContent, std::shared_ptr<KPContentInfo>, std::shared_ptr<KPContentInfo>, std::shared_ptr<KPContentInfo>, forward, "onContent(_:)", std::string()) \
    EVENT(NetworkQuality, onNetworkQuality, float, float, float, forward, "onNetworkQuality(_:)", " info:" + shortest(value)) \
    EVENT(Warn, onWarn, std::shared_ptr<KPWarn>, std::shared_ptr<KPWarn>, std::shared_ptr<KPWarn>, forward, "onWarn(_:)", " info:" + (value ? kpDescribe(value->code) : std::string())) \
    EVENT(LayoutIndication, onLayoutIndication, std::shared_ptr<KPLayoutIndication>, std::shared_ptr<KPLayoutIndication>, std::shared_ptr<KPLayoutIndication>, react, "onLayoutIndication(_:)", std::string()) \
    EVENT(LayoutSpeakerIndication, onLayoutSpeakerIndication, std::shared_ptr<KPLayoutSpeakerIndication>, std::shared_ptr<KPLayoutSpeakerIndication>, std::shared_ptr<KPLayoutSpeakerIndication>, forward, "onLayoutSpeakerIndication(_:)", " info:" + fieldOf(value, &KPLayoutSpeakerIndication::speaker_name)) \
    EVENT(LayoutSiteIndication, onLayoutSiteIndication, std::shared_ptr<KPSite>, std::shared_ptr<KPSite>, std::shared_ptr<KPSite>, react, "onLayoutSiteIndication(_:)", std::string()) \
    EVENT(MessageOverlay, onMessageOverlay, std::shared_ptr<KPMessageOverlay>, std::shared_ptr<KPMessageOverlay>, std::shared_ptr<KPMessageOverlay>, forward, "onMessageOverlay(_:)", " info:" + fieldOf(value, &KPMessageOverlay::content)) \
    EVENT(RecordingIndication, onRecordingIndication, std::shared_ptr<KPRecordingInfo>, std::shared_ptr<KPRecordingInfo>, std::shared_ptr<KPRecordingInfo>, forward, "onRecordingIndication(_:)", std::string()) \
    EVENT(Participant, onParticipant, std::int32_t, std::int32_t, std::int32_t, forward, "onParticipant(_:)", " info:" + std::to_string(value)) \
    EVENT0(MuteSpeakingDetected, onMuteSpeakingDetected, std::int64_t, forward, "onMuteSpeakingDetected()") \
    EVENT(MicMutedShow, onMicMutedShow, std::int32_t, std::int32_t, std::int32_t, forward, "onMicMutedShow(_:)", " info:" + std::to_string(value)) \
    EVENT(UploadFeedback, onUploadFeedback, std::int32_t, std::int32_t, std::int32_t, tell, "onUploadFeedback(_:)", " info:" + std::to_string(value)) \
    EVENT(NotifyChatInfo, onNotifyChatInfo, std::shared_ptr<KPChatGroupInfo>, std::shared_ptr<KPChatGroupInfo>, std::shared_ptr<KPChatGroupInfo>, react, "onNotifyChatInfo(_:)", " info:" + fieldOf(value, &KPChatGroupInfo::chat_grp_id)) \
    EVENT(VoteInvitation, onVoteInvitation, KPText, std::string, std::string, forward, "onVoteInvitation(_:)", " info:" + value) \
    EVENT(PageInfo, onPageInfo, std::shared_ptr<KPPageInfo>, std::shared_ptr<KPPageInfo>, std::shared_ptr<KPPageInfo>, react, "onPageInfo(_:)", std::string()) \
    EVENT(PeopleWatermarkOptions, onPeopleWatermarkOptions, std::shared_ptr<KPWatermarkOptions>, std::shared_ptr<KPWatermarkOptions>, std::shared_ptr<KPWatermarkOptions>, forward, "onPeopleWatermarkOptions(_:)", " info:" + (value ? text(value->enabled) : std::string())) \
    EVENT(AttendenceCheck, onAttendenceCheck, KPText, std::string, std::string, forward, "onAttendenceCheck(_:)", " info:" + value) \
    EVENT(InConfChatOptions, onInConfChatOptions, std::shared_ptr<KPConfChatOption>, KPChatOptionsType, KPChatOptionsType, forward, "on(inConfChatOptions:)", " info:" + kpDescribe(value)) \
    EVENT(ParticipantHold, onParticipantHold, std::int32_t, std::int32_t, std::int64_t, forward, "onParticipantHold(_:)", " info:" + std::to_string(value)) \
    EVENT(ConferenceInfo, onConferenceInfo, std::shared_ptr<KPConferenceInfo>, std::shared_ptr<KPConferenceInfo>, std::shared_ptr<KPConferenceInfo>, forward, "onConferenceInfo(_:)", " info:" + fieldOf(value, &KPConferenceInfo::confName)) \
    EVENT(TransferConference, onTransferConference, KPText, std::string, std::string, forward, "onTransferConference(_:)", " info:" + value) \
    EVENT(TransferInfo, onTransferInfo, std::shared_ptr<KPTransferInfo>, std::shared_ptr<KPTransferInfo>, std::shared_ptr<KPTransferInfo>, forward, "onTransferInfo(_:)", " info:" + fieldOf(value, &KPTransferInfo::conference_no)) \
    EVENT(HosterInfo, onHosterInfo, std::shared_ptr<KPHosterInfo>, std::shared_ptr<KPHosterInfo>, std::shared_ptr<KPHosterInfo>, forward, "onHosterInfo(_:)", " info:" + fieldOf(value, &KPHosterInfo::confId) + "isHoster:" + text(value && value->isHoster)) \
    EVENT(ContentSourceStatusChange, onContentSourceStatusChange, std::shared_ptr<KPContentSourceStatus>, std::shared_ptr<KPContentSourceStatus>, std::shared_ptr<KPContentSourceStatus>, forward, nullptr, std::string()) \
    EVENT(CommonInfo, onCommonInfo, std::shared_ptr<KPCommonInfo>, std::shared_ptr<KPCommonInfo>, std::shared_ptr<KPCommonInfo>, tell, nullptr, std::string()) \
    EVENT(Deliver, onDeliverFrame, std::shared_ptr<KPFrame>, std::shared_ptr<KPFrame>, std::shared_ptr<KPFrame>, frame, nullptr, std::string()) \
    NOTICE(kp_autoLogin, bool) \
    NOTICE(ui_hideDeviceView, bool) \
    NOTICE(ui_enablePreview, bool) \
    NOTICE(ui_deleteHistory, std::string) \
    NOTICE(ui_downloadUserImageFailed, std::string)
// clang-format on

// Per-route choices for the expansions: whether the route runs a reaction (ui_on<Stem>), or
// not, and whether that reaction is the generated in-call view forwarder. Each keeps its
// argument text when the answer is yes and drops it otherwise.
#define KPSDK_IF_REACTION_react(...) __VA_ARGS__
#define KPSDK_IF_REACTION_forward(...) __VA_ARGS__
#define KPSDK_IF_REACTION_connected(...) __VA_ARGS__
#define KPSDK_IF_REACTION_tellFirst(...) __VA_ARGS__
#define KPSDK_IF_REACTION_listenersFirst(...) __VA_ARGS__
#define KPSDK_IF_REACTION_tell(...)
#define KPSDK_IF_REACTION_signIn(...)
#define KPSDK_IF_REACTION_frame(...)
#define KPSDK_IF_NO_REACTION_react(...)
#define KPSDK_IF_NO_REACTION_forward(...)
#define KPSDK_IF_NO_REACTION_connected(...)
#define KPSDK_IF_NO_REACTION_tellFirst(...)
#define KPSDK_IF_NO_REACTION_listenersFirst(...)
#define KPSDK_IF_NO_REACTION_tell(...) __VA_ARGS__
#define KPSDK_IF_NO_REACTION_signIn(...) __VA_ARGS__
#define KPSDK_IF_NO_REACTION_frame(...) __VA_ARGS__
#define KPSDK_IF_FORWARD_react(...)
#define KPSDK_IF_FORWARD_forward(...) __VA_ARGS__
#define KPSDK_IF_FORWARD_connected(...)
#define KPSDK_IF_FORWARD_tellFirst(...)
#define KPSDK_IF_FORWARD_listenersFirst(...)
#define KPSDK_IF_FORWARD_tell(...)
#define KPSDK_IF_FORWARD_signIn(...)
#define KPSDK_IF_FORWARD_frame(...)

// Expansions that ignore an entry kind.
#define KPSDK_SKIP_EVENT(...)
#define KPSDK_SKIP_EVENT0(...)
#define KPSDK_SKIP_NOTICE(...)

// The delegate method names as constants, kpsdkNames::kp_onRegister == "kp_onRegister", for
// those who ask respondsTo() or name a stream.
namespace kpsdkNames {
#define KPSDK_NAME_EVENT(Stem, ...) inline constexpr const char* kp_on##Stem = "kp_on" #Stem;
#define KPSDK_NAME_NOTICE(method, Arg) inline constexpr const char* method = #method;
KPSDK_EVENTS(KPSDK_NAME_EVENT, KPSDK_NAME_EVENT, KPSDK_NAME_NOTICE)
#undef KPSDK_NAME_EVENT
#undef KPSDK_NAME_NOTICE
} // namespace kpsdkNames

// The number of engine events in the table.
#define KPSDK_COUNT_EVENT(...) +1
inline constexpr int kpsdkEventCount =
    0 KPSDK_EVENTS(KPSDK_COUNT_EVENT, KPSDK_COUNT_EVENT, KPSDK_SKIP_NOTICE);
#undef KPSDK_COUNT_EVENT

// The application's reactions to SDK events, called by the dispatch on the main thread. Each
// takes the event's argument as the SDK gave it. Their work (window switching, stored state,
// the chat sign-in, forwarding to the in-call view) arrives with the windows it drives.
#include "app/bridge/kpsdk.h"

// FIXME: the error texts, prompts and forced sign-out of the error handling.
void kpsdk::ui_onError(std::shared_ptr<KPError>) {}
// FIXME: the windows of a connected call (the dispatch already keeps the call-number history).
void kpsdk::ui_onCallConnected(std::shared_ptr<KPCallInfo>) {}
// FIXME: the inviting peer's picture in the incoming-call window.
void kpsdk::ui_onPeerImageUrl(std::string) {}
// FIXME: the in-call window of an established point-to-point call.
void kpsdk::ui_onCallPeerConnected(std::shared_ptr<KPCallInfo>) {}
// FIXME: the call tear-down (in-call view, chat listeners, password prompt).
void kpsdk::ui_onCallEnd(std::shared_ptr<KPCallInfo>) {}
// FIXME: presenting or declining an invitation.
void kpsdk::ui_onJoinConferenceIndication(std::shared_ptr<KPCallInfo>) {}
// FIXME: the in-meeting events below are handed on to the in-call view (and the layout, site
// and page events to the small-video window) once those windows exist.
void kpsdk::ui_onContent(std::shared_ptr<KPContentInfo>) {}
void kpsdk::ui_onNetworkQuality(float) {}
void kpsdk::ui_onWarn(std::shared_ptr<KPWarn>) {}
void kpsdk::ui_onLayoutIndication(std::shared_ptr<KPLayoutIndication>) {}
void kpsdk::ui_onLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication>) {}
void kpsdk::ui_onLayoutSiteIndication(std::shared_ptr<KPSite>) {}
void kpsdk::ui_onMessageOverlay(std::shared_ptr<KPMessageOverlay>) {}
void kpsdk::ui_onRecordingIndication(std::shared_ptr<KPRecordingInfo>) {}
void kpsdk::ui_onParticipant(std::int32_t) {}
void kpsdk::ui_onMuteSpeakingDetected() {}
void kpsdk::ui_onMicMutedShow(std::int32_t) {}
// FIXME: the meeting-chat sign-in through the messaging library.
void kpsdk::ui_onNotifyChatInfo(std::shared_ptr<KPChatGroupInfo>) {}
void kpsdk::ui_onVoteInvitation(std::string) {}
void kpsdk::ui_onPageInfo(std::shared_ptr<KPPageInfo>) {}
void kpsdk::ui_onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions>) {}
void kpsdk::ui_onAttendenceCheck(std::string) {}
void kpsdk::ui_onInConfChatOptions(KPChatOptionsType) {}
void kpsdk::ui_onParticipantHold(std::int32_t) {}
void kpsdk::ui_onConferenceInfo(std::shared_ptr<KPConferenceInfo>) {}
void kpsdk::ui_onTransferConference(std::string) {}
void kpsdk::ui_onTransferInfo(std::shared_ptr<KPTransferInfo>) {}
void kpsdk::ui_onHosterInfo(std::shared_ptr<KPHosterInfo>) {}
void kpsdk::ui_onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus>) {}

// FIXME: storing the profile, token and feature switches, clearing web data after a platform
// change and emptying the chat stores.
void kpsdk::storeSignedInProfile(std::shared_ptr<KPUserInfo>) {}
// FIXME: taking up a join that a web link left pending.
void kpsdk::resumeWebLinkJoin(std::shared_ptr<KPUserInfo>) {}

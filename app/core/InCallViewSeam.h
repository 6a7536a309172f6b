// InCallViewSeam: the in-call view (the content view controller of the in-call window,
// windowCenter::Window::videoHomeWindow) as the areas below it call it: the quit question
// during a meeting, the start and end of a call, a forced re-login, the end of check-in, and
// every in-meeting event of the media engine, handed on unchanged under the event's name. The
// in-call view implements it; callers find it with seam::content. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/kpsdk/Forward.h"
#include "platform/kpsdk/KPEnums.h"
#include "platform/ui/Forward.h"

class InCallViewSeam {
public:
    static constexpr const char* kSeamName = "in-call view";
    virtual ~InCallViewSeam() = default;

    // A quit request during a meeting: shows the leave dialog instead (end-or-leave for the
    // host, the leave prompt for others).
    virtual void clickCloseInDockNtf() = 0;
    // The program ends during a meeting with nobody left to answer that dialog (its input ended,
    // or Ctrl-C again at the question): leaves as the dialog's leave button does, the host's
    // too, and the dialog goes. The engine's call end follows.
    virtual void leaveWithoutAsking() = 0;

    // A call is up: the duration timer, the chat listener and the first layout request.
    virtual void setTimer() = 0;
    virtual void enterAudioMode() = 0;
    virtual void enterVideoMode() = 0;
    virtual void setOnHoldMode(bool onHold) = 0;
    // The background shown in audio mode; a call that starts while it is visible stays audio.
    virtual std::shared_ptr<pf::ui::View> audioViewBg() const = 0;
    // The call ended while a meeting was in progress: the meeting is torn down.
    virtual void onCallEnd(std::shared_ptr<KPCallInfo> info) = 0;
    // The sign-in is no longer valid during a meeting.
    virtual void needReLogin() = 0;
    // The host's check-in period has ended.
    virtual void checkInEnd() = 0;

    // The engine's in-meeting events.
    virtual void onContent(std::shared_ptr<KPContentInfo> info) = 0;
    virtual void onNetworkQuality(float quality) = 0;
    virtual void onWarn(std::shared_ptr<KPWarn> warn) = 0;
    virtual void onLayoutIndication(std::shared_ptr<KPLayoutIndication> indication) = 0;
    virtual void onLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication> indication) = 0;
    virtual void onLayoutSiteIndication(std::shared_ptr<KPSite> site) = 0;
    virtual void onMessageOverlay(std::shared_ptr<KPMessageOverlay> overlay) = 0;
    virtual void onRecordingIndication(std::shared_ptr<KPRecordingInfo> info) = 0;
    virtual void onParticipant(std::int32_t count) = 0;
    virtual void onMuteSpeakingDetected() = 0;
    virtual void onMicMutedShow(std::int32_t muted) = 0;
    virtual void onVoteInvitation(std::string voteId) = 0;
    virtual void onPageInfo(std::shared_ptr<KPPageInfo> info) = 0;
    virtual void onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> options) = 0;
    virtual void onAttendenceCheck(std::string attendanceId) = 0;
    virtual void onInConfChatOptions(KPChatOptionsType option) = 0;
    virtual void onParticipantHold(std::int32_t waiting) = 0;
    virtual void onConferenceInfo(std::shared_ptr<KPConferenceInfo> info) = 0;
    virtual void onTransferConference(std::string info) = 0;
    virtual void onTransferInfo(std::shared_ptr<KPTransferInfo> info) = 0;
    virtual void onHosterInfo(std::shared_ptr<KPHosterInfo> info) = 0;
    virtual void onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> status) = 0;

    // The user's own share and the tool bar's device state, as the share picker and the share
    // control window drive them: share a display (by its number) or one application window,
    // stop the share, and refresh the microphone and camera buttons from the engine.
    virtual void shareScreen(std::int32_t displayNumber) = 0;
    virtual void shareApplication(std::shared_ptr<KPContentSourceInfo> source) = 0;
    virtual void localContentClose() = 0;
    virtual void getUserSet() = 0;
    // The meeting's chat conversation was joined: the chat button and its unread count.
    virtual void hsjoinSuccess() = 0;
    // The meeting chat's one line on its service (out of reach, untrusted, back), shown while
    // the chat window is closed; the empty line hides it.
    virtual void showChatServiceNotice(const std::string& line) { (void)line; }
};

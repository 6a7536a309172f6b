// InCallNotices: what the conference tells the participant in the in-call view, besides the
// caption: the in-view notice and its timed hide, the hold mode, the signal icon, the warnings
// and the host's mute and unmute request, the recording and live badges, votes, the watermark,
// attendance checks, the chat option, the participants waiting on hold, the participant count,
// the conference's name and number, transfers and the host's rights. Handlers that re-post take
// effect on the main queue after work already queued, in delivery order. Owned by the in-call
// view, which outlives it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/widgets/GeneralPromptWC.h"
#include "platform/kpsdk/Forward.h"
#include "platform/kpsdk/KPEnums.h"

class VideoHomeViewController;

class InCallNotices {
public:
    explicit InCallNotices(VideoHomeViewController& view);

    // The state between calls at set-up: not on hold, no request open, no watermark, and an
    // attendance prompt made when there is none.
    void setUp();
    // The state of a meeting ended: no request open, no watermark, not on hold, the hold banner
    // and the vote button hidden.
    void resetForCallEnd();

    // ---- The in-view notice ----
    // The text of `key` (table "localization") shown and fitted, hidden `seconds` later.
    void showNotice(std::string_view key, std::int64_t seconds);
    // The notice's width for `text`: the text's width plus 100, from a 400-point text on 500.
    void getAlertViewWidth(const std::string& text);
    // The notice hides `seconds` from now; hides already pending are never cancelled.
    void persendMethod(std::int64_t seconds);
    void hiddenHUD();
    void showNotwordAlert();

    // ---- Hold ----
    void setOnHoldMode(bool onHold);

    // ---- Call quality and the host's microphone control ----
    void onNetworkQuality(float quality);
    void onMuteSpeakingDetected();
    void onWarn(std::shared_ptr<KPWarn> warn);
    void onMicMutedShow(std::int32_t muted);

    // ---- The conference's notices ----
    void onRecordingIndication(std::shared_ptr<KPRecordingInfo> info);
    void onVoteInvitation(std::string voteId);
    void onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> options);
    // The watermark shown and turned again when enabled (the window's size changed).
    void showWatermarkAgain();
    void onAttendenceCheck(std::string attendanceId);
    void checkInEnd();
    // The attendance prompt ordered out, when its window was ever loaded.
    void hideAttendancePrompt();
    void onInConfChatOptions(KPChatOptionsType option);
    void onParticipantHold(std::int32_t waiting);
    void onParticipant(std::int32_t count);
    void onConferenceInfo(std::shared_ptr<KPConferenceInfo> info);
    void onTransferConference(std::string info);
    void onTransferInfo(std::shared_ptr<KPTransferInfo> info);
    void onHosterInfo(std::shared_ptr<KPHosterInfo> info);

    // ---- State ----
    bool isOnHold() const { return m_isOnHold; }
    // The host's unmute request is open as a sheet.
    bool isRecivedMute() const { return m_isRecivedMute; }
    // Written when the host mutes (true) or unmutes (false) the microphone; nothing reads them.
    bool isservermute() const { return m_isservermute; }
    bool ismyselfmute() const { return m_ismyselfmute; }
    bool isshowNotworkAlert() const { return m_isshowNotworkAlert; }
    bool isShowWater() const { return m_isShowWater; }
    const std::string& voteID() const { return m_voteID; }
    // The conference number, from the host information and transfers.
    const std::string& confId() const { return m_confId; }
    const std::shared_ptr<GeneralPromptWC>& attendenceCheckAlert() const { return m_attendenceCheckAlert; }

    // Tests open the request's state without the sheet.
    void setIsRecivedMuteForTesting(bool open) { m_isRecivedMute = open; }

private:
    void askToUnmute();
    void showMicrophone(bool on);
    void showRecording(const KPRecordingInfo& info);
    void finishTransfer(const KPTransferInfo& info);
    void transferToGroup(const KPTransferInfo& info);

    VideoHomeViewController& m_view;
    bool m_isservermute = false;
    bool m_ismyselfmute = false;
    bool m_isshowNotworkAlert = false;
    bool m_isOnHold = false;
    bool m_isRecivedMute = false;
    bool m_isShowWater = false;
    std::string m_voteID;
    std::string m_confId;
    std::shared_ptr<GeneralPromptWC> m_attendenceCheckAlert;
};

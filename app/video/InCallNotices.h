// InCallNotices: what the conference tells the participant in the in-call view, besides the
// caption: the in-view notice and its timed hide, the hold mode, the signal icon, the warnings
// and the host's mute and unmute request, the recording and live badges, votes, the watermark,
// attendance checks, the chat option, the participants waiting on hold, the participant count,
// the conference's name and number, transfers and the host's rights. Handlers that re-post take
// effect on the main queue after work already queued, in delivery order. It draws into its own
// views and asks its delegate (the in-call view) for what the other parts do. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/widgets/GeneralPromptWC.h"
#include "app/widgets/HoldView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/kpsdk/Forward.h"
#include "platform/kpsdk/KPEnums.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextField.h"

// What the notices ask of the other parts of the in-call view.
class InCallNoticesDelegate {
public:
    virtual ~InCallNoticesDelegate() = default;
    // The call shows audio only (the audio background is up).
    virtual bool isAudioOnly() const = 0;
    // On hold: the page buttons go, the small video is minimised and the tool bars hide.
    virtual void hidePaging() = 0;
    virtual void hiddenLocal() = 0;
    virtual void hideToolBars() = 0;
    // The tool bars show, and hide again ten seconds from now.
    virtual void showToolBarsForAWhile() = 0;
    // The watermark turned about its centre.
    virtual void rotateByCenter(pf::ui::View& view) = 0;
    // A transfer into a group conference: the caption stops, the meeting's chat is left, received
    // content goes and the own share stops.
    virtual void stopCaption() = 0;
    virtual void leaveMeetingChat() = 0;
    virtual void hideReceivedContent() = 0;
    virtual void stopShareForTransfer() = 0;
};

class InCallNotices : public std::enable_shared_from_this<InCallNotices> {
public:
    // The views the notices draw into (the window owns them).
    struct Views {
        std::weak_ptr<pf::ui::View> root; // the in-call view's own view: its window takes sheets
        std::weak_ptr<pf::ui::View> hud;  // the in-view notice, its text and its width
        std::weak_ptr<pf::ui::TextField> hudTitle;
        std::weak_ptr<pf::ui::LayoutConstraint> alertViewConstraint;
        std::weak_ptr<HoldView> holdView; // the hold and transfer banner
        std::weak_ptr<QNSTAnswerButton> confInfoBtn;
        std::weak_ptr<pf::ui::Button> showLocalBtn;
        std::weak_ptr<QNSTAnswerButton> signalBtn;
        std::weak_ptr<QNSTAnswerButton> muteBtn;
        std::weak_ptr<pf::ui::Button> handBtn;
        std::weak_ptr<pf::ui::View> recordView;
        std::weak_ptr<pf::ui::View> liveView;
        std::weak_ptr<pf::ui::View> speakerView;
        std::weak_ptr<QNSTAnswerButton> voteBtn;
        std::weak_ptr<pf::ui::TextField> waterMarkLb;
        std::weak_ptr<pf::ui::View> holdBg; // the waiting participants' badge and count
        std::weak_ptr<pf::ui::TextField> numberTitle;
        std::weak_ptr<QNSTAnswerButton> meetingBtn;
        std::weak_ptr<pf::ui::Button> groupBtn;
        std::weak_ptr<QNSTAnswerButton> inviteBtn;
    };

    static std::shared_ptr<InCallNotices> create();
    // The views to draw into and the delegate, once the scene has made the views.
    void connect(Views views, std::weak_ptr<InCallNoticesDelegate> delegate);

    // The state between calls at set-up: not on hold, no request open, no watermark, and an
    // attendance prompt made when there is none.
    void setUp();
    // The meeting's notices taken down at its end: the invitation button, the watermark and the
    // badges hidden, no request open, no watermark, and the participant count gone.
    void hideMeetingNotices();
    // The state of a meeting ended: not on hold, the hold banner and the vote button hidden.
    void resetForCallEnd();

    // ---- The in-view notice ----
    // The text of `key` (table "localization") shown and fitted, hidden `seconds` later.
    void showNotice(std::string_view key, std::int64_t seconds);
    // The notice's width for `text`: the text's width plus 100, from a 400-point text on 500.
    void getAlertViewWidth(const std::string& text);
    // The notice hides `seconds` from now; hides already pending are never cancelled.
    void persendMethod(std::int64_t seconds);
    void hiddenHUD();

    // ---- Hold ----
    void setOnHoldMode(bool onHold);
    // A layout came: the transfer banner, when it shows, goes.
    void hideTransferBanner();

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
    bool isShowWater() const { return m_isShowWater; }
    const std::string& voteID() const { return m_voteID; }
    // The conference number, from the host information and transfers.
    const std::string& confId() const { return m_confId; }
    const std::shared_ptr<GeneralPromptWC>& attendenceCheckAlert() const { return m_attendenceCheckAlert; }

    // Tests open the request's state without the sheet.
    void setIsRecivedMuteForTesting(bool open) { m_isRecivedMute = open; }

private:
    InCallNotices() = default;
    std::shared_ptr<InCallNoticesDelegate> delegate() const { return m_delegate.lock(); }
    std::shared_ptr<pf::ui::Window> inCallWindow() const;
    void askToUnmute();
    void showMicrophone(bool on);
    void showHostMute(bool muted);
    void showRecording(const KPRecordingInfo& info);
    void finishTransfer(const KPTransferInfo& info);
    void transferToGroup(const KPTransferInfo& info);

    Views m_views;
    std::weak_ptr<InCallNoticesDelegate> m_delegate; // the in-call view, which owns this part
    bool m_isOnHold = false;
    bool m_isRecivedMute = false;
    bool m_isShowWater = false;
    std::string m_voteID;
    std::string m_confId;
    std::shared_ptr<GeneralPromptWC> m_attendenceCheckAlert;
};

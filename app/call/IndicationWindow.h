// IndicationWindow: the incoming-call window. It presents an invitation (a point-to-point call
// or a meeting), rings, and lets the user answer with video, answer with audio only, or decline.
// Unless automatic answering is switched off ("enableAutoAnswer" holding false), an invitation
// is answered with video as soon as it is handed over. The invitation reactions drive it through
// IncomingCallWindowSeam and hide it again when the call connects or ends. windowCenter makes it
// once from the nib "IndicationWindow". Main thread only.
#pragma once

#include <memory>

#include "app/bridge/IncomingCallWindowSeam.h"
#include "app/call/CallSetupWindow.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

class IndicationWindow : public CallSetupWindow, public IncomingCallWindowSeam {
public:
    static constexpr const char* kNibName = "IndicationWindow";
    static constexpr double kPictureCornerRadius = 64;

    static std::shared_ptr<IndicationWindow> create();
    // Registers the nib "IndicationWindow": the caller's picture "headImg", name "inviteName"
    // and offer "inviteLb" above the buttons "hanUpBtn", "audioBtn" and "videoBtn".
    static void registerNib();

    // Presents `info`: the caller's name, the offer ("P2PInvite", or "meetingInvite" and the
    // number), the picture for a point-to-point call only; then answers at once with video
    // unless "enableAutoAnswer" holds the Boolean false. A null `info` changes nothing.
    void setCallInfo(std::shared_ptr<KPCallInfo> info) override;
    std::shared_ptr<pf::ui::ImageView> headImg() const override { return m_headImg.lock(); }
    std::shared_ptr<pf::av::AudioPlayer> musicPlayer() const override { return ringPlayer(); }
    // true starts the ring unless it plays; false stops it.
    void startMusic(bool start);
    // The offer line reads "answering" again, whatever is on screen.
    void changeLanguage();

    // The invitation presented last; null before the first.
    std::shared_ptr<KPCallInfo> callInfo() const { return m_callInfo; }

    // Outlets; null before the window is loaded.
    std::shared_ptr<pf::ui::TextField> inviteName() const { return m_inviteName.lock(); }
    std::shared_ptr<pf::ui::TextField> inviteLb() const { return m_inviteLb.lock(); }
    std::shared_ptr<QNSTAnswerButton> hanUpBtn() const { return m_hanUpBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> videoBtn() const { return m_videoBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> audioBtn() const { return m_audioBtn.lock(); }

    // The call set-up style, the texts (again on "changeLanguage"), the round picture and the
    // three buttons.
    void windowDidLoad() override;

protected:
    IndicationWindow() : CallSetupWindow(kNibName) {}

private:
    void autoAnswer();
    // Answers the invitation shown: `videoMode` 3 with video, 0 audio only.
    void answer(std::int32_t videoMode, bool withVideo);
    void decline();
    // The pictures the engine shows for the user: the video-off picture and the user's own
    // (Documents/header.jpg, else the bundle's default user picture).
    void handUserPictures() const;
    // Brings the connecting window forward ringing, with the caller's name for a point-to-point
    // call.
    void showConnecting() const;
    std::string conferenceNumber() const;
    bool isPointToPoint() const;
    void bindButtons();

    std::weak_ptr<pf::ui::ImageView> m_headImg;
    std::weak_ptr<pf::ui::TextField> m_inviteName;
    std::weak_ptr<pf::ui::TextField> m_inviteLb;
    std::weak_ptr<QNSTAnswerButton> m_hanUpBtn;
    std::weak_ptr<QNSTAnswerButton> m_videoBtn;
    std::weak_ptr<QNSTAnswerButton> m_audioBtn;
    std::shared_ptr<KPCallInfo> m_callInfo;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    pf::rx::DisposeBag m_disposeBag;
};

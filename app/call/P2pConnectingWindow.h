// P2pConnectingWindow: shown while a point-to-point call waits for the peer to pick up: the local
// camera's picture, the callee's name and picture, the ring, and a hang-up button. The call
// reactions drive it through P2pConnectingWindowSeam: they show it when the call connects, and
// stop its ring and hide it when the peer answers or the call ends. Hanging up leaves the call
// and hides the window; the ring stops with the call's end. windowCenter makes it once from the
// nib "P2pConnectingWindow". Main thread only.
#pragma once

#include <memory>

#include "app/bridge/P2pConnectingWindowSeam.h"
#include "app/call/CallSetupWindow.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

class P2pConnectingWindow : public CallSetupWindow, public P2pConnectingWindowSeam {
public:
    static constexpr const char* kNibName = "P2pConnectingWindow";
    static constexpr double kPictureCornerRadius = 64;

    static std::shared_ptr<P2pConnectingWindow> create();
    // Registers the nib "P2pConnectingWindow": the local camera's view "localVideo" behind the
    // callee's picture "headImg" and name "inviteName", and the button "hangUpBtn".
    static void registerNib();

    std::shared_ptr<pf::ui::View> localVideo() const override { return m_localVideo.lock(); }
    std::shared_ptr<pf::ui::TextField> inviteName() const override { return m_inviteName.lock(); }
    std::shared_ptr<pf::ui::ImageView> headImg() const override { return m_headImg.lock(); }
    std::shared_ptr<pf::av::AudioPlayer> musicPlayer() const override { return ringPlayer(); }
    std::shared_ptr<QNSTAnswerButton> hangUpBtn() const { return m_hangUpBtn.lock(); }

    // The camera on, then the local camera rendered into localVideo.
    void setLocalVideo();
    // true starts the ring unless it plays; false stops it.
    void startMusic(bool start);

    // The call set-up style, the round picture and the hang-up button.
    void windowDidLoad() override;

protected:
    P2pConnectingWindow() : CallSetupWindow(kNibName) {}

private:
    void hangUp();

    std::weak_ptr<pf::ui::View> m_localVideo;
    std::weak_ptr<pf::ui::ImageView> m_headImg;
    std::weak_ptr<pf::ui::TextField> m_inviteName;
    std::weak_ptr<QNSTAnswerButton> m_hangUpBtn;
    pf::rx::DisposeBag m_disposeBag;
};

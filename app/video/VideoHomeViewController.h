// VideoHomeViewController: the in-call view, the content of the in-call window VideoWC. One per
// process (the registry keeps the window), reused for every meeting. It builds its scene, holds
// its outlets, loads, appears and lays itself out, and takes the pointer's events; the state of
// the meeting lives in collaborators that each own their part: the tiles and paging, the own
// share, the tool bar, the notices, the caption, the call's start and end, and the chat badge.
// The areas below reach it through InCallViewSeam (by cross-cast of the in-call window's
// content), whose calls it hands to the collaborator concerned. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/bridge/ChatServicesSeam.h"
#include "app/core/InCallViewSeam.h"
#include "app/video/InCallCaption.h"
#include "app/video/InCallChatBadge.h"
#include "app/video/InCallNotices.h"
#include "app/video/InCallSession.h"
#include "app/video/InCallShare.h"
#include "app/video/InCallTiles.h"
#include "app/video/InCallToolbar.h"
#include "app/video/VideoHomeOutlets.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/ViewController.h"

class AppDelegate;

class VideoHomeViewController : public pf::ui::ViewController,
                                public InCallViewSeam,
                                public ChatMessageListener,
                                public InCallNoticesDelegate,
                                public InCallTilesDelegate,
                                public InCallShareDelegate {
public:
    static constexpr const char* kLogTag = "VideoHomeViewController";

    static std::shared_ptr<VideoHomeViewController> create();
    // The view that last appeared; null before the in-call window was first shown.
    static std::shared_ptr<VideoHomeViewController> getInstance();
    // Registers the scene "VideoHomeViewController" of the storyboard "Video".
    static void registerScene();
    static void forgetInstanceForTesting();
    ~VideoHomeViewController() override;

    // ---- Load, appearance, layout and pointer ----
    void loadView() override; // the scene, built in code (VideoHomeScene.cpp)
    void viewDidLoad() override;
    void setRootViewAttribute();
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    void viewDidLayout() override;
    void rotateByCenter(pf::ui::View& view) override;
    void mouseEntered(const pf::ui::Event& event) override;
    void mouseMoved(const pf::ui::Event& event) override;
    void mouseExited(const pf::ui::Event& event) override;
    void mouseDown(const pf::ui::Event& event) override;
    void mouseUp(const pf::ui::Event& event) override;
    void mouseDragged(const pf::ui::Event& event) override;

    // ---- The collaborators ----
    InCallTiles& tiles() const { return *m_tiles; }
    InCallShare& share() const { return *m_share; }
    InCallToolbar& toolbar() { return m_toolbar; }
    const InCallToolbar& toolbar() const { return m_toolbar; }
    InCallNotices& notices() const { return *m_notices; }
    InCallCaption& caption() const { return *m_caption; }
    InCallSession& session() { return m_session; }
    const InCallSession& session() const { return m_session; }
    InCallChatBadge& chatBadge() { return m_chatBadge; }
    const InCallChatBadge& chatBadge() const { return m_chatBadge; }

    // ---- InCallViewSeam, handed to the collaborator concerned ----
    void clickCloseInDockNtf() override;
    void setTimer() override;
    void enterAudioMode() override;
    void enterVideoMode() override;
    void setOnHoldMode(bool onHold) override;
    std::shared_ptr<pf::ui::View> audioViewBg() const override { return m_audioViewBg.lock(); }
    void onCallEnd(std::shared_ptr<KPCallInfo> info) override;
    void needReLogin() override;
    void checkInEnd() override;
    void onContent(std::shared_ptr<KPContentInfo> info) override;
    void onNetworkQuality(float quality) override;
    void onWarn(std::shared_ptr<KPWarn> warn) override;
    void onLayoutIndication(std::shared_ptr<KPLayoutIndication> indication) override;
    void onLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication> indication) override;
    void onLayoutSiteIndication(std::shared_ptr<KPSite> site) override;
    void onMessageOverlay(std::shared_ptr<KPMessageOverlay> overlay) override;
    void onRecordingIndication(std::shared_ptr<KPRecordingInfo> info) override;
    void onParticipant(std::int32_t count) override;
    void onMuteSpeakingDetected() override;
    void onMicMutedShow(std::int32_t muted) override;
    void onVoteInvitation(std::string voteId) override;
    void onPageInfo(std::shared_ptr<KPPageInfo> info) override;
    void onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> options) override;
    void onAttendenceCheck(std::string attendanceId) override;
    void onInConfChatOptions(KPChatOptionsType option) override;
    void onParticipantHold(std::int32_t waiting) override;
    void onConferenceInfo(std::shared_ptr<KPConferenceInfo> info) override;
    void onTransferConference(std::string info) override;
    void onTransferInfo(std::shared_ptr<KPTransferInfo> info) override;
    void onHosterInfo(std::shared_ptr<KPHosterInfo> info) override;
    void onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> status) override;
    void shareScreen(std::int32_t displayNumber) override;
    void shareApplication(std::shared_ptr<KPContentSourceInfo> source) override;
    void localContentClose() override;
    void getUserSet() override;
    void hsjoinSuccess() override;
    // The chat listener (the chat badge).
    void onMessageReciveData(const ChatMessagePreview& message) override;

    // ---- Methods the small-video window, the window's notices and tests call by name ----
    void buttonMethod(pf::ui::Responder* sender) { m_toolbar.buttonMethod(sender); }
    void hiddenLocal() override { m_session.hiddenLocal(); }
    void hiddenTool() { m_toolbar.hiddenTool(); }
    void persendMethod(std::int64_t seconds) { m_notices->persendMethod(seconds); }
    void getAlertViewWidth(const std::string& text) { m_notices->getAlertViewWidth(text); }
    void setLayoutMode(const std::vector<std::shared_ptr<KPSite>>& sites) { m_tiles->setLayoutMode(sites); }
    void changePageInfo() { m_tiles->changePageInfo(); }
    void windowEnterFullScreen() { m_share->windowEnterFullScreen(); }
    void windowExitFullScreen() { m_share->windowExitFullScreen(); }
    void windowDidEnterFullScreen() { m_share->windowDidEnterFullScreen(); }
    void windowDidExitFullScreen() { m_share->windowDidExitFullScreen(); }
    bool isVisible() const { return m_chatBadge.isVisible(); }
    void setIsVisible(bool visible) { m_chatBadge.setIsVisible(visible); }
    bool isShareContent() const { return m_share->isShareContent(); }
    void setIsShareContent(bool screen) { m_share->setIsShareContent(screen); }

    // ---- Outlets: a getter of each name and a setter set<Name>, over weak references ----
#define VIDEO_HOME_OUTLET_ACCESSORS(Type, name, Name)                                                        \
    std::shared_ptr<Type> name() const {                                                                     \
        return m_##name.lock();                                                                              \
    }                                                                                                        \
    void set##Name(std::weak_ptr<Type> outlet) {                                                             \
        m_##name = std::move(outlet);                                                                        \
    }
    VIDEO_HOME_OUTLETS(VIDEO_HOME_OUTLET_ACCESSORS)
#undef VIDEO_HOME_OUTLET_ACCESSORS
    void setAudioViewBg(std::weak_ptr<pf::ui::View> outlet) {
        m_audioViewBg = std::move(outlet);
    }

    // The caption strip and its two text fields, made in code while loading.
    std::shared_ptr<pf::ui::View> messageView() const {
        return m_caption->messageView();
    }
    std::shared_ptr<pf::ui::TextField> messageField() const {
        return m_caption->messageField();
    }
    std::shared_ptr<pf::ui::TextField> staticField() const {
        return m_caption->staticField();
    }
    // The four title-bar constraints of viewWillAppear (miniaturise left 7, top 3; zoom left 27,
    // top 3). The headless window's title-bar buttons are only flags, so they are kept here.
    const std::vector<std::shared_ptr<pf::ui::LayoutConstraint>>& titleButtonConstraints() const {
        return m_titleButtonConstraints;
    }
    // The tracking areas made while loading, in the order of the load sequence.
    const std::vector<std::shared_ptr<pf::ui::TrackingArea>>& trackingAreas() const {
        return m_trackingAreas;
    }

protected:
    VideoHomeViewController();

private:
    void styleControls();
    void observeFullScreen();
    void trackPointer();
    // The watermark and the hold banner stay above the video area and the audio background.
    void keepOverlaysAbove();
    // Each part is given the views it draws into and the view controller as its delegate.
    void connectParts();

    // ---- What the parts ask of each other ----
    bool isAudioOnly() const override;
    bool isOnHold() const override;
    void showNotice(std::string_view key, std::int64_t seconds) override;
    void hideTransferBanner() override;
    std::string confId() const override;
    void showWatermarkAgain() override;
    void showContent(const std::string& senderName) override;
    void hideContent() override;
    void relayoutTiles() override;
    void handOverTiles() override;
    void requestContentLayout() override;
    void requestSpeakerLayout() override;
    void hidePaging() override;
    void hideToolBars() override;
    void showToolBarsForAWhile() override;
    void stopCaption() override;
    void leaveMeetingChat() override;
    void hideReceivedContent() override;
    void stopShareForTransfer() override;

#define VIDEO_HOME_OUTLET_MEMBER(Type, name, Name) std::weak_ptr<Type> m_##name;
    VIDEO_HOME_OUTLETS(VIDEO_HOME_OUTLET_MEMBER)
#undef VIDEO_HOME_OUTLET_MEMBER
    std::weak_ptr<pf::ui::View> m_audioViewBg;
    std::weak_ptr<AppDelegate> m_appDelegate; // taken at set-up
    pf::ui::Point m_sourcePoint;              // (0, 0) at mouse-up and every layout pass
    pf::ui::Size m_viewSize;                  // the view's size at the last layout pass
    std::vector<std::shared_ptr<pf::ui::LayoutConstraint>> m_titleButtonConstraints;
    std::vector<std::shared_ptr<pf::ui::TrackingArea>> m_trackingAreas;
    std::vector<std::unique_ptr<pf::ObserverToken>> m_fullScreenObservers;
    // The collaborators hold this view by reference: they are made with it and go with it.
    std::shared_ptr<InCallTiles> m_tiles = InCallTiles::create();
    std::shared_ptr<InCallShare> m_share = InCallShare::create();
    InCallToolbar m_toolbar;
    std::shared_ptr<InCallNotices> m_notices = InCallNotices::create();
    std::shared_ptr<InCallCaption> m_caption = InCallCaption::create();
    InCallSession m_session;
    InCallChatBadge m_chatBadge;
};

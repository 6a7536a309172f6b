// VideoHomeViewController: the in-call view, the content of the in-call window VideoWC. One per
// process (the registry keeps the window), reused for every meeting. It builds its scene, holds
// its outlets, loads, appears and lays itself out, takes the pointer's events and runs a call's
// tear-down; the state of the meeting lives in parts that each own theirs and draw into views of
// their own: the tiles and paging, the own share, the tool bar, the notices, the caption, the
// call's start and modes, and the chat badge. It is every part's delegate, handing what one asks
// to the part concerned. The areas below reach it through InCallViewSeam (by cross-cast of the
// in-call window's content), whose calls it hands on likewise. Main thread only.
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
                                public InCallTilesDelegate,
                                public InCallShareDelegate,
                                public InCallToolbarDelegate,
                                public InCallNoticesDelegate,
                                public InCallSessionDelegate,
                                public InCallChatBadgeDelegate {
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
    void mouseEntered(const pf::ui::Event& event) override { m_toolbar->mouseEntered(event); }
    void mouseMoved(const pf::ui::Event& event) override { m_toolbar->mouseMoved(event); }
    void mouseExited(const pf::ui::Event& event) override { m_toolbar->mouseExited(event); }
    void mouseDown(const pf::ui::Event& event) override { m_toolbar->mouseDown(event); }
    void mouseUp(const pf::ui::Event& event) override;
    void mouseDragged(const pf::ui::Event& event) override;

    // ---- The parts ----
    InCallTiles& tiles() const { return *m_tiles; }
    InCallShare& share() const { return *m_share; }
    InCallToolbar& toolbar() const { return *m_toolbar; }
    InCallNotices& notices() const { return *m_notices; }
    InCallCaption& caption() const { return *m_caption; }
    InCallSession& session() const { return *m_session; }
    InCallChatBadge& chatBadge() const { return *m_chatBadge; }

    // ---- InCallViewSeam, handed to the part concerned ----
    void clickCloseInDockNtf() override { m_toolbar->clickCloseInDockNtf(); }
    void leaveWithoutAsking() override { m_toolbar->leaveWithoutAsking(); }
    void setTimer() override { m_session->setTimer(); }
    void enterAudioMode() override { m_session->enterAudioMode(); }
    void enterVideoMode() override { m_session->enterVideoMode(); }
    void setOnHoldMode(bool onHold) override { m_notices->setOnHoldMode(onHold); }
    std::shared_ptr<pf::ui::View> audioViewBg() const override { return m_audioViewBg.lock(); }
    // Tears the meeting down on the main queue, after work already queued.
    void onCallEnd(std::shared_ptr<KPCallInfo> info) override;
    // Leaves the meeting and tears it down now; the user goes to the login window, signed out.
    void needReLogin() override { tearDownCall(TearDown::reLogin); }
    void checkInEnd() override { m_notices->checkInEnd(); }
    void onContent(std::shared_ptr<KPContentInfo> info) override { m_share->onContent(std::move(info)); }
    void onNetworkQuality(float quality) override { m_notices->onNetworkQuality(quality); }
    void onWarn(std::shared_ptr<KPWarn> warn) override { m_notices->onWarn(std::move(warn)); }
    void onLayoutIndication(std::shared_ptr<KPLayoutIndication> indication) override;
    void onLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication> indication) override;
    void onLayoutSiteIndication(std::shared_ptr<KPSite> site) override;
    void onMessageOverlay(std::shared_ptr<KPMessageOverlay> overlay) override;
    void onRecordingIndication(std::shared_ptr<KPRecordingInfo> info) override;
    void onParticipant(std::int32_t count) override { m_notices->onParticipant(count); }
    void onMuteSpeakingDetected() override { m_notices->onMuteSpeakingDetected(); }
    void onMicMutedShow(std::int32_t muted) override { m_notices->onMicMutedShow(muted); }
    void onVoteInvitation(std::string voteId) override { m_notices->onVoteInvitation(std::move(voteId)); }
    void onPageInfo(std::shared_ptr<KPPageInfo> info) override { m_tiles->onPageInfo(std::move(info)); }
    void onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> options) override;
    void onAttendenceCheck(std::string attendanceId) override;
    void onInConfChatOptions(KPChatOptionsType option) override { m_notices->onInConfChatOptions(option); }
    void onParticipantHold(std::int32_t waiting) override { m_notices->onParticipantHold(waiting); }
    void onConferenceInfo(std::shared_ptr<KPConferenceInfo> info) override;
    void onTransferConference(std::string info) override;
    void onTransferInfo(std::shared_ptr<KPTransferInfo> info) override;
    void onHosterInfo(std::shared_ptr<KPHosterInfo> info) override;
    void onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> status) override;
    void shareScreen(std::int32_t displayNumber) override { m_share->shareScreen(displayNumber); }
    void shareApplication(std::shared_ptr<KPContentSourceInfo> source) override;
    void localContentClose() override { m_share->localContentClose(); }
    void getUserSet() override { m_session->getUserSet(); }
    void hsjoinSuccess() override { m_chatBadge->hsjoinSuccess(); }
    void showChatServiceNotice(const std::string& line) override { m_chatBadge->showServiceNotice(line); }
    // The chat listener, from the call's start to its end.
    void onMessageReciveData(const ChatMessagePreview& message) override;

    // ---- Called by name: the small-video window, and the window's full-screen notices ----
    void hiddenLocal() override { m_session->hiddenLocal(); }
    void windowEnterFullScreen() { m_share->windowEnterFullScreen(); }
    void windowExitFullScreen() { m_share->windowExitFullScreen(); }
    void windowDidEnterFullScreen() { m_share->windowDidEnterFullScreen(); }
    void windowDidExitFullScreen() { m_share->windowDidExitFullScreen(); }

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
    VideoHomeViewController() = default;

private:
    enum class TearDown { callEnd, reLogin };
    void styleControls();
    // The scene's "more" panel, over the "more" button at `moreX` (VideoHomeScene.cpp).
    void addMenu(pf::ui::View& root, double moreX);
    void observeFullScreen();
    void trackPointer();
    // The watermark and the hold banner stay above the video area and the audio background.
    void keepOverlaysAbove();
    // Each part is given the views it draws into and this view as its delegate.
    void connectParts();
    // The meeting taken down, each part in its turn.
    void tearDownCall(TearDown reason);
    // The one value the tool bar's buttons follow: the mode given, the chat, the settings.
    ToolbarState toolbarState(CallMode mode) const;

    // ---- What the parts ask of each other (each delegate's methods, to the part concerned) ----
    bool isOnHold() const override {
        return m_notices->isOnHold();
    }
    bool isAudioOnly() const override;
    void showNotice(std::string_view key, std::int64_t seconds) override {
        m_notices->showNotice(key, seconds);
    }
    std::string confId() const override {
        return m_notices->confId();
    }
    void hideTransferBanner() override {
        m_notices->hideTransferBanner();
    }
    void showWatermarkAgain() override {
        m_notices->showWatermarkAgain();
    }
    void showContent(const std::string& senderName) override {
        m_tiles->showContent(senderName);
    }
    void hideContent() override {
        m_tiles->hideContent();
    }
    void relayoutTiles() override {
        m_tiles->relayout();
    }
    void handOverTiles() override {
        m_tiles->handOverTiles();
    }
    void requestContentLayout() override {
        m_tiles->requestContentLayout();
    }
    void requestSpeakerLayout() override {
        m_tiles->requestSpeakerLayout();
    }
    void hidePaging() override {
        m_tiles->hidePaging();
    }
    void switchLayout() override {
        m_tiles->switchLayout();
    }
    void cancelSelection() override {
        m_tiles->cancelSelection();
    }
    void turnPage(int step) override {
        m_tiles->turnPage(step);
    }
    void pointAtLecturer() override {
        m_tiles->pointAtLecturer();
    }
    void openChat(incall::ChatFrom from) override {
        m_chatBadge->openChat(from);
    }
    void closePreview() override {
        m_chatBadge->closePreview();
    }
    void leaveMeetingChat() override {
        m_chatBadge->leaveChat("onTransferInfo:");
    }
    std::shared_ptr<ChatMessageListener> chatListener() override;
    void showLocalVideo() override {
        m_session->showLocal();
    }
    void showCallStartButtons() override {
        m_toolbar->showButtons(toolbarState(CallMode::starting));
    }
    void showToolbarButtons() override;
    void showChatButton() override;
    void hideToolBars() override {
        m_toolbar->hiddenTool();
    }
    void hideToolBarsLater() override {
        m_toolbar->hideToolBarsLater();
    }
    void showToolBarsForAWhile() override;
    void revealToolBarsForNews() override {
        m_toolbar->revealForNews();
    }
    void stopCaption() override {
        m_caption->stopCaption();
    }
    void hideReceivedContent() override {
        m_share->hideReceivedContent();
    }
    void stopShareForTransfer() override {
        m_share->stopForTransfer();
    }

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
    // The parts: made with this view and connected once its scene is built.
    std::shared_ptr<InCallTiles> m_tiles = InCallTiles::create();
    std::shared_ptr<InCallShare> m_share = InCallShare::create();
    std::shared_ptr<InCallToolbar> m_toolbar = InCallToolbar::create();
    std::shared_ptr<InCallNotices> m_notices = InCallNotices::create();
    std::shared_ptr<InCallCaption> m_caption = InCallCaption::create();
    std::shared_ptr<InCallSession> m_session = InCallSession::create();
    std::shared_ptr<InCallChatBadge> m_chatBadge = InCallChatBadge::create();
};

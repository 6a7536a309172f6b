// VideoHomeViewController: the in-call view, the content of the in-call window VideoWC. One per
// process (the registry keeps the window), reused for every meeting. It shows nine remote video
// tiles and a content tile, handed to the media SDK as render targets while loading, under the
// top and bottom tool bars that hide themselves ten seconds after they were last shown, with a
// toast, a caption strip, a watermark, a hold banner and popovers. The areas below reach it
// through InCallViewSeam (by cross-cast of the in-call window's content); the bridge hands it
// every in-meeting event of the engine. Main thread only.
//
// The load sequence, the hand-over of the tiles, the pointer and the hold mode live here; the
// call start, commands, events and layouts are filled in by their own files as they come, and
// until then log one "not yet" line.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/bridge/ChatServicesSeam.h"
#include "app/call/CameraDevicesView.h"
#include "app/call/DevicesView.h"
#include "app/core/InCallViewSeam.h"
#include "app/video/VideoController.h"
#include "app/video/VideoHomeOutlets.h"
#include "app/widgets/GeneralPromptWC.h"
#include "app/widgets/HoldView.h"
#include "app/widgets/LeaveWC.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kpsdk/KPLayoutObjects.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WindowController.h"

class AppDelegate;

class VideoHomeViewController : public pf::ui::ViewController,
                                public InCallViewSeam,
                                public ChatMessageListener,
                                public pf::ui::AnimationDelegate {
public:
    static constexpr const char* kLogTag = "VideoHomeViewController";

    static std::shared_ptr<VideoHomeViewController> create();
    // The view that last appeared; null before the in-call window was first shown.
    static std::shared_ptr<VideoHomeViewController> getInstance();
    // Registers the scene "VideoHomeViewController" of the storyboard "Video".
    static void registerScene();
    static void forgetInstanceForTesting();
    ~VideoHomeViewController() override;

    // ---- Load, appearance, pointer and hold ----
    void loadView() override; // the scene, built in code (VideoHomeScene.cpp)
    void viewDidLoad() override;
    void setRootViewAttribute();
    void addVideoWindow();
    void creatMessageView();
    void setVideo();
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    void rotateByCenter(pf::ui::View& view);
    void mouseEntered(const pf::ui::Event& event) override;
    void mouseExited(const pf::ui::Event& event) override;
    void mouseDown(const pf::ui::Event& event) override;
    void mouseUp(const pf::ui::Event& event) override;
    void mouseDragged(const pf::ui::Event& event) override;
    void setOnHoldMode(bool onHold) override;

    // ---- Tile geometry ----
    void viewDidLayout() override;
    void setLayoutMode(const std::vector<std::shared_ptr<KPSite>>& sites);

    // ---- Tool-bar commands ----
    void buttonMethod(pf::ui::Responder* sender);
    void showConfDetailWindowAction(pf::ui::Responder* sender);
    void openSignlWindowAction(pf::ui::Responder* sender);
    void getAlertViewWidth(const std::string& text);
    // The in-view notice: the text of `key` (table "localization") shown and fitted, hidden
    // `seconds` later.
    void showNotice(std::string_view key, std::int64_t seconds);

    // ---- Call start and modes ----
    void languageLocalization();
    void changeLanguage(const pf::Notification& notification);
    void getUserSet() override;
    void setTimer() override;
    void enterAudioMode() override;
    void enterVideoMode() override;
    std::shared_ptr<pf::ui::View> audioViewBg() const override { return m_audioViewBg.lock(); }

    // ---- Own share, leaving, re-login, full screen ----
    void hiddenLocal();
    void localContentClose() override;
    void shareScreen(std::int32_t displayNumber) override;
    void shareApplication(std::shared_ptr<KPContentSourceInfo> source) override;
    void needReLogin() override;
    void clickCloseInDockNtf() override;
    void hsjoinSuccess() override;
    void windowEnterFullScreen();
    void windowExitFullScreen();
    void windowDidEnterFullScreen();
    void windowDidExitFullScreen();

    // ---- Network, warnings, mute, call end ----
    void onNetworkQuality(float quality) override;
    void onMuteSpeakingDetected() override;
    void onWarn(std::shared_ptr<KPWarn> warn) override;
    void onCallEnd(std::shared_ptr<KPCallInfo> info) override;
    void onCallConnected(std::shared_ptr<KPCallInfo> info);
    void onCallIncoming(std::shared_ptr<KPCallInfo> info);
    void onMicMutedShow(std::int32_t muted) override;

    // ---- Content and layout indications ----
    void onContent(std::shared_ptr<KPContentInfo> info) override;
    void onLayoutIndication(std::shared_ptr<KPLayoutIndication> indication) override;
    void onLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication> indication) override;
    void onLayoutSiteIndication(std::shared_ptr<KPSite> site) override;
    void onPageInfo(std::shared_ptr<KPPageInfo> info) override;
    void changePageInfo();

    // ---- Captions, recording, votes, hold, transfer, host ----
    void onParticipant(std::int32_t count) override;
    void onMessageOverlay(std::shared_ptr<KPMessageOverlay> overlay) override;
    void onRecordingIndication(std::shared_ptr<KPRecordingInfo> info) override;
    void onVoteInvitation(std::string voteId) override;
    void onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> options) override;
    void onAttendenceCheck(std::string attendanceId) override;
    void onInConfChatOptions(KPChatOptionsType option) override;
    void onParticipantHold(std::int32_t waiting) override;
    void onConferenceInfo(std::shared_ptr<KPConferenceInfo> info) override;
    void onTransferConference(std::string info) override;
    void onTransferInfo(std::shared_ptr<KPTransferInfo> info) override;
    void onHosterInfo(std::shared_ptr<KPHosterInfo> info) override;
    void onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> status) override;
    void checkInEnd() override;
    void setAnimation(pf::ui::TextField& field, double seconds);
    void animationDidStop(const pf::ui::Animation& animation, bool finished) override;

    // ---- Chat badge, popovers, tool-bar hiding ----
    void onMessageReciveData(const MessageBody& message) override;
    pf::ui::Rect getLabelHeightWithText(const std::string& text, double width, double fontSize) const;
    double getWidthWithText(const std::string& text, double height, double fontSize) const;
    void persendMethod(std::int64_t seconds);
    void hiddenPopover();
    void hiddenHUD();
    void showNotwordAlert();
    void hiddenTool();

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

    // Strong properties made in code.
    std::shared_ptr<pf::ui::View> messageView() const {
        return m_messageView;
    }
    std::shared_ptr<pf::ui::TextField> messageField() const {
        return m_messageField;
    }
    std::shared_ptr<pf::ui::TextField> staticField() const {
        return m_staticField;
    }
    std::shared_ptr<pf::ui::WindowController> chatPageWindow() const {
        return m_chatPageWindow;
    }
    void setChatPageWindow(std::shared_ptr<pf::ui::WindowController> c) {
        m_chatPageWindow = std::move(c);
    }
    bool isVisible() const {
        return m_isVisible;
    }
    void setIsVisible(bool visible) {
        m_isVisible = visible;
    }
    bool isShareContent() const {
        return m_isShareContent;
    }
    void setIsShareContent(bool screen) {
        m_isShareContent = screen;
    }

    // ---- Fields (read by the later parts of this view and by tests) ----
    bool isservermute = false;
    bool isCanMove = false;
    bool isNeedAnimation = false;
    bool isFullScreen = false;
    bool isShowButtomBg = false;
    bool isMainVenue = false;
    bool ismyselfmute = false;
    bool isshowNotworkAlert = false;
    bool isshowLocal = false;
    bool isMuteforEnd = false;
    bool isJoinHS = false;
    bool isOnHold = false;
    bool isSetRemote = false;
    bool isRecivedMute = false;
    bool isShowWater = false;
    bool isHideLocal = false;
    std::string voteID;
    std::string confId;
    // The videoView of tile i at index i, in creation order: the array handed to the SDK. The
    // tiles keep the views alive.
    std::array<void*, 9> remoteArr{};
    std::int64_t fontInteger = 0;
    std::weak_ptr<AppDelegate> appDelegate;
    std::vector<std::shared_ptr<VideoController>> remoteList; // display order
    pf::ui::Point sourcePoint;
    pf::ui::Size viewSize;
    std::int64_t verticalBorder = 0;
    std::int64_t Messagecount = 0;
    std::int64_t timeInteger = 0;
    std::vector<std::shared_ptr<KPSite>> siteInfoArr;
    std::vector<std::string> muteArr;
    std::shared_ptr<VideoController> remotVideoController;
    std::shared_ptr<VideoController> contentWindow;
    std::shared_ptr<GeneralPromptWC> leaveWindow;
    std::uint64_t ui_layoutMode = 0;
    std::shared_ptr<KPPageInfo> pageInfo;
    std::shared_ptr<LeaveWC> leaveWc;
    std::shared_ptr<pf::ui::Popover> popover;
    // The message preview's content; the meeting chat supplies the real one.
    std::shared_ptr<pf::ui::ViewController> msgPopover;
    std::int32_t messageType = 0;
    std::shared_ptr<GeneralPromptWC> attendenceCheckAlert;
    std::shared_ptr<KPLayoutIndication> layoutIndication;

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
    void notYet(const char* method) const;
    void scheduleHiddenTool();
    void showToolBars();
    void observeFullScreen();
    void titleCommonControls();                                    // VideoHomeCallStart.cpp
    void bindToolbar();                                            // VideoHomeToolbar.cpp
    void showPreview(const MessageBody& message);                  // VideoHomeHelpers.cpp
    std::shared_ptr<pf::ui::ViewController> makeMsgCountPopover(); // VideoHomeHelpers.cpp

#define VIDEO_HOME_OUTLET_MEMBER(Type, name, Name) std::weak_ptr<Type> m_##name;
    VIDEO_HOME_OUTLETS(VIDEO_HOME_OUTLET_MEMBER)
#undef VIDEO_HOME_OUTLET_MEMBER
    std::weak_ptr<pf::ui::View> m_audioViewBg;
    std::shared_ptr<pf::ui::View> m_messageView;
    std::shared_ptr<pf::ui::TextField> m_messageField;
    std::shared_ptr<pf::ui::TextField> m_staticField;
    std::shared_ptr<pf::ui::WindowController> m_chatPageWindow;
    bool m_isVisible = false;
    bool m_isShareContent = false;
    std::vector<std::shared_ptr<pf::ui::LayoutConstraint>> m_titleButtonConstraints;
    std::vector<std::shared_ptr<pf::ui::TrackingArea>> m_trackingAreas;
    std::vector<std::unique_ptr<pf::ObserverToken>> m_fullScreenObservers;
    std::unique_ptr<pf::ObserverToken> m_languageObserver; // "changeLanguage"
    pf::rx::DisposeBag m_toolbarBag;                       // the controls' taps, bound while loading
};

// VideoHomeViewController: loading (the set-up of the controls, the tiles, the caption strip, the
// tracking areas and the preview), appearance, the layout pass, the pointer, and the seam's calls
// handed to the collaborators.
#include "app/video/VideoHomeViewController.h"

#include "app/core/AppDelegate.h"
#include "app/core/StateHolders.h"
#include "app/core/StringExtensions.h"
#include "app/video/KPLayoutManager.h"
#include "app/widgets/AppKitCategories.h"
#include "app/widgets/OutletHelpers.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"

namespace {

using outlet::setHidden;
using outlet::setState;
using State = QNSTAnswerButtonState;

constexpr float kWatermarkAngle = 0.5853981f; // radians, about 33.5 degrees

// The view that last appeared.
std::shared_ptr<VideoHomeViewController>& sharedInstance() {
    static std::shared_ptr<VideoHomeViewController> instance;
    return instance;
}

} // namespace

std::shared_ptr<VideoHomeViewController> VideoHomeViewController::create() {
    return std::shared_ptr<VideoHomeViewController>(new VideoHomeViewController());
}

VideoHomeViewController::VideoHomeViewController() : m_toolbar(*this), m_session(*this), m_chatBadge(*this) {}

VideoHomeViewController::~VideoHomeViewController() = default;

std::shared_ptr<VideoHomeViewController> VideoHomeViewController::getInstance() {
    return sharedInstance();
}

void VideoHomeViewController::forgetInstanceForTesting() {
    sharedInstance().reset();
}

void VideoHomeViewController::registerScene() {
    pf::ui::Storyboard::registerController("Video", "VideoHomeViewController", [] { return create(); });
}

// ---- Load ----

void VideoHomeViewController::viewDidLoad() {
    pf::ui::ViewController::viewDidLoad();
    setRootViewAttribute();
    m_session.languageLocalization();
    m_tiles->addVideoWindow();
    keepOverlaysAbove();
    m_caption->creatMessageView();
    (void)KPLayoutManager::getInstance(); // the layout table is filled before the first layout
    trackPointer();
    m_chatBadge.makePopover();
    m_tiles->setVideo();
}

void VideoHomeViewController::keepOverlaysAbove() {
    auto root = view();
    auto watermark = waterMarkLb();
    auto audio = audioViewBg();
    auto hold = holdView();
    if (watermark && audio) root->addSubview(watermark, pf::ui::View::Ordering::above, audio);
    if (hold && watermark) root->addSubview(hold, pf::ui::View::Ordering::above, watermark);
}

// Entries and exits of the tool-bar buttons and of the whole view come to this controller,
// whichever window the pointer comes from; the areas follow their views' visible parts. The
// whole view's area also reports moves, so the bars come back on any move within the window,
// not only when the pointer crosses into another view.
void VideoHomeViewController::trackPointer() {
    const std::uint32_t options =
        pf::ui::trackingMouseEnteredAndExited | pf::ui::trackingActiveAlways | pf::ui::trackingInVisibleRect;
    auto owner = pf::weakSelf(this);
    const std::shared_ptr<pf::ui::View> tracked[] = {meetingBtn(), videoLayoutBtn(), muteBtn(),
                                                     cameraBtn(),  handBtn(),        view()};
    for (const auto& target : tracked) {
        if (!target) continue;
        const std::uint32_t moves = target == view() ? std::uint32_t{pf::ui::trackingMouseMoved} : 0u;
        auto area = pf::ui::TrackingArea::create(target->bounds(), options | moves, owner);
        target->addTrackingArea(area);
        m_trackingAreas.push_back(area);
    }
}

// The controls' looks and starting states, then each collaborator's state between calls.
void VideoHomeViewController::setRootViewAttribute() {
    styleControls();
    observeFullScreen();
    m_toolbar.setUp();
    m_toolbar.scheduleHiddenTool();
    m_appDelegate = AppDelegate::current();
    for (const auto& button : {callendBtn(), shareBtn(), inviteBtn(), meetingBtn(), chatBtn(),
                               videoLayoutBtn(), moreBtn(), muteBtn(), cameraBtn(), fullScreenBtn()})
        setState(button, State::normal);
    for (const std::shared_ptr<pf::ui::View>& hidden :
         {std::shared_ptr<pf::ui::View>(cancelVideo()), speakerView(), recordView(), liveView()})
        setHidden(hidden, true);
    if (auto offset = cancelVideoConstraint()) offset->setConstant(20);
    m_caption->setUp();
    m_share->setUp();
    m_session.setUp();
    m_chatBadge.setUp();
    m_notices->setUp();
    m_tiles->setUp(view()->frame());
    BoolClass::setIsReceivedContent(false);
}

// The panels' colours, corners and shadows, the rename panel's buttons, and the watermark's
// transparency.
void VideoHomeViewController::styleControls() {
    if (auto paging = pageNumberView()) {
        setBackgroundColorR(*paging, 0, 0, 0, 0.4f);
        paging->layer()->setCornerRadius(3);
    }
    for (const std::shared_ptr<pf::ui::View>& shadowed :
         {std::shared_ptr<pf::ui::View>(confInfoView()), std::shared_ptr<pf::ui::View>(changeNameViewBg())})
        if (shadowed) setAroundshadow(*shadowed);
    if (auto rename = changeNameViewBg()) {
        if (auto cancel = std::dynamic_pointer_cast<pf::ui::Button>(rename->viewWithIdentifier("cancelBtn")))
            cancel->setTitle(localized("alert.cancel"));
        if (auto sure = std::dynamic_pointer_cast<pf::ui::Button>(rename->viewWithIdentifier("sureBtn")))
            sure->setTitle(localized("alert.sure"));
    }
    if (auto menu = menuViewBg()) {
        setBackgroundColor(*menu, pf::ui::Color::rgb(28.0 / 255, 30.0 / 255, 32.0 / 255));
        menu->layer()->setCornerRadius(4);
    }
    if (auto badge = msgCount()) {
        setBackgroundColor(*badge, pf::ui::Color::rgb(1, 47.0 / 255, 68.0 / 255));
        badge->layer()->setCornerRadius(6);
    }
    for (const std::shared_ptr<pf::ui::View>& picker : {std::shared_ptr<pf::ui::View>(micDevicesView()),
                                                        std::shared_ptr<pf::ui::View>(cameraDevicesView())})
        if (picker) picker->ensureLayer().setCornerRadius(4);
    setBackgroundColor(*view(), pf::ui::Color::black());
    if (auto toast = hud()) {
        setBackgroundColor(*toast, pf::ui::Color::black());
        toast->layer()->setCornerRadius(10);
        toast->setAlphaValue(0.6);
    }
    if (auto watermark = waterMarkLb()) watermark->setAlphaValue(0.2);
}

void VideoHomeViewController::observeFullScreen() {
    auto weak = pf::weakSelf(this);
    auto& center = pf::NotificationCenter::defaultCenter();
    struct Route {
        const char* name;
        void (VideoHomeViewController::*method)();
    };
    const Route routes[] = {
        {pf::ui::kWindowWillEnterFullScreenNotification, &VideoHomeViewController::windowEnterFullScreen},
        {pf::ui::kWindowWillExitFullScreenNotification, &VideoHomeViewController::windowExitFullScreen},
        {pf::ui::kWindowDidEnterFullScreenNotification, &VideoHomeViewController::windowDidEnterFullScreen},
        {pf::ui::kWindowDidExitFullScreenNotification, &VideoHomeViewController::windowDidExitFullScreen},
    };
    for (const Route& route : routes)
        m_fullScreenObservers.push_back(
            center.addObserver(route.name, nullptr, [weak, method = route.method](const pf::Notification&) {
                if (auto self = weak.lock()) ((*self).*method)();
            }));
}

void VideoHomeViewController::connectParts() {
    auto self = std::static_pointer_cast<VideoHomeViewController>(shared_from_this());
    m_caption->connect({view(), videoBg(), buttomViewBg()});
    m_notices->connect({view(),        hud(),         hudTitle(),     alertViewConstraint(),
                        holdView(),    confInfoBtn(), showLocalBtn(), signalBtn(),
                        muteBtn(),     handBtn(),     recordView(),   liveView(),
                        speakerView(), voteBtn(),     waterMarkLb(),  holdBg(),
                        numberTitle(), meetingBtn(),  groupBtn(),     inviteBtn()},
                       self);
    m_share->connect({view(), shareBtn(), fullScreenBtn(), meetingBtn(), holdBg(), numberTitle()}, self);
    m_tiles->connect({videoBg(), waterMarkLb(), speakerView(), speakerNameLb(), videoLayoutBtn(),
                      cancelVideo(), leftPageBtn(), rightPageBtn(), pageNumberView(), pageNumberValue()},
                     self);
}

// ---- What the parts ask of each other ----

bool VideoHomeViewController::isAudioOnly() const {
    auto audio = m_audioViewBg.lock();
    return audio && !audio->isHidden();
}

bool VideoHomeViewController::isOnHold() const {
    return m_notices->isOnHold();
}

void VideoHomeViewController::showNotice(std::string_view key, std::int64_t seconds) {
    m_notices->showNotice(key, seconds);
}

void VideoHomeViewController::hideTransferBanner() {
    m_notices->hideTransferBanner();
}

std::string VideoHomeViewController::confId() const {
    return m_notices->confId();
}

void VideoHomeViewController::showWatermarkAgain() {
    m_notices->showWatermarkAgain();
}

void VideoHomeViewController::showContent(const std::string& senderName) {
    m_tiles->showContent(senderName);
}

void VideoHomeViewController::hideContent() {
    m_tiles->hideContent();
}

void VideoHomeViewController::relayoutTiles() {
    m_tiles->relayout();
}

void VideoHomeViewController::handOverTiles() {
    m_tiles->handOverTiles();
}

void VideoHomeViewController::requestContentLayout() {
    m_tiles->requestContentLayout();
}

void VideoHomeViewController::requestSpeakerLayout() {
    m_tiles->requestSpeakerLayout();
}

void VideoHomeViewController::hidePaging() {
    m_tiles->hidePaging();
}

void VideoHomeViewController::hideToolBars() {
    m_toolbar.hiddenTool();
}

void VideoHomeViewController::showToolBarsForAWhile() {
    m_toolbar.showToolBars();
    m_toolbar.scheduleHiddenTool();
}

void VideoHomeViewController::stopCaption() {
    m_caption->stopCaption();
}

void VideoHomeViewController::leaveMeetingChat() {
    if (auto chat = chatBtn(); chat && !chat->isHidden()) m_chatBadge.leaveChat("onTransferInfo:");
}

void VideoHomeViewController::hideReceivedContent() {
    m_share->hideReceivedContent();
}

void VideoHomeViewController::stopShareForTransfer() {
    m_share->stopForTransfer();
}

// ---- Appearance and layout ----

void VideoHomeViewController::viewWillAppear() {
    pf::ui::ViewController::viewWillAppear();
    sharedInstance() = std::static_pointer_cast<VideoHomeViewController>(shared_from_this());
    if (auto window = view()->window()) {
        window->setStandardButtonHidden(pf::ui::WindowButton::close, true);
        // Miniaturise and zoom move left into the close button's place. The headless title bar
        // has no button views, so the constraints are kept rather than applied.
        using Attribute = pf::ui::LayoutConstraint::Attribute;
        auto make = [](const char* name, Attribute attribute, double constant) {
            auto made = pf::ui::LayoutConstraint::create({}, attribute, {}, attribute, constant);
            made->setIdentifier(name);
            made->setActive(true);
            return made;
        };
        m_titleButtonConstraints = {
            make("miniaturizeLeft", Attribute::left, 7), make("miniaturizeTop", Attribute::top, 3),
            make("zoomLeft", Attribute::left, 27), make("zoomTop", Attribute::top, 3)};
    }
    m_tiles->viewWillAppear();
}

void VideoHomeViewController::viewDidAppear() {
    pf::ui::ViewController::viewDidAppear();
    if (!BoolClass::getIsInMeeting())
        if (auto window = view()->window()) window->orderOut();
}

void VideoHomeViewController::viewWillDisappear() {
    pf::ui::ViewController::viewWillDisappear();
}

void VideoHomeViewController::viewDidLayout() {
    pf::ui::ViewController::viewDidLayout();
    m_sourcePoint = {0, 0};
    if (auto watermark = waterMarkLb()) rotateByCenter(*watermark);
    m_viewSize = view()->bounds().size;
    m_tiles->layoutPass();
    m_caption->layoutStrip();
}

void VideoHomeViewController::rotateByCenter(pf::ui::View& turned) {
    pf::ui::Layer& layer = turned.ensureLayer();
    const pf::ui::Rect frame = turned.frame();
    layer.setAnchorPoint({0.5, 0.5});
    layer.setPosition({frame.minX() + frame.width() / 2, frame.minY() + frame.height() / 2});
    auto rotation = pf::ui::BasicAnimation::withKeyPath("transform.rotation");
    rotation->fromValue = 0.0;
    rotation->toValue = static_cast<double>(kWatermarkAngle);
    rotation->duration = 0.01;
    rotation->repeatCount = 1;
    rotation->removedOnCompletion = false;
    rotation->fillMode = pf::ui::FillMode::forwards;
    layer.addAnimation(*rotation, "rotationAnimation");
}

// ---- Pointer ----

void VideoHomeViewController::mouseEntered(const pf::ui::Event& event) {
    m_toolbar.mouseEntered(event);
}

void VideoHomeViewController::mouseMoved(const pf::ui::Event& event) {
    m_toolbar.mouseMoved(event);
}

void VideoHomeViewController::mouseExited(const pf::ui::Event& event) {
    m_toolbar.mouseExited(event);
}

void VideoHomeViewController::mouseDown(const pf::ui::Event& event) {
    m_toolbar.mouseDown(event);
}

void VideoHomeViewController::mouseUp(const pf::ui::Event&) {
    m_sourcePoint = {0, 0};
}

void VideoHomeViewController::mouseDragged(const pf::ui::Event&) {}

// ---- The seam's calls, each to its collaborator ----

void VideoHomeViewController::clickCloseInDockNtf() {
    m_toolbar.clickCloseInDockNtf();
}

void VideoHomeViewController::setTimer() {
    m_session.setTimer();
}

void VideoHomeViewController::enterAudioMode() {
    m_session.enterAudioMode();
}

void VideoHomeViewController::enterVideoMode() {
    m_session.enterVideoMode();
}

void VideoHomeViewController::setOnHoldMode(bool onHold) {
    m_notices->setOnHoldMode(onHold);
}

void VideoHomeViewController::onCallEnd(std::shared_ptr<KPCallInfo> info) {
    m_session.onCallEnd(std::move(info));
}

void VideoHomeViewController::needReLogin() {
    m_session.needReLogin();
}

void VideoHomeViewController::checkInEnd() {
    m_notices->checkInEnd();
}

void VideoHomeViewController::onContent(std::shared_ptr<KPContentInfo> info) {
    m_share->onContent(std::move(info));
}

void VideoHomeViewController::onNetworkQuality(float quality) {
    m_notices->onNetworkQuality(quality);
}

void VideoHomeViewController::onWarn(std::shared_ptr<KPWarn> warn) {
    m_notices->onWarn(std::move(warn));
}

void VideoHomeViewController::onLayoutIndication(std::shared_ptr<KPLayoutIndication> indication) {
    m_tiles->onLayoutIndication(std::move(indication));
}

void VideoHomeViewController::onLayoutSpeakerIndication(
    std::shared_ptr<KPLayoutSpeakerIndication> indication) {
    m_tiles->onLayoutSpeakerIndication(std::move(indication));
}

void VideoHomeViewController::onLayoutSiteIndication(std::shared_ptr<KPSite> site) {
    m_tiles->onLayoutSiteIndication(std::move(site));
}

void VideoHomeViewController::onMessageOverlay(std::shared_ptr<KPMessageOverlay> overlay) {
    m_caption->onMessageOverlay(std::move(overlay));
}

void VideoHomeViewController::onRecordingIndication(std::shared_ptr<KPRecordingInfo> info) {
    m_notices->onRecordingIndication(std::move(info));
}

void VideoHomeViewController::onParticipant(std::int32_t count) {
    m_notices->onParticipant(count);
}

void VideoHomeViewController::onMuteSpeakingDetected() {
    m_notices->onMuteSpeakingDetected();
}

void VideoHomeViewController::onMicMutedShow(std::int32_t muted) {
    m_notices->onMicMutedShow(muted);
}

void VideoHomeViewController::onVoteInvitation(std::string voteId) {
    m_notices->onVoteInvitation(std::move(voteId));
}

void VideoHomeViewController::onPageInfo(std::shared_ptr<KPPageInfo> info) {
    m_tiles->onPageInfo(std::move(info));
}

void VideoHomeViewController::onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> options) {
    m_notices->onPeopleWatermarkOptions(std::move(options));
}

void VideoHomeViewController::onAttendenceCheck(std::string attendanceId) {
    m_notices->onAttendenceCheck(std::move(attendanceId));
}

void VideoHomeViewController::onInConfChatOptions(KPChatOptionsType option) {
    m_notices->onInConfChatOptions(option);
}

void VideoHomeViewController::onParticipantHold(std::int32_t waiting) {
    m_notices->onParticipantHold(waiting);
}

void VideoHomeViewController::onConferenceInfo(std::shared_ptr<KPConferenceInfo> info) {
    m_notices->onConferenceInfo(std::move(info));
}

void VideoHomeViewController::onTransferConference(std::string info) {
    m_notices->onTransferConference(std::move(info));
}

void VideoHomeViewController::onTransferInfo(std::shared_ptr<KPTransferInfo> info) {
    m_notices->onTransferInfo(std::move(info));
}

void VideoHomeViewController::onHosterInfo(std::shared_ptr<KPHosterInfo> info) {
    m_notices->onHosterInfo(std::move(info));
}

void VideoHomeViewController::onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> status) {
    m_share->onContentSourceStatusChange(std::move(status));
}

void VideoHomeViewController::shareScreen(std::int32_t displayNumber) {
    m_share->shareScreen(displayNumber);
}

void VideoHomeViewController::shareApplication(std::shared_ptr<KPContentSourceInfo> source) {
    m_share->shareApplication(std::move(source));
}

void VideoHomeViewController::localContentClose() {
    m_share->localContentClose();
}

void VideoHomeViewController::getUserSet() {
    m_session.getUserSet();
}

void VideoHomeViewController::hsjoinSuccess() {
    m_chatBadge.hsjoinSuccess();
}

void VideoHomeViewController::onMessageReciveData(const ChatMessagePreview& message) {
    m_chatBadge.onMessageReciveData(message);
}

// VideoHomeViewController: loading, the hand-over of the tiles to the media SDK, appearance,
// the pointer and the tool bars, and the hold mode.
#include "app/video/VideoHomeViewController.h"

#include "app/bridge/kpsdk.h"
#include "app/core/AppDelegate.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/LanguageTool.h"
#include "app/core/StateHolders.h"
#include "app/core/windowCenter.h"
#include "app/video/KPLayoutManager.h"
#include "app/widgets/AppKitCategories.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"

namespace {

constexpr pf::Millis kToolBarDelayMs = 10'000;
constexpr float kWatermarkAngle = 0.5853981f; // radians, about 33.5 degrees

// The view that last appeared.
std::shared_ptr<VideoHomeViewController>& sharedInstance() {
    static std::shared_ptr<VideoHomeViewController> instance;
    return instance;
}

std::string localized(std::string_view key) {
    return LanguageTool::localizedString(key, "localization");
}

void setState(const std::shared_ptr<QNSTAnswerButton>& button, QNSTAnswerButtonState state) {
    if (button) button->setButtonState(state);
}

template <class V> void setHidden(const std::shared_ptr<V>& view, bool hidden) {
    if (view) view->setHidden(hidden);
}

} // namespace

std::shared_ptr<VideoHomeViewController> VideoHomeViewController::create() {
    return std::shared_ptr<VideoHomeViewController>(new VideoHomeViewController());
}

std::shared_ptr<VideoHomeViewController> VideoHomeViewController::getInstance() {
    return sharedInstance();
}

void VideoHomeViewController::forgetInstanceForTesting() {
    sharedInstance().reset();
}

void VideoHomeViewController::registerScene() {
    pf::ui::Storyboard::registerController("Video", "VideoHomeViewController", [] { return create(); });
}

VideoHomeViewController::~VideoHomeViewController() {
    pf::cancelPreviousPerformRequests(this);
}

void VideoHomeViewController::notYet(const char* method) const {
    DDlogWrapper::info(std::string(kLogTag) + ": " + method + " not yet");
}

// ---- Load ----

void VideoHomeViewController::viewDidLoad() {
    pf::ui::ViewController::viewDidLoad();
    setRootViewAttribute();
    languageLocalization();
    addVideoWindow();
    creatMessageView();
    (void)KPLayoutManager::getInstance(); // the layout table is filled before the first layout
    // Entries and exits of the tool-bar buttons and of the whole view come to this controller,
    // whichever window the pointer comes from; the areas follow their views' visible parts.
    const std::uint32_t options =
        pf::ui::trackingMouseEnteredAndExited | pf::ui::trackingActiveAlways | pf::ui::trackingInVisibleRect;
    auto owner = pf::weakSelf(this);
    const std::shared_ptr<pf::ui::View> tracked[] = {meetingBtn(), videoLayoutBtn(), muteBtn(),
                                                     cameraBtn(),  handBtn(),        view()};
    for (const auto& target : tracked) {
        if (!target) continue;
        auto area = pf::ui::TrackingArea::create(target->bounds(), options, owner);
        target->addTrackingArea(area);
        m_trackingAreas.push_back(area);
    }
    msgPopover = makeMsgCountPopover();
    popover = pf::ui::Popover::create();
    popover->setContentViewController(msgPopover);
    popover->setAnimates(false);
    popover->setBehavior(pf::ui::PopoverBehavior::semitransient);
    setVideo();
}

void VideoHomeViewController::setRootViewAttribute() {
    if (auto paging = pageNumberView()) {
        setBackgroundColorR(*paging, 0, 0, 0, 0.4f);
        paging->layer()->setCornerRadius(3);
    }
    observeFullScreen();
    leaveWindow = GeneralPromptWC::create(PromptCategory::leaveConference, std::string());
    leaveWc = LeaveWC::create(LeaveWC::kNibName);
    for (const std::shared_ptr<pf::ui::View>& shadowed :
         {std::shared_ptr<pf::ui::View>(confInfoView()), std::shared_ptr<pf::ui::View>(changeNameViewBg())})
        if (shadowed) setAroundshadow(*shadowed);
    if (auto rename = changeNameViewBg()) {
        if (auto cancel = std::dynamic_pointer_cast<pf::ui::Button>(rename->viewWithIdentifier("cancelBtn")))
            cancel->setTitle(localized("alert.cancel"));
        if (auto sure = std::dynamic_pointer_cast<pf::ui::Button>(rename->viewWithIdentifier("sureBtn")))
            sure->setTitle(localized("alert.sure"));
    }
    setState(callendBtn(), QNSTAnswerButtonState::normal);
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
    scheduleHiddenTool();
    appDelegate = AppDelegate::current();
    for (const auto& button : {shareBtn(), inviteBtn(), meetingBtn(), chatBtn(), videoLayoutBtn(), moreBtn()})
        setState(button, QNSTAnswerButtonState::normal);
    if (auto toast = hud()) {
        setBackgroundColor(*toast, pf::ui::Color::black());
        toast->layer()->setCornerRadius(10);
        toast->setAlphaValue(0.6);
    }
    setState(muteBtn(), QNSTAnswerButtonState::normal);
    setState(cameraBtn(), QNSTAnswerButtonState::normal);
    setHidden(cancelVideo(), true);
    if (auto offset = cancelVideoConstraint()) offset->setConstant(20);
    setHidden(speakerView(), true);
    setHidden(recordView(), true);
    setHidden(liveView(), true);
    isCanMove = false;
    isNeedAnimation = false;
    isShowButtomBg = true;
    isMainVenue = true;
    isshowNotworkAlert = true;
    BoolClass::setIsShareScreene(false);
    if (auto share = shareBtn()) {
        share->setTitle(localized("video.share"));
        share->setImage(pf::ui::Image::named("share_content"));
    }
    isshowLocal = true;
    isMuteforEnd = isJoinHS = isOnHold = isFullScreen = isRecivedMute = isShowWater = isHideLocal = false;
    setHidden(holdView(), true);
    muteArr.clear();
    remoteList.clear();
    contentWindow = VideoController::create(VideoTileType::content, view()->frame());
    contentWindow->view()->setHidden(true);
    BoolClass::setIsReceivedContent(false);
    if (!attendenceCheckAlert)
        attendenceCheckAlert = GeneralPromptWC::create(PromptCategory::attendenceCheck, std::string());
    if (auto watermark = waterMarkLb()) watermark->setAlphaValue(0.2);
    setState(fullScreenBtn(), QNSTAnswerButtonState::normal);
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

void VideoHomeViewController::addVideoWindow() {
    auto video = videoBg();
    auto root = view();
    for (int i = 0; i < 9; ++i) {
        remotVideoController = VideoController::create(VideoTileType::remote, {100.0 * i, 100, 0, 0});
        if (video) video->addSubview(remotVideoController->view());
        remoteArr[i] = remotVideoController->videoView().get();
        remoteList.push_back(remotVideoController);
        // The watermark and the hold banner stay above the video area.
        auto watermark = waterMarkLb();
        auto audio = audioViewBg();
        auto hold = holdView();
        if (watermark && audio) root->addSubview(watermark, pf::ui::View::Ordering::above, audio);
        if (hold && watermark) root->addSubview(hold, pf::ui::View::Ordering::above, watermark);
    }
    if (video) video->addSubview(contentWindow->view());
}

void VideoHomeViewController::creatMessageView() {
    const double width = videoBg() ? videoBg()->bounds().width() : view()->bounds().width();
    m_messageView = pf::ui::View::create({0, 300, width, 40});
    m_messageView->setIdentifier("messageView");
    setBackgroundColor(*m_messageView, pf::ui::Color::rgb(67.0 / 255, 129.0 / 255, 1));
    m_messageView->setHidden(true);
    if (auto bottom = buttomViewBg())
        view()->addSubview(m_messageView, pf::ui::View::Ordering::below, bottom);
    else
        view()->addSubview(m_messageView);
    for (auto* field : {&m_messageField, &m_staticField}) {
        *field = pf::ui::TextField::create({0, 0, width, 40});
        (*field)->setFont(pf::ui::Font::systemFont(15));
        (*field)->setTextColor(pf::ui::Color::whiteColor());
        (*field)->setDrawsBackground(false);
        (*field)->setEditable(false);
        (*field)->setSelectable(false);
        (*field)->setBordered(false);
        (*field)->setBezeled(false);
        (*field)->setHidden(true);
        m_messageView->addSubview(*field);
    }
    m_messageField->setIdentifier("messageField");
    m_staticField->setIdentifier("staticField");
    m_staticField->setAlignment(pf::ui::TextAlignment::center);
}

void VideoHomeViewController::setVideo() {
    isSetRemote = true;
    DDlogWrapper::info("[Info] 10031 Set Remot Video Window");
    auto& sdk = kpsdk::shared();
    sdk.kp_setRemoteVideoWindows(remoteArr.data(), 9);
    sdk.kp_setRemoteContentWindow(contentWindow->videoView().get());
}

// ---- Appearance ----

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
    // The tiles' views appear with this view: each applies the stored name size.
    for (const auto& tile : remoteList)
        tile->viewWillAppear();
    if (contentWindow) contentWindow->viewWillAppear();
}

void VideoHomeViewController::viewDidAppear() {
    pf::ui::ViewController::viewDidAppear();
    if (!BoolClass::getIsInMeeting())
        if (auto window = view()->window()) window->orderOut();
}

void VideoHomeViewController::viewWillDisappear() {
    pf::ui::ViewController::viewWillDisappear();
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

// ---- Pointer and tool bars ----

void VideoHomeViewController::showToolBars() {
    setHidden(buttomViewBg(), false);
    setHidden(topViewBg(), false);
}

void VideoHomeViewController::scheduleHiddenTool() {
    pf::cancelPreviousPerformRequests(this);
    auto weak = pf::weakSelf(this);
    pf::performAfterDelay(this, kToolBarDelayMs, [weak] {
        if (auto self = weak.lock()) self->hiddenTool();
    });
}

void VideoHomeViewController::mouseEntered(const pf::ui::Event& event) {
    if (event.window.lock() == view()->window()) {
        if (!isOnHold) showToolBars();
        scheduleHiddenTool();
    } else {
        isCanMove = true;
    }
}

void VideoHomeViewController::mouseExited(const pf::ui::Event&) {
    isCanMove = false;
}

void VideoHomeViewController::mouseDown(const pf::ui::Event&) {
    if (isCanMove) return;
    setHidden(confInfoView(), true);
    isShowButtomBg = !isShowButtomBg;
    setHidden(cameraDevicesView(), true);
    setHidden(micDevicesView(), true);
    if (isShowButtomBg) {
        if (!isOnHold) showToolBars();
        scheduleHiddenTool();
    } else {
        pf::cancelPreviousPerformRequests(this);
        setHidden(buttomViewBg(), true);
        setHidden(topViewBg(), true);
        setHidden(menuViewBg(), true);
        if (auto listener = kpsdk::shared().delegate()) listener->ui_hideDeviceView(true);
    }
    if (ui_layoutMode == 2 && !remoteList.empty()) remotVideoController = remoteList[0];
}

void VideoHomeViewController::mouseUp(const pf::ui::Event&) {
    sourcePoint = {0, 0};
}

void VideoHomeViewController::mouseDragged(const pf::ui::Event&) {}

void VideoHomeViewController::hiddenTool() {
    auto shown = [](const auto& view) { return view && !view->isHidden(); };
    if (isCanMove || shown(cameraDevicesView()) || shown(micDevicesView())) return;
    isShowButtomBg = false;
    setHidden(buttomViewBg(), true);
    setHidden(topViewBg(), true);
    setHidden(menuViewBg(), true);
    pf::cancelPreviousPerformRequests(this);
    if (popover && popover->isShown()) popover->close();
}

// ---- Hold ----

void VideoHomeViewController::setOnHoldMode(bool onHold) {
    auto small = windowCenter::shared().getLocalWC();
    auto smallWindow = small.ok() && small.value() ? small.value()->window() : nullptr;
    if (onHold) {
        isOnHold = true;
        setHidden(leftPageBtn(), true);
        setHidden(rightPageBtn(), true);
        setHidden(pageNumberView(), true);
        if (auto banner = holdView()) {
            banner->setHidden(false);
            banner->changeTitle(HoldTypes::hold);
        }
        if (smallWindow) smallWindow->orderOut();
        setHidden(confInfoBtn(), true);
        hiddenLocal();
        hiddenTool();
        return;
    }
    isOnHold = false;
    setHidden(holdView(), true);
    setHidden(confInfoBtn(), false);
    auto audio = audioViewBg();
    if (smallWindow) {
        if (audio && !audio->isHidden())
            smallWindow->orderOut();
        else
            smallWindow->orderFront();
    }
    setHidden(showLocalBtn(), true);
}

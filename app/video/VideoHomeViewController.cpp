// VideoHomeViewController: loading (the set-up of the controls, the parts connected to their
// views, the tiles, the caption strip, the tracking areas and the preview), appearance, the layout
// pass, the pointer, the seam's calls and the parts' requests handed to the part concerned, and
// the tear-down of a call that ended or of a forced re-login.
#include "app/video/VideoHomeViewController.h"

#include "app/bridge/kpsdk.h"
#include "app/core/AppDelegate.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/StringExtensions.h"
#include "app/video/KPLayoutManager.h"
#include "app/widgets/AppKitCategories.h"
#include "app/widgets/OutletHelpers.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"

namespace {

using outlet::setHidden;
using outlet::setState;
using State = QNSTAnswerButtonState;
using Window = windowCenter::Window;

constexpr float kWatermarkAngle = 0.5853981f; // radians, about 33.5 degrees
// Posted when the call's windows close; nothing in the application observes it yet.
constexpr const char* kCloseScreenWindowNotification = "CLOSESCREENWINDOW";

// The view that last appeared.
std::shared_ptr<VideoHomeViewController>& sharedInstance() {
    // A strong reference: the view stays alive after its window has gone, until another one
    // appears or the test reset lets it go. It is returned by reference so that viewWillAppear can
    // replace it.
    static std::shared_ptr<VideoHomeViewController> instance;
    return instance;
}

// The call's other windows: statistics, the small video, the share control window (its timer
// stopped) and the frame around a shared application window.
void hideCallWindows(std::string_view caller) {
    // Only windows already made are touched, so the end of a call does not build a window just to
    // hide it.
    windowCenter::shared().orderOutIfCreated(Window::signalWindow);
    windowCenter::shared().orderOutIfCreated(Window::localWC);
    InCallShare::hideShareWindows(caller);
}

// The in-call web pages and the share picker.
void hideCallPages() {
    // A new page that can be opened during a call has to be added here, or it stays on the screen
    // when the call ends.
    for (Window page : {Window::webInviteWindow, Window::webGroupWindow, Window::webConfControlWindow,
                        Window::webVoteWindow, Window::shareContentManagerWindow})
        windowCenter::shared().orderOutIfCreated(page);
}

// The meeting's chat ends: both local stores emptied (only their sizes go to the log, never
// their contents), the listeners told, and the chat signed out.
void endMeetingChat(ChatServicesSeam& chat) {
    // The stores are emptied first, then the listeners are told, then the chat signs out and its
    // flag is cleared. A listener told of the end therefore finds the stores already emptied, and
    // sign-out has not been asked for yet.
    if (auto counts = chat.purgeLocalStores())
        DDlogWrapper::info("[Info] chat stores emptied: " + std::to_string(counts->messages) + " messages, " +
                           std::to_string(counts->members) + " member mappings");
    else
        DDlogWrapper::info("[Info] chat stores emptied");
    chat.notifyCallEnd();
    chat.logout();
    BoolClass::setIsIMLogin(false);
}

} // namespace

std::shared_ptr<VideoHomeViewController> VideoHomeViewController::create() {
    // Controllers start out in a shared_ptr here, because connectParts, viewWillAppear and
    // tearDownCall call shared_from_this, which throws without one.
    return std::shared_ptr<VideoHomeViewController>(new VideoHomeViewController());
}

VideoHomeViewController::~VideoHomeViewController() = default;

// Null until a view has appeared for the first time, so callers must test it.
std::shared_ptr<VideoHomeViewController> VideoHomeViewController::getInstance() {
    return sharedInstance();
}

void VideoHomeViewController::forgetInstanceForTesting() {
    // The static reference outlives a single test; without this reset the next test would start
    // with the view of the one before.
    sharedInstance().reset();
}

void VideoHomeViewController::registerScene() {
    // Gives the storyboard a factory for this scene. It has to run before the scene is asked for
    // by these two names.
    pf::ui::Storyboard::registerController("Video", "VideoHomeViewController", [] { return create(); });
}

// ---- Load ----

void VideoHomeViewController::viewDidLoad() {
    pf::ui::ViewController::viewDidLoad();
    // Comes before the other steps because it sets up the session, the tiles, the caption and the
    // chat badge, which the calls below then use.
    setRootViewAttribute();
    m_session->languageLocalization();
    m_tiles->addVideoWindow();
    // Follows addVideoWindow, so the stacking is settled once the tiles' windows have been added.
    keepOverlaysAbove();
    m_caption->creatMessageView();
    (void)KPLayoutManager::getInstance(); // the layout table is filled before the first layout
    trackPointer();
    m_chatBadge->makePopover();
    // The preview comes last, when the tiles, the overlays and the layout table are all in place.
    m_tiles->setVideo();
}

void VideoHomeViewController::keepOverlaysAbove() {
    auto root = view();
    auto watermark = waterMarkLb();
    auto audio = audioViewBg();
    auto hold = holdView();
    // Adding a view that is already a subview moves it. The watermark is put above the audio panel
    // first and the hold view above the watermark second, giving audio, watermark, hold from the
    // bottom up. In the other order the watermark could move away from under the hold view. A step
    // with a missing view is skipped.
    if (watermark && audio) root->addSubview(watermark, pf::ui::View::Ordering::above, audio);
    if (hold && watermark) root->addSubview(hold, pf::ui::View::Ordering::above, watermark);
}

// Entries and exits of the tool-bar buttons and of the whole view come to this controller,
// whichever window the pointer comes from; the areas follow their views' visible parts. The
// whole view's area also reports moves, so the bars come back on any move within the window,
// not only when the pointer crosses into another view.
void VideoHomeViewController::trackPointer() {
    // Active always means that entries and exits are reported even when the window is not key or
    // the application is in the background.
    const std::uint32_t options =
        pf::ui::trackingMouseEnteredAndExited | pf::ui::trackingActiveAlways | pf::ui::trackingInVisibleRect;
    // The areas get a weak owner, so they do not keep the controller alive.
    auto owner = pf::weakSelf(this);
    const std::shared_ptr<pf::ui::View> tracked[] = {meetingBtn(), videoLayoutBtn(), muteBtn(),
                                                     cameraBtn(),  handBtn(),        view()};
    for (const auto& target : tracked) {
        if (!target) continue;
        // Only the whole view asks for moves; the buttons report entries and exits alone.
        const std::uint32_t moves = target == view() ? std::uint32_t{pf::ui::trackingMouseMoved} : 0u;
        auto area = pf::ui::TrackingArea::create(target->bounds(), options | moves, owner);
        target->addTrackingArea(area);
        m_trackingAreas.push_back(area);
    }
}

// The controls' looks and starting states, then each collaborator's state between calls.
void VideoHomeViewController::setRootViewAttribute() {
    // Looks and observers come first, then the tool bar with its hiding scheduled, then the
    // starting states, and the other parts' own set-up after that.
    styleControls();
    observeFullScreen();
    m_toolbar->setUp();
    m_toolbar->scheduleHiddenTool();
    m_appDelegate = AppDelegate::current();
    for (const auto& button : {callendBtn(), shareBtn(), inviteBtn(), meetingBtn(), chatBtn(),
                               videoLayoutBtn(), moreBtn(), muteBtn(), cameraBtn(), fullScreenBtn()})
        setState(button, State::normal);
    // A braced list in a loop needs one element type, hence the cast of cancelVideo to a plain
    // view. These four start hidden and are shown when the call gives a reason.
    for (const std::shared_ptr<pf::ui::View>& hidden :
         {std::shared_ptr<pf::ui::View>(cancelVideo()), speakerView(), recordView(), liveView()})
        setHidden(hidden, true);
    if (auto offset = cancelVideoConstraint()) offset->setConstant(20);
    m_caption->setUp();
    m_share->setUp();
    m_session->setUp();
    m_chatBadge->setUp();
    m_notices->setUp();
    // The tiles start from the frame the view has at load; later sizes reach them through
    // viewDidLayout.
    m_tiles->setUp(view()->frame());
    // Starts false because changeLayout reads it to choose between switching the layout itself and
    // asking the SDK.
    BoolClass::setIsReceivedContent(false);
}

// The panels' colours, corners and shadows, the rename panel's buttons, and the watermark's
// transparency.
void VideoHomeViewController::styleControls() {
    if (auto paging = pageNumberView()) {
        // The 0.4 is the opacity of the background colour only, so the page number on it stays
        // fully visible.
        setBackgroundColorR(*paging, 0, 0, 0, 0.4f);
        paging->layer()->setCornerRadius(3);
    }
    for (const std::shared_ptr<pf::ui::View>& shadowed :
         {std::shared_ptr<pf::ui::View>(confInfoView()), std::shared_ptr<pf::ui::View>(changeNameViewBg())})
        if (shadowed) setAroundshadow(*shadowed);
    if (auto rename = changeNameViewBg()) {
        // The buttons are found by identifier and then cast. A wrong identifier or another kind of
        // view gives null, and the title is left as it was.
        if (auto cancel = std::dynamic_pointer_cast<pf::ui::Button>(rename->viewWithIdentifier("cancelBtn")))
            cancel->setTitle(localized("alert.cancel"));
        if (auto sure = std::dynamic_pointer_cast<pf::ui::Button>(rename->viewWithIdentifier("sureBtn")))
            sure->setTitle(localized("alert.sure"));
    }
    if (auto menu = menuViewBg()) {
        // Colour parts run from 0 to 1, so 28 of 255 becomes about 0.11. The decimal point
        // matters: 28 / 255 in whole numbers would be 0.
        setBackgroundColor(*menu, pf::ui::Color::rgb(28.0 / 255, 30.0 / 255, 32.0 / 255));
        menu->layer()->setCornerRadius(4);
    }
    if (auto badge = msgCount()) {
        setBackgroundColor(*badge, pf::ui::Color::rgb(1, 47.0 / 255, 68.0 / 255));
        badge->layer()->setCornerRadius(6);
    }
    // No background is set on the pickers here, so nothing earlier in this method has touched
    // their layer; ensureLayer is used in place of layer().
    for (const std::shared_ptr<pf::ui::View>& picker : {std::shared_ptr<pf::ui::View>(micDevicesView()),
                                                        std::shared_ptr<pf::ui::View>(cameraDevicesView())})
        if (picker) picker->ensureLayer().setCornerRadius(4);
    setBackgroundColor(*view(), pf::ui::Color::black());
    if (auto toast = hud()) {
        setBackgroundColor(*toast, pf::ui::Color::black());
        toast->layer()->setCornerRadius(10);
        // Unlike the paging panel's colour, this applies to the whole view, its text included.
        toast->setAlphaValue(0.6);
    }
    if (auto watermark = waterMarkLb()) watermark->setAlphaValue(0.2);
}

void VideoHomeViewController::observeFullScreen() {
    // Held weakly, so the notification centre does not keep the controller alive, and a
    // notification that comes after it has gone does nothing.
    auto weak = pf::weakSelf(this);
    auto& center = pf::NotificationCenter::defaultCenter();
    struct Route {
        const char* name;
        void (VideoHomeViewController::*method)();
    };
    // Two stages each way: the "will" notifications switch the flag and the button's look at once,
    // and the "did" ones handle what needs the window's final size, such as the watermark.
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
    // Passed to the parts as the way back to this controller, through which they reach one
    // another.
    auto self = std::static_pointer_cast<VideoHomeViewController>(shared_from_this());
    // Fields named this way must stand in the order the struct declares them, or the code does not
    // compile. A field left out does compile and is simply empty, so a new view must be added both
    // in the struct and here.
    m_tiles->connect({.videoBg = videoBg(),
                      .waterMarkLb = waterMarkLb(),
                      .speakerView = speakerView(),
                      .speakerNameLb = speakerNameLb(),
                      .videoLayoutBtn = videoLayoutBtn(),
                      .cancelVideo = cancelVideo(),
                      .leftPageBtn = leftPageBtn(),
                      .rightPageBtn = rightPageBtn(),
                      .pageNumberView = pageNumberView(),
                      .pageNumberValue = pageNumberValue()},
                     self);
    // holdBg, numberTitle and meetingBtn go to the notices as well, so a change to how the share
    // part treats them must be checked against that part.
    m_share->connect({.root = view(),
                      .shareBtn = shareBtn(),
                      .fullScreenBtn = fullScreenBtn(),
                      .meetingBtn = meetingBtn(),
                      .holdBg = holdBg(),
                      .numberTitle = numberTitle()},
                     self);
    // Beyond its own buttons the tool bar gets the panels, the pickers and their constraints,
    // because it opens, sizes and closes them.
    m_toolbar->connect({.root = view(),
                        .topViewBg = topViewBg(),
                        .buttomViewBg = buttomViewBg(),
                        .menuViewBg = menuViewBg(),
                        .muteBtn = muteBtn(),
                        .cameraBtn = cameraBtn(),
                        .shareBtn = shareBtn(),
                        .meetingBtn = meetingBtn(),
                        .chatBtn = chatBtn(),
                        .msgCount = msgCount(),
                        .videoLayoutBtn = videoLayoutBtn(),
                        .handBtn = handBtn(),
                        .moreBtn = moreBtn(),
                        .callendBtn = callendBtn(),
                        .cancelVideo = cancelVideo(),
                        .switchAudioBtn = switchAudioBtn(),
                        .changeNameBtn = changeNameBtn(),
                        .exitAudioBtn = exitAudioBtn(),
                        .showLocalBtn = showLocalBtn(),
                        .voteBtn = voteBtn(),
                        .inviteBtn = inviteBtn(),
                        .leftPageBtn = leftPageBtn(),
                        .rightPageBtn = rightPageBtn(),
                        .groupBtn = groupBtn(),
                        .micDevicesBtn = micDevicesBtn(),
                        .cameraDevicesBtn = cameraDevicesBtn(),
                        .fullScreenBtn = fullScreenBtn(),
                        .confInfoBtn = confInfoBtn(),
                        .signalBtn = signalBtn(),
                        .micDevicesView = micDevicesView(),
                        .cameraDevicesView = cameraDevicesView(),
                        .micConstraint = micConstraint(),
                        .micWidthConstraint = micWidthConstraint(),
                        .videoConstraint = videoConstraint(),
                        .videoWidthConstraint = videoWidthConstraint(),
                        .changeNameViewBg = changeNameViewBg(),
                        .confInfoView = confInfoView(),
                        .confInfoViewWidth = confInfoViewWidth(),
                        .confInfoViewHeight = confInfoViewHeight()},
                       self);
    // Several buttons here belong to the tool bar too: what the meeting reports can change them
    // just as a click can.
    m_notices->connect({.root = view(),
                        .hud = hud(),
                        .hudTitle = hudTitle(),
                        .alertViewConstraint = alertViewConstraint(),
                        .holdView = holdView(),
                        .confInfoBtn = confInfoBtn(),
                        .showLocalBtn = showLocalBtn(),
                        .signalBtn = signalBtn(),
                        .muteBtn = muteBtn(),
                        .handBtn = handBtn(),
                        .recordView = recordView(),
                        .liveView = liveView(),
                        .speakerView = speakerView(),
                        .voteBtn = voteBtn(),
                        .waterMarkLb = waterMarkLb(),
                        .holdBg = holdBg(),
                        .numberTitle = numberTitle(),
                        .meetingBtn = meetingBtn(),
                        .groupBtn = groupBtn(),
                        .inviteBtn = inviteBtn()},
                       self);
    // The caption gets three views and no controller, so it is given no way to call back.
    m_caption->connect({.root = view(), .videoBg = videoBg(), .buttomViewBg = buttomViewBg()});
    // Much of the tool bar is listed again, since the session also works on these buttons when the
    // mode or the language changes.
    m_session->connect({.audioViewBg = audioViewBg(),
                        .exitAudioTitle = exitAudioTitle(),
                        .speakerView = speakerView(),
                        .menuViewBg = menuViewBg(),
                        .encryptedImg = encryptedImg(),
                        .timerLb = timerLb(),
                        .recordView = recordView(),
                        .recordImg = recordImg(),
                        .recordLb = recordLb(),
                        .liveLb = liveLb(),
                        .showLocalBtn = showLocalBtn(),
                        .muteBtn = muteBtn(),
                        .cameraBtn = cameraBtn(),
                        .switchAudioBtn = switchAudioBtn(),
                        .changeNameBtn = changeNameBtn(),
                        .voteBtn = voteBtn(),
                        .callendBtn = callendBtn(),
                        .meetingBtn = meetingBtn(),
                        .chatBtn = chatBtn(),
                        .videoLayoutBtn = videoLayoutBtn(),
                        .inviteBtn = inviteBtn(),
                        .shareBtn = shareBtn(),
                        .moreBtn = moreBtn(),
                        .cancelVideo = cancelVideo(),
                        .handBtn = handBtn(),
                        .groupBtn = groupBtn(),
                        .changeNameViewBg = changeNameViewBg(),
                        .micDevicesView = micDevicesView(),
                        .cameraDevicesView = cameraDevicesView()},
                       self);
    // The service notice is the one view here whose field has a different name from its outlet,
    // apart from the root views above.
    m_chatBadge->connect({.chatBtn = chatBtn(),
                          .msgCount = msgCount(),
                          .menuViewBg = menuViewBg(),
                          .moreBtn = moreBtn(),
                          .serviceNotice = chatServiceLb()},
                         self);
}

// ---- Appearance and layout ----

void VideoHomeViewController::viewWillAppear() {
    pf::ui::ViewController::viewWillAppear();
    // From here on getInstance gives this view, and the one that appeared before is let go.
    sharedInstance() = std::static_pointer_cast<VideoHomeViewController>(shared_from_this());
    if (auto window = view()->window()) {
        // With the close button hidden, the title bar offers no way to close the window in the
        // middle of a call.
        window->setStandardButtonHidden(pf::ui::WindowButton::close, true);
        // Miniaturise and zoom move left into the close button's place. The headless title bar
        // has no button views, so the constraints are kept rather than applied.
        using Attribute = pf::ui::LayoutConstraint::Attribute;
        // Both items are left empty because there are no button views to name; the identifier
        // tells the constraints apart.
        auto make = [](const char* name, Attribute attribute, double constant) {
            auto made = pf::ui::LayoutConstraint::create({}, attribute, {}, attribute, constant);
            made->setIdentifier(name);
            made->setActive(true);
            return made;
        };
        // Zoom sits 20 to the right of miniaturise, at 27 against 7, and both are 3 from the top.
        // The whole set is assigned anew, so repeated appearances do not pile up constraints.
        m_titleButtonConstraints = {
            make("miniaturizeLeft", Attribute::left, 7), make("miniaturizeTop", Attribute::top, 3),
            make("zoomLeft", Attribute::left, 27), make("zoomTop", Attribute::top, 3)};
    }
    m_tiles->viewWillAppear();
}

void VideoHomeViewController::viewDidAppear() {
    pf::ui::ViewController::viewDidAppear();
    // Outside a meeting the window goes away again as soon as it appears. The meeting flag must
    // therefore be set before the view is shown for a call, or the call's window vanishes.
    if (!BoolClass::getIsInMeeting())
        if (auto window = view()->window()) window->orderOut();
}

// The shared instance is not given up here, so getInstance still returns this view after it has
// left the screen.
void VideoHomeViewController::viewWillDisappear() {
    pf::ui::ViewController::viewWillDisappear();
}

void VideoHomeViewController::viewDidLayout() {
    pf::ui::ViewController::viewDidLayout();
    // A layout pass forgets the pointer's starting point, as releasing the button does.
    m_sourcePoint = {0, 0};
    // Turned again at each pass, because the centre it turns about is worked out from the frame,
    // which layout may have changed.
    if (auto watermark = waterMarkLb()) rotateByCenter(*watermark);
    // Stored before the parts lay themselves out; the tiles go first and the caption strip after
    // them.
    m_viewSize = view()->bounds().size;
    m_tiles->layoutPass();
    m_caption->layoutStrip();
}

void VideoHomeViewController::rotateByCenter(pf::ui::View& turned) {
    pf::ui::Layer& layer = turned.ensureLayer();
    // Read before the anchor is moved, since the new position is worked out from it.
    const pf::ui::Rect frame = turned.frame();
    layer.setAnchorPoint({0.5, 0.5});
    // Position says where the anchor point lies, so moving the anchor to the middle without this
    // would shift the view. A frame at (100, 50) of 200 by 40 gets the position (200, 70).
    layer.setPosition({frame.minX() + frame.width() / 2, frame.minY() + frame.height() / 2});
    // The turn exists only as an animation: it runs from 0 to the angle in a hundredth of a
    // second, and because it is kept after completion and filled forwards, the view stays turned.
    // Removing either setting would let it snap back upright.
    auto rotation = pf::ui::BasicAnimation::withKeyPath("transform.rotation");
    rotation->fromValue = 0.0;
    rotation->toValue = static_cast<double>(kWatermarkAngle);
    rotation->duration = 0.01;
    rotation->repeatCount = 1;
    rotation->removedOnCompletion = false;
    rotation->fillMode = pf::ui::FillMode::forwards;
    // The fixed key makes a new turn replace the one before, so repeated layout passes do not
    // stack animations.
    layer.addAnimation(*rotation, "rotationAnimation");
}

// ---- Pointer ----

void VideoHomeViewController::mouseUp(const pf::ui::Event&) {
    m_sourcePoint = {0, 0};
}

// Dragging is swallowed: nothing is done, and the event is not passed to the base class.
void VideoHomeViewController::mouseDragged(const pf::ui::Event&) {}

// ---- The seam's calls, each to its part ----

void VideoHomeViewController::onCallEnd(std::shared_ptr<KPCallInfo>) {
    // Run from the main loop and not inside the SDK's call, and only if the view still exists by
    // then. The call's information is not used.
    pf::dispatchMain([weak = pf::weakSelf(this)] {
        if (auto self = weak.lock()) self->tearDownCall(TearDown::callEnd);
    });
}

void VideoHomeViewController::onLayoutIndication(std::shared_ptr<KPLayoutIndication> indication) {
    // This call and the forwarding ones below run in the caller's own turn, without the hop to the
    // main loop that onCallEnd makes.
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

void VideoHomeViewController::onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> options) {
    m_notices->onPeopleWatermarkOptions(std::move(options));
}

void VideoHomeViewController::onAttendenceCheck(std::string attendanceId) {
    m_notices->onAttendenceCheck(std::move(attendanceId));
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

void VideoHomeViewController::shareApplication(std::shared_ptr<KPContentSourceInfo> source) {
    m_share->shareApplication(std::move(source));
}

void VideoHomeViewController::onMessageReciveData(const ChatMessagePreview& message) {
    m_chatBadge->onMessageReciveData(message);
}

// ---- The end of a call ----

// The tear-down, each part in its turn: the chat's listener and window, (leaving the meeting,) the
// leave prompt, full screen, the call's windows, the meeting's notices, panels and controls, the
// web pages and prompts, the caption, the rename panel, the tiles (their places, names, marks and
// the engine's videos), the chat, video mode and the "more" panel, the share button, the flags, the
// in-call window, the timer, the tiles' places once more, and the window the user goes back to.
void VideoHomeViewController::tearDownCall(TearDown reason) {
    // Names the reason in log lines. Both reasons take the same path and differ only in leaving
    // the conference and in the login flag.
    const char* caller = reason == TearDown::reLogin ? "needReLogin" : "onCallEnd:";
    // Serves as the listener to remove, and keeps the view alive until the tear-down is done.
    auto self = std::static_pointer_cast<VideoHomeViewController>(shared_from_this());
    auto chat = seam::handler<ChatServicesSeam>(caller);
    if (chat) {
        // The listener goes first, so that no chat message reaches a view that is being taken
        // apart. Without a chat handler the tear-down goes on, and chat is tested again further
        // down.
        chat->removeListener(self);
        chat->resetChatWindow();
    }
    // Only a forced re-login still has a conference to leave; on a call end the call is already
    // over.
    if (reason == TearDown::reLogin) kpsdk::shared().kp_leaveConference();
    m_toolbar->closeLeavePrompt();
    // Full screen is left early, well before the in-call window itself is ordered out.
    m_share->leaveFullScreen();
    hideCallWindows(caller);
    pf::NotificationCenter::defaultCenter().post(kCloseScreenWindowNotification);
    m_notices->hideMeetingNotices();
    m_toolbar->closePanels();
    m_tiles->hideCallControls();
    m_session->forgetMinimised();
    hideCallPages();
    m_notices->hideAttendancePrompt();
    m_caption->hideStrip(); // whether captions animate stays as the caption's handlers left it
    m_toolbar->closeRenamePanel();
    m_tiles->clearTileFrames();
    m_tiles->forgetCall();
    // Needs both the setting and a chat handler. Otherwise the stores, the chat's sign-in and its
    // flag stay as they are.
    if (Parameter::getParameterWithBool(Parameter::chatInConference) && chat) endMeetingChat(*chat);
    m_session->enterVideoMode();
    m_toolbar->closeMenu();
    // The flag is cleared before the button is reset, so anything that reads it from here on sees
    // no share.
    BoolClass::setIsShareScreene(false);
    m_share->resetShareButton();
    // viewDidAppear reads this flag: once it is false, a view that appears again takes its window
    // off the screen.
    BoolClass::setIsInMeeting(false);
    m_chatBadge->chatEnded();
    m_notices->resetForCallEnd();
    m_tiles->hideContent();
    BoolClass::setIsReceivedContent(false);
    if (auto inCallWindow = view()->window()) inCallWindow->orderOut();
    // The small video was already hidden near the start; it is hidden again here because the
    // return to video mode has run since.
    windowCenter::shared().orderOutIfCreated(Window::localWC);
    toolsFile::stopTimer();
    // The second clearing, after video mode and the hidden content have had their turn, leaves no
    // tile places for the next call.
    m_tiles->clearTileFrames();
    // Cleared before the test below, so a forced re-login always ends at the login window and not
    // at the home window.
    if (reason == TearDown::reLogin) BoolClass::setIsLogin(false);
    if (BoolClass::getIsLogin()) {
        DDlogWrapper::info("[Info] 10037 leave meeting go to home window");
        (void)windowCenter::shared().opHomeWin(true, false);
    } else {
        DDlogWrapper::info("[Info] 10038 leave meeting go to login window");
        // The login window is asked for by a notification and not opened from here, so an observer
        // must be in place for it to show.
        pf::NotificationCenter::defaultCenter().post(kShowLoginWindowNotification);
    }
}

// ---- What the parts ask of each other ----

bool VideoHomeViewController::isAudioOnly() const {
    // The panel's visibility is the only record of the mode read here. A missing panel counts as
    // video.
    auto audio = m_audioViewBg.lock();
    return audio && !audio->isHidden();
}

ToolbarState VideoHomeViewController::toolbarState(CallMode mode) const {
    // Put together afresh at each call, so a changed setting or chat state shows the next time the
    // buttons are drawn.
    return {mode, m_chatBadge->isJoinHS(), CallPermissions::fromSettings()};
}

void VideoHomeViewController::showToolbarButtons() {
    m_toolbar->showButtons(toolbarState(isAudioOnly() ? CallMode::audioOnly : CallMode::video));
}

void VideoHomeViewController::showChatButton() {
    // Same state as showToolbarButtons, but the scope limits the change to the chat button and
    // leaves the others as they are.
    m_toolbar->showButtons(toolbarState(isAudioOnly() ? CallMode::audioOnly : CallMode::video),
                           ToolbarScope::chatOnly);
}

void VideoHomeViewController::showToolBarsForAWhile() {
    m_toolbar->showToolBars();
    // Scheduled after the bars are shown, so that they go away again if nothing else happens.
    m_toolbar->scheduleHiddenTool();
}

std::shared_ptr<ChatMessageListener> VideoHomeViewController::chatListener() {
    // The controller is itself the listener, so this is the same object that tearDownCall removes
    // from the chat.
    return std::static_pointer_cast<VideoHomeViewController>(shared_from_this());
}

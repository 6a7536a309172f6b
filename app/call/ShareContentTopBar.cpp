// ShareContentTopBar: its nib, the slide, the countdown and the pointer tracking.
#include "app/call/ShareContentTopBar.h"

#include <string>
#include <vector>

#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Color.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace {

// The bar's background and its buttons, left to right; the device buttons are the small
// arrows beside the microphone and the camera.
constexpr double kBarWidth = 680, kBarHeight = 88, kInset = 16, kSpacing = 8;
// The nine buttons take 580 (80 + 72 + 20 + 72 + 20 + 100 + 3 × 72), the eight gaps between them
// 64 and the two insets 32. That is 676 of the bar's 680, so another or a wider button also needs
// a wider bar.
constexpr double kButtonHeight = 60, kButtonWidth = 72, kArrowWidth = 20, kSoundWidth = 80,
                 kMeetingWidth = 100;
constexpr double kNameTabWidth = 240;
constexpr double kBadgeSize = 20;
const pf::ui::Color kBarColour = pf::ui::Color::rgb255(38, 38, 38, 0.9);

// Only the size counts here; the row gives the button its place when it is laid out.
std::shared_ptr<QNSTAnswerButton> stateButton(const char* name, double width) {
    auto button = QNSTAnswerButton::create({0, 0, width, kButtonHeight});
    button->setIdentifier(name);
    return button;
}

std::shared_ptr<pf::ui::Button> plainButton(const char* name) {
    auto button = pf::ui::Button::create({0, 0, kButtonWidth, kButtonHeight});
    button->setIdentifier(name);
    return button;
}

// The layer is made here on demand, so a caller can restyle it through layer() afterwards, as the
// badge does with its colour.
std::shared_ptr<pf::ui::View> background(const char* name, pf::ui::Rect frame, double cornerRadius) {
    auto view = pf::ui::View::create(frame);
    view->setIdentifier(name);
    auto& layer = view->ensureLayer();
    layer.setBackgroundColor(kBarColour);
    layer.setCornerRadius(cornerRadius);
    return view;
}

} // namespace

// Loading comes after construction because virtual calls inside a constructor would not reach this
// class's overrides. The layout follows the load, since it moves viewBg and nameBg, which are null
// until then.
std::shared_ptr<ShareContentTopBar> ShareContentTopBar::create(pf::ui::Rect frame) {
    std::shared_ptr<ShareContentTopBar> bar(new ShareContentTopBar(frame));
    bar->loadContent();
    bar->layout();
    return bar;
}

ShareContentTopBar::~ShareContentTopBar() {
    // The timer's callback holds the bar only weakly, so a running timer does not keep the bar
    // alive. It has to be stopped here or it would go on firing for nothing.
    if (m_timer) m_timer->invalidate();
}

void ShareContentTopBar::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        auto* bar = dynamic_cast<ShareContentTopBar*>(&owner);
        auto content = pf::ui::View::create(bar ? bar->bounds() : pf::ui::Rect{});
        // An owner of another class has no outlets to fill and gets a bare, empty view.
        if (!bar) return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
        // These frames match the shown position that layout() computes: the tab at y 0 to 24 and
        // the bar above it from 24 to 112.
        auto viewBg = background("viewBg", {0, kNameTabHeight, kBarWidth, kBarHeight}, 6);
        auto row = pf::ui::StackView::create({0, (kBarHeight - kButtonHeight) / 2, kBarWidth, kButtonHeight});
        row->setIdentifier("buttonStackView");
        row->setSpacing(kSpacing);
        row->setEdgeInsets({0, kInset, 0, kInset});
        auto shareAudio = stateButton("shareAudioBtn", kSoundWidth);
        auto mic = stateButton("micBtn", kButtonWidth);
        auto micDevices = stateButton("micDevicesBtn", kArrowWidth);
        auto camera = stateButton("cameraBtn", kButtonWidth);
        auto cameraDevices = stateButton("cameraDevicesBtn", kArrowWidth);
        auto meeting = stateButton("meetingBtn", kMeetingWidth);
        auto save = plainButton("saveBtn");
        auto pause = plainButton("pauseBtn");
        auto stop = plainButton("stopBtn");
        // The order of this list is the order on screen.
        for (const auto& button : std::vector<std::shared_ptr<pf::ui::View>>{
                 shareAudio, mic, micDevices, camera, cameraDevices, meeting, save, pause, stop})
            row->addArrangedSubview(button);
        // The row must be laid out before the meeting button's frame is read below, or the badge
        // would be placed from a frame that is not final.
        row->layout();
        viewBg->addSubview(row);
        // The badge sits on the meeting button's top right corner.
        const pf::ui::Rect meetingFrame = meeting->frame();
        // The button's frame is in the row's coordinates, so the row's origin is added to get a
        // place in viewBg. Taking off half the badge's size puts its centre on the corner.
        auto holdView =
            background("holdView",
                       {row->frame().minX() + meetingFrame.maxX() - kBadgeSize / 2,
                        row->frame().minY() + meetingFrame.maxY() - kBadgeSize / 2, kBadgeSize, kBadgeSize},
                       kBadgeSize / 2);
        holdView->layer()->setBackgroundColor(pf::ui::Color::rgb255(255, 69, 58));
        auto holdNumber = pf::ui::TextField::label("", {0, 0, kBadgeSize, kBadgeSize});
        holdNumber->setIdentifier("holdNumber");
        holdNumber->setAlignment(pf::ui::TextAlignment::center);
        holdView->addSubview(holdNumber);
        // Stays hidden until the share control window has a number of waiting participants to
        // show.
        holdView->setHidden(true);
        viewBg->addSubview(holdView);

        auto nameBg =
            background("nameBg", {(kBarWidth - kNameTabWidth) / 2, 0, kNameTabWidth, kNameTabHeight}, 4);
        auto shareName = pf::ui::TextField::label("", {8, 2, kNameTabWidth - 16, kNameTabHeight - 4});
        shareName->setIdentifier("shareName");
        shareName->setAlignment(pf::ui::TextAlignment::center);
        nameBg->addSubview(shareName);
        content->addSubview(viewBg);
        content->addSubview(nameBg);

        // The outlets are weak. The views outlive this function only because each was added to the
        // tree under content, which is returned.
        bar->m_viewBg = viewBg;
        bar->m_nameBg = nameBg;
        bar->m_shareAudioBtn = shareAudio;
        bar->m_micBtn = mic;
        bar->m_micDevicesBtn = micDevices;
        bar->m_cameraBtn = camera;
        bar->m_cameraDevicesBtn = cameraDevices;
        bar->m_meetingBtn = meeting;
        bar->m_saveBtn = save;
        bar->m_pauseBtn = pause;
        bar->m_stopBtn = stop;
        bar->m_shareName = shareName;
        bar->m_buttonStackView = row;
        bar->m_holdView = holdView;
        bar->m_holdNumber = holdNumber;
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

void ShareContentTopBar::layout() {
    NibView::layout();
    // At the usual height of 112 the bar's y is 112 - 88 - 0 = 24 when shown and 112 - 88 + 88 =
    // 112, just past the top edge, when hidden. The tab then sits at 0 or at 88. This relies on
    // kHiddenOffset being minus kBarHeight.
    const pf::ui::Rect own = bounds();
    if (auto content = view()) content->setFrame(own);
    // Shown, the bar fills the top and the tab hangs below it; hidden, the bar is above the
    // top edge and only the tab shows.
    const double barY = own.height() - kBarHeight - m_viewBgConstraint->constant();
    // For a view 1440 wide the bar starts at (1440 - 680) / 2 = 380 and the tab at 380 + 220 =
    // 600.
    const double barX = (own.width() - kBarWidth) / 2;
    if (auto bar = viewBg()) bar->setFrame({barX, barY, kBarWidth, kBarHeight});
    if (auto tab = nameBg())
        tab->setFrame(
            {barX + (kBarWidth - kNameTabWidth) / 2, barY - kNameTabHeight, kNameTabWidth, kNameTabHeight});
}

// The offset is kept in the constraint and layout() reads it from there, so a later layout keeps
// the bar in or out as it was.
void ShareContentTopBar::slide(double offset) {
    m_viewBgConstraint->setConstant(offset);
    layout();
}

void ShareContentTopBar::startTimer() {
    countDown = kCountDownStart;
    needCountDown = true;
    // A second timer would make the countdown run twice as fast, so a running one is kept; its
    // next tick may then come in less than a second.
    if (!m_timer)
        m_timer = pf::Timer::scheduled(kTickMs, pf::Repeats::yes, [weak = pf::weakSelf(this)](pf::Timer&) {
            if (auto self = weak.lock()) self->tick();
        });
}

void ShareContentTopBar::stopCountDown() {
    needCountDown = false;
    if (m_timer) m_timer->invalidate();
    // Dropped as well as invalidated, because startTimer makes a new timer only when this is null.
    m_timer.reset();
}

void ShareContentTopBar::tick() {
    // With counting off the timer still runs, but its ticks change nothing.
    if (!needCountDown) return;
    // From 3, three ticks bring the count to 0 and the tick after them hides the bar. The count
    // then stays at 0, so each later tick comes through to the code below until something sets it
    // again.
    if (countDown > 0) {
        --countDown;
        return;
    }
    // Hidden: the window comes back to the front every second, over anything opened since.
    if (auto own = window()) {
        own->orderOut();
        own->makeKeyAndOrderFront();
    }
    slide(kHiddenOffset);
}

// The area is in the view's own coordinates and so moves with it when the bar slides. Its events
// come to this bar; shared_from_this() needs the bar to be held by a shared_ptr, as create() does.
std::shared_ptr<pf::ui::TrackingArea> ShareContentTopBar::trackOver(pf::ui::View& view) {
    auto made = pf::ui::TrackingArea::create(view.bounds(), kTrackingOptions,
                                             std::static_pointer_cast<pf::ui::Responder>(shared_from_this()));
    view.addTrackingArea(made);
    return made;
}

void ShareContentTopBar::updateTrackingAreas() {
    NibView::updateTrackingAreas();
    auto tab = nameBg();
    auto bar = viewBg();
    // The old areas are taken off before their pointers are dropped; otherwise they would stay on
    // the views and report beside the new ones.
    if (tab && m_area) tab->removeTrackingArea(m_area);
    if (bar && m_viewArea) bar->removeTrackingArea(m_viewArea);
    m_area.reset();
    m_viewArea.reset();
    if (tab) m_area = trackOver(*tab);
    if (bar) m_viewArea = trackOver(*bar);
}

void ShareContentTopBar::mouseEntered(const pf::ui::Event& event) {
    NibView::mouseEntered(event);
    slide(kShownOffset);
    // The count is refilled while counting is off, so the exit that turns it on again starts from
    // the full 3.
    countDown = kCountDownStart;
    needCountDown = false;
    // Sliding in moves the tab from y 88 down to 0, away from a pointer that entered over it.
    // Without its area the tab cannot report that as an exit and start the countdown.
    if (auto tab = nameBg(); tab && m_area) tab->removeTrackingArea(m_area);
    m_area.reset();
}

void ShareContentTopBar::mouseExited(const pf::ui::Event& event) {
    NibView::mouseExited(event);
    // Puts back the area that mouseEntered took off, so that the tab can call the bar in again
    // once it is hidden.
    if (!m_area)
        if (auto tab = nameBg()) m_area = trackOver(*tab);
    // With a picker open, needCountDown is left as it was, which after mouseEntered is off, so the
    // bar stays in.
    if (isShowAudiosView || isShowCamerasView) {
        slide(kShownOffset);
        return;
    }
    needCountDown = true;
}

pf::ui::AutomationProperties ShareContentTopBar::automationProperties() const {
    auto properties = NibView::automationProperties();
    properties.add("slid", m_viewBgConstraint->constant() == kShownOffset ? "in" : "out");
    // needCountDown is true from the start, before any timer exists, so both are needed to say
    // that the bar is counting.
    properties.add("counting", needCountDown && m_timer != nullptr);
    properties.add("ticks left", countDown);
    properties.add("microphone picker open", isShowAudiosView);
    properties.add("camera picker open", isShowCamerasView);
    return properties;
}

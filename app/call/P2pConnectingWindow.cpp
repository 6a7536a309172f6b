// P2pConnectingWindow: its nib, the local preview, the ring and the hang-up.
#include "app/call/P2pConnectingWindow.h"

#include "app/bridge/kpsdk.h"
#include "app/call/CallTexts.h"
#include "app/widgets/DialogParts.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace {

// The y axis runs upward: the hang-up button is at 40, the name at 140, and the picture spans 190
// to 318 of the 360 points.
const pf::ui::Rect kFrame{0, 0, 480, 360};
// Twice kPictureCornerRadius (64), so the rounded picture becomes a circle.
constexpr double kPictureSize = 128;

} // namespace

// The constructor is protected, which rules out std::make_shared here.
std::shared_ptr<P2pConnectingWindow> P2pConnectingWindow::create() {
    return std::shared_ptr<P2pConnectingWindow>(new P2pConnectingWindow());
}

void P2pConnectingWindow::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        using dialogParts::ButtonRole;
        auto window = pf::ui::Window::create(kFrame, pf::ui::styleTitled | pf::ui::styleClosable);
        window->setIdentifier(kNibName);
        auto local = pf::ui::View::create({0, 0, kFrame.width(), kFrame.height()});
        local->setIdentifier("localVideo");
        // The preview starts as large as the window and follows its later size changes in both
        // directions.
        local->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
        auto picture = pf::ui::ImageView::create(
            {(kFrame.width() - kPictureSize) / 2, 190, kPictureSize, kPictureSize});
        picture->setIdentifier("headImg");
        picture->setImageNamed("image_defaultuser.png");
        auto name = dialogParts::label("inviteName", {20, 140, kFrame.width() - 40, 30});
        name->setAlignment(pf::ui::TextAlignment::center);
        auto hangUp = dialogParts::button("hangUpBtn", {(kFrame.width() - 100) / 2, 40, 100, 36},
                                          ButtonRole::secondary);
        // The order is the stacking order: the local view comes first so that the picture, name
        // and button lie on top of it.
        for (const auto& view : std::vector<std::shared_ptr<pf::ui::View>>{local, picture, name, hangUp})
            window->contentView()->addSubview(view);
        // An owner of another type gets the window without any outlets being wired.
        if (auto* controller = dynamic_cast<P2pConnectingWindow*>(&owner)) {
            controller->m_localVideo = local;
            controller->m_headImg = picture;
            controller->m_inviteName = name;
            controller->m_hangUpBtn = hangUp;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{window};
    });
}

void P2pConnectingWindow::windowDidLoad() {
    CallSetupWindow::windowDidLoad();
    if (auto picture = headImg()) {
        picture->setWantsLayer(true);
        picture->layer()->setCornerRadius(kPictureCornerRadius);
    }
    if (auto button = hangUpBtn()) {
        button->setTitle(callTexts::text("hangUp"));
        // The tap holds the controller weakly; the binding is kept in the controller's own bag, so
        // a strong pointer there would be a cycle.
        pf::rx::onTap(button, pf::weakSelf(this), m_disposeBag, &P2pConnectingWindow::hangUp);
    }
}

// Needs no earlier call to load the window, and turns the camera on before naming the view to
// render into.
void P2pConnectingWindow::setLocalVideo() {
    window(); // the local view comes with the window
    auto& sdk = kpsdk::shared();
    (void)sdk.kp_enableCamera(true);
    // The engine gets a raw pointer that owns nothing; the view has to stay in the window for as
    // long as the engine draws into it.
    sdk.kp_setLocalVideoWindow(localVideo().get());
}

void P2pConnectingWindow::startMusic(bool start) {
    window();
    if (start)
        startRing();
    else
        stopRing();
}

void P2pConnectingWindow::hangUp() {
    // The ring goes on until the call's end reaches the bridge, which stops it.
    kpsdk::shared().kp_leaveConference();
    // The window goes at once, without waiting for the engine to report the call's end.
    if (auto own = window()) own->orderOut();
}

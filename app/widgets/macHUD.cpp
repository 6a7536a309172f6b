// macHUD: its nib, the toast's making over a controller's view, and the events it keeps.
#include "app/widgets/macHUD.h"

#include <cstdio>
#include <filesystem>

#include "app/widgets/AppKitCategories.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TrackingArea.h"

namespace {

constexpr const char* kNibName = "macHUD";
constexpr const char* kDefaultIcon = "wrong_tip";
// The nib's own size; the panel stays centred when the toast takes the controller's frame.
const pf::ui::Rect kNibFrame{0, 0, 480, 320};
// The origin centres the panel in the nib's frame: (480 - 200) / 2 = 140 and (320 - 50) / 2 = 135.
// A change of either size needs a new origin, since resizing starts from this position.
const pf::ui::Rect kPanelFrame{140, 135, 200, 50};
const pf::ui::Rect kIconFrame{14, 13, 24, 24};
// The text starts 8 points right of the icon, which ends at 14 + 24 = 38, and stops at 188, 12
// short of the panel's right edge.
const pf::ui::Rect kTitleFrame{46, 15, 142, 20};

// The application's plain warning line: where it comes from, then the text, then a rule.
void logWarning(const char* file, int line, const char* text) {
    std::fprintf(stderr, "%s第%d行:%s\n---------------------------\n",
                 std::filesystem::path(file).filename().c_str(), line, text);
}

} // namespace

// Has to run before creatMacHUD, which loads the nib by this name.
void macHUD::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder&) {
        // The constructor is protected, so std::make_shared cannot reach it; this lambda can,
        // being inside a member function.
        std::shared_ptr<macHUD> toast(new macHUD(kNibFrame));
        auto panel = pf::ui::View::create(kPanelFrame);
        panel->setIdentifier("hudBgView");
        // All four margins flex while the size stays fixed: in an 800 x 600 view the panel remains
        // 200 x 50, with its origin at (300, 275).
        panel->setAutoresizingMask(pf::ui::autoresizeMinXMargin | pf::ui::autoresizeMaxXMargin |
                                   pf::ui::autoresizeMinYMargin | pf::ui::autoresizeMaxYMargin);
        auto icon = pf::ui::ImageView::create(kIconFrame);
        icon->setIdentifier("hudImage");
        auto title = pf::ui::TextField::label("", kTitleFrame);
        title->setIdentifier("hudTitleFd");
        title->setTextColor(pf::ui::Color::whiteColor());
        title->setDrawsBackground(false);
        panel->addSubview(icon);
        panel->addSubview(title);
        toast->addSubview(panel);
        // These members are weak, so the views live on only through the view tree; hence the
        // subviews are added before the local pointers go.
        toast->m_hudBgView = panel;
        toast->m_hudImage = icon;
        toast->m_hudTitleFd = title;
        return std::vector<std::shared_ptr<pf::ui::Responder>>{toast};
    });
}

std::shared_ptr<macHUD> macHUD::creatMacHUD(const std::string& title, const std::string& icon,
                                            const std::shared_ptr<pf::ui::ViewController>& viewController) {
    const std::string iconName = icon.empty() ? kDefaultIcon : icon;
    // The toast's class owns the nib; no object stands for it, so a plain view takes its place.
    auto owner = pf::ui::View::create();
    auto objects = pf::ui::Nib::load(kNibName, *owner);
    std::shared_ptr<macHUD> toast;
    if (!objects) {
        logWarning(__FILE__, __LINE__, "Warning! Could not load myNib file.\n");
        return nullptr;
    }
    for (const auto& object : *objects)
        if (auto found = std::dynamic_pointer_cast<macHUD>(object)) toast = found; // the last one
    // A nib that loads but holds no macHUD also gives null, this time without a warning.
    if (!toast) return nullptr;

    auto covered = viewController ? viewController->view() : nullptr;
    // Without a controller or view the toast gets an empty frame and joins no view, yet it is
    // still filled in and returned.
    toast->setFrame(covered ? covered->frame() : pf::ui::Rect{});
    if (auto panel = toast->hudBgView()) {
        setBackgroundColor(*panel, pf::ui::Color::black());
        panel->ensureLayer().setCornerRadius(10);
        panel->setAlphaValue(0.6);
    }
    if (auto text = toast->hudTitleFd()) text->setStringValue(title);
    if (auto image = toast->hudImage()) image->setImageNamed(iconName);
    if (covered) covered->addSubview(toast);
    return toast;
}

void macHUD::draw(pf::ui::Rect dirtyRect) {
    View::draw(dirtyRect);
    ensureLayer().setBackgroundColor(pf::ui::Color::clear());
    addTrackingArea(pf::ui::TrackingArea::create(bounds(), pf::ui::trackingMouseEnteredAndExited |
                                                               pf::ui::trackingActiveInKeyWindow));
}

// The empty bodies leave out View's own handling, which in AppKit passes an event on to the next
// responder, normally the superview. Other events, such as scrolling, are not overridden here.
void macHUD::mouseDown(const pf::ui::Event&) {}
void macHUD::mouseUp(const pf::ui::Event&) {}
void macHUD::keyDown(const pf::ui::Event&) {}

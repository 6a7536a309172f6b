// AnimationButton: its nib, and the swap between the face and the spinner.
#include "app/widgets/AnimationButton.h"

#include "app/widgets/LoadingCircle.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"

namespace {

constexpr double kSpinnerSize = 20;
const pf::ui::Color kLoadingBackground = pf::ui::Color::rgb255(67, 145, 255);

} // namespace

// Loading the content is a separate step after construction, so a shared_ptr already owns the
// button when the nib's builder receives it as owner.
std::shared_ptr<AnimationButton> AnimationButton::create(pf::ui::Rect frame) {
    std::shared_ptr<AnimationButton> button(new AnimationButton(frame));
    button->loadContent();
    return button;
}

void AnimationButton::registerNib() {
    pf::ui::Nib::registerNib("AnimationButton", [](pf::ui::Responder& owner) {
        auto* button = dynamic_cast<AnimationButton*>(&owner);
        const pf::ui::Rect bounds = button ? button->bounds() : pf::ui::Rect{};
        auto content = pf::ui::View::create(bounds);
        auto face = QNSTAnswerButton::create(bounds);
        face->setIdentifier("customButton");
        face->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
        content->addSubview(face);
        // Centres the spinner: bounds of 100 x 40 give x = (100 - 20) / 2 = 40 and y = (40 - 20) /
        // 2 = 10.
        auto spinner =
            LoadingCircle::create({(bounds.width() - kSpinnerSize) / 2, (bounds.height() - kSpinnerSize) / 2,
                                   kSpinnerSize, kSpinnerSize});
        spinner->setIdentifier("loadingIndicator");
        // With four flexible margins and a fixed size, the spinner stays centred when the content
        // view is resized, while the face stretches with it.
        spinner->setAutoresizingMask(pf::ui::autoresizeMinXMargin | pf::ui::autoresizeMaxXMargin |
                                     pf::ui::autoresizeMinYMargin | pf::ui::autoresizeMaxYMargin);
        spinner->setHidden(true);
        content->addSubview(spinner);
        // An owner of another type still gets the views, but there are no outlets to set.
        if (button) {
            button->m_customButton = face;
            button->m_loadingIndicator = spinner;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

// The flag is set along with the views because draw reads it; without it the next redraw would
// hide the spinner.
void AnimationButton::startLoading() {
    m_loading = true;
    if (auto face = customButton()) face->setHidden(true);
    if (auto spinner = loadingIndicator()) spinner->setHidden(false);
    // The colour belongs to the content view's layer, behind both controls, and so fills the area
    // the hidden face leaves.
    if (auto content = view()) content->ensureLayer().setBackgroundColor(kLoadingBackground);
}

// Reverses the three view changes of startLoading, and is also valid when loading never began.
void AnimationButton::stopLoading() {
    m_loading = false;
    if (auto face = customButton()) face->setHidden(false);
    if (auto spinner = loadingIndicator()) spinner->setHidden(true);
    if (auto content = view()) content->ensureLayer().setBackgroundColor(pf::ui::Color::clear());
}

void AnimationButton::draw(pf::ui::Rect dirtyRect) {
    NibView::draw(dirtyRect);
    // A redraw while loading keeps the spinner: hiding it would leave neither face nor spinner.
    if (auto spinner = loadingIndicator(); spinner && !m_loading) spinner->setHidden(true);
    // The radius is applied while drawing, not at creation, and setting it again on a later redraw
    // changes nothing.
    if (auto content = view()) content->ensureLayer().setCornerRadius(2);
}

// NetworkStartView: the panel's nib, texts and its two looks.
#include "app/widgets/NetworkStartView.h"

#include <vector>

#include "app/core/UiExtensions.h"
#include "app/widgets/AppKitCategories.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/WidgetTexts.h"
#include "platform/ui/Storyboard.h"

namespace {

// Builds the start panel once and switches it between an idle and a running look. create() loads
// the registered nib, whose factory makes the views and stores them in the panel's weak outlets;
// texts and look are then applied through those outlets, so both steps have to follow
// loadContent(). The content view owns the subviews, so an outlet turns null once they are gone,
// and the methods check for that before each use.
constexpr double kButtonHeight = 32;
constexpr double kTitleMargin = 30; // the start button is its title's width plus this

} // namespace

std::shared_ptr<NetworkStartView> NetworkStartView::create(pf::ui::Rect frame) {
    std::shared_ptr<NetworkStartView> panel(new NetworkStartView(frame));
    panel->loadContent();
    panel->changeLanguage();
    // Left out, both looks would show at once, since the nib hides none of its views.
    panel->changeStartState(false);
    return panel;
}

void NetworkStartView::registerNib() {
    pf::ui::Nib::registerNib("NetworkStartView", [](pf::ui::Responder& owner) {
        auto* panel = dynamic_cast<NetworkStartView*>(&owner);
        // An owner of another class still gets a content view, laid out for 520 by 300, but no
        // outlets are set.
        const pf::ui::Rect bounds = panel ? panel->bounds() : pf::ui::Rect{0, 0, 520, 300};
        const double middle = bounds.width() / 2;
        const double top = bounds.height();
        auto content = pf::ui::View::create(bounds);
        content->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
        auto title = dialogParts::label("netWorkTitle", {16, top - 40, bounds.width() - 32, 24});
        auto hint = dialogParts::label("startLb", {16, top / 2 + 24, bounds.width() - 32, 20});
        hint->setAlignment(pf::ui::TextAlignment::center);
        auto progress = dialogParts::label("progressValue", {middle - 60, top / 2 - 10, 120, 24});
        progress->setAlignment(pf::ui::TextAlignment::center);
        // Shares the frame of startLb; changeStartState() shows only one of the two at a time.
        auto testing = dialogParts::label("startTitle", {16, top / 2 + 24, bounds.width() - 32, 20});
        testing->setAlignment(pf::ui::TextAlignment::center);
        auto start = dialogParts::button("startBtn", {middle - 60, top / 2 - 16, 120, kButtonHeight},
                                         dialogParts::ButtonRole::primary);
        for (const auto& part :
             std::vector<std::shared_ptr<pf::ui::View>>{title, hint, progress, testing, start})
            content->addSubview(part);
        if (panel) {
            panel->m_netWorkTitle = title;
            panel->m_startLb = hint;
            panel->m_progressValue = progress;
            panel->m_startTitle = testing;
            panel->m_startBtn = start;
            // Holds a bare width, 120 at first; changeLanguage() later replaces it with the width
            // the title needs.
            panel->m_startBtnConstraint = pf::ui::LayoutConstraint::create(
                start, pf::ui::LayoutConstraint::Attribute::width, {},
                pf::ui::LayoutConstraint::Attribute::none, start->frame().width());
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

void NetworkStartView::changeLanguage() {
    if (auto title = netWorkTitle()) title->setStringValue(widgetTexts::network("net_check"));
    if (auto hint = startLb()) hint->setStringValue(widgetTexts::network("net_clickCheck"));
    if (auto testing = startTitle()) testing->setStringValue(widgetTexts::network("net_checkTitle"));
    auto start = startBtn();
    if (!start) return;
    start->setTitle(widgetTexts::network("net_startCheck"));
    const double width = textWidth(start->title(), start->font()) + kTitleMargin;
    if (m_startBtnConstraint) m_startBtnConstraint->setConstant(width);
    // No layout engine follows the constraint: the button is resized about its centre here.
    const pf::ui::Rect frame = start->frame();
    // Keeping midX() fixed holds the button centred: with its centre at 260 and a title 60 wide,
    // the width becomes 90 and the left edge 215.
    start->setFrame({frame.midX() - width / 2, frame.minY(), width, frame.height()});
}

// Sets all four views on each call, so it can be repeated or called in either order without a
// mixed look.
void NetworkStartView::changeStartState(bool testing) {
    if (auto hint = startLb()) hint->setHidden(testing);
    if (auto start = startBtn()) start->setHidden(testing);
    if (auto progress = progressValue()) progress->setHidden(!testing);
    if (auto title = startTitle()) title->setHidden(!testing);
}

void NetworkStartView::draw(pf::ui::Rect dirtyRect) {
    NibView::draw(dirtyRect);
    if (auto panel = view()) setBackgroundColor(*panel, pf::ui::Color::rgb255(255, 255, 255));
}

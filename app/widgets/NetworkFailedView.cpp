// NetworkFailedView: the panel's nib.
#include "app/widgets/NetworkFailedView.h"

#include <vector>

#include "app/widgets/AppKitCategories.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/WidgetTexts.h"
#include "platform/ui/Storyboard.h"

// Builds the failure panel from a nib made in code. create loads the nib, whose builder lays out
// the title, hint and button and hands them to the panel as weak outlets. registerNib must
// therefore have run before the first create.
std::shared_ptr<NetworkFailedView> NetworkFailedView::create(pf::ui::Rect frame) {
    std::shared_ptr<NetworkFailedView> panel(new NetworkFailedView(frame));
    panel->loadContent();
    return panel;
}

void NetworkFailedView::registerNib() {
    pf::ui::Nib::registerNib("NetworkFailedView", [](pf::ui::Responder& owner) {
        // An owner of another class gives null: the content then takes the default size and no
        // outlets are set.
        auto* panel = dynamic_cast<NetworkFailedView*>(&owner);
        const pf::ui::Rect bounds = panel ? panel->bounds() : pf::ui::Rect{0, 0, 520, 300};
        const double middle = bounds.width() / 2;
        // The controls are placed around half the height. In a panel 300 high the title sits at y
        // = 190, the hint at 162 and the button at 118.
        const double top = bounds.height();
        auto content = pf::ui::View::create(bounds);
        content->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
        // A localised layout: its texts are those of the language it was loaded in.
        auto title = dialogParts::label("failedTitle", {16, top / 2 + 40, bounds.width() - 32, 24},
                                        widgetTexts::network("net_failedTitle"));
        title->setAlignment(pf::ui::TextAlignment::center);
        auto hint = dialogParts::label("failedToastTitle", {16, top / 2 + 12, bounds.width() - 32, 20},
                                       widgetTexts::network("net_failedToast"));
        hint->setAlignment(pf::ui::TextAlignment::center);
        auto recheck =
            dialogParts::button("reCheckBtn", {middle - 60, top / 2 - 32, 120, 32},
                                dialogParts::ButtonRole::primary, widgetTexts::network("net_recheck"));
        content->addSubview(title);
        content->addSubview(hint);
        content->addSubview(recheck);
        // The outlets are weak. The returned content view is what keeps the three controls alive.
        if (panel) {
            panel->m_failedTitle = title;
            panel->m_failedToastTitle = hint;
            panel->m_reCheckBtn = recheck;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

void NetworkFailedView::draw(pf::ui::Rect dirtyRect) {
    NibView::draw(dirtyRect);
    // The colour goes on the nib's content view, not on this view, and is skipped while there is
    // no content.
    if (auto panel = view()) setBackgroundColor(*panel, pf::ui::Color::rgb255(255, 255, 255));
}

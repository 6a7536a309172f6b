// The drop-down lists' shared panel and table.
#include "app/widgets/DropDownListContent.h"

#include "platform/ui/Layer.h"

namespace {

constexpr double kTopInset = 4; // the hosts give a list 8 points more than its rows

} // namespace

DropDownListContent makeDropDownListContent(pf::ui::View& owner, double rowHeight) {
    DropDownListContent content;
    content.panel = pf::ui::View::create(owner.bounds());
    content.table = pf::ui::TableView::create({0, kTopInset, owner.bounds().width(), 0});
    content.table->setIdentifier("tabView");
    content.table->setAutoresizingMask(pf::ui::autoresizeWidth);
    styleDropDownList(content.panel.get(), content.table.get(), rowHeight);
    auto* source = dynamic_cast<pf::ui::TableViewDataSource*>(&owner);
    auto* delegate = dynamic_cast<pf::ui::TableViewDelegate*>(&owner);
    if (source && delegate) {
        // The owner is already held by a shared pointer: its nib loads after creation.
        auto held = owner.shared_from_this();
        content.table->setDataSource(std::shared_ptr<pf::ui::TableViewDataSource>(held, source));
        content.table->setDelegate(std::shared_ptr<pf::ui::TableViewDelegate>(held, delegate));
    }
    content.panel->addSubview(content.table);
    return content;
}

void styleDropDownList(pf::ui::View* panel, pf::ui::TableView* table, double rowHeight) {
    if (panel) {
        pf::ui::Layer& layer = panel->ensureLayer();
        layer.setBackgroundColor(pf::ui::Color::whiteColor());
        layer.setCornerRadius(2);
    }
    if (table) {
        table->setUsesAlternatingRowBackgroundColors(true);
        table->setRowHeight(rowHeight);
        table->setHighlightsSelection(false);
    }
}

void placeDropDownTable(pf::ui::View& panel, pf::ui::TableView& table) {
    table.setFrame({0, kTopInset, panel.bounds().width(), table.frame().height()});
    table.sizeToFit();
}

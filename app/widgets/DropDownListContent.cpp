// The drop-down lists' shared panel and table.
#include "app/widgets/DropDownListContent.h"

#include "app/widgets/GeneralCell.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"

namespace {

// Builds the panel and table of a drop-down list when its nib is loaded and gives later draws the
// same look and placement. The registered nib function asks `tableSlot` for the owner's table
// pointer, builds the content around the owner, stores the table in that slot and wires row clicks
// to the cells. The inset is used both at creation and at each placement: rows totalling 96 points
// in a 104-point panel leave 4 points above and 4 below.
constexpr double kTopInset = 4; // the hosts give a list 8 points more than its rows

} // namespace

DropDownListContent makeDropDownListContent(pf::ui::View& owner, double rowHeight) {
    DropDownListContent content;
    content.panel = pf::ui::View::create(owner.bounds());
    // The height starts at 0; placeDropDownTable gives the table its real height once there are
    // rows to measure.
    content.table = pf::ui::TableView::create({0, kTopInset, owner.bounds().width(), 0});
    content.table->setIdentifier("tabView");
    content.table->setAutoresizingMask(pf::ui::autoresizeWidth);
    styleDropDownList(content.panel.get(), content.table.get(), rowHeight);
    auto* source = dynamic_cast<pf::ui::TableViewDataSource*>(&owner);
    auto* delegate = dynamic_cast<pf::ui::TableViewDelegate*>(&owner);
    // Both roles are needed: an owner that has only one of the two interfaces gets neither
    // connected.
    if (source && delegate) {
        // The owner is already held by a shared pointer: its nib loads after creation.
        auto held = owner.shared_from_this();
        // The aliasing constructor makes a pointer that shares the owner's reference count but
        // points at its data source interface, so no second owner of the same object arises.
        content.table->setDataSource(std::shared_ptr<pf::ui::TableViewDataSource>(held, source));
        content.table->setDelegate(std::shared_ptr<pf::ui::TableViewDelegate>(held, delegate));
    }
    content.panel->addSubview(content.table);
    return content;
}

// Either pointer may be null, and the other part is still styled; a list can therefore call this
// before its content exists.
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
    // Runs after the width is set and replaces the old height carried over in the frame above.
    table.sizeToFit();
}

void registerDropDownListNib(const std::string& name, double rowHeight,
                             std::function<std::weak_ptr<pf::ui::TableView>*(pf::ui::Responder&)> tableSlot) {
    pf::ui::Nib::registerNib(name, [rowHeight, tableSlot](pf::ui::Responder& owner) {
        auto* slot = tableSlot(owner);
        // A null slot means the owner is of another class, and the plain panel without row wiring
        // is built instead.
        auto* list = slot ? dynamic_cast<pf::ui::View*>(&owner) : nullptr;
        auto other = list ? nullptr : pf::ui::View::create(); // not a list: a panel without data
        auto content = makeDropDownListContent(list ? *list : *other, rowHeight);
        if (list) {
            *slot = content.table;
            content.table->registerNib(GeneralCell::kIdentifier, GeneralCell::kIdentifier);
            // A click on a row is a click on its choose button.
            content.table->onClick = [weak = std::weak_ptr<pf::ui::TableView>(content.table)](int row) {
                auto table = weak.lock();
                // A row without a view, or with a view of another class, ignores the click.
                if (auto cell = table ? std::dynamic_pointer_cast<GeneralCell>(table->view(0, row)) : nullptr)
                    cell->chooseBtnAction();
            };
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content.panel};
    });
}

// The content the two drop-down lists' nibs share: a white panel with rounded corners holding
// the list's table `tabView` 4 points below its top edge, rows full width, no header, no
// selection highlight. The owner (the list) is the table's data source and delegate when it is
// one. Internal to the widgets area. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

struct DropDownListContent {
    std::shared_ptr<pf::ui::View> panel;
    std::shared_ptr<pf::ui::TableView> table;
};

// The panel sized to `owner`'s bounds and its table with rows of `rowHeight`.
DropDownListContent makeDropDownListContent(pf::ui::View& owner, double rowHeight);

// The panel's look at every draw: layer-backed, white, corner radius 2; and the table's:
// alternating row backgrounds, rows of `rowHeight`, no selection highlight.
void styleDropDownList(pf::ui::View* panel, pf::ui::TableView* table, double rowHeight);

// Makes the table as wide as the panel and as tall as its rows, 4 points below the top.
void placeDropDownTable(pf::ui::View& panel, pf::ui::TableView& table);

// Registers a list's nib. `tableSlot` answers where an owner of the list's class keeps its table
// (null for any other owner, which gets a panel without data); the list's rows are GeneralCells
// and a click on a row is a click on its choose button.
void registerDropDownListNib(const std::string& name, double rowHeight,
                             std::function<std::weak_ptr<pf::ui::TableView>*(pf::ui::Responder&)> tableSlot);

// What the two device pickers share: their row height, hover colour and width rule, and the
// making and placing of one list (a table of DevicesCells in a scroll view, with the constraint
// that holds the list's height). Internal to the call area. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

namespace devicepicker {

constexpr double kRowHeight = 32;
constexpr int kMinimumWidth = 205;
// Blue under the pointer (67, 129, 255), on both kinds of row.
const pf::ui::Color kHoverBackground = pf::ui::Color::rgb(0.263, 0.506, 1.0);

// The width of a picker: the name with the most characters (the first of equal ones; the
// substitute texts of the rows do not count) measured in the 14-point system font, plus 56,
// the fraction cut; at least kMinimumWidth, which is also the width without names.
int pickerWidth(const std::vector<std::string>& names);

struct PickerList {
    std::shared_ptr<pf::ui::ScrollView> scroll;
    std::shared_ptr<pf::ui::TableView> table;
    std::shared_ptr<pf::ui::LayoutConstraint> height; // added to the scroll view, which keeps it
};

// A list for `owner`, which is the table's data source and delegate: the scroll view
// `scrollName` holding the table `tableName`, whose rows come from the nib "DevicesCell"; a
// click on a row (the table's) is a click on the row's button.
PickerList makeList(pf::ui::View& owner, const char* scrollName, const char* tableName);

// A heading label the host fills.
std::shared_ptr<pf::ui::TextField> makeHeading(const char* name);

// One list: its scroll view at `top`, `width` wide and `height` tall (its rows' height); the
// table inside as wide and sized to its rows. Answers the bottom of the list.
double placeList(pf::ui::ScrollView* scroll, pf::ui::TableView* table, double top, double width,
                 double height);

} // namespace devicepicker

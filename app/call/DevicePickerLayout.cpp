// The device pickers' width rule and list placing.
#include "app/call/DevicePickerLayout.h"

#include "app/call/DevicesCell.h"
#include "app/core/UiExtensions.h"
#include "platform/ui/Font.h"

namespace devicepicker {

// The scroll view, the table and the height constraint all start at height 0; the picker sets the
// constraint's constant once it knows its rows, and placeList then applies that height. An owner
// that is not both data source and delegate gets a table with neither set.
PickerList makeList(pf::ui::View& owner, const char* scrollName, const char* tableName) {
    PickerList list;
    list.scroll = pf::ui::ScrollView::create({0, 0, owner.bounds().width(), 0});
    list.scroll->setIdentifier(scrollName);
    list.table = pf::ui::TableView::create({0, 0, owner.bounds().width(), 0});
    list.table->setIdentifier(tableName);
    list.table->setRowHeight(kRowHeight);
    list.table->setHighlightsSelection(false);
    list.table->registerNib(DevicesCell::kIdentifier, DevicesCell::kIdentifier);
    auto* source = dynamic_cast<pf::ui::TableViewDataSource*>(&owner);
    auto* delegate = dynamic_cast<pf::ui::TableViewDelegate*>(&owner);
    if (source && delegate) {
        // The owner is already held by a shared pointer: its nib loads after creation.
        auto held = owner.shared_from_this();
        // Both pointers share the owner's reference count and merely point at its interface part.
        // Building them from the raw pointers would start a second count and delete the owner
        // twice.
        list.table->setDataSource(std::shared_ptr<pf::ui::TableViewDataSource>(held, source));
        list.table->setDelegate(std::shared_ptr<pf::ui::TableViewDelegate>(held, delegate));
    }
    // The table stores this closure, so a strong pointer to the table in it would keep the table
    // alive for good. A click where no DevicesCell is found does nothing.
    list.table->onClick = [weak = std::weak_ptr<pf::ui::TableView>(list.table)](int row) {
        auto table = weak.lock();
        if (auto cell = table ? std::dynamic_pointer_cast<DevicesCell>(table->view(0, row)) : nullptr)
            cell->chooseAction();
    };
    list.scroll->setDocumentView(list.table);
    list.height = pf::ui::LayoutConstraint::create(list.scroll, pf::ui::LayoutConstraint::Attribute::height,
                                                   std::weak_ptr<pf::ui::View>(),
                                                   pf::ui::LayoutConstraint::Attribute::none, 0);
    list.scroll->addConstraint(list.height);
    return list;
}

std::shared_ptr<pf::ui::TextField> makeHeading(const char* name) {
    auto heading = pf::ui::TextField::label("");
    heading->setIdentifier(name);
    return heading;
}

// With a longest name measuring 170.6 points the sum is 226.6 and the answer 226; one measuring
// 100 gives 156, which is raised to 205.
int pickerWidth(const std::vector<std::string>& names) {
    const std::string* longest = nullptr;
    std::size_t most = 0;
    for (const auto& name : names) {
        // Characters as a person counts them: a Chinese name is not three times as long.
        std::size_t count = pf::ui::characterCount(name);
        // The test for a null `longest` lets even an empty first name be picked, so the pointer
        // stays null only when the list has no names.
        if (!longest || count > most) {
            longest = &name;
            most = count;
        }
    }
    if (!longest) return kMinimumWidth;
    int width = static_cast<int>(textWidth(*longest, pf::ui::Font::systemFont(14)) + 56);
    return width >= kMinimumWidth ? width : kMinimumWidth;
}

// The table's frame is relative to the scroll view, hence its origin of 0. The answer does not
// depend on the views: top 28 and height 64 give 92 even with both pointers null, so whatever is
// placed below keeps its position.
double placeList(pf::ui::ScrollView* scroll, pf::ui::TableView* table, double top, double width,
                 double height) {
    if (scroll) scroll->setFrame({0, top, width, height});
    if (table) {
        table->setFrame({0, 0, width, height});
        table->sizeToFit();
    }
    return top + height;
}

} // namespace devicepicker

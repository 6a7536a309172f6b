// LanguageTableView: its nib, rows and choice.
#include "app/widgets/LanguageTableView.h"

#include "app/widgets/DropDownListContent.h"
#include "app/widgets/GeneralCell.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Storyboard.h"

std::shared_ptr<LanguageTableView> LanguageTableView::create(pf::ui::Rect frame) {
    std::shared_ptr<LanguageTableView> list(new LanguageTableView(frame));
    list->loadContent();
    return list;
}

void LanguageTableView::registerNib() {
    // The callback hands over the address of the list's table outlet for the nib to fill, or null
    // when the owner is another type.
    registerDropDownListNib("LanguageTableView", kRowHeight, [](pf::ui::Responder& owner) {
        auto* list = dynamic_cast<LanguageTableView*>(&owner);
        return list ? &list->m_tabView : nullptr;
    });
}

int LanguageTableView::numberOfRows(pf::ui::TableView&) {
    return static_cast<int>(m_listArr.size());
}

pf::Value LanguageTableView::objectValue(pf::ui::TableView&, const std::string&, int row) {
    // The range is checked while row is still signed: -1 cast to size_t would become a huge index.
    // A row outside the list gives an empty value.
    if (row < 0 || row >= static_cast<int>(m_listArr.size())) return {};
    return pf::Value(m_listArr[static_cast<std::size_t>(row)]);
}

// The row's type stays the cell's default (historyNumber), so its choose button runs
// chooseBlock with the row's text.
std::shared_ptr<pf::ui::View> LanguageTableView::viewFor(pf::ui::TableView& table, const std::string&,
                                                         int row) {
    if (row < 0 || row >= static_cast<int>(m_listArr.size())) return nullptr;
    auto cell = std::dynamic_pointer_cast<GeneralCell>(table.makeView(GeneralCell::kIdentifier, this));
    if (!cell) return nullptr;
    if (auto label = cell->valueLb()) label->setStringValue(m_listArr[static_cast<std::size_t>(row)]);
    if (auto button = cell->deleteBtn()) button->setHidden(true);
    cell->setHideBtn(true);
    // Set again at each request for a row, so the cell reports to this list. The weak pointer
    // keeps the cell from holding the list alive; a choice made after the list is gone does
    // nothing.
    cell->chooseBlock = [weak = pf::weakSelf(this)](const std::string& language) {
        if (auto self = weak.lock()) self->chose(language);
    };
    return cell;
}

void LanguageTableView::chose(const std::string& language) {
    // Holds the list until the end of the method, since the callback may drop the host's last
    // reference and setHidden still follows.
    auto self = shared_from_this();
    // Calls a copy, so a callback that replaces or clears chooseLanguage does not destroy the
    // function being run.
    if (auto told = chooseLanguage) told(language);
    setHidden(true);
}

void LanguageTableView::layout() {
    NibView::layout();
    if (auto panel = view()) panel->setFrame(bounds());
}

void LanguageTableView::draw(pf::ui::Rect dirtyRect) {
    NibView::draw(dirtyRect);
    auto table = tabView();
    // Runs before the null check, so the panel is passed for styling even without a table.
    styleDropDownList(view().get(), table.get(), kRowHeight);
    if (!table) return;
    auto self = std::static_pointer_cast<LanguageTableView>(shared_from_this());
    // The source and delegate are set before reloadData, so that the reload asks this list for its
    // rows.
    table->setDataSource(std::shared_ptr<pf::ui::TableViewDataSource>(self));
    table->setDelegate(std::shared_ptr<pf::ui::TableViewDelegate>(self));
    table->reloadData();
    if (auto panel = view()) placeDropDownTable(*panel, *table);
}

// Pop-up items and a person's choice.
#include "platform/ui/PopUpButton.h"

#include <algorithm>

#include "platform/ui/MainThread.h"

namespace pf::ui {

// Keeps a list of titles and a selected index, where -1 means no selection. Selection by the
// program goes through selectItem, which only updates the index and asks for a redraw; choose does
// the same and then schedules onSelect, followed by the select event.
std::shared_ptr<PopUpButton> PopUpButton::create(Rect frame) { return std::shared_ptr<PopUpButton>(new PopUpButton(frame)); }

void PopUpButton::addItem(std::string title) {
    PF_UI_MAIN_THREAD();
    // The platform keeps titles unique: an existing one moves to the end.
    m_items.erase(std::remove(m_items.begin(), m_items.end(), title), m_items.end());
    m_items.push_back(std::move(title));
    // The first title added to an empty list becomes the selection.
    if (m_selected < 0) m_selected = 0;
    if (m_selected >= numberOfItems()) m_selected = numberOfItems() - 1;
}

void PopUpButton::addItems(const std::vector<std::string>& titles) {
    // Goes through addItem, so repeats collapse to the last one: "A", "B", "A" ends as "B", "A".
    for (auto& t : titles) addItem(t);
}

void PopUpButton::removeAllItems() {
    PF_UI_MAIN_THREAD();
    m_items.clear();
    m_selected = -1;
}

std::string PopUpButton::titleOfSelectedItem() const { return m_selected >= 0 ? m_items[static_cast<std::size_t>(m_selected)] : ""; }

void PopUpButton::selectItem(int index) {
    PF_UI_MAIN_THREAD();
    m_selected = index >= 0 && index < numberOfItems() ? index : -1;
    setNeedsDisplay();
}

bool PopUpButton::selectItemWithTitle(const std::string& title) {
    auto it = std::find(m_items.begin(), m_items.end(), title);
    if (it == m_items.end()) return false;
    selectItem(static_cast<int>(it - m_items.begin()));
    return true;
}

bool PopUpButton::choose(int index) {
    PF_UI_MAIN_THREAD();
    if (!isEnabled() || isHiddenOrHasHiddenAncestor() || index < 0 || index >= numberOfItems()) return false;
    selectItem(index);
    // The index is captured by value, so handlers get the chosen one even if the selection changes
    // before the next turn.
    sendActionOnNextTurn([this, index] {
        if (onSelect) onSelect(index);
        m_selectEvents.publish(index);
    });
    return true;
}

std::string PopUpButton::automationState() const {
    std::string items;
    for (auto& t : m_items) items += (items.empty() ? "" : "|") + t;
    return "items=" + items;
}

} // namespace pf::ui

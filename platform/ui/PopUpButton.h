// A pop-up button: a list of item titles and the selected one. A person's choice fires
// `onSelect` with the index on the next run-loop turn; the program's selection fires nothing.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/EventPublisher.h"

namespace pf::ui {

class PopUpButton : public Control {
public:
    static std::shared_ptr<PopUpButton> create(Rect frame = {});

    const std::vector<std::string>& itemTitles() const { return m_items; }
    void addItem(std::string title);
    void addItems(const std::vector<std::string>& titles);
    void removeAllItems();
    int numberOfItems() const { return static_cast<int>(m_items.size()); }
    int indexOfSelectedItem() const { return m_selected; } // -1: none
    std::string titleOfSelectedItem() const;
    void selectItem(int index);                  // out of range: no selection
    bool selectItemWithTitle(const std::string& title);

    // A person's choice; false when hidden, disabled or out of range.
    bool choose(int index);
    std::function<void(int)> onSelect;
    EventSource<int>& selectEvents() { return m_selectEvents; } // after onSelect, same turn

    std::string automationTitle() const override { return titleOfSelectedItem(); }
    std::string automationState() const override;

protected:
    explicit PopUpButton(Rect frame) : Control(frame) {}

private:
    std::vector<std::string> m_items;
    int m_selected = -1;
    EventPublisher<int> m_selectEvents;
};

} // namespace pf::ui

// A combo box: a text field with a list of values. A person picking a value puts it in the
// field and fires `onSelect` with the index on the next run-loop turn; typing behaves as in
// any text field. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TextField.h"

namespace pf::ui {

class ComboBox : public TextField {
public:
    static std::shared_ptr<ComboBox> create(Rect frame = {});

    const std::vector<std::string>& values() const { return m_values; }
    void addItem(std::string value) { m_values.push_back(std::move(value)); }
    void removeAllItems() { m_values.clear(); m_selected = -1; }
    int numberOfItems() const { return static_cast<int>(m_values.size()); }
    int indexOfSelectedItem() const { return m_selected; }
    void selectItem(int index); // the program's choice: text set, no event

    bool choose(int index); // a person's choice; false when hidden, disabled or out of range
    std::function<void(int)> onSelect;
    EventSource<int>& selectEvents() { return m_selectEvents; } // after onSelect, same turn

protected:
    explicit ComboBox(Rect frame) : TextField(frame) {}
    void textDidChange() override;

private:
    std::vector<std::string> m_values;
    int m_selected = -1;
    EventPublisher<int> m_selectEvents;
};

} // namespace pf::ui

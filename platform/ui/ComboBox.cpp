// Combo box values.
#include "platform/ui/ComboBox.h"

#include "platform/ui/MainThread.h"

namespace pf::ui {

// Keeps the chosen index in step with the field's text. choose() checks that a person could pick
// the value, then goes through selectItem() and queues onSelect; typing drops the index.
std::shared_ptr<ComboBox> ComboBox::create(Rect frame) { return std::shared_ptr<ComboBox>(new ComboBox(frame)); }

void ComboBox::selectItem(int index) {
    PF_UI_MAIN_THREAD();
    // An index out of range clears the choice but leaves the text as it is.
    if (index < 0 || index >= numberOfItems()) {
        m_selected = -1;
        return;
    }
    m_selected = index;
    setStringValue(m_values[static_cast<std::size_t>(index)]);
}

bool ComboBox::choose(int index) {
    if (!isEnabled() || isHiddenOrHasHiddenAncestor() || index < 0 || index >= numberOfItems()) return false;
    selectItem(index);
    sendActionOnNextTurn([this, index] {
        if (onSelect) onSelect(index);
        m_selectEvents.publish(index);
    });
    return true;
}

void ComboBox::textDidChange() {
    m_selected = -1; // typed text no longer is a chosen value
    TextField::textDidChange();
}

} // namespace pf::ui

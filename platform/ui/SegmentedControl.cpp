// Segments and a person's click.
#include "platform/ui/SegmentedControl.h"

#include "platform/ui/MainThread.h"

namespace pf::ui {

// Keeps labels and enabled flags in two vectors of equal length, plus the selected index, with -1
// for none. Index checks make an out-of-range segment read as empty and disabled, and make writes
// to it do nothing. A click selects at once and reports on the next turn.
std::shared_ptr<SegmentedControl> SegmentedControl::create(Rect frame, std::vector<std::string> labels) {
    auto s = std::shared_ptr<SegmentedControl>(new SegmentedControl(frame));
    s->m_enabled.assign(labels.size(), true);
    s->m_labels = std::move(labels);
    return s;
}

void SegmentedControl::setSegmentCount(int count) {
    PF_UI_MAIN_THREAD();
    auto n = static_cast<std::size_t>(count < 0 ? 0 : count);
    m_labels.resize(n);
    // Added segments start enabled, while existing ones keep their flags. Going from three
    // segments to two with index 2 selected clears the selection.
    m_enabled.resize(n, true);
    if (m_selected >= count) m_selected = -1;
}

std::string SegmentedControl::label(int s) const {
    return s >= 0 && s < segmentCount() ? m_labels[static_cast<std::size_t>(s)] : "";
}

void SegmentedControl::setLabel(int s, std::string label) {
    if (s >= 0 && s < segmentCount()) m_labels[static_cast<std::size_t>(s)] = std::move(label);
}

bool SegmentedControl::isSegmentEnabled(int s) const {
    return s >= 0 && s < segmentCount() && m_enabled[static_cast<std::size_t>(s)];
}

void SegmentedControl::setSegmentEnabled(int s, bool enabled) {
    if (s >= 0 && s < segmentCount()) m_enabled[static_cast<std::size_t>(s)] = enabled;
}

// An index out of range clears the selection. A disabled segment can be selected this way, since
// only clickSegment() checks the flag, and no event is sent.
void SegmentedControl::setSelectedSegment(int s) {
    PF_UI_MAIN_THREAD();
    m_selected = s >= 0 && s < segmentCount() ? s : -1;
    setNeedsDisplay();
}

bool SegmentedControl::clickSegment(int s) {
    PF_UI_MAIN_THREAD();
    if (!isEnabled() || isHiddenOrHasHiddenAncestor() || !isSegmentEnabled(s)) return false;
    setSelectedSegment(s);
    // The clicked index is captured by value, so both listeners get it even if the selection
    // changes before the next turn.
    sendActionOnNextTurn([this, s] {
        if (onSelect) onSelect(s);
        m_selectEvents.publish(s);
    });
    return true;
}

std::string SegmentedControl::automationState() const {
    std::string all;
    for (auto& l : m_labels) all += (all.empty() ? "" : "|") + l;
    return "segments=" + all;
}

} // namespace pf::ui

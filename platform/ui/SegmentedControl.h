// A segmented control: labelled segments, one selected. A person's click on an enabled
// segment selects it and fires `onSelect` on the next run-loop turn. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/EventPublisher.h"

namespace pf::ui {

class SegmentedControl : public Control {
public:
    static std::shared_ptr<SegmentedControl> create(Rect frame = {}, std::vector<std::string> labels = {});

    int segmentCount() const { return static_cast<int>(m_labels.size()); }
    void setSegmentCount(int count);
    std::string label(int segment) const;
    void setLabel(int segment, std::string label);
    bool isSegmentEnabled(int segment) const;
    void setSegmentEnabled(int segment, bool enabled);
    int selectedSegment() const { return m_selected; } // -1: none
    void setSelectedSegment(int segment);

    bool clickSegment(int segment); // a person's click
    std::function<void(int)> onSelect;
    EventSource<int>& selectEvents() { return m_selectEvents; } // after onSelect, same turn

    std::string automationTitle() const override { return label(m_selected); }
    std::string automationState() const override;

protected:
    explicit SegmentedControl(Rect frame) : Control(frame) {}

private:
    std::vector<std::string> m_labels;
    std::vector<bool> m_enabled;
    int m_selected = -1;
    EventPublisher<int> m_selectEvents;
};

} // namespace pf::ui

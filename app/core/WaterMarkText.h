// WaterMarkText: a text laid over other views that lets every click through to what lies
// below it. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/TextField.h"

class WaterMarkText : public pf::ui::TextField {
public:
    static std::shared_ptr<WaterMarkText> create(pf::ui::Rect frame = {});
    // Never a target of the mouse.
    std::shared_ptr<pf::ui::View> hitTest(pf::ui::Point point) override;
    bool performKeyEquivalent(const pf::ui::Event& event) override;

protected:
    explicit WaterMarkText(pf::ui::Rect frame) : TextField(frame) {}
};

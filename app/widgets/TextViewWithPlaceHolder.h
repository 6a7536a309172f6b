// TextViewWithPlaceHolder: the chat input: a multi-line text view that shows the grey
// placeholder " 发送消息..." at its origin while it is empty and not its window's first
// responder. Gaining or losing the focus redraws it. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TextView.h"

class TextViewWithPlaceHolder : public pf::ui::TextView {
public:
    static std::shared_ptr<TextViewWithPlaceHolder> create(pf::ui::Rect frame = {});

    // The placeholder all such views share, with its leading space.
    static const std::string& placeHolder();

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void draw(pf::ui::Rect dirtyRect) override;

protected:
    explicit TextViewWithPlaceHolder(pf::ui::Rect frame) : TextView(frame) {}
};

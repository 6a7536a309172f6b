// VerticalSecureTextField: a password field whose text sits in its vertical middle (its cell
// is a CustomSecureFieldCell) and which draws the bordered input style's border: 1 point,
// corner radius 2, blue while it is edited in the active application, grey otherwise. It takes
// the application's editing key equivalents. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/TextField.h"

class VerticalSecureTextField : public pf::ui::SecureTextField {
public:
    static std::shared_ptr<VerticalSecureTextField> create(pf::ui::Rect frame = {});

    void draw(pf::ui::Rect dirtyRect) override;
    bool performKeyEquivalent(const pf::ui::Event& event) override;

protected:
    explicit VerticalSecureTextField(pf::ui::Rect frame);
};

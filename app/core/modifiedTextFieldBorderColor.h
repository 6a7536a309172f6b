// The application's bordered input fields: a thin border that turns blue while the field is
// edited in the active application, dark grey text and, for the plain field, a small clear
// button at its right end; a pasted multi-line text becomes one line. Both take the
// application's editing key equivalents (Command-A, C, V, X). Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/TextField.h"

class modifiedTextFieldBorderColor : public pf::ui::TextField {
public:
    static std::shared_ptr<modifiedTextFieldBorderColor> create(pf::ui::Rect frame = {});

    // The clear button, made anew at every draw (by the registered maker, see below); null
    // before the first draw.
    std::shared_ptr<pf::ui::Button> button() const { return m_button; }
    // Leaves room for another control at the field's right edge (the clear button moves left).
    bool isNeedLeft() const { return m_isNeedLeft; }
    void setIsNeedLeft(bool needLeft) { m_isNeedLeft = needLeft; }

    void draw(pf::ui::Rect dirtyRect) override;
    // Empties the field (the clear button goes at the next draw).
    void clearButtonAction();
    // The disabled look only: the enabled and editable states are left as they are. The grey
    // text lasts until the next draw; the grey background until setIsDisabled(false).
    void setIsDisabled(bool disabled);
    bool performKeyEquivalent(const pf::ui::Event& event) override;

    // Whether the field is being edited in the active application: its window's first
    // responder is the field's editor.
    static bool isEditedInActiveApplication(const pf::ui::TextField& field);

    // Makes the clear button: given its frame and what its click does, a button with its
    // images and look, ready to be added. The widgets area registers its state-coloured button
    // at start-up; with none registered (null) the field makes a plain button. Fields made
    // afterwards, and every later draw, use the maker registered then.
    using ClearButtonMaker =
        std::function<std::shared_ptr<pf::ui::Button>(pf::ui::Rect frame, std::function<void()> clear)>;
    static void setClearButtonMaker(ClearButtonMaker maker);

protected:
    explicit modifiedTextFieldBorderColor(pf::ui::Rect frame) : TextField(frame) {}
    void textDidChange() override;

private:
    void makeClearButton();

    std::shared_ptr<pf::ui::Button> m_button;
    bool m_isNeedLeft = false;
};

// The bordered password field: the border of the field above, no clear button, no text colour.
class modifiedSecureTextFieldBorderColor : public pf::ui::SecureTextField {
public:
    static std::shared_ptr<modifiedSecureTextFieldBorderColor> create(pf::ui::Rect frame = {});
    void draw(pf::ui::Rect dirtyRect) override;
    bool performKeyEquivalent(const pf::ui::Event& event) override;

protected:
    explicit modifiedSecureTextFieldBorderColor(pf::ui::Rect frame) : SecureTextField(frame) {}
};

// The colours of the bordered input style.
namespace inputStyle {
inline const pf::ui::Color kFocusBorder = pf::ui::Color::rgb255(67, 129, 255);
inline const pf::ui::Color kIdleBorder = pf::ui::Color::rgb255(217, 217, 217);
inline const pf::ui::Color kFieldText = pf::ui::Color::rgb255(49, 49, 49);
inline const pf::ui::Color kDisabledText = pf::ui::Color::rgb255(196, 199, 204);
inline const pf::ui::Color kDisabledBackground = pf::ui::Color::rgb255(245, 247, 250);
inline const pf::ui::Color kEnabledBackground = pf::ui::Color::rgb255(255, 255, 255);
} // namespace inputStyle

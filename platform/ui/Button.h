// A push, toggle, switch or radio button: title and its colour, image and alternate image,
// state (0 off, 1 on, -1 mixed, or any value the application gives its own buttons), key
// equivalent. A person's click (mouse down then up on the button, performClick, or the key
// equivalent) changes the state of a toggling button and fires `onClick` on the next run-loop
// turn; hidden or disabled buttons ignore clicks. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/EventPublisher.h"

namespace pf::ui {

enum class ButtonType { momentaryPushIn, pushOnPushOff, toggle, switchButton, radio, momentaryChange, onOff };
enum class BezelStyle { rounded, regularSquare, texturedSquare, inline_, recessed, shadowlessSquare };

class Button : public Control {
public:
    static std::shared_ptr<Button> create(Rect frame = {}, std::string title = {});

    const std::string& title() const { return m_title; }
    virtual void setTitle(std::string title);
    const std::string& alternateTitle() const { return m_alternateTitle; }
    void setAlternateTitle(std::string t) { m_alternateTitle = std::move(t); }
    // The title with its runs; setting it sets the plain title to its text, and setTitle
    // makes the title plain again.
    AttributedString attributedTitle() const;
    void setAttributedTitle(AttributedString title);
    // The colour of the attributed title; none: the platform's default.
    std::optional<Color> titleColor() const { return m_titleColor; }
    void setTitleColor(std::optional<Color> color);
    std::shared_ptr<Image> image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image);
    std::shared_ptr<Image> alternateImage() const { return m_alternateImage; }
    void setAlternateImage(std::shared_ptr<Image> image);

    int state() const { return m_state; }
    void setState(int state);
    ButtonType buttonType() const { return m_type; }
    void setButtonType(ButtonType type) { m_type = type; }
    BezelStyle bezelStyle() const { return m_bezel; }
    void setBezelStyle(BezelStyle style) { m_bezel = style; }
    bool isBordered() const { return m_bordered; }
    void setBordered(bool bordered) { m_bordered = bordered; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    // "\r" makes the button the window's default button (Return), "\x1b" its cancel button.
    const std::string& keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(std::string key) { m_keyEquivalent = std::move(key); }
    // Modifiers the key equivalent needs (Command for "w"); none for Return and Escape.
    std::uint32_t keyEquivalentModifierMask() const { return m_keyModifiers; }
    void setKeyEquivalentModifierMask(std::uint32_t mask) { m_keyModifiers = mask; }
    // Clicks the button when the key matches its equivalent and it is visible and enabled. The
    // text being edited in its window is committed first.
    bool performKeyEquivalent(const Event& event) override;

    // A click by a person: only when the button is visible (in a visible window or not) and
    // enabled. Returns whether the click happened.
    bool performClick();

    // Fired on the next run-loop turn after a person's click: the owner's slot, then every
    // listener of clickEvents().
    std::function<void()> onClick;
    EventSource<>& clickEvents() { return m_clickEvents; }

    void mouseDown(const Event& event) override;
    void mouseUp(const Event& event) override;

    std::string automationTitle() const override { return m_title; }
    std::string automationState() const override;
    AutomationProperties automationProperties() const override;

protected:
    explicit Button(Rect frame) : Control(frame) {}
    // The click itself, after the visibility and enabled checks: toggles the state of buttons
    // that toggle, then sends the action. Subclasses with their own mouse handling call it.
    virtual void clicked();

private:
    std::string m_title;
    std::optional<AttributedString> m_attributedTitle; // set while the program's runs stand
    std::string m_alternateTitle;
    std::optional<Color> m_titleColor;
    std::shared_ptr<Image> m_image;
    std::shared_ptr<Image> m_alternateImage;
    int m_state = 0;
    ButtonType m_type = ButtonType::momentaryPushIn;
    BezelStyle m_bezel = BezelStyle::rounded;
    bool m_bordered = true;
    bool m_highlighted = false;
    std::string m_keyEquivalent;
    std::uint32_t m_keyModifiers = 0;
    EventPublisher<> m_clickEvents;
};

} // namespace pf::ui

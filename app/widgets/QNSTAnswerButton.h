// QNSTAnswerButton: the push button of nearly every window. It shows one of five looks (normal,
// hover, highlight while pressed, selected, disabled), each with its own corner radius, border
// width and colour, title colour, background colour and image, and handles the mouse itself:
// it follows the pointer in and out, shows the pressed look, toggles the selected look when
// allowed and sends its action on a later run-loop turn when released over it. State 4 makes
// it ignore the mouse. Per-state setters only store; a look shows at the next application of a
// state. Main thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/rx/Binder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

enum class QNSTAnswerButtonState : unsigned {
    normal = 0,
    hover = 1,
    highlight = 2,
    selected = 3,
    disabled = 4
};

class QNSTAnswerButton : public pf::ui::Button {
public:
    // A button in state 0 with the default look: border widths 1, 1, 1, 2, 2 (normal, hover,
    // highlight, selected, disabled), every colour clear, no images, `canSelected` true.
    static std::shared_ptr<QNSTAnswerButton> create(pf::ui::Rect frame = {});

    // The look state. Setting another state stores it, makes the button selected exactly for
    // state 3 and applies that state's look; setting the current state does nothing (the look
    // is not applied again). States above 4 show the normal look.
    QNSTAnswerButtonState buttonState() const { return m_buttonState; }
    void setButtonState(QNSTAnswerButtonState state);
    // Whether a click over the button toggles the selected state; setting it applies the look
    // of the current state again, as does setting `hasBorder` (corner radius and border drawn).
    bool canSelected() const { return m_canSelected; }
    void setCanSelected(bool canSelected);
    bool hasBorder() const { return m_hasBorder; }
    void setHasBorder(bool hasBorder);
    // The image shown: the image of the last state shown that had one.
    std::shared_ptr<pf::ui::Image> defaultImage() const { return m_defaultImage; }
    void setDefaultImage(std::shared_ptr<pf::ui::Image> image) { m_defaultImage = std::move(image); }

    // Applies a state's look without changing `buttonState`.
    void updateButtonApperaceWithState(QNSTAnswerButtonState state);
    // Recolours the whole title when its first character has another colour; an empty title
    // stays as it is.
    void setFontColor(pf::ui::Color color);
    // The platform's title, then recoloured with the current state's title colour.
    void setTitle(std::string title) override;

    // The action a click sends, on a later run-loop turn, in one of two shapes: without an
    // argument, or with the button as sender. Beside it, `onClick` and every listener of
    // clickEvents() (the `tap` binding) hear the same click. No action set: nothing is sent.
    void setAction(std::function<void()> action);
    void setAction(std::function<void(QNSTAnswerButton& sender)> action);

    // A sink that enables (true: state 0) or disables (false: state 4) the button, applied on
    // the main thread whichever thread sends; the button is held weakly.
    pf::rx::Binder<bool> ex_validState();

    // Per-state properties. Colours and images are stored only: see setButtonState.
    double cornerNormalRadius() const { return m_looks[0].cornerRadius; }
    void setCornerNormalRadius(double radius) { m_looks[0].cornerRadius = radius; }
    double cornerHoverRadius() const { return m_looks[1].cornerRadius; }
    void setCornerHoverRadius(double radius) { m_looks[1].cornerRadius = radius; }
    double cornerHighlightRadius() const { return m_looks[2].cornerRadius; }
    void setCornerHighlightRadius(double radius) { m_looks[2].cornerRadius = radius; }
    double cornerSelectedRadius() const { return m_looks[3].cornerRadius; }
    void setCornerSelectedRadius(double radius) { m_looks[3].cornerRadius = radius; }
    double cornerDisabledRadius() const { return m_looks[4].cornerRadius; }
    void setCornerDisabledRadius(double radius) { m_looks[4].cornerRadius = radius; }

    double borderNormalWidth() const { return m_looks[0].borderWidth; }
    void setBorderNormalWidth(double width) { m_looks[0].borderWidth = width; }
    double borderHoverWidth() const { return m_looks[1].borderWidth; }
    void setBorderHoverWidth(double width) { m_looks[1].borderWidth = width; }
    double borderHighlightWidth() const { return m_looks[2].borderWidth; }
    void setBorderHighlightWidth(double width) { m_looks[2].borderWidth = width; }
    double borderSelectedWidth() const { return m_looks[3].borderWidth; }
    void setBorderSelectedWidth(double width) { m_looks[3].borderWidth = width; }
    double borderDisabledWidth() const { return m_looks[4].borderWidth; }
    void setBorderDisabledWidth(double width) { m_looks[4].borderWidth = width; }

    pf::ui::Color borderNormalColor() const { return m_looks[0].borderColor; }
    void setBorderNormalColor(pf::ui::Color color) { m_looks[0].borderColor = color; }
    pf::ui::Color borderHoverColor() const { return m_looks[1].borderColor; }
    void setBorderHoverColor(pf::ui::Color color) { m_looks[1].borderColor = color; }
    pf::ui::Color borderHighlightColor() const { return m_looks[2].borderColor; }
    void setBorderHighlightColor(pf::ui::Color color) { m_looks[2].borderColor = color; }
    pf::ui::Color borderSelectedColor() const { return m_looks[3].borderColor; }
    void setBorderSelectedColor(pf::ui::Color color) { m_looks[3].borderColor = color; }
    pf::ui::Color borderDisabledColor() const { return m_looks[4].borderColor; }
    void setBorderDisabledColor(pf::ui::Color color) { m_looks[4].borderColor = color; }

    pf::ui::Color normalColor() const { return m_looks[0].titleColor; }
    void setNormalColor(pf::ui::Color color) { m_looks[0].titleColor = color; }
    pf::ui::Color hoverColor() const { return m_looks[1].titleColor; }
    void setHoverColor(pf::ui::Color color) { m_looks[1].titleColor = color; }
    pf::ui::Color highlightColor() const { return m_looks[2].titleColor; }
    void setHighlightColor(pf::ui::Color color) { m_looks[2].titleColor = color; }
    pf::ui::Color selectedColor() const { return m_looks[3].titleColor; }
    void setSelectedColor(pf::ui::Color color) { m_looks[3].titleColor = color; }
    pf::ui::Color disabledColor() const { return m_looks[4].titleColor; }
    void setDisabledColor(pf::ui::Color color) { m_looks[4].titleColor = color; }

    pf::ui::Color backgroundNormalColor() const { return m_looks[0].backgroundColor; }
    void setBackgroundNormalColor(pf::ui::Color color) { m_looks[0].backgroundColor = color; }
    pf::ui::Color backgroundHoverColor() const { return m_looks[1].backgroundColor; }
    void setBackgroundHoverColor(pf::ui::Color color) { m_looks[1].backgroundColor = color; }
    pf::ui::Color backgroundHighlightColor() const { return m_looks[2].backgroundColor; }
    void setBackgroundHighlightColor(pf::ui::Color color) { m_looks[2].backgroundColor = color; }
    pf::ui::Color backgroundSelectedColor() const { return m_looks[3].backgroundColor; }
    void setBackgroundSelectedColor(pf::ui::Color color) { m_looks[3].backgroundColor = color; }
    pf::ui::Color backgroundDisabledColor() const { return m_looks[4].backgroundColor; }
    void setBackgroundDisabledColor(pf::ui::Color color) { m_looks[4].backgroundColor = color; }

    std::shared_ptr<pf::ui::Image> normalImage() const { return m_looks[0].image; }
    void setNormalImage(std::shared_ptr<pf::ui::Image> image) { m_looks[0].image = std::move(image); }
    std::shared_ptr<pf::ui::Image> hoverImage() const { return m_looks[1].image; }
    void setHoverImage(std::shared_ptr<pf::ui::Image> image) { m_looks[1].image = std::move(image); }
    std::shared_ptr<pf::ui::Image> highlightImage() const { return m_looks[2].image; }
    void setHighlightImage(std::shared_ptr<pf::ui::Image> image) { m_looks[2].image = std::move(image); }
    std::shared_ptr<pf::ui::Image> selectedImage() const { return m_looks[3].image; }
    void setSelectedImage(std::shared_ptr<pf::ui::Image> image) { m_looks[3].image = std::move(image); }
    std::shared_ptr<pf::ui::Image> disabledImage() const { return m_looks[4].image; }
    void setDisabledImage(std::shared_ptr<pf::ui::Image> image) { m_looks[4].image = std::move(image); }

    // Stored only: the button always shows its ordinary title.
    const std::string& normalTitle() const { return m_looks[0].title; }
    void setNormalTitle(std::string title) { m_looks[0].title = std::move(title); }
    const std::string& hoverTitle() const { return m_looks[1].title; }
    void setHoverTitle(std::string title) { m_looks[1].title = std::move(title); }
    const std::string& highlightTitle() const { return m_looks[2].title; }
    void setHighlightTitle(std::string title) { m_looks[2].title = std::move(title); }
    const std::string& selectedTitle() const { return m_looks[3].title; }
    void setSelectedTitle(std::string title) { m_looks[3].title = std::move(title); }
    const std::string& disabledTitle() const { return m_looks[4].title; }
    void setDisabledTitle(std::string title) { m_looks[4].title = std::move(title); }

    // The button's own mouse handling (the platform's press tracking is not used); every
    // handler returns at once in state 4.
    void mouseEntered(const pf::ui::Event& event) override;
    void mouseExited(const pf::ui::Event& event) override;
    void mouseDown(const pf::ui::Event& event) override;
    void mouseUp(const pf::ui::Event& event) override;
    // One area over the visible rectangle, entry and exit, whether or not the application is
    // active, replacing the previous one.
    void updateTrackingAreas() override;
    void viewWillMoveToSuperview(pf::ui::View* newSuperview) override;

    // Automation sees the look state: no clicks in state 4, the state's name as the state.
    bool isAutomationEnabled() const override;
    std::string automationState() const override;
    pf::ui::AutomationProperties automationProperties() const override;

protected:
    explicit QNSTAnswerButton(pf::ui::Rect frame) : Button(frame) {}
    // A click by a release over the button, performClick or the key equivalent: the action,
    // then the platform's slot and listeners. Nothing in state 4.
    void clicked() override;

private:
    struct Look {
        double cornerRadius = 0;
        double borderWidth = 0;
        pf::ui::Color borderColor = pf::ui::Color::clear();
        pf::ui::Color titleColor = pf::ui::Color::clear();
        pf::ui::Color backgroundColor = pf::ui::Color::clear();
        std::shared_ptr<pf::ui::Image> image;
        std::string title;
    };
    void commonInitialize();
    const Look& look(QNSTAnswerButtonState state) const;

    std::array<Look, 5> m_looks; // normal, hover, highlight, selected, disabled
    QNSTAnswerButtonState m_buttonState = QNSTAnswerButtonState::normal;
    bool m_canSelected = false;
    bool m_hasBorder = false;
    std::shared_ptr<pf::ui::Image> m_defaultImage;
    bool m_selected = false; // toggled on: state 3 was last set or toggled on
    bool m_hover = false;    // the pointer is inside, as the last entry or exit said
    bool m_mouseUp = true;   // false between press and release
    std::shared_ptr<pf::ui::TrackingArea> m_trackingArea;
    std::function<void()> m_action;
    std::function<void(QNSTAnswerButton&)> m_senderAction;
};

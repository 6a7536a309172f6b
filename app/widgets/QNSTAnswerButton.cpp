// QNSTAnswerButton: look states, the button's own mouse handling and its two action shapes.
#include "app/widgets/QNSTAnswerButton.h"

#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TrackingArea.h"

namespace {

using State = QNSTAnswerButtonState;

// Indexed by the state's number, like m_looks and the default widths: the three must keep the same
// order.
const char* const kStateNames[] = {"normal", "hover", "highlight", "selected", "disabled"};

// Unsigned, so that a negative value turns large and fails the range checks against m_looks.
unsigned stateIndex(State state) {
    return static_cast<unsigned>(state);
}

} // namespace

// Set up in two steps: commonInitialize() runs once a shared_ptr owns the button.
std::shared_ptr<QNSTAnswerButton> QNSTAnswerButton::create(pf::ui::Rect frame) {
    std::shared_ptr<QNSTAnswerButton> button(new QNSTAnswerButton(frame));
    button->commonInitialize();
    return button;
}

void QNSTAnswerButton::commonInitialize() {
    setButtonState(State::normal);
    // A width left at 0 takes its default: 1 for normal, hover and highlight, 2 for selected
    // and disabled. The colours start clear (Look's defaults).
    const double defaultWidths[] = {1, 1, 1, 2, 2};
    for (unsigned i = 0; i < m_looks.size(); ++i)
        if (m_looks[i].borderWidth == 0) m_looks[i].borderWidth = defaultWidths[i];
    // Also applies the current look, which setButtonState() above skips if the state was already
    // normal. It therefore has to follow the filling in of the widths.
    setCanSelected(true);
    ensureLayer();
    setButtonType(pf::ui::ButtonType::momentaryPushIn);
    setBezelStyle(pf::ui::BezelStyle::texturedSquare);
    setBordered(false);
    setFontColor(normalColor());
}

// A state outside the table gets the normal look.
const QNSTAnswerButton::Look& QNSTAnswerButton::look(State state) const {
    return stateIndex(state) < m_looks.size() ? m_looks[stateIndex(state)] : m_looks[0];
}

// Returns early for an unchanged state, so a changed look has to be applied through
// updateButtonApperaceWithState(). Selection follows the state: going to disabled drops it, and a
// later return to normal does not bring it back.
void QNSTAnswerButton::setButtonState(State state) {
    if (state == m_buttonState) return;
    m_buttonState = state;
    m_selected = state == State::selected;
    updateButtonApperaceWithState(state);
}

void QNSTAnswerButton::setCanSelected(bool canSelected) {
    m_canSelected = canSelected;
    updateButtonApperaceWithState(m_buttonState);
}

void QNSTAnswerButton::setHasBorder(bool hasBorder) {
    m_hasBorder = hasBorder;
    updateButtonApperaceWithState(m_buttonState);
}

void QNSTAnswerButton::updateButtonApperaceWithState(State state) {
    const Look& shown = look(state);
    // A state without an image keeps showing the image of the last state that had one.
    if (shown.image) m_defaultImage = shown.image;
    // As long as no shown look has had an image, the button's own image is left alone.
    if (m_defaultImage) setImage(m_defaultImage);
    setFontColor(shown.titleColor);
    pf::ui::Layer& layer = ensureLayer();
    // Without a border the corners turn square too; only the background colour of the look
    // remains.
    layer.setCornerRadius(m_hasBorder ? shown.cornerRadius : 0);
    layer.setBorderWidth(m_hasBorder ? shown.borderWidth : 0);
    layer.setBorderColor(m_hasBorder ? shown.borderColor : pf::ui::Color::clear());
    layer.setBackgroundColor(shown.backgroundColor);
}

void QNSTAnswerButton::setFontColor(pf::ui::Color color) {
    pf::ui::AttributedString title = attributedTitle();
    // Only the first character's colour is compared, so a title that already starts in this colour
    // is left as it is, even if later parts differ.
    if (title.empty() || title.attributesAt(0).foregroundColor == color) return;
    pf::ui::TextAttributes colour;
    colour.foregroundColor = color;
    title.addAttributes({0, title.length()}, colour);
    setAttributedTitle(std::move(title));
}

void QNSTAnswerButton::setTitle(std::string title) {
    Button::setTitle(std::move(title));
    // The new title does not come with the look's colour, so it is applied again.
    setFontColor(look(m_buttonState).titleColor);
}

// The two action shapes have separate slots: setting one leaves the other in place, and a click
// runs both.
void QNSTAnswerButton::setAction(std::function<void()> action) {
    m_action = std::move(action);
}

void QNSTAnswerButton::setAction(std::function<void(QNSTAnswerButton&)> action) {
    m_senderAction = std::move(action);
}

// Needs a button owned by a shared_ptr, as create() returns it.
pf::rx::Binder<bool> QNSTAnswerButton::ex_validState() {
    return pf::rx::Binder<bool>(std::static_pointer_cast<QNSTAnswerButton>(shared_from_this()),
                                [](QNSTAnswerButton& button, bool valid) {
                                    // A true value sets the normal state whatever came before, so
                                    // it also clears a selected or hover look.
                                    button.setButtonState(valid ? State::normal : State::disabled);
                                });
}

void QNSTAnswerButton::mouseEntered(const pf::ui::Event&) {
    if (m_buttonState == State::disabled) return;
    // Recorded even while selected, when the look does not change, because mouseUp() relies on it.
    m_hover = true;
    if (!m_selected) setButtonState(State::hover);
}

void QNSTAnswerButton::mouseExited(const pf::ui::Event&) {
    if (m_buttonState == State::disabled) return;
    m_hover = false;
    if (!m_selected) setButtonState(State::normal);
}

void QNSTAnswerButton::mouseDown(const pf::ui::Event&) {
    if (m_buttonState == State::disabled) return;
    // Reported as "pressed" in the automation properties until the release.
    m_mouseUp = false;
    // A press on a control that is not enabled selects it (and so keeps the selected look).
    setButtonState(!isEnabled() || m_selected ? State::selected : State::highlight);
}

// With selection allowed, a first click goes highlight, then selected; a second stays selected
// while pressed, then returns to normal. A release outside the button sends no click and leaves a
// selected button selected.
void QNSTAnswerButton::mouseUp(const pf::ui::Event&) {
    if (m_buttonState == State::disabled) return;
    // Set before the enabled check, so the press also ends on a control that is not enabled.
    m_mouseUp = true;
    if (!isEnabled()) return;
    // Whether the release is over the button is what the last entry or exit said.
    if (m_canSelected && m_hover) {
        m_selected = !m_selected;
        setButtonState(m_selected ? State::selected : State::normal);
    } else if (!m_selected) {
        // The look goes to normal even with the pointer still over the button; hover returns with
        // the next entry.
        setButtonState(State::normal);
    }
    // Comes after the state change, so the actions see the new selection.
    if (m_hover) clicked();
}

// The actions wait for the next run-loop turn, while the base class's click handling runs right
// away.
void QNSTAnswerButton::clicked() {
    if (m_buttonState == State::disabled) return;
    sendActionOnNextTurn([this] {
        // Copies: an action may replace the button's actions.
        if (auto action = m_action) action();
        // Read only after the plain action has run, so a sender action installed by that one is
        // the one called.
        if (auto action = m_senderAction) action(*this);
    });
    Button::clicked();
}

void QNSTAnswerButton::updateTrackingAreas() {
    Button::updateTrackingAreas();
    // The old area goes first; otherwise each update would add another one and entries and exits
    // would arrive more than once.
    if (m_trackingArea) removeTrackingArea(m_trackingArea);
    m_trackingArea = pf::ui::TrackingArea::create(bounds(), pf::ui::trackingInVisibleRect |
                                                                pf::ui::trackingMouseEnteredAndExited |
                                                                pf::ui::trackingActiveAlways);
    addTrackingArea(m_trackingArea);
}

void QNSTAnswerButton::viewWillMoveToSuperview(pf::ui::View* newSuperview) {
    Button::viewWillMoveToSuperview(newSuperview);
    // Applied directly, because setButtonState() would ignore the unchanged state.
    updateButtonApperaceWithState(m_buttonState);
}

// Disabled here is a look state, separate from the control's enabled flag; automation needs both
// to allow it.
bool QNSTAnswerButton::isAutomationEnabled() const {
    return m_buttonState != State::disabled && Button::isAutomationEnabled();
}

std::string QNSTAnswerButton::automationState() const {
    // The normal look says nothing, as a plain button in its resting state does.
    if (m_buttonState == State::normal) return {};
    // A number outside the table is given as it is, for example "state=7".
    return stateIndex(m_buttonState) < m_looks.size() ? kStateNames[stateIndex(m_buttonState)]
                                                      : "state=" + std::to_string(stateIndex(m_buttonState));
}

pf::ui::AutomationProperties QNSTAnswerButton::automationProperties() const {
    using pf::ui::AutomationProperties;
    auto p = Button::automationProperties();
    const unsigned shown = stateIndex(m_buttonState);
    // Reads "3 selected" for index 3, or the bare number when it has no name.
    p.add("look state",
          std::to_string(shown) + (shown < m_looks.size() ? std::string(" ") + kStateNames[shown] : ""));
    p.add("can selected", m_canSelected);
    p.add("has border", m_hasBorder);
    if (!m_mouseUp) p.add("pressed", true);
    // Lists the looks of all states, not just the one shown.
    for (unsigned i = 0; i < m_looks.size(); ++i) {
        const Look& l = m_looks[i];
        const std::string name = kStateNames[i];
        p.add(name + " look", "radius " + AutomationProperties::number(l.cornerRadius) + ", border " +
                                  AutomationProperties::number(l.borderWidth) + " " +
                                  l.borderColor.hexString() + ", title " + l.titleColor.hexString() +
                                  ", background " + l.backgroundColor.hexString());
        if (l.image) p.addImage(name + " image", l.image.get());
    }
    return p;
}

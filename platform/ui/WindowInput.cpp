// Window focus and the field editor, keys, and the deferred layout and draw passes.
#include "platform/ui/Window.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Application.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/View.h"

namespace pf::ui {

namespace {

// The field editor: a text view whose resignation ends the edited field's session.
class FieldEditor : public TextView {
public:
    static std::shared_ptr<FieldEditor> make() { return std::shared_ptr<FieldEditor>(new FieldEditor()); }

private:
    FieldEditor() : TextView({}) {}
};

Event keyEvent(const std::string& characters, std::uint32_t modifiers) {
    Event event;
    event.type = EventType::keyDown;
    event.characters = event.charactersIgnoringModifiers = characters;
    event.modifierFlags = modifiers;
    return event;
}

// Application::currentEvent() while one key is handled; the previous one comes back after.
class HandlingEvent {
public:
    explicit HandlingEvent(const Event& event) : m_previous(Application::shared().currentEvent()) {
        Application::shared().setCurrentEvent(event);
    }
    ~HandlingEvent() { Application::shared().setCurrentEvent(std::move(m_previous)); }
    HandlingEvent(const HandlingEvent&) = delete;
    HandlingEvent& operator=(const HandlingEvent&) = delete;

private:
    std::optional<Event> m_previous;
};

// Arrows, Home, End and the other keys the platform reports in U+F700-U+F8FF.
bool isFunctionKey(const std::string& characters) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(characters[i]); };
    return characters.size() == 3 && byte(0) == 0xEF && byte(1) >= 0x9C && byte(1) <= 0xA3;
}

} // namespace

std::shared_ptr<TextField> Window::editedField() const { return m_editedField.lock(); }

bool Window::makeFirstResponder(std::shared_ptr<Responder> responder) {
    PF_UI_MAIN_THREAD();
    auto self = shared_from_this();
    auto field = std::dynamic_pointer_cast<TextField>(responder);
    if (responder && (responder == m_firstResponder || (field && field == m_editedField.lock()))) return true;
    if (responder && !responder->acceptsFirstResponder()) return false;
    if (m_firstResponder) {
        if (auto edited = m_editedField.lock()) {
            m_firstResponder.reset();
            m_editedField.reset();
            edited->endEditingSession(kTextMovementOther);
        } else {
            auto old = m_firstResponder;
            if (!old->resignFirstResponder()) return false;
            m_firstResponder.reset();
        }
    }
    if (!responder) return true;
    if (!responder->becomeFirstResponder()) return false;
    if (field) {
        if (!m_fieldEditor) {
            m_fieldEditor = FieldEditor::make();
            m_fieldEditor->m_fieldEditor = true;
        }
        m_fieldEditor->setString(field->stringValue());
        m_fieldEditor->setNextResponder(field);
        m_firstResponder = m_fieldEditor;
        m_editedField = field;
        field->beginEditingSession();
    } else {
        m_firstResponder = std::move(responder);
    }
    return true;
}

void Window::viewWillBecomeUnavailable(View& view) {
    if (auto field = m_editedField.lock(); field && field->isDescendantOf(view)) makeFirstResponder(nullptr);
    else if (auto first = std::dynamic_pointer_cast<View>(m_firstResponder); first && first->isDescendantOf(view))
        makeFirstResponder(nullptr);
    pointerLeaves(view);
}

bool Window::performKeyEquivalent(const Event& event) {
    PF_UI_MAIN_THREAD();
    auto self = shared_from_this();
    if (m_sheet) return m_sheet->performKeyEquivalent(event); // a sheet takes the keys
    return m_contentView && m_contentView->performKeyEquivalent(event);
}

bool Window::pressKey(const std::string& characters, std::uint32_t modifiers) {
    PF_UI_MAIN_THREAD();
    auto self = shared_from_this();
    if (characters == kReturnKey && modifiers == 0) return pressReturn();
    if (characters == kEscapeKey && modifiers == 0) return pressEscape();
    Event event = keyEvent(characters, modifiers);
    HandlingEvent handling(event);
    if (performKeyEquivalent(event)) return true;
    if (modifiers & modifierCommand)
        if (auto menu = Application::shared().mainMenu())
            if (auto item = menu->itemWithKeyEquivalent(characters)) return item->select();
    if (auto field = m_editedField.lock(); field && !(modifiers & (modifierCommand | modifierControl))) {
        if (characters == kDeleteKey) return field->deleteBackward();
        if (characters == kReturnKey) {
            field->insertNewline(); // Return with Shift or Option ends the field's line too
            return true;
        }
        if (isFunctionKey(characters)) return true; // arrows and the like move a caret not kept here
        return field->typeText(characters);
    }
    if (m_firstResponder) {
        m_firstResponder->keyDown(event);
        return true;
    }
    return false;
}

bool Window::pressReturn() {
    PF_UI_MAIN_THREAD();
    auto self = shared_from_this();
    HandlingEvent handling(keyEvent(kReturnKey, 0));
    auto field = m_editedField.lock();
    // A field that sends its own action on Return takes the key; otherwise the default button.
    if (field && field->sendsActionOnEnter() && !m_sheet) {
        field->insertNewline();
        return true;
    }
    if (performKeyEquivalent(keyEvent(kReturnKey, 0))) return true;
    if (field) {
        field->insertNewline();
        return true;
    }
    if (m_firstResponder) {
        m_firstResponder->keyDown(keyEvent(kReturnKey, 0));
        return true;
    }
    return false;
}

bool Window::pressEscape() {
    PF_UI_MAIN_THREAD();
    auto self = shared_from_this();
    HandlingEvent handling(keyEvent(kEscapeKey, 0));
    // A popover shown over the window takes Escape before the window's own controls; a sheet
    // takes every key.
    if (!m_sheet && Popover::escapePressed(*this)) return true;
    if (performKeyEquivalent(keyEvent(kEscapeKey, 0))) return true;
    auto start = m_firstResponder ? m_firstResponder : std::static_pointer_cast<Responder>(self);
    return start->tryToPerform("cancelOperation:", start.get());
}

void Window::scheduleDisplay() {
    if (!m_visible || m_displayScheduled || m_displaying) return;
    m_displayScheduled = true;
    RunLoop::main().post([weak = weakSelf(this)] {
        if (auto self = weak.lock()) self->displayIfNeeded();
    });
}

void Window::displayIfNeeded() {
    PF_UI_MAIN_THREAD();
    m_displayScheduled = false;
    if (!m_visible || !m_contentView) return;
    auto self = shared_from_this();
    m_displaying = true; // views marked while laying out or drawing wait for the next event
    m_contentView->layoutSubtreeIfNeeded();
    m_contentView->displayIfNeeded();
    m_displaying = false;
}

} // namespace pf::ui

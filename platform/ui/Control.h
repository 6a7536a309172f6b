// The base of controls: enabled state, font and alignment, and the action a control sends when
// a person uses it. Actions run on the next run-loop turn, after the event that caused them has
// been handled, so a handler may close the control's window safely. Values the program sets
// send nothing. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace pf::ui {

enum class TextAlignment { left, center, right, justified, natural };

class Control : public View {
public:
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    const Font& font() const { return m_font; }
    void setFont(Font font);
    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment alignment) { m_alignment = alignment; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    bool isAutomationEnabled() const override { return m_enabled; }
    AutomationProperties automationProperties() const override;

    // Runs `action` on the next run-loop turn while this control still exists; the control is
    // held during the call. Empty actions are ignored.
    void sendActionOnNextTurn(std::function<void()> action);

protected:
    explicit Control(Rect frame) : View(frame) {}

private:
    bool m_enabled = true;
    Font m_font = Font::systemFont(13);
    TextAlignment m_alignment = TextAlignment::natural;
    int m_tag = 0;
};

} // namespace pf::ui

// The input events a person causes: mouse presses and releases, pointer entry and exit, and
// keys. The automation layer makes them; views receive them through their responder methods.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/Geometry.h"

namespace pf::ui {

enum class EventType { mouseDown, mouseUp, mouseEntered, mouseExited, rightMouseDown, keyDown };

enum ModifierFlags : std::uint32_t {
    modifierNone = 0,
    modifierShift = 1u << 17,
    modifierControl = 1u << 18,
    modifierOption = 1u << 19,
    modifierCommand = 1u << 20,
};

// Key characters used for Return, Escape and Tab, as the platform reports them.
inline constexpr const char* kReturnKey = "\r";
inline constexpr const char* kEscapeKey = "\x1b";
inline constexpr const char* kTabKey = "\t";

struct Event {
    EventType type = EventType::mouseDown;
    Point locationInWindow;  // points, window coordinates
    int clickCount = 1;      // 2 for the second press of a double click
    std::string characters;  // keys: the text the key produces
    std::string charactersIgnoringModifiers;
    std::uint32_t modifierFlags = modifierNone;
};

} // namespace pf::ui

// The input events a person causes: mouse presses, drags and releases, pointer moves, entry
// and exit, and keys. The automation layer makes them; views and tracking-area owners receive
// them through their responder methods. Each carries the window it happened in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Forward.h"
#include "platform/ui/Geometry.h"

namespace pf::ui {

enum class EventType { mouseDown, mouseUp, mouseEntered, mouseExited, mouseMoved, mouseDragged, rightMouseDown, keyDown };

enum class PointerDrag { no, yes }; // whether a mouse button is held while the pointer moves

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
// Other keys as the platform reports them: Delete (backspace), then function keys from the
// private-use area (U+F700 up, U+F701 down, U+F702 left, U+F703 right, U+F728 forward delete,
// U+F729 home, U+F72B end, U+F72C page up, U+F72D page down), in UTF-8.
inline constexpr const char* kDeleteKey = "\x7f";
inline constexpr const char* kUpArrowKey = "\xef\x9c\x80";
inline constexpr const char* kDownArrowKey = "\xef\x9c\x81";
inline constexpr const char* kLeftArrowKey = "\xef\x9c\x82";
inline constexpr const char* kRightArrowKey = "\xef\x9c\x83";
inline constexpr const char* kDeleteForwardKey = "\xef\x9c\xa8";
inline constexpr const char* kHomeKey = "\xef\x9c\xa9";
inline constexpr const char* kEndKey = "\xef\x9c\xab";
inline constexpr const char* kPageUpKey = "\xef\x9c\xac";
inline constexpr const char* kPageDownKey = "\xef\x9c\xad";

struct Event {
    EventType type = EventType::mouseDown;
    Point locationInWindow;  // points, window coordinates
    std::weak_ptr<Window> window; // where it happened; empty for events made up by a program
    int clickCount = 1;      // 2 for the second press of a double click
    std::string characters;  // keys: the text the key produces
    std::string charactersIgnoringModifiers;
    std::uint32_t modifierFlags = modifierNone;
};

} // namespace pf::ui

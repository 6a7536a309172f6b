// Extensions of the display layer used across the application: text measuring, loading a
// view's nib by its class name, and the editing key equivalents of text fields
// (Command-A, C, V, X). Colours from hexadecimal text are pf::ui::Color::fromHex, and a scroll
// view's scrollToTop is the display layer's own. Main thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/Event.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

// The width of `text` laid out with `font` in a box 20,000 points wide and 30 high, as
// computed (not rounded).
double textWidth(std::string_view text, const pf::ui::Font& font);

// The name a nib of `view` is registered under: its class name without namespaces.
std::string nibName(const pf::ui::View& view);

// Loads the nib named after `view`'s class with `view` as owner and answers its first
// top-level view; null when the nib is missing or holds no view (a fault of the application's
// registrations, reported on standard error).
std::shared_ptr<pf::ui::View> loadNib(pf::ui::View& view);

// The application's key equivalents of a text field: the characters (ignoring modifiers)
// "a", "c", "v" and "x" send "selectAll:", "copy:", "paste:" and "cut:" to the first responder
// of the field's window (along the responder chain when there is none), with the field as
// sender, answering whether it was handled. Anything else, and an event without characters,
// goes to the default handling. Modifier keys are not looked at; the match is case-sensitive.
// The application's text field classes call it from their performKeyEquivalent override.
bool performTextFieldKeyEquivalent(pf::ui::TextField& field, const pf::ui::Event& event);

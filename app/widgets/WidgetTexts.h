// The text lookup of the widgets that read their own tables: the hold banner ("HoldView"), the
// chat-options popover ("chatmanagerpopover") and the network test's result view ("Network").
// Each looks the key up in the current UI language's bundle at every call, so texts follow a
// language change; without a language bundle the text is empty, and a key the table lacks
// answers itself. Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace widgetTexts {

inline constexpr const char* kHoldViewTable = "HoldView";
inline constexpr const char* kChatManagerPopoverTable = "chatmanagerpopover";
inline constexpr const char* kNetworkTable = "Network";

std::string holdView(std::string_view key);
std::string chatManagerPopover(std::string_view key);
// The lookup of NetworkResultView (the network test's result view).
std::string network(std::string_view key);

} // namespace widgetTexts

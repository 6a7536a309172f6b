// The text lookup of the meeting chat's windows: the text of a key in the table "InfoPlist" of
// the current UI language's bundle, where the chat's texts live, looked up at every call so texts
// follow a language change. The key itself when the table lacks it, the empty text without a
// language bundle. Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace chatTexts {

inline constexpr const char* kTable = "InfoPlist";

std::string text(std::string_view key);

} // namespace chatTexts

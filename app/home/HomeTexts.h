// The text lookup of the home area's windows: the text of a key in the table "home" of the
// current UI language's bundle, looked up at every call so texts follow a language change. The
// key itself when the table lacks it, the empty text without a language bundle. Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace homeTexts {

inline constexpr const char* kTable = "home";

std::string text(std::string_view key);

} // namespace homeTexts

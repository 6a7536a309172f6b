// The text lookup of the call windows (the incoming call, the own share and its source picker):
// the text of a key in the table "video" of the current UI language's bundle, looked up at every
// call so texts follow a language change. The key itself when the table lacks it, the empty text
// without a language bundle. Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace callTexts {

inline constexpr const char* kTable = "video";

std::string text(std::string_view key);

} // namespace callTexts

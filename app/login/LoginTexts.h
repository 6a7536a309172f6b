// The login pages' texts and notices: the text of a key in the table "Login" of the UI
// language's bundle, and the window's short notice (the status overlay with the information
// symbol, dark, no mask, centred, dismissible). Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace loginTexts {

// The text of `key` in `table` ("Login" unless named): the key itself when the table lacks
// it, the empty text when no language bundle is loaded.
std::string text(std::string_view key, std::string_view table = "Login");

// Shows the text of `key` (table "Login") as a notice of the login window.
void showNotice(std::string_view key);

} // namespace loginTexts

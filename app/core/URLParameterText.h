// The text of one key of a web link's query (KPUtils::getURLParameters): a key met more than
// once holds the list of its values, of which the first text counts; a missing key, or a value
// that holds no text, counts as missing. The sign-in's pending link and the web links read
// "confid" and "password" this way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace urlParameters {

std::optional<std::string> firstText(const pf::Dictionary& parameters, std::string_view key);

} // namespace urlParameters

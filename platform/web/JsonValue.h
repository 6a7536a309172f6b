// JSON text to pf::Value, for script-message bodies and script results the page's side hands
// over as JSON. Objects keep their key order.
#pragma once

#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace pf::web {

// Fails with the parser's message and byte position; `source` names the text in it.
Result<Value> valueFromJson(std::string_view json, std::string_view source);

} // namespace pf::web

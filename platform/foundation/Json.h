// pf::Value to and from JSON text through nlohmann-json. Objects keep their order; integers
// stay integers (an integer beyond 64 bits becomes a real) and 1.0 stays a real. JSON has no
// data or date, so such values, like reals that are not finite, are refused when writing.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace pf {

enum class JsonStyle { compact, pretty };

class Json {
public:
    // Parses one JSON document. An error gives `source`, the line and column and what was
    // wrong; nesting deeper than 512 levels is refused. A duplicate key keeps its last value.
    static Result<Value> parse(std::string_view text, std::string_view source = "JSON");

    // The JSON text of `value` (pretty: four-space indent). An error names the place of a
    // value JSON cannot hold, or a text that is not valid UTF-8.
    static Result<std::string> serialize(const Value& value, JsonStyle style = JsonStyle::compact);
};

} // namespace pf

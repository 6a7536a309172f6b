// The first text of a query key, whether the key came once (a text) or several times (a list).
#include "app/core/URLParameterText.h"

namespace urlParameters {

std::optional<std::string> firstText(const pf::Dictionary& parameters, std::string_view key) {
    const pf::Value* value = parameters.find(key);
    if (value == nullptr) return std::nullopt;
    if (const std::string* text = value->asString()) return *text;
    if (const pf::Array* list = value->asArray())
        for (const pf::Value& entry : *list)
            if (const std::string* text = entry.asString()) return *text;
    return std::nullopt;
}

} // namespace urlParameters

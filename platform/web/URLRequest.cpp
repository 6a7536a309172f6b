// Header fields of a request, matched without regard to case.
#include "platform/web/URLRequest.h"

#include <strings.h>

namespace pf::web {

// Finds and sets header fields by a linear search through a list of pairs, where the first name
// that matches wins.
std::optional<std::string> URLRequest::valueForHTTPHeaderField(const std::string& field) const {
    for (const auto& [name, value] : allHTTPHeaderFields) {
        if (strcasecmp(name.c_str(), field.c_str()) == 0) return value;
    }
    return std::nullopt;
}

void URLRequest::setValueForHTTPHeaderField(const std::string& value, const std::string& field) {
    for (auto& [name, old] : allHTTPHeaderFields) {
        if (strcasecmp(name.c_str(), field.c_str()) == 0) {
            // Only the value changes: after "Accept", setting "accept" keeps the old spelling and
            // position.
            old = value;
            return;
        }
    }
    allHTTPHeaderFields.emplace_back(field, value);
}

} // namespace pf::web

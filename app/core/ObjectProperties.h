// ObjectProperties: what an object tells of the properties its own class declares, so that
// KPUtils::getObjectData can turn it into a dictionary for the chat stores. C++ has no
// run-time list of properties, so each such class lists its own (not its bases').
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/Value.h"

class ObjectProperties;

// A property's value: none, a plain value (text, number, the null object, or a list or
// dictionary of plain values), another object, or a list or dictionary that may hold objects.
struct PropertyValue {
    using List = std::vector<PropertyValue>;
    using Map = std::map<std::string, PropertyValue>;
    std::variant<std::monostate, pf::Value, std::shared_ptr<const ObjectProperties>, List, Map> value;
};

class ObjectProperties {
public:
    virtual ~ObjectProperties() = default;
    // The properties declared by the object's own class, by name.
    virtual std::vector<std::pair<std::string, PropertyValue>> declaredProperties() const = 0;
};

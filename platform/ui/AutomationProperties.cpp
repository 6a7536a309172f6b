// Formatting of inspected values.
#include "platform/ui/AutomationProperties.h"

#include <algorithm>
#include <cstdio>

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

namespace pf::ui {

std::string AutomationProperties::number(double value) {
    char buffer[32];
    // "%g" keeps six significant digits and drops trailing zeros: 12.0 gives "12", 0.5 gives "0.5"
    // and 1234567 gives "1.23457e+06". Negative zero compares equal to 0, so it takes the first
    // branch.
    std::snprintf(buffer, sizeof buffer, "%g", value == 0 ? 0.0 : value); // no "-0"
    return buffer;
}

void AutomationProperties::add(const std::string& name, std::string value) {
    // A linear search over a vector keeps the entries in the order they were first added, which
    // the printed text depends on.
    auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](auto& e) { return e.first == name; });
    if (found != m_entries.end())
        found->second = std::move(value);
    else
        m_entries.emplace_back(name, std::move(value));
}

void AutomationProperties::add(const std::string& name, double value) {
    add(name, number(value));
}

void AutomationProperties::add(const std::string& name, Rect r) {
    // Origin first, then size: a 100 by 50 rectangle at (10, 20) becomes "10 20 100 50".
    add(name, number(r.minX()) + " " + number(r.minY()) + " " + number(r.width()) + " " + number(r.height()));
}

void AutomationProperties::add(const std::string& name, Size s) {
    add(name, number(s.width) + " " + number(s.height));
}

void AutomationProperties::add(const std::string& name, const Color& value) {
    add(name, value.hexString());
}

void AutomationProperties::add(const std::string& name, const std::optional<Color>& value) {
    // An unset colour does not clear the name: a value added under it earlier stays.
    if (value) add(name, *value);
}

void AutomationProperties::addImage(const std::string& name, const Image* image) {
    if (!image)
        add(name, std::string("(none)"));
    else if (!image->name().empty())
        add(name, image->name());
    else
        add(name, "(unnamed " + number(image->size().width) + "x" + number(image->size().height) + ")");
}

std::optional<std::string> AutomationProperties::value(const std::string& name) const {
    // An absent name gives nullopt, which callers can tell from a value that is present but empty.
    for (auto& [key, value] : m_entries)
        if (key == name) return value;
    return std::nullopt;
}

std::string AutomationProperties::text(int indent) const {
    // A negative indent counts as 0; cast to size_t unclamped, it would ask for an enormous
    // string.
    std::string out, pad(static_cast<std::size_t>(std::max(0, indent)), ' ');
    for (auto& [key, value] : m_entries)
        out += pad + key + ": " + value + "\n";
    return out;
}

} // namespace pf::ui

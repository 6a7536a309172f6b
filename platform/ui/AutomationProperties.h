// What inspection shows of a view: an ordered list of named values as text, which every view
// class extends with its own (View::automationProperties). Values are formatted one way for
// all views (numbers in their shortest form, colours as #RRGGBB[AA], yes/no), so the text is
// stable and tests can compare it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Forward.h"
#include "platform/ui/Geometry.h"

namespace pf::ui {

class AutomationProperties {
public:
    // Adds a value, or replaces the value of a name already present (keeping its place).
    void add(const std::string& name, std::string value);
    void add(const std::string& name, const char* value) { add(name, std::string(value)); }
    void add(const std::string& name, double value);
    void add(const std::string& name, int value) { add(name, static_cast<double>(value)); }
    void add(const std::string& name, bool value) { add(name, std::string(value ? "yes" : "no")); }
    void add(const std::string& name, Rect value);
    void add(const std::string& name, Size value);
    void add(const std::string& name, const Color& value);
    // Nothing when the colour is unset.
    void add(const std::string& name, const std::optional<Color>& value);
    // An image by its name, "(unnamed WxH)" without one, "(none)" for no image.
    void addImage(const std::string& name, const Image* image);

    std::optional<std::string> value(const std::string& name) const;
    const std::vector<std::pair<std::string, std::string>>& entries() const { return m_entries; }
    // "name: value" lines, each indented by `indent` spaces.
    std::string text(int indent = 2) const;

    static std::string number(double value); // "0", "0.5", "12"

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
};

} // namespace pf::ui

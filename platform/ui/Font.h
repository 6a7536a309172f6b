// Fonts and a deterministic text metric. Nothing is rendered, so text is measured by a rule
// tests can rely on: each user-perceived character is `size x widthFactor` wide (0.5 for the
// regular system font, 0.55 for bold), a line is `size x 1.2` high, and wrapping breaks at the
// last space that fits, or inside a word that alone is wider than the limit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"

namespace pf::ui {

class Font {
public:
    static Font systemFont(double size) { return Font("System", size, 0.5); }
    static Font boldSystemFont(double size) { return Font("System-Bold", size, 0.55); }
    static Font named(std::string name, double size) { return Font(std::move(name), size, 0.5); }

    const std::string& name() const { return m_name; }
    double pointSize() const { return m_size; }
    double widthFactor() const { return m_widthFactor; }
    double lineHeight() const { return m_size * 1.2; }

    // Single-line size of the text.
    Size sizeOf(std::string_view text) const;
    // Bounding size of the text wrapped at `maxWidth` (no wrapping when maxWidth <= 0); the
    // width is the widest line. An empty text is (0, 0).
    Size boundingSize(std::string_view text, double maxWidth) const;
    std::vector<std::string> wrap(std::string_view text, double maxWidth) const;

    bool operator==(const Font&) const = default;

private:
    Font(std::string name, double size, double factor) : m_name(std::move(name)), m_size(size), m_widthFactor(factor) {}
    std::string m_name;
    double m_size = 13;
    double m_widthFactor = 0.5;
};

// User-perceived characters of UTF-8 text: a base character with the combining marks, variation
// selectors, zero-width joiners and skin-tone modifiers that follow it counts once. Invalid
// bytes count one each.
std::size_t characterCount(std::string_view utf8);
std::vector<std::string> splitCharacters(std::string_view utf8);

} // namespace pf::ui

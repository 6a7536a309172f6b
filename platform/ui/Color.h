// Colours as red, green, blue and alpha components from 0 to 1, made from components, from
// 0-255 values or from hexadecimal text ("#4381FF", "0x4381ff", "4381ff"). Values only: a
// colour has no colour space and nothing draws it.
#pragma once

#include <string>
#include <string_view>

namespace pf::ui {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static Color rgb(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    // Components from 0 to 255, alpha from 0 to 1.
    static Color rgb255(double r, double g, double b, double a = 1) { return {r / 255, g / 255, b / 255, a}; }
    static Color white(double level, double a = 1) { return {level, level, level, a}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color systemGray() { return rgb255(142, 142, 147); }

    // Blanks and line breaks around the text are ignored; a leading "#" or "0x" is skipped.
    // The lowest 24 bits of the hexadecimal number give red, green and blue; higher digits are
    // ignored (no transparency from eight digits). Text without hexadecimal digits gives black.
    static Color fromHex(std::string_view text);

    Color withAlpha(double a) const { return {red, green, blue, a}; }
    // "#RRGGBB" or "#RRGGBBAA" when alpha is not 1, each component rounded to 0-255.
    std::string hexString() const;
    bool operator==(const Color&) const = default;
};

} // namespace pf::ui

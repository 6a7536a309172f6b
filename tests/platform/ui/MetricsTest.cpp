// Colours from components and hexadecimal text, the deterministic text metric, and counting
// user-perceived characters.
#include <gtest/gtest.h>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

using namespace pf::ui;

namespace {

TEST(Color, ParsesHexText) {
    struct Case {
        const char* text;
        double r, g, b;
    };
    // Surrounding white space and a # or 0x prefix are skipped, and text without digits gives
    // black. Eight digits use the last six, so 80FF2F44 is FF, 2F, 44. Short text is read as a
    // number and not doubled: fff is 000FFF, or 0, 15, 255.
    const Case cases[] = {
        {" \n#4381FF\t", 67, 129, 255}, {"0xd9d9d9", 217, 217, 217}, {"d9d9d9", 217, 217, 217},
        {"zzz", 0, 0, 0},               {"", 0, 0, 0},              {"80FF2F44", 255, 47, 68},
        {"#fff", 0, 15, 255},           {"FFFFFFFFFF", 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto color = Color::fromHex(c.text);
        EXPECT_EQ(color, Color::rgb255(c.r, c.g, c.b));
    }
    EXPECT_EQ(Color::rgb255(67, 129, 255).hexString(), "#4381FF");
    // Alpha is added as a last pair just when the colour is not opaque: 0.5 x 255 rounds to 128,
    // which is 80.
    EXPECT_EQ(Color::rgb255(0, 0, 0, 0.5).hexString(), "#00000080");
}

TEST(Font, MeasuresByCharactersSizeAndFactor) {
    auto font = Font::systemFont(14);
    // Each character is half the font size wide, 4 x 7 = 28, and a line is 1.2 times the size
    // high. Empty text has no height either. Bold adds a tenth: 2 x 5 x 1.1 = 11.
    EXPECT_EQ(font.sizeOf("abcd"), (Size{28, 14 * 1.2}));
    EXPECT_EQ(font.sizeOf(""), (Size{0, 0}));
    EXPECT_EQ(Font::boldSystemFont(10).sizeOf("ab").width, 11);
    // Wrapped at 35 points: five characters a line, breaking at the last space that fits.
    EXPECT_EQ(font.wrap("aa bb cc", 35), (std::vector<std::string>{"aa bb", "cc"}));
    // With no space to break at, a word is cut at the five characters that fit.
    EXPECT_EQ(font.wrap("abcdefghijkl", 35), (std::vector<std::string>{"abcde", "fghij", "kl"}));
    EXPECT_EQ(font.boundingSize("aa bb cc", 35), (Size{35, 2 * 14 * 1.2}));
}

TEST(Font, CountsUserPerceivedCharacters) {
    struct Case {
        const char* text;
        std::size_t count;
    };
    // Combining marks, skin tones and joiners belong to the character before them, and flag
    // letters count in pairs. A byte that is not valid UTF-8 counts as one. Its literal is split
    // because the hex escape would otherwise take in the a.
    const Case cases[] = {{"abc", 3},
                          {"中文", 2},
                          {"e\xCC\x81", 1},                                      // e + combining acute
                          {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1},              // thumbs up, skin tone
                          {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", 1}, // man ZWJ woman
                          {"\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 2}, // two flags
                          {"\xFF" "a", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(characterCount(c.text), c.count);
    }
}

} // namespace

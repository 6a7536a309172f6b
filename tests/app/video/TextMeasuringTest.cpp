// The in-call view's text measuring, by the display's metric (a system-font character is half its
// point size wide, a line 1.2 times it high): wrapped boxes, single-line widths and empty text.
#include <gtest/gtest.h>

#include <string>

#include "app/video/TextMeasuring.h"

namespace {

TEST(TextMeasuring, BoxesWrapWithinTheWidthAndLinesIgnoreTheHeight) {
    struct Case {
        const char* text;
        double limit, fontSize;
        pf::ui::Rect box;
        double width;
    };
    const Case cases[] = {
        {"", 100, 14, {}, 0},                          // nothing to measure
        {"abcd efgh", 40, 10, {0, 0, 20, 24}, 45},     // two lines of four characters
        {"abcd efgh", 45, 10, {0, 0, 45, 12}, 45},     // fits on one line exactly
        {"Ann：hello", 200, 14, {0, 0, 63, 16.8}, 63}, // a full-width colon counts one character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const pf::ui::Rect box = getLabelHeightWithText(c.text, c.limit, c.fontSize);
        EXPECT_DOUBLE_EQ(box.minX(), c.box.minX());
        EXPECT_DOUBLE_EQ(box.width(), c.box.width());
        EXPECT_DOUBLE_EQ(box.height(), c.box.height());
        EXPECT_DOUBLE_EQ(getWidthWithText(c.text, 1, c.fontSize), c.width);
    }
}

} // namespace

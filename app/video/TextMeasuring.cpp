// The in-call view's text measuring, by the display's system-font metric.
#include "app/video/TextMeasuring.h"

#include "platform/ui/Font.h"

pf::ui::Rect getLabelHeightWithText(const std::string& text, double width, double fontSize) {
    if (text.empty()) return {};
    return {{0, 0}, pf::ui::Font::systemFont(fontSize).boundingSize(text, width)};
}

double getWidthWithText(const std::string& text, double /*height*/, double fontSize) {
    if (text.empty()) return 0;
    return pf::ui::Font::systemFont(fontSize).boundingSize(text, 0).width;
}

// NameFontSizeSliderCell: snapping to a step and storing it.
#include "app/widgets/NameFontSizeSliderCell.h"

#include <algorithm>
#include <cmath>

#include "app/core/toolsFile.h"

// Turns the release point of a drag into one of three step texts and stores it: on a slider 200
// wide, a release at x = 60 is ratio 0.3, which gives "0.5".
std::string nameFontSizeStep(double ratio) {
    // NaN passes through clamp and fails both comparisons, so without this line it would give "1".
    if (std::isnan(ratio)) ratio = 0;
    ratio = std::clamp(ratio, 0.0, 1.0);
    if (ratio < 0.25) return "0";
    if (ratio < 0.75) return "0.5";
    return "1";
}

bool NameFontSizeSliderCell::startTracking(pf::ui::Point, pf::ui::Slider&) {
    return true;
}

void NameFontSizeSliderCell::stopTracking(pf::ui::Point, pf::ui::Point current, pf::ui::Slider& slider,
                                          bool) {
    const double width = slider.frame().width();
    slider.setStringValue(nameFontSizeStep(width > 0 ? current.x / width : 0));
    toolsFile::savePlistFile(slider.stringValue(), "nameFontSize");
}

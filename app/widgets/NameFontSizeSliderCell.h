// NameFontSizeSliderCell: the cell of the three-step slider (values 0, 0.5 and 1) with which the
// user sets the size of the participants' names on the video tiles. When tracking stops it
// snaps the knob to the step of the release point and stores the step under the setting
// "nameFontSize", which the tiles read when they next look. nameFontSizeStep is the band rule,
// shared with the settings page's own slider. Main thread only.
#pragma once

#include <string>

#include "platform/ui/Slider.h"

// The step of a release at `ratio` of the slider's width: the ratio clamped to [0, 1] (a release
// left of the slider counts as 0, right of it as 1), then "0" below 0.25, "0.5" from 0.25 up to
// but not including 0.75, "1" from 0.75. A ratio that is no number counts as 0.
std::string nameFontSizeStep(double ratio);

class NameFontSizeSliderCell : public pf::ui::SliderCell {
public:
    bool startTracking(pf::ui::Point at, pf::ui::Slider& slider) override;
    // Sets the slider's text value to the step of `current` (slider coordinates) over the
    // slider's width (a slider without width counts as a release at its left end), then stores
    // the text value read back under "nameFontSize". The default mapping of the point to a
    // value is not used.
    void stopTracking(pf::ui::Point last, pf::ui::Point current, pf::ui::Slider& slider,
                      bool mouseIsUp) override;
};

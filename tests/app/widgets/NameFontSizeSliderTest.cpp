// The name-size slider: a person's release anywhere along (or beyond) the slider snaps the knob
// to a step and stores it as "nameFontSize"; the band rule the settings page shares.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "WindowsFixture.h"
#include "app/widgets/NameFontSizeSliderCell.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Console.h"
#include "platform/ui/Slider.h"

namespace {

namespace automation = pf::ui::automation;

// Drags the slider's knob by automation, by direct calls to its cell and through the console, then
// compares the slider's text with the stored "nameFontSize". The cell does the work when tracking
// stops: it turns the release position into a share of the width, picks the step for it, and
// writes that step to both places. The slider runs from 0 to 1 over 200 points and starts at 0.5,
// which is why drags begin at x = 100.
class NameFontSizeSliderTest : public widgetstest::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        m_window = pf::ui::Window::create({0, 0, 400, 200});
        m_slider = pf::ui::Slider::create({50, 80, kWidth, 24}, 0, 1, 0.5);
        m_slider->setIdentifier("nameFontSizeSlider");
        m_slider->setCell(std::make_unique<NameFontSizeSliderCell>());
        m_window->contentView()->addSubview(m_slider);
        m_window->makeKeyAndOrderFront();
    }
    void TearDown() override {
        // The slider and then its window are let go before the base fixture takes down what they
        // were built on.
        m_slider.reset();
        m_window.reset();
        WindowsTest::TearDown();
    }
    static constexpr double kWidth = 200;
    std::shared_ptr<pf::ui::Window> m_window;
    std::shared_ptr<pf::ui::Slider> m_slider;
};

TEST_F(NameFontSizeSliderTest, ReleaseSnapsToTheBandAndStoresTheStep) {
    struct Case {
        double ratio; // of the slider's width, where the knob is let go
        const char* step;
    };
    // The bands include their lower edge: below 0.25 gives "0", from 0.25 to below 0.75 gives
    // "0.5", and from 0.75 on gives "1". On 200 points, 0.2499 is x = 49.98 and still "0", while
    // 0.25 is x = 50 and already "0.5".
    const Case cases[] = {{-0.1, "0"},  {0, "0"},        {0.1, "0"},  {0.2499, "0"}, {0.25, "0.5"},
                          {0.5, "0.5"}, {0.7499, "0.5"}, {0.75, "1"}, {0.8, "1"},    {1.3, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        // A value that is no step is stored first, so a drag that stored nothing would be noticed
        // even when the step equals the previous case's.
        toolsFile::savePlistFile("unset", "nameFontSize");
        ASSERT_TRUE(automation::drag("nameFontSizeSlider", kWidth / 2, c.ratio * kWidth).ok());
        EXPECT_EQ(m_slider->stringValue(), c.step);
        auto stored = setting("nameFontSize");
        ASSERT_TRUE(stored && stored->asString());
        EXPECT_EQ(*stored->asString(), c.step);
    }
}

TEST_F(NameFontSizeSliderTest, BandRuleTreatsNoNumberAndNoWidthAsTheLeftEnd) {
    EXPECT_EQ(nameFontSizeStep(std::numeric_limits<double>::quiet_NaN()), "0");
    EXPECT_EQ(nameFontSizeStep(std::numeric_limits<double>::infinity()), "1");
    // With no width, 30 / 0 would be infinity and give "1" by the rule above; the expected "0"
    // shows that the cell treats this width on its own.
    m_slider->setFrameSize({0, 24});
    m_slider->cell().stopTracking({0, 12}, {30, 12}, *m_slider, true);
    EXPECT_EQ(m_slider->stringValue(), "0");
    EXPECT_EQ(*setting("nameFontSize")->asString(), "0");
}

TEST_F(NameFontSizeSliderTest, AtTheConsoleADragSnapsAndStoresTheStep) {
    // Released at 170 of 200 points, a ratio of 0.85, the knob falls in the top band.
    std::istringstream in("drag nameFontSizeSlider 100 170\ninspect nameFontSizeSlider\n");
    std::ostringstream out;
    EXPECT_EQ(pf::ui::Console(in, out, pf::ui::Console::Mode::script).run(), 0) << out.str();
    EXPECT_EQ(m_slider->stringValue(), "1");
    EXPECT_EQ(*setting("nameFontSize")->asString(), "1");
    EXPECT_NE(out.str().find("nameFontSizeSlider"), std::string::npos) << out.str();
}

} // namespace

// The toast over a view controller's view: its panel, text and icon (the default "wrong_tip"),
// that clicks and keys aimed at the covered view stop at it, a tracking rectangle per draw, and
// the warning when its nib is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "WidgetsFixture.h"
#include "app/widgets/macHUD.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"

namespace {

using pf::ui::Rect;

// The covered view: counts the mouse-downs and keys that reach it.
class CoveredView : public pf::ui::View {
public:
    // The constructor is private, so std::make_shared could not reach it; the shared_ptr takes
    // over a plain new instead.
    static std::shared_ptr<CoveredView> create(Rect frame) {
        return std::shared_ptr<CoveredView>(new CoveredView(frame));
    }
    // Neither handler calls the base class, so an event that gets here is counted and goes no
    // further up.
    void mouseDown(const pf::ui::Event&) override { ++reached; }
    void keyDown(const pf::ui::Event&) override { ++reached; }
    int reached = 0;

private:
    explicit CoveredView(Rect frame) : View(frame) {}
};

// Puts a CoveredView under a view controller as the window's content, so each test can lay a toast
// over it and then read what got through.
class MacHUDTest : public widgetstest::WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        // The base SetUp has to run first: its writePicture creates this folder. That helper is
        // private to the base, so the picture is written directly here.
        const auto file = m_bundle.path() / pf::ui::Image::kBundlePictureFolder / "wrong_tip.png";
        ASSERT_TRUE(pf::ui::Image::create(pf::ui::Bitmap(20, 20, {220, 60, 60, 255}))->writePng(file).ok());
        m_covered = CoveredView::create({0, 0, 480, 320});
        m_controller = pf::ui::ViewController::create();
        m_controller->setView(m_covered);
        m_window->setContentViewController(m_controller);
        drain();
    }

    std::shared_ptr<CoveredView> m_covered;
    std::shared_ptr<pf::ui::ViewController> m_controller;
};

TEST_F(MacHUDTest, ToastCoversTheControllersViewWithItsTextAndIcon) {
    struct Case {
        const char* icon;
        const char* shown; // the icon's picture name
        bool found;
    };
    // An empty icon name falls back to "wrong_tip", a known name is used as given, and an unknown
    // one keeps its name but has no image.
    for (const Case& c : {Case{"", "wrong_tip", true}, Case{"delete", "delete", true},
                          Case{"no_such_picture", "no_such_picture", false}}) {
        SCOPED_TRACE(c.icon);
        auto toast = macHUD::creatMacHUD("Saved", c.icon, m_controller);
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(toast->superview(), m_covered);
        EXPECT_EQ(toast->frame(), m_covered->frame());
        ASSERT_NE(toast->hudTitleFd(), nullptr);
        EXPECT_EQ(toast->hudTitleFd()->stringValue(), "Saved");
        ASSERT_NE(toast->hudImage(), nullptr);
        EXPECT_EQ(toast->hudImage()->imageName(), c.shown);
        EXPECT_EQ(toast->hudImage()->image() != nullptr, c.found)
            << "a missing picture leaves the icon empty";
        auto panel = toast->hudBgView();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->wantsLayer());
        EXPECT_EQ(panel->layer()->backgroundColor(), pf::ui::Color::black());
        EXPECT_EQ(panel->layer()->cornerRadius(), 10);
        EXPECT_EQ(panel->alphaValue(), 0.6);
        EXPECT_EQ(pf::ui::automation::find("hudTitleFd"), toast->hudTitleFd());
        // Each case takes its toast away again, so the lookup by "hudTitleFd" in the next case
        // can't meet an earlier toast's field.
        toast->removeFromSuperview();
    }
}

TEST_F(MacHUDTest, ClicksAndKeysAimedAtTheCoveredViewStopAtTheToast) {
    auto button = pf::ui::Button::create({20, 20, 100, 30}, "Leave");
    int clicks = 0;
    button->onClick = [&clicks] { ++clicks; };
    // The button goes in before the toast, which therefore lies above it as a later sibling in the
    // same superview.
    m_covered->addSubview(button);
    auto toast = macHUD::creatMacHUD("Saved", "", m_controller);
    ASSERT_NE(toast, nullptr);
    drain();

    // The button spans x 20 to 120 and y 20 to 50, which gives (70, 35); the window's origin is
    // (0, 0), so the same numbers serve as screen coordinates.
    ASSERT_TRUE(pf::ui::automation::clickAt({70, 35}).ok()); // the button's centre on screen
    drain();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(m_covered->reached, 0);

    // A key handed up from inside the toast (its icon) goes no further than the toast.
    pf::ui::Event key;
    key.type = pf::ui::EventType::keyDown;
    key.characters = key.charactersIgnoringModifiers = " ";
    // Calling the icon's handlers directly skips hit testing, so this part checks only the way up
    // from a subview, which the click above doesn't single out.
    toast->hudImage()->keyDown(key);
    toast->hudImage()->mouseDown({});
    EXPECT_EQ(m_covered->reached, 0);
    EXPECT_EQ(clicks, 0);

    toast->removeFromSuperview();
    // The same point is clicked again as a control: it shows that the zero counts above came from
    // the toast and not from a click that missed the button.
    ASSERT_TRUE(pf::ui::automation::clickAt({70, 35}).ok());
    drain();
    EXPECT_EQ(clicks, 1) << "without the toast the button takes the click";
}

TEST_F(MacHUDTest, EveryDrawAddsOneMoreTrackingRectangle) {
    auto toast = macHUD::creatMacHUD("Saved", "", m_controller);
    ASSERT_NE(toast, nullptr);
    // Nothing has run the loop since the toast was made, so its first draw falls into this redraw;
    // two redraws then give exactly two areas.
    redraw(*toast);
    redraw(*toast);
    ASSERT_EQ(toast->trackingAreas().size(), 2u);
    EXPECT_EQ(toast->trackingAreas().front()->rect(), toast->bounds());
    EXPECT_EQ(toast->trackingAreas().front()->owner(), toast);
    ASSERT_TRUE(toast->wantsLayer());
    EXPECT_EQ(toast->layer()->backgroundColor(), pf::ui::Color::clear());
}

TEST_F(MacHUDTest, AMissingNibLogsTheWarningAndGivesNoToast) {
    pf::ui::Nib::unregisterAll();
    ::testing::internal::CaptureStderr();
    auto toast = macHUD::creatMacHUD("Saved", "", m_controller);
    // The capture ends before the first assertion, so a failing check can't leave stderr
    // redirected.
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(toast, nullptr);
    // "<file>第<line>行:<text>" and a rule, the text ending in its own line break.
    const std::string head = "macHUD.cpp第";
    const std::string tail = "行:Warning! Could not load myNib file.\n\n---------------------------\n";
    // Strictly greater leaves at least one character between head and tail, and keeps the
    // subtractions below from wrapping around.
    ASSERT_GT(logged.size(), head.size() + tail.size()) << logged;
    EXPECT_EQ(logged.substr(0, head.size()), head) << logged;
    EXPECT_EQ(logged.substr(logged.size() - tail.size()), tail) << logged;
    // What remains between head and tail is the line number: "macHUD.cpp第42行:..." would leave
    // "42". Only digits are required, so edits that move the warning within its source don't break
    // the test.
    const std::string line = logged.substr(head.size(), logged.size() - head.size() - tail.size());
    EXPECT_TRUE(!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) << logged;
}

TEST_F(MacHUDTest, ShippedIconIsFoundByName) {
    ::setenv("QUORVANE_BUNDLE", QV_RESOURCES_DIR, 1); // the fixture restores the variable afterwards
    // The variable must already point at the shipped resources here, since the search directory is
    // added anew from the main bundle.
    pf::ui::Image::resetNamed();
    pf::ui::Image::addMainBundleSearchDirectory();
    auto icon = pf::ui::Image::named("wrong_tip");
    ASSERT_NE(icon, nullptr);
    // The size tells the shipped picture from the 20 x 20 one that SetUp wrote under the same
    // name.
    EXPECT_EQ(icon->size(), (pf::ui::Size{32, 32}));
}

} // namespace

// The controls that follow the pointer: the settings menu entry (selection toggled by clicks,
// hover never over the selected look), the profile entry (hover colours by type, click), the
// bordered choice box, and the one tracking area each keeps however often it is resized.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "WindowsFixture.h"
#include "app/widgets/CustomChooseView.h"
#include "app/widgets/CustomView.h"
#include "app/widgets/MenuStackView.h"
#include "app/widgets/UserInfoButton.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Layer.h"

namespace {

namespace automation = pf::ui::automation;
using pf::ui::Color;
using pf::ui::Rect;

// The look of the menu entry when selected or under the pointer, and of the profile entry under
// the pointer.
const Color kHighlight = Color::rgb255(255, 251, 230);
// The menu entry rests on this grey, while the profile entry rests on white.
const Color kMenuRest = Color::rgb255(247, 247, 247);
const Color kWhite = Color::rgb255(255, 255, 255);
const Color kLinkBlue = Color::rgb255(67, 129, 255);
const Color kTextDark = Color::rgb255(49, 49, 49);
const Color kBorderGrey = Color::rgb255(217, 217, 217);

class HoverControlsTest : public widgetstest::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        m_window = pf::ui::Window::create({0, 0, 640, 400});
        // Lies clear of the frames the hover tests give their controls, the widest of which ends
        // at x = 260, so a pointer over it is outside them.
        m_elsewhere = pf::ui::View::create({500, 300, 100, 60}); // somewhere to move the pointer to
        m_elsewhere->setIdentifier("elsewhere");
        m_window->contentView()->addSubview(m_elsewhere);
        m_window->makeKeyAndOrderFront();
    }
    void TearDown() override {
        m_elsewhere.reset();
        m_window.reset();
        WindowsTest::TearDown();
    }
    // Returns the view only after the loop is idle, so a test can read colours and layers that are
    // set while drawing.
    template <class V> std::shared_ptr<V> add(std::shared_ptr<V> view) {
        m_window->contentView()->addSubview(view);
        pf::RunLoop::main().runUntilIdle(); // laid out and drawn, as on screen
        return view;
    }
    // Gives no value when the view has no layer or the layer has no colour, so a missing
    // background never equals an expected one.
    static std::optional<Color> background(const pf::ui::View& view) {
        return view.layer() ? view.layer()->backgroundColor() : std::nullopt;
    }
    // Moving onto another view is what takes the pointer off the control under test. A failed
    // assertion here ends only this helper; the calling test goes on and is marked as failed.
    void leave() { ASSERT_TRUE(automation::hover(*m_elsewhere).ok()); }

    std::shared_ptr<pf::ui::Window> m_window;
    std::shared_ptr<pf::ui::View> m_elsewhere;
};

TEST_F(HoverControlsTest, MenuEntryClickTogglesTheSelectionAndCallsChooseBlock) {
    auto entry = add(MenuStackView::create({0, 300, 160, 40}));
    entry->setIdentifier("generalMenu");
    // The label covers 120 of the entry's 160 points, so a click in the middle lands on the label
    // and not on bare background.
    entry->addArrangedSubview(pf::ui::TextField::label("General", {0, 0, 120, 40}));
    EXPECT_EQ(background(*entry), kMenuRest);
    int chosen = 0;
    entry->chooseBlock = [&] { ++chosen; };
    struct Step {
        bool selected;
        Color look;
    };
    // A deselecting click shows the resting look at once, though the pointer is over it.
    for (const Step& step : {Step{true, kHighlight}, Step{false, kMenuRest}, Step{true, kHighlight}}) {
        SCOPED_TRACE(step.selected);
        ASSERT_TRUE(automation::click(*entry).ok()); // on its label: the entry takes it
        EXPECT_EQ(entry->isSelect(), step.selected);
        EXPECT_EQ(background(*entry), step.look);
    }
    // Each of the three clicks called back, the deselecting one included.
    EXPECT_EQ(chosen, 3);
    EXPECT_NE(automation::inspect(*entry).find("state: selected"), std::string::npos);
    leave();
    EXPECT_EQ(background(*entry), kHighlight) << "selected";

    // The owner deselects it; the look follows at the next drawing.
    entry->setIsSelect(false);
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(background(*entry), kMenuRest);
    // An empty std::function throws when called, so the entry has to check for one before calling
    // it.
    entry->chooseBlock = nullptr;
    ASSERT_TRUE(automation::click(*entry).ok());
    EXPECT_TRUE(entry->isSelect()) << "toggles without a callback too";
}

TEST_F(HoverControlsTest, MenuEntryHoverNeverOverridesTheSelectedLook) {
    auto entry = add(MenuStackView::create({0, 300, 160, 40}));
    ASSERT_TRUE(automation::hover(*entry).ok());
    EXPECT_EQ(background(*entry), kHighlight);
    leave();
    EXPECT_EQ(background(*entry), kMenuRest);

    entry->setIsSelect(true);
    pf::RunLoop::main().runUntilIdle();
    // Goes round twice because the pointer's leaving could drop the selected look, or spoil it for
    // the next entry.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(automation::hover(*entry).ok());
        EXPECT_EQ(background(*entry), kHighlight);
        leave();
        EXPECT_EQ(background(*entry), kHighlight);
    }
}

TEST_F(HoverControlsTest, ProfileEntryHighlightsAndOnlySelfServiceRecoloursItsTitle) {
    struct Case {
        const char* name;
        std::optional<UserInfoButonTypes> type;
        Color titleUnderPointer;
    };
    // The case name is also the word expected in the inspection text, with "none" standing for an
    // entry without a type.
    const Case cases[] = {
        {"selfServer", UserInfoButonTypes::selfServer, kLinkBlue},
        {"changePassword", UserInfoButonTypes::changePassword, kTextDark},
        {"logOut", UserInfoButonTypes::logOut, kTextDark},
        {"no type", std::nullopt, kTextDark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own entry, and the last line of the loop takes it out again, so that
        // the next one in the same place is not covered by it.
        auto entry = add(UserInfoButton::create({20, 100, 240, 40}));
        entry->type = c.type;
        EXPECT_NE(automation::inspect(*entry).find(std::string("type: ") + (c.type ? c.name : "none")),
                  std::string::npos);
        // Read before hovering, so the colour under the pointer is known to be a change and the
        // one after leaving a return.
        EXPECT_EQ(entry->title()->textColor(), kTextDark);
        ASSERT_TRUE(automation::hover(*entry).ok());
        EXPECT_EQ(background(*entry), kHighlight);
        EXPECT_EQ(entry->title()->textColor(), c.titleUnderPointer);
        leave();
        EXPECT_EQ(background(*entry), kWhite);
        EXPECT_EQ(entry->title()->textColor(), kTextDark);
        entry->removeFromSuperview();
    }
}

TEST_F(HoverControlsTest, ProfileEntryClickResetsItsBackgroundThenCallsChooseBlock) {
    auto entry = add(UserInfoButton::create({20, 100, 240, 40}));
    entry->title()->setStringValue("Log Out");
    // Filled from inside the callback, which shows that the background is white before the owner
    // is called and not merely afterwards. It starts empty, so a callback that never runs fails
    // the comparison as well.
    std::optional<Color> seen;
    entry->chooseBlock = [&] { seen = background(*entry); };
    ASSERT_TRUE(automation::click(*entry).ok()); // on its title: the entry takes it
    EXPECT_EQ(seen, kWhite);
    entry->chooseBlock = nullptr;
    // Hovering first gives the entry the highlight that the click must then clear, this time
    // without a callback.
    ASSERT_TRUE(automation::hover(*entry).ok());
    ASSERT_TRUE(automation::click(*entry).ok());
    EXPECT_EQ(background(*entry), kWhite);
}

TEST_F(HoverControlsTest, ChoiceBoxBorderFollowsThePointer) {
    auto box = add(CustomChooseView::create({20, 20, 200, 40}));
    ASSERT_NE(box->layer(), nullptr);
    // The grey border is there from the first drawing, before the pointer has touched the box.
    EXPECT_EQ(box->layer()->borderColor(), kBorderGrey);
    EXPECT_EQ(box->layer()->borderWidth(), 1);
    ASSERT_TRUE(automation::hover(*box).ok());
    EXPECT_EQ(box->layer()->borderColor(), kLinkBlue);
    leave();
    EXPECT_EQ(box->layer()->borderColor(), kBorderGrey);
}

TEST_F(HoverControlsTest, ResizingLeavesExactlyOneTrackingAreaOverTheBounds) {
    struct Case {
        const char* name;
        // A factory rather than a view, so that each view is made only when its turn comes and
        // starts with no resizes behind it.
        std::function<std::shared_ptr<pf::ui::View>()> make;
    };
    const Case cases[] = {
        {"MenuStackView",
         [] {
             return MenuStackView::create({0, 0, 160, 40});
         }},
        {"UserInfoButton",
         [] {
             return UserInfoButton::create({0, 0, 240, 40});
         }},
        {"CustomChooseView",
         [] {
             return CustomChooseView::create({0, 0, 200, 40});
         }},
    };
    // Compared as a whole, so a missing flag and an additional one both fail.
    const unsigned options = pf::ui::trackingMouseEnteredAndExited | pf::ui::trackingActiveAlways;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = add(c.make());
        // Widths go up and then down, so an area that only grows, or keeps an earlier size, does
        // not match; the height changes from 40 to 44 as well.
        for (double width : {180.0, 220.0, 90.0}) {
            view->setFrameSize({width, 44});
            // Old areas must be gone after each resize. The count is asserted because the next
            // lines read the first element.
            ASSERT_EQ(view->trackingAreas().size(), 1u);
            EXPECT_EQ(view->trackingAreas()[0]->rect(), (Rect{0, 0, width, 44}));
            EXPECT_EQ(view->trackingAreas()[0]->options(), options);
        }
        view->removeFromSuperview();
    }

    // The plain view keeps the area of its last drawing.
    auto plain = add(CustomView::create({10, 10, 80, 30}));
    // Three forced drawings would leave several areas if each one added its own without removing
    // the one before.
    for (int i = 0; i < 3; ++i) {
        plain->setNeedsDisplay();
        pf::RunLoop::main().runUntilIdle();
    }
    ASSERT_EQ(plain->trackingAreas().size(), 1u);
    EXPECT_EQ(plain->trackingAreas()[0]->rect(), (Rect{0, 0, 80, 30}));
}

} // namespace

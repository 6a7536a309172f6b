// The vertically centring cells' frames, the centred password field's focus border and the
// chat input's placeholder, in a visible window.
#include <gtest/gtest.h>

#include <string>

#include "WidgetsFixture.h"
#include "app/widgets/CustomFieldCell.h"
#include "app/widgets/TextViewWithPlaceHolder.h"
#include "app/widgets/VerticalSecureTextField.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"

namespace {

using pf::ui::Color;
using pf::ui::Rect;

// Checks vertical centring by asking the cells for their rectangles, without drawing, and checks
// the focus border and the placeholder on views added to the fixture's visible window. Those two
// depend on the first responder, so their tests run a list of steps in which each step builds on
// the state left by the one before, then read the layer or the recorded drawing. Reordering such
// steps changes what they prove.
class CenteredTextTest : public widgetstest::WidgetsTest {};

// A font of 12.67 points is 15.204 high in the headless metric (size x 1.2).
TEST_F(CenteredTextTest, CellsCentreTheLineByTheWholeOffset) {
    struct Case {
        const char* name;
        double fontSize;
        Rect frame;
        Rect secure; // CustomSecureFieldCell's adjusted frame
        Rect custom; // CustomFieldCell's
    };
    // The offset is half the free height rounded down, and it is taken off at both top and bottom.
    // In the first row (24 - 15.204) / 2 is 4.398, so 4, leaving 24 - 8 = 16. A font higher than
    // the frame turns it round: (20 - 24) / 2 = -2 makes the frame 24 high. Sideways, the secure
    // cell moves x by 2 and loses 4 in width, while the custom cell sets x to 5 and loses 10.
    const Case cases[] = {
        {"24 high, font 15.2 high: offset 4", 12.67, {0, 0, 200, 24}, {2, 4, 196, 16}, {5, 4, 190, 16}},
        {"x replaced by 5, not moved", 12.67, {10, 3, 200, 24}, {12, 7, 196, 16}, {5, 7, 190, 16}},
        {"odd space rounds down", 10, {0, 0, 100, 25}, {2, 6, 96, 13}, {5, 6, 90, 13}},
        {"font height 14.4 counts as 15", 12, {0, 0, 100, 30}, {2, 7, 96, 16}, {5, 7, 90, 16}},
        {"lower than the font: negative offset", 20, {0, 0, 100, 20}, {2, -2, 96, 24}, {5, -2, 90, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto secure = VerticalSecureTextField::create(c.frame);
        secure->setFont(pf::ui::Font::systemFont(c.fontSize));
        // The field has to create its own cell class. The pointer form of the cast gives null for
        // a wrong class, which the assertion reports before the cell is used.
        auto* secureCell = dynamic_cast<CustomSecureFieldCell*>(&secure->cell());
        ASSERT_NE(secureCell, nullptr) << "the field's cell class";
        EXPECT_EQ(secureCell->adjustedFrameToVerticallyCenterText(c.frame), c.secure);

        auto plain = pf::ui::TextField::create(c.frame);
        plain->setFont(pf::ui::Font::systemFont(c.fontSize));
        // The font was given to the field before this cell was put in, yet the expected frames
        // depend on its size, so the new cell has to work with the font of the field it now
        // belongs to.
        plain->setCell(std::make_unique<CustomFieldCell>());
        auto& customCell = static_cast<CustomFieldCell&>(plain->cell());
        EXPECT_EQ(customCell.adjustedFrameToVerticallyCenterText(c.frame), c.custom);
        // Drawing goes a further 2 in from each side of the adjusted frame: {5, 4, 190, 16}
        // becomes {7, 4, 186, 16} in the first row.
        EXPECT_EQ(customCell.drawingRect(c.frame), c.custom.insetBy(2, 0));
    }
    // Without a field the font counts as 0 high.
    EXPECT_EQ(CustomSecureFieldCell().adjustedFrameToVerticallyCenterText({0, 0, 100, 24}),
              (Rect{2, 12, 96, 0}));
}

// Unlike the adjusted frame, this rectangle is centred without rounding and is as high as the
// text: (40 - 15) / 2 puts it at 12.5. The height is limited to that of the bounds, so bounds of
// 10 keep their 10 and start at 0.
TEST_F(CenteredTextTest, SecureCellLowersItsDrawingRectangleToTheText) {
    auto field = VerticalSecureTextField::create({0, 0, 200, 40});
    field->setFont(pf::ui::Font::systemFont(12.5)); // 15 high
    auto& cell = static_cast<CustomSecureFieldCell&>(field->cell());
    EXPECT_EQ(cell.drawingRectForBounds({0, 0, 200, 40}), (Rect{2, 12.5, 196, 15}));
    EXPECT_EQ(cell.drawingRectForBounds({0, 0, 200, 10}), (Rect{2, 0, 196, 10})) << "no taller than the text";
    // The text goes in the adjusted frame (offset 12, so 16 high), lowered to the text.
    EXPECT_EQ(cell.drawingRect({0, 0, 200, 40}), (Rect{4, 12.5, 192, 15}));
}

// The border needs two things at once, the field being edited and the application being active.
// Width and corner radius must stay the same in either colour.
TEST_F(CenteredTextTest, SecureFieldBorderIsBlueOnlyWhileEditedInTheActiveApplication) {
    auto field = add(VerticalSecureTextField::create({10, 10, 200, 30}));
    auto other = add(VerticalSecureTextField::create({10, 50, 200, 30}));
    const Color focus = Color::rgb255(67, 129, 255), idle = Color::rgb255(217, 217, 217);
    struct Step {
        const char* what;
        void (*act)(pf::ui::Window&, pf::ui::TextField& field, pf::ui::TextField& other);
        Color border;
    };
    // The "active again" step does not focus the field anew. It expects the blue border back
    // because the field stayed first responder while the application was inactive.
    const Step steps[] = {
        {"not edited", [](pf::ui::Window&, pf::ui::TextField&, pf::ui::TextField&) {}, idle},
        {"edited",
         [](pf::ui::Window& w, pf::ui::TextField& f, pf::ui::TextField&) {
             w.makeFirstResponder(f.shared_from_this());
         },
         focus},
        {"application inactive",
         [](pf::ui::Window&, pf::ui::TextField&, pf::ui::TextField&) {
             pf::ui::Application::shared().deactivate();
         },
         idle},
        {"active again",
         [](pf::ui::Window&, pf::ui::TextField&, pf::ui::TextField&) {
             pf::ui::Application::shared().activate();
         },
         focus},
        {"the other field edited",
         [](pf::ui::Window& w, pf::ui::TextField&, pf::ui::TextField& o) {
             w.makeFirstResponder(o.shared_from_this());
         },
         idle},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*m_window, *field, *other);
        // Redrawn after each step so that the layer is read in the state the step produced, not in
        // that of an earlier drawing.
        redraw(*field);
        ASSERT_NE(field->layer(), nullptr);
        EXPECT_EQ(field->layer()->borderColor(), step.border);
        EXPECT_EQ(field->layer()->borderWidth(), 1);
        EXPECT_EQ(field->layer()->cornerRadius(), 2);
    }
}

TEST_F(CenteredTextTest, PlaceholderShowsOnlyWhenEmptyAndNotFirstResponder) {
    auto input = add(TextViewWithPlaceHolder::create({10, 100, 300, 60}));
    // Looks for the placeholder among the text operations of the latest drawing. The whole string
    // has to match, its leading space included; once found, its colour and its place at the view's
    // origin are checked as well.
    auto placeholderDrawn = [&input] {
        for (auto& op : input->drawing().operations())
            if (op.kind == pf::ui::DrawingKind::text && op.text == " 发送消息...") {
                EXPECT_EQ(op.color, Color::systemGray());
                EXPECT_EQ(op.rect.origin, (pf::ui::Point{0, 0}));
                return true;
            }
        return false;
    };
    struct Step {
        const char* what;
        void (*act)(pf::ui::Window&, TextViewWithPlaceHolder&);
        bool shown;
    };
    // Empty text and absent focus are both required. Losing focus with "hi" in the view keeps the
    // placeholder away, and clearing the text from code, without typing, must bring it back.
    const Step steps[] = {
        {"empty, not focused", [](pf::ui::Window&, TextViewWithPlaceHolder&) {}, true},
        {"focused while empty",
         [](pf::ui::Window& w, TextViewWithPlaceHolder& v) { w.makeFirstResponder(v.shared_from_this()); },
         false},
        {"typing", [](pf::ui::Window&, TextViewWithPlaceHolder& v) { v.typeText("hi"); }, false},
        {"focus leaves with text",
         [](pf::ui::Window& w, TextViewWithPlaceHolder&) { w.makeFirstResponder(nullptr); }, false},
        {"emptied by the program", [](pf::ui::Window&, TextViewWithPlaceHolder& v) { v.setString(""); },
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int draws = input->drawCount();
        step.act(*m_window, *input);
        drain();
        // A step that already caused a drawing is judged by that one. A redraw is forced only if
        // none happened, so that the recorded operations are never those of an earlier step.
        if (input->drawCount() == draws) redraw(*input);
        EXPECT_EQ(placeholderDrawn(), step.shown) << input->drawingSummary();
    }
    // Focus changes alone redraw the view.
    m_window->makeFirstResponder(input);
    const int draws = input->drawCount();
    m_window->makeFirstResponder(nullptr);
    drain();
    // No redraw is forced here, so the one extra drawing must have been requested by the view
    // itself when it lost focus. Without it the placeholder would stay away until something else
    // redrew the view.
    EXPECT_EQ(input->drawCount(), draws + 1);
    EXPECT_TRUE(placeholderDrawn());
}

} // namespace

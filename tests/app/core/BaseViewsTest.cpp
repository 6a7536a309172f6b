// The application's own base views and text fields, driven in a visible window: the bordered
// fields' focus look and clear button, one-line pastes, the editing key equivalents on the
// focused field, the disabled look, the placeholder, the centring cell, the click-through
// text, the meter segment and nib-backed views (filled by their nib, set up once each).
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "app/core/NibView.h"
#include "app/core/SoundScaleView.h"
#include "app/core/WaterMarkText.h"
#include "app/core/modifiedTextFieldBorderColor.h"
#include "app/core/placeHolderTextView.h"
#include "app/core/verticallyCenteredTextFieldCell.h"
#include "platform/ui/Application.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace {

using coretest::CoreTest;
using pf::ui::Color;
using pf::ui::Rect;

// Each test puts views into a fresh 480 by 320 key window, changes them through the window, the
// application or the view itself, and reads back layers, text and frames. Much of the look is
// decided while drawing, so a change is usually followed by redraw() before the expectations. The
// table-driven tests keep the same fields through their rows, so a row starts from what the one
// before it left. ProbeNibView, near the end, stands for a nib-backed view and counts its set-ups.
class BaseViewsTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        m_window = pf::ui::Window::create({0, 0, 480, 320});
        m_window->makeKeyAndOrderFront();
        // The general pasteboard is shared, so text left there by an earlier test could pass for
        // the result of a copy.
        pf::ui::Pasteboard::general().clearContents();
    }
    void TearDown() override {
        // The window goes first, while the application state and the run loop that its views use
        // are still in place.
        m_window.reset();
        // Registrations are kept by name. One closure below holds a test's locals by reference,
        // and a leftover "ProbeNibView" would also spoil the check of a missing nib.
        pf::ui::Nib::unregisterAll();
        // A test may deactivate the application and then stop at a failed ASSERT before activating
        // it again; the reset keeps that from reaching the next test.
        pf::ui::Application::shared().reset();
        CoreTest::TearDown();
    }
    // Hands the view back with its concrete type, so that a test can create, add and keep it in
    // one expression.
    template <class V> std::shared_ptr<V> add(std::shared_ptr<V> view) {
        m_window->contentView()->addSubview(view);
        return view;
    }
    // Marks the view and lets the run loop draw it, as the screen would.
    static void redraw(pf::ui::View& view) {
        view.setNeedsDisplay();
        // The fixture puts the main loop on its manual clock, so the test has to run it; otherwise
        // the expectations would read the look from before the draw.
        pf::RunLoop::main().runUntilIdle();
    }
    bool command(const char* key) { return m_window->pressKey(key, pf::ui::modifierCommand); }

    std::shared_ptr<pf::ui::Window> m_window;
};

// The border is blue while the field has the focus in an active application. The clear button
// needs text as well: after the clear press the border stays blue but the button hides, and typing
// "5" brings it back.
TEST_F(BaseViewsTest, BorderAndClearButtonFollowTheEditing) {
    auto field = add(modifiedTextFieldBorderColor::create({10, 10, 200, 30}));
    field->setStringValue("1234");
    EXPECT_EQ(field->button(), nullptr); // none before the first draw

    struct Step {
        const char* what;
        // A plain function pointer takes only lambdas without captures, which is why the window
        // and the field are passed as arguments.
        void (*act)(pf::ui::Window&, modifiedTextFieldBorderColor&);
        Color border;
        bool buttonHidden;
        const char* text;
    };
    const Color focus = Color::rgb255(67, 129, 255), idle = Color::rgb255(217, 217, 217);
    // The order matters: "typing again" needs the field emptied by the clear press, and "active
    // again" returns to blue only because the focus outlasted the inactive step.
    const Step steps[] = {
        {"not edited, with text", [](pf::ui::Window&, modifiedTextFieldBorderColor&) {}, idle, true, "1234"},
        {"edited, with text",
         [](pf::ui::Window& w, modifiedTextFieldBorderColor& f) {
             w.makeFirstResponder(f.shared_from_this());
         },
         focus, false, "1234"},
        {"clear button pressed",
         [](pf::ui::Window&, modifiedTextFieldBorderColor& f) {
             // The button is fetched at the time of the click because each draw replaces it. A
             // failed ASSERT here leaves only the lambda; the loop still checks the step.
             ASSERT_TRUE(pf::ui::automation::click(*f.button()));
         },
         focus, true, ""},
        {"typing again", [](pf::ui::Window&, modifiedTextFieldBorderColor& f) { f.typeText("5"); }, focus,
         false, "5"},
        {"application inactive",
         [](pf::ui::Window&, modifiedTextFieldBorderColor&) { pf::ui::Application::shared().deactivate(); },
         idle, true, "5"},
        {"active again",
         [](pf::ui::Window&, modifiedTextFieldBorderColor&) { pf::ui::Application::shared().activate(); },
         focus, false, "5"},
        {"focus elsewhere",
         [](pf::ui::Window& w, modifiedTextFieldBorderColor&) { w.makeFirstResponder(nullptr); }, idle, true,
         "5"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*m_window, *field);
        redraw(*field);
        // An ASSERT, since the checks below dereference the button.
        ASSERT_NE(field->button(), nullptr);
        EXPECT_EQ(field->layer()->borderColor(), step.border);
        EXPECT_EQ(field->layer()->borderWidth(), 1);
        EXPECT_EQ(field->layer()->cornerRadius(), 2);
        EXPECT_EQ(field->button()->isHidden(), step.buttonHidden);
        EXPECT_EQ(field->stringValue(), step.text);
        EXPECT_EQ(field->textColor(), Color::rgb255(49, 49, 49));
        EXPECT_EQ(field->subviews().size(), 1u); // one clear button, replaced at each draw
    }
}

// In a field of 200 by 30 the button of 16 by 16 is centred vertically: (30 - 16) / 2 = 7. Its
// left edge at 172 leaves 200 - 172 - 16 = 12 points on the right; with the flag set it moves 24
// points left, to 148.
TEST_F(BaseViewsTest, ClearButtonSitsAtTheRightEnd) {
    struct Case {
        bool needLeft;
        Rect frame;
    };
    for (const Case& c : {Case{true, {148, 7, 16, 16}}, Case{false, {172, 7, 16, 16}}}) {
        SCOPED_TRACE(c.needLeft);
        auto field = add(modifiedTextFieldBorderColor::create({0, 0, 200, 30}));
        // Set before the first draw, which is when the button is made and placed.
        field->setIsNeedLeft(c.needLeft);
        redraw(*field);
        ASSERT_NE(field->button(), nullptr);
        EXPECT_EQ(field->button()->frame(), c.frame);
    }
}

TEST_F(BaseViewsTest, PastedLinesBecomeOneLine) {
    auto field = add(modifiedTextFieldBorderColor::create({10, 10, 200, 30}));
    std::vector<std::string> changes;
    field->onTextChange = [&](const std::string& text) { changes.push_back(text); };
    // This draw makes the button that the last check dereferences. The test asks for no redraw
    // after the paste.
    redraw(*field);
    ASSERT_TRUE(m_window->makeFirstResponder(field));
    pf::ui::Pasteboard::general().setString("123\n456");
    EXPECT_TRUE(command("v"));
    EXPECT_EQ(field->stringValue(), "123456");
    // Comparing the whole list also proves a single notification: joining the lines does not
    // report a second change.
    EXPECT_EQ(changes, std::vector<std::string>{"123\n456"}); // the edit itself, as pasted
    EXPECT_FALSE(field->button()->isHidden());
}

// Command-A, C, V and X reach the focused field from whichever of the application's fields
// the window asks first; a password never leaves its field; Command-Shift-A is not ours.
TEST_F(BaseViewsTest, KeyEquivalentsActOnTheFocusedField) {
    auto first = add(modifiedTextFieldBorderColor::create({10, 10, 200, 30}));
    auto second = add(modifiedTextFieldBorderColor::create({10, 50, 200, 30}));
    auto password = add(modifiedSecureTextFieldBorderColor::create({10, 90, 200, 30}));
    first->setStringValue("alpha");
    second->setStringValue("bravo");
    password->setStringValue("secret");
    struct Step {
        std::shared_ptr<pf::ui::TextField> focus;
        const char* keys; // each a Command key; "A" is Command-Shift-A
        const char* first;
        const char* second;
        const char* pasteboard;
    };
    // The rows build on each other. The first copies "bravo", the second pastes it over "alpha",
    // and the password rows must leave both the pasteboard and "secret" as they were. Cutting the
    // second field empties it, while the pasteboard reads "bravo" as before.
    const Step steps[] = {
        {second, "ac", "alpha", "bravo", "bravo"},   {first, "av", "bravo", "bravo", "bravo"},
        {password, "ac", "bravo", "bravo", "bravo"}, {password, "ax", "bravo", "bravo", "bravo"},
        {second, "ax", "bravo", "", "bravo"},        {first, "A", "bravo", "", "bravo"},
        {first, "x", "bravo", "", "bravo"}, // nothing selected after a paste: nothing to cut
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.keys) + " in " + step.focus->stringValue());
        // Dropping the focus first makes a field that is used in two rows running, such as the
        // password, gain it anew with its whole text selected.
        ASSERT_TRUE(m_window->makeFirstResponder(nullptr));
        ASSERT_TRUE(m_window->makeFirstResponder(step.focus));
        // Typing the field's own text over the full selection keeps the value but ends the
        // selection, so "ac" copies only if Command-A really selects. The copy keeps the argument
        // apart from the text being replaced.
        step.focus->insertText(std::string(step.focus->stringValue())); // typed: no longer all selected
        // "ac" becomes Command-A, then Command-C. The results of the presses are not checked, as
        // some of them are meant to do nothing; the texts and the pasteboard tell.
        for (const char* key = step.keys; *key; ++key)
            m_window->pressKey(std::string(1, *key), *key == 'A'
                                                         ? pf::ui::modifierCommand | pf::ui::modifierShift
                                                         : pf::ui::modifierCommand);
        EXPECT_EQ(first->stringValue(), step.first);
        EXPECT_EQ(second->stringValue(), step.second);
        EXPECT_EQ(password->stringValue(), "secret");
        EXPECT_EQ(pf::ui::Pasteboard::general().string(), step.pasteboard);
    }
    // A window of the platform's plain fields has no such keys (and no Edit menu here).
    auto plainWindow = pf::ui::Window::create();
    // The text differs from "bravo", so a copy that did happen would show on the pasteboard.
    auto plain = pf::ui::TextField::create({0, 0, 100, 24}, "plain");
    plainWindow->contentView()->addSubview(plain);
    plainWindow->makeKeyAndOrderFront();
    ASSERT_TRUE(plainWindow->makeFirstResponder(plain));
    plainWindow->pressKey("c", pf::ui::modifierCommand);
    EXPECT_EQ(pf::ui::Pasteboard::general().string(), "bravo");
}

TEST_F(BaseViewsTest, DisabledLookChangesNoState) {
    auto field = add(modifiedTextFieldBorderColor::create({10, 10, 200, 30}));
    redraw(*field);
    // The colours change at once, without a draw, and the field stays enabled and editable, which
    // is why it can still take the focus below.
    field->setIsDisabled(true);
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(field->isEditable());
    EXPECT_EQ(field->layer()->borderColor(), Color::rgb255(217, 217, 217));
    EXPECT_EQ(field->textColor(), Color::rgb255(196, 199, 204));
    EXPECT_EQ(field->layer()->backgroundColor(), Color::rgb255(245, 247, 250));
    redraw(*field); // a draw restores the text colour, not the background
    EXPECT_EQ(field->textColor(), Color::rgb255(49, 49, 49));
    EXPECT_EQ(field->layer()->backgroundColor(), Color::rgb255(245, 247, 250));
    // With the focus held, leaving the disabled look must give the blue border, not the grey one
    // that the disabled and idle looks share.
    ASSERT_TRUE(m_window->makeFirstResponder(field));
    field->setIsDisabled(false);
    EXPECT_EQ(field->layer()->borderColor(), Color::rgb255(67, 129, 255));
    EXPECT_EQ(field->layer()->backgroundColor(), Color::rgb255(255, 255, 255));
}

TEST_F(BaseViewsTest, SecureFieldHasTheBorderOnly) {
    auto field = add(modifiedSecureTextFieldBorderColor::create({10, 10, 200, 30}));
    field->setStringValue("secret");
    redraw(*field);
    EXPECT_EQ(field->layer()->borderColor(), Color::rgb255(217, 217, 217));
    ASSERT_TRUE(m_window->makeFirstResponder(field));
    redraw(*field);
    EXPECT_EQ(field->layer()->borderColor(), Color::rgb255(67, 129, 255));
    // Focused and holding text, the plain variant would show its clear button here, and its draw
    // would have set a text colour.
    EXPECT_TRUE(field->subviews().empty());
    EXPECT_FALSE(field->textColor().has_value());
}

TEST_F(BaseViewsTest, PlaceholderShowsWhileEmpty) {
    auto view = add(placeHolderTextView::create({0, 0, 300, 100}));
    view->setPlaceHolderString("Describe the problem");
    redraw(*view);
    ASSERT_TRUE(view->isShowingPlaceholder());
    const auto& placeholder = view->placeholderAttributedString();
    ASSERT_TRUE(placeholder.has_value());
    EXPECT_EQ(placeholder->text, "Describe the problem");
    EXPECT_EQ(placeholder->foregroundColor, Color::black());
    EXPECT_EQ(placeholder->font.pointSize(), 14);
    EXPECT_EQ(placeholder->rect, Rect(8, 0, 284, 100)); // 8 points in on each side
    // While the view is empty its automation title is the placeholder in parentheses; once there
    // is text, the text itself.
    EXPECT_EQ(view->automationTitle(), "(Describe the problem)");

    const int draws = view->drawCount();
    ASSERT_TRUE(m_window->makeFirstResponder(view));
    // Only the loop is run here. Calling redraw() would mark the view itself and hide whether
    // gaining the focus does so.
    pf::RunLoop::main().runUntilIdle();
    EXPECT_GT(view->drawCount(), draws); // focus redraws; the placeholder stays while empty
    EXPECT_TRUE(view->isShowingPlaceholder());
    ASSERT_TRUE(view->typeText("x"));
    redraw(*view);
    EXPECT_FALSE(view->isShowingPlaceholder());
    EXPECT_EQ(view->automationTitle(), "x");

    view->setPlaceholderInsets({2, 4, 1, 6}); // narrowed by 10 and 3 each way, moved by (-2, 1)
    view->setString("");
    redraw(*view);
    // The sums 4 + 6 and 2 + 1 are taken off both sides: 300 - 2 * 10 = 280 and 100 - 2 * 3 = 94,
    // with the origin at (10, 3). The differences 4 - 6 = -2 and 2 - 1 = 1 then move it to (8, 4).
    EXPECT_EQ(view->placeholderAttributedString()->rect, Rect(8, 4, 280, 94));
}

TEST_F(BaseViewsTest, CentringCellLowersTallRectangles) {
    auto field = add(pf::ui::TextField::create({0, 0, 200, 40}));
    field->setCell(std::make_unique<verticallyCenteredTextFieldCell>());
    const double textHeight = field->cell().cellSize(field->bounds()).height;
    // Centring needs spare height; without it the cell would return the platform's rectangle and
    // the checks below would prove nothing.
    ASSERT_LT(textHeight, 40);
    // The qualified name bypasses the override, giving the platform's rectangle from the very same
    // cell for comparison.
    const Rect platform = field->cell().TextFieldCell::drawingRect(field->bounds());
    const Rect centred = field->cell().drawingRect(field->bounds());
    EXPECT_DOUBLE_EQ(centred.height(), textHeight);
    // Half the spare height goes above the text: were it 16 high, the rectangle would start (40 -
    // 16) / 2 = 12 lower.
    EXPECT_DOUBLE_EQ(centred.minY(), platform.minY() + (40 - textHeight) / 2);
    EXPECT_EQ(centred.minX(), platform.minX());
    EXPECT_EQ(centred.width(), platform.width());

    const Rect low{0, 0, 200, textHeight / 2}; // no taller than the text: unchanged
    EXPECT_EQ(field->cell().drawingRect(low), field->cell().TextFieldCell::drawingRect(low));
}

TEST_F(BaseViewsTest, WaterMarkLetsClicksThrough) {
    auto below = add(pf::ui::Button::create({10, 10, 100, 30}, "Below"));
    int clicks = 0;
    below->onClick = [&] { ++clicks; };
    // Added last, so it lies over the button; the point (20, 20) is inside both frames, yet the
    // hit test must answer with the button.
    add(WaterMarkText::create({0, 0, 200, 60}));
    EXPECT_EQ(m_window->contentView()->hitTest({20, 20}), below);
}

// A colour set from outside lasts only until the segment's next draw, which paints it grey again.
TEST_F(BaseViewsTest, MeterSegmentTurnsGreyAtEachDraw) {
    auto segment = add(SoundScaleView::create({0, 0, 6, 20}));
    redraw(*segment);
    EXPECT_EQ(segment->layer()->cornerRadius(), 4);
    EXPECT_EQ(segment->layer()->backgroundColor(), Color::rgb255(217, 217, 217));
    segment->layer()->setBackgroundColor(Color::fromHex("0x4381ff")); // lit by the audio test
    redraw(*segment);
    EXPECT_EQ(segment->layer()->backgroundColor(), Color::rgb255(217, 217, 217));
}

// A minimal nib-backed view. Its class name is the name its nib is registered under, so renaming
// it means changing the registrations and the stderr check too.
class ProbeNibView : public NibView {
public:
    static std::shared_ptr<ProbeNibView> create(Rect frame) {
        std::shared_ptr<ProbeNibView> view(new ProbeNibView(frame));
        // Loaded once the object is complete and owned: within the base constructor its dynamic
        // type would not yet be ProbeNibView, and shared_from_this would not work.
        view->loadContent();
        return view;
    }

    int setUps = 0; // runs of the one-time set-up
    // Lets a test ask for the set-up without a draw.
    void setUpEarly() { ensureSetUp(); }

protected:
    using NibView::NibView;
    void setUpAtFirstDraw() override { ++setUps; }
};

TEST_F(BaseViewsTest, NibViewIsFilledByItsNibRoot) {
    // Capturing has to start before the view is made, since the message comes while its content
    // loads. A missing nib is reported by name and leaves a usable view without content.
    testing::internal::CaptureStderr();
    auto missing = ProbeNibView::create({0, 0, 120, 80});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ProbeNibView"), std::string::npos);
    EXPECT_EQ(missing->view(), nullptr);
    EXPECT_TRUE(missing->subviews().empty());

    // The frame differs from the expected one in origin and size, so the check below shows that
    // the root was really fitted to the view's bounds.
    auto root = pf::ui::View::create({5, 5, 10, 10});
    pf::ui::Responder* owner = nullptr;
    pf::ui::Nib::registerNib("ProbeNibView", [&](pf::ui::Responder& o) {
        owner = &o;
        return std::vector<std::shared_ptr<pf::ui::Responder>>{root};
    });
    auto view = ProbeNibView::create({30, 40, 120, 80});
    EXPECT_EQ(owner, view.get());
    EXPECT_EQ(view->view(), root);
    EXPECT_EQ(view->subviews(), std::vector<std::shared_ptr<pf::ui::View>>{root});
    EXPECT_EQ(root->frame(), Rect(0, 0, 120, 80));
    // Left on, the autoresizing mask would add constraints of its own beside the four checked
    // next.
    EXPECT_FALSE(root->translatesAutoresizingMaskIntoConstraints());
    ASSERT_EQ(view->constraints().size(), 4u);
    for (const auto& constraint : view->constraints()) {
        EXPECT_EQ(constraint->firstItem(), root);
        EXPECT_EQ(constraint->secondItem(), view);
        EXPECT_EQ(constraint->firstAttribute(), constraint->secondAttribute());
        EXPECT_EQ(constraint->constant(), 0);
    }
}

TEST_F(BaseViewsTest, EveryNibViewSetsItselfUpOnceAtItsOwnFirstDrawing) {
    pf::ui::Nib::registerNib("ProbeNibView", [](pf::ui::Responder&) {
        // A new root for each load, because two instances live side by side here and a view can
        // have only one superview.
        return std::vector<std::shared_ptr<pf::ui::Responder>>{pf::ui::View::create({0, 0, 10, 10})};
    });
    auto first = add(ProbeNibView::create({0, 0, 120, 80}));
    auto second = add(ProbeNibView::create({0, 100, 120, 80}));
    EXPECT_EQ(first->setUps + second->setUps, 0) << "made, not yet drawn";
    redraw(*first);
    redraw(*second);
    // The second draw of the same view must not raise its count.
    redraw(*second);
    // Each instance once: a process-wide once would leave the second unset.
    EXPECT_EQ(first->setUps, 1);
    EXPECT_EQ(second->setUps, 1);
    EXPECT_TRUE(second->isSetUp());

    // Used before it is drawn: set up then, and not again by the drawing.
    auto early = add(ProbeNibView::create({200, 0, 120, 80}));
    early->setUpEarly();
    EXPECT_EQ(early->setUps, 1);
    redraw(*early);
    EXPECT_EQ(early->setUps, 1);
}

} // namespace

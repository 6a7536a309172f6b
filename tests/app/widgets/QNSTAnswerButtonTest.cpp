// The state-coloured button in a visible window: its look states under the pointer, presses and
// releases, clicks by automation with their actions, taps and slot, state 4 ignoring the mouse,
// the enable/disable sink, the look applied only when a state is, and what inspection shows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "WidgetsFixture.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/rx/ControlBindings.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishSubject.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Layer.h"

namespace {

using pf::ui::Color;
using State = QNSTAnswerButtonState;
namespace automation = pf::ui::automation;

// Drives one button through direct mouse calls, automation clicks by the identifier "answer", an
// Rx sink and plain setters, and compares its look state, layer and action counts. SetUp places
// the button in the fixture's window with an action that counts into m_actions. A press and
// release made by direct calls only queues the action, so such tests call drain() to turn the run
// loop before they count. Tests that need a fresh state or a private counter build their own
// button instead of using the shared one.
class QNSTAnswerButtonTest : public widgetstest::WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        m_button = add(QNSTAnswerButton::create({20, 20, 100, 30}));
        m_button->setIdentifier("answer");
        m_button->setTitle("Join");
        m_button->setAction([this] { ++m_actions; });
        drain();
    }

    std::shared_ptr<QNSTAnswerButton> m_button;
    int m_actions = 0;
};

TEST_F(QNSTAnswerButtonTest, StartsInTheNormalStateWithTheDefaultLook) {
    // This button never gets a superview, so what the layer shows below comes from creation alone;
    // a move to a superview would apply the look.
    auto button = QNSTAnswerButton::create();
    EXPECT_EQ(button->buttonState(), State::normal);
    EXPECT_TRUE(button->canSelected());
    EXPECT_FALSE(button->hasBorder());
    // The order is normal, hover, highlight, selected, disabled. The widths are not zero although
    // hasBorder() is false, which is why the layer's own border width is still expected to be 0
    // further down.
    const double widths[] = {button->borderNormalWidth(), button->borderHoverWidth(),
                             button->borderHighlightWidth(), button->borderSelectedWidth(),
                             button->borderDisabledWidth()};
    // Comparing as vectors makes a failure print the five widths together.
    EXPECT_EQ(std::vector<double>(std::begin(widths), std::end(widths)),
              (std::vector<double>{1, 1, 1, 2, 2}));
    const Color colours[] = {button->borderNormalColor(),
                             button->borderHoverColor(),
                             button->borderHighlightColor(),
                             button->borderSelectedColor(),
                             button->borderDisabledColor(),
                             button->normalColor(),
                             button->hoverColor(),
                             button->highlightColor(),
                             button->selectedColor(),
                             button->disabledColor(),
                             button->backgroundNormalColor(),
                             button->backgroundHoverColor(),
                             button->backgroundHighlightColor(),
                             button->backgroundSelectedColor(),
                             button->backgroundDisabledColor()};
    // With title, border and background clear in the five states, a look shows nothing until a
    // colour is set; the later test of the title colour relies on this.
    for (const Color& c : colours)
        EXPECT_EQ(c, Color::clear());
    ASSERT_NE(button->layer(), nullptr);
    EXPECT_EQ(button->layer()->borderWidth(), 0);
    EXPECT_EQ(button->layer()->backgroundColor(), Color::clear());
    EXPECT_FALSE(button->isBordered());
    EXPECT_EQ(button->bezelStyle(), pf::ui::BezelStyle::texturedSquare);
}

// Each row starts a new button in state 0 (pointer outside) with the enabled flag and
// `canSelected` given, feeds it the events and expects the look state after each one and the
// number of actions once the run loop has turned.
TEST_F(QNSTAnswerButtonTest, PointerPressAndReleaseMoveTheLookState) {
    // `states` needs one entry for each word in `events`: "s4 enter down up exit" has five words
    // and expects five states.
    struct Case {
        const char* name;
        bool enabled;
        bool canSelected;
        const char* events; // enter, exit, down, up, or s0..s4 for setButtonState
        std::vector<unsigned> states;
        int actions;
    };
    // Whether the pointer is inside decides what a release does. After "enter", a press and
    // release on a selected button goes 3, 3, 0 and sends the action; "s3 down up" has no "enter",
    // so the same press and release stays at 3 and sends nothing. With the control disabled, a
    // press jumps from 1 to 3 without passing 2.
    const Case cases[] = {
        {"hover in and out", true, true, "enter exit", {1, 0}, 0},
        {"a click toggles on", true, true, "enter down up", {1, 2, 3}, 1},
        {"a second click toggles off", true, true, "enter down up down up", {1, 2, 3, 3, 0}, 2},
        {"selected stays when the pointer leaves and comes back",
         true,
         true,
         "enter down up exit enter",
         {1, 2, 3, 3, 3},
         1},
        {"not selectable: back to normal", true, false, "enter down up", {1, 2, 0}, 1},
        {"released outside: normal, no action", true, true, "enter down exit up", {1, 2, 0, 0}, 0},
        {"selected, released outside: stays selected", true, true, "s3 down up", {3, 3, 3}, 0},
        {"disabled control: a press selects, nothing sent",
         false,
         true,
         "enter down up exit",
         {1, 3, 3, 3},
         0},
        {"state 4 ignores every event", true, true, "s4 enter down up exit", {4, 4, 4, 4, 4}, 0},
        {"state 0 after 4 responds again", true, true, "s4 enter s0 enter down up", {4, 4, 0, 1, 2, 3}, 1},
        {"setting state 3 selects", true, true, "s3 enter exit", {3, 3, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = add(QNSTAnswerButton::create({200, 20, 80, 30}));
        // The action holds a reference to this local, so a queued action has to run before the row
        // ends; the drain() below sees to that.
        int actions = 0;
        button->setAction([&actions] { ++actions; });
        button->setEnabled(c.enabled);
        button->setCanSelected(c.canSelected);
        std::istringstream events(c.events);
        std::vector<unsigned> states;
        // The same default event serves for the whole row. Inside and outside are told apart by
        // the mouseEntered and mouseExited calls, not by a position in the event.
        const pf::ui::Event event;
        for (std::string e; events >> e;) {
            if (e == "enter") button->mouseEntered(event);
            if (e == "exit") button->mouseExited(event);
            if (e == "down") button->mouseDown(event);
            if (e == "up") button->mouseUp(event);
            // "s3" gives '3' - '0' = 3, which is State::selected. The cast checks no range, so a
            // row may use only s0 to s4. The other four words do not begin with "s" and cannot
            // reach this branch.
            if (e[0] == 's') button->setButtonState(static_cast<State>(e[1] - '0'));
            states.push_back(static_cast<unsigned>(button->buttonState()));
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(actions, 0) << "the action waits for the run loop";
        drain();
        EXPECT_EQ(actions, c.actions);
        // The next row puts its button at the same frame, so this one has to leave the window
        // first.
        button->removeFromSuperview();
    }
}

TEST_F(QNSTAnswerButtonTest, AutomationClicksToggleAndSendOneActionEach) {
    // Three separate routes report a click: the onClick slot, the Rx tap and the action that
    // receives its sender. They are counted apart so that a route firing twice or not at all shows
    // up.
    int slot = 0, taps = 0, senders = 0;
    m_button->onClick = [&] { ++slot; };
    pf::rx::DisposeBag bag;
    pf::rx::tap(*m_button).subscribe([&](pf::rx::Unit) { ++taps; }).disposed(bag);
    // This action with a sender works beside the one from SetUp and does not replace it: m_actions
    // keeps counting below. The comparison adds 1 only when the sender is this very button.
    m_button->setAction([&](QNSTAnswerButton& sender) { senders += &sender == m_button.get(); });

    // No drain() is needed after an automation click: the action has been delivered by the time
    // click() returns.
    ASSERT_TRUE(automation::click("answer").ok());
    EXPECT_EQ(m_button->buttonState(), State::selected);
    EXPECT_EQ(m_actions, 1);
    ASSERT_TRUE(automation::click("answer").ok());
    EXPECT_EQ(m_button->buttonState(), State::normal) << "the pointer stays over it, yet the look is normal";
    EXPECT_EQ(m_actions, 2);
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(senders, 2);

    // State 4: automation refuses, and neither the action, the slot nor a tap happens.
    m_button->setButtonState(State::disabled);
    EXPECT_FALSE(automation::click("answer").ok());
    // This takes the direct route past automation's refusal. The drain() after it matters, since a
    // queued action would not show in the counts before the run loop turns.
    m_button->performClick();
    drain();
    EXPECT_EQ(m_button->buttonState(), State::disabled);
    EXPECT_EQ(m_actions, 2);
    EXPECT_EQ(taps, 2);

    // Leaving state 4 by the setter is enough to make the button clickable again.
    m_button->setButtonState(State::normal);
    ASSERT_TRUE(automation::click("answer").ok());
    EXPECT_EQ(m_actions, 3);
}

TEST_F(QNSTAnswerButtonTest, ValidStateEnablesAndDisablesFromAnyThread) {
    struct Case {
        std::vector<bool> values;
        State expected;
    };
    for (const Case& c : {Case{{false, true}, State::normal}, Case{{true, false}, State::disabled}}) {
        SCOPED_TRACE(c.values.front());
        // Each row starts from selected, a state neither row expects, so the result must come from
        // the values sent. The first row goes from 3 to 4 on false and to 0 on true.
        m_button->setButtonState(State::selected);
        pf::rx::PublishSubject<bool> valid;
        // The bag lives for one row, so the binding to this row's subject ends before the next row
        // binds a new one.
        pf::rx::DisposeBag bag;
        valid.asObservable().bind(m_button->ex_validState()).disposed(bag);
        for (bool v : c.values)
            valid.onNext(v);
        // There is no drain() before this check: a value sent on the main thread acts at once.
        EXPECT_EQ(m_button->buttonState(), c.expected);
    }
    // From a worker the value waits for the main thread.
    auto sink = m_button->ex_validState();
    std::thread worker([&sink] { sink(false); });
    worker.join();
    EXPECT_EQ(m_button->buttonState(), State::disabled);
    // The true sent here makes the wait visible: after the join the button is still disabled, and
    // it turns normal only when drain() runs the waiting work on the main thread. False was sent
    // first and true second, so the final state also shows that the order is kept.
    std::thread enabler([&sink] { sink(true); });
    enabler.join();
    EXPECT_EQ(m_button->buttonState(), State::disabled);
    drain();
    EXPECT_EQ(m_button->buttonState(), State::normal);
}

TEST_F(QNSTAnswerButtonTest, LookIsAppliedOnlyWhenAStateIs) {
    const Color red = Color::rgb255(255, 0, 0), blue = Color::rgb255(67, 129, 255);
    auto normal = pf::ui::Image::named("delete"), hover = pf::ui::Image::named("delete_hover");
    m_button->setBackgroundNormalColor(red);
    m_button->setNormalColor(blue);
    m_button->setCornerNormalRadius(4);
    m_button->setBorderNormalColor(blue);
    m_button->setHoverImage(hover);
    m_button->setButtonState(State::normal); // the state it has: nothing is applied
    EXPECT_EQ(m_button->layer()->backgroundColor(), Color::clear());

    // Changing hasBorder applies the look of the current state in full, so the background, radius
    // and colours stored above reach the layer together. The width of 1 is the default for the
    // normal state.
    m_button->setHasBorder(true);
    EXPECT_EQ(m_button->layer()->backgroundColor(), red);
    EXPECT_EQ(m_button->layer()->cornerRadius(), 4);
    EXPECT_EQ(m_button->layer()->borderWidth(), 1);
    EXPECT_EQ(m_button->layer()->borderColor(), blue);
    EXPECT_EQ(m_button->attributedTitle().attributesAt(0).foregroundColor, blue);
    EXPECT_EQ(m_button->image(), nullptr) << "no state had an image yet";

    m_button->setButtonState(State::hover);
    EXPECT_EQ(m_button->image(), hover);
    EXPECT_EQ(m_button->layer()->borderWidth(), 1);
    m_button->setHasBorder(false);
    // Selected has a default border width of 2, but with hasBorder off the layer gets 0.
    m_button->setButtonState(State::selected);
    EXPECT_EQ(m_button->image(), hover) << "a state without an image keeps the last one shown";
    EXPECT_EQ(m_button->layer()->borderWidth(), 0);
    EXPECT_EQ(m_button->layer()->cornerRadius(), 0);
    EXPECT_EQ(m_button->layer()->borderColor(), Color::clear());

    // The title was blue in the normal state; selected has no title colour set, so the new text
    // gets the default clear.
    m_button->setTitle("Leave");
    EXPECT_EQ(m_button->attributedTitle().attributesAt(0).foregroundColor, Color::clear())
        << "a new title takes the current state's title colour";
    // A colour setter only stores its value, even for the state now showing; the layer stays clear
    // until the look is next applied.
    m_button->setBackgroundSelectedColor(red);
    EXPECT_EQ(m_button->layer()->backgroundColor(), Color::clear());
    m_button->removeFromSuperview();
    add(m_button); // a move to a superview applies the current look again
    EXPECT_EQ(m_button->layer()->backgroundColor(), red);
    m_button->setNormalImage(normal);
    m_button->setButtonState(State::normal);
    EXPECT_EQ(m_button->image(), normal);
}

TEST_F(QNSTAnswerButtonTest, InspectionShowsTheLookState) {
    ASSERT_TRUE(automation::click("answer").ok());
    auto shown = automation::inspect("answer");
    ASSERT_TRUE(shown.ok()) << shown.error().message;
    EXPECT_NE(shown.value().find("look state: 3 selected"), std::string::npos) << shown.value();
    // This is a separate entry from the look state: in "look state: 3 selected" the number stands
    // between, so that text alone would not satisfy this search.
    EXPECT_NE(shown.value().find("state: selected"), std::string::npos);
    // The look is listed with its stored width of 2 and clear colour, although hasBorder is off
    // and the layer draws no border.
    EXPECT_NE(shown.value().find("selected look: radius 0, border 2 #00000000"), std::string::npos);
    m_button->setButtonState(State::disabled);
    EXPECT_NE(automation::inspect("answer").value().find("look state: 4 disabled"), std::string::npos);
}

} // namespace

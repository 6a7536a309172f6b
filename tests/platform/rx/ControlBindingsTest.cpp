// The control bindings: a control's slot and any number of streams hear one person's action
// once each; program-set values, hidden or disabled controls and disposed subscriptions
// deliver nothing.
#include <memory>
#include <string>
#include <vector>

#include "platform/rx/ControlBindings.h"
#include "platform/rx/Rx.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Button.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/Fixture.h"

using namespace pf::ui;
using pf::rx::Unit;

namespace {

// Puts real controls into a window, acts on them as a person would through the automation calls,
// and compares what the rx streams, the controls' own slots and the binders received. The fixture
// opens a fresh window for each test, and add gives a control the identifier that automation later
// uses to find it. Program-made changes are mixed in between the person's, so a stream that
// wrongly reported them would show extra entries. Subscriptions last as long as their bag or
// handle, which several tests end on purpose midway.
class ControlBindingsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create({0, 0, 400, 300});
        window->makeKeyAndOrderFront();
    }
    // Returns the view with its concrete type, so a control can be created, named and placed in
    // one expression.
    template <class T> std::shared_ptr<T> add(std::shared_ptr<T> view, const std::string& id) {
        view->setIdentifier(id);
        window->contentView()->addSubview(view);
        return view;
    }
    std::shared_ptr<Window> window;
};

TEST_F(ControlBindingsTest, TapAndSlotEachFireOnceForAPersonsClickAndNeverWhileDisabled) {
    auto button = add(Button::create({10, 10, 80, 24}, "Save"), "save");
    int slot = 0, taps = 0;
    button->onClick = [&] { ++slot; };
    // Declared after the counters, so it is destroyed before them and the subscription ends while
    // the variables it captured still exist.
    pf::rx::DisposeBag bag;
    pf::rx::tap(*button).subscribe([&](Unit) { ++taps; }).disposed(bag);

    ASSERT_TRUE(automation::click("save").ok());
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(taps, 1);

    button->setEnabled(false);
    // Both routes to a click are tried on the disabled button, the simulated person's and the
    // direct performClick, and each has to report failure.
    EXPECT_FALSE(automation::click("save").ok());
    EXPECT_FALSE(button->performClick());
    drain();
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(taps, 1);

    button->setEnabled(true);
    bag = pf::rx::DisposeBag(); // disposing ends delivery; the slot stays
    ASSERT_TRUE(automation::click("save").ok());
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(taps, 1);
}

TEST_F(ControlBindingsTest, TwoTextSubscribersGetThePersonsEditsAndNeverTheProgramsText) {
    auto field = add(TextField::create({10, 40, 200, 24}, "start"), "name");
    std::vector<std::string> first, second, slot;
    field->onTextChange = [&](const std::string& t) { slot.push_back(t); };
    auto one = pf::rx::text(*field).subscribe([&](const std::string& t) { first.push_back(t); });
    auto two = pf::rx::text(*field).subscribe([&](const std::string& t) { second.push_back(t); });
    // The stream opens with the field's current text, whereas the slot hears changes only; that is
    // why the slot's list below lacks "start".
    EXPECT_EQ(first, std::vector<std::string>{"start"}) << "the current text at subscription";

    field->setStringValue("program");
    // Typing delivers one value per character and replaces the text the program had set: "a", then
    // "ab", with no trace of "program".
    ASSERT_TRUE(automation::type("name", "ab").ok());
    field->setStringValue("program again");
    EXPECT_EQ(first, (std::vector<std::string>{"start", "a", "ab"}));
    EXPECT_EQ(second, first);
    EXPECT_EQ(slot, (std::vector<std::string>{"a", "ab"}));

    // Ends the first subscription only: its list stays at three entries while the second
    // subscriber and the slot still receive "c".
    one.dispose();
    ASSERT_TRUE(automation::type("name", "c").ok());
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(second.back(), "c");
    EXPECT_EQ(slot.back(), "c");
}

TEST_F(ControlBindingsTest, EndEditingEnterAndTextViewEditsReachEverySubscriber) {
    auto field = add(TextField::create({10, 40, 200, 24}), "code");
    auto notes = add(TextView::create({10, 80, 200, 60}), "notes");
    std::vector<std::string> ends, viewTexts;
    int enters = 0;
    pf::rx::DisposeBag bag;
    pf::rx::endEditing(*field).subscribe([&](const std::string& t) { ends.push_back(t); }).disposed(bag);
    pf::rx::enter(*field).subscribe([&](Unit) { ++enters; }).disposed(bag);
    pf::rx::text(*notes).subscribe([&](const std::string& t) { viewTexts.push_back(t); }).disposed(bag);

    ASSERT_TRUE(automation::type("code", "42").ok());
    ASSERT_TRUE(automation::pressReturn().ok()); // a listener makes Return the field's action
    // Just one entry, so unlike the text stream this one does not open with the current value.
    EXPECT_EQ(ends, std::vector<std::string>{"42"});
    EXPECT_EQ(enters, 1);
    notes->setString("program");
    ASSERT_TRUE(automation::type("notes", "x").ok());
    // The leading empty string is the text at subscription. The program's "program" is not
    // reported by itself, but it shows inside the next edit, because typing into the text view
    // appends.
    EXPECT_EQ(viewTexts, (std::vector<std::string>{"", "programx"}));
}

// Three rows make 0 to 2 the valid indexes; the test picks row 2, the last one.
struct Rows : TableViewDataSource {
    int numberOfRows(TableView&) override { return 3; }
};

TEST_F(ControlBindingsTest, SelectionStreamsDeliverOnlyAPersonsChoice) {
    auto rows = std::make_shared<Rows>();
    auto table = add(TableView::create({0, 0, 100, 100}), "list");
    table->setDataSource(rows);
    table->reloadData();
    auto popUp = add(PopUpButton::create({}), "size");
    popUp->addItems({"S", "M", "L"});
    auto segments = add(SegmentedControl::create({}, {"a", "b"}), "tabs");
    auto slider = add(Slider::create({0, 0, 100, 20}, 0, 10, 5), "volume");

    std::vector<std::string> seen;
    pf::rx::DisposeBag bag;
    // Builds a handler that tags each index with its source, so that four streams can share one
    // list: note("row") called with 2 adds "row2". The inner lambda copies the pointer, which
    // stays valid because the labels are string literals.
    auto note = [&](const char* what) {
        return [&seen, what](int i) { seen.push_back(what + std::to_string(i)); };
    };
    pf::rx::selection(*table).subscribe(note("row")).disposed(bag);
    pf::rx::selection(*popUp).subscribe(note("item")).disposed(bag);
    pf::rx::selection(*segments).subscribe(note("segment")).disposed(bag);
    pf::rx::value(*slider)
        .subscribe([&](double v) { seen.push_back("value" + std::to_string(int(v))); })
        .disposed(bag);

    // Each control gets a program-set value that differs from the person's later choice, so a
    // leaked one would be visible as row0, item1, segment1 or value1.
    table->selectRow(0); // the program's choices
    popUp->selectItem(1);
    segments->setSelectedSegment(1);
    slider->setDoubleValue(1);
    ASSERT_TRUE(automation::selectRow("list", 2).ok());
    ASSERT_TRUE(automation::selectRow("size", 2).ok());
    ASSERT_TRUE(automation::selectRow("tabs", 0).ok());
    // The slider is 100 wide and runs from 0 to 10, so 80 along it corresponds to 8.
    ASSERT_TRUE(automation::drag("volume", 0, 80).ok());
    // Only the slider's stream opens with its current value, hence "value5" first; the three
    // selection streams stay silent until the person chooses.
    EXPECT_EQ(seen, (std::vector<std::string>{"value5", "row2", "item2", "segment0", "value8"}));
}

TEST_F(ControlBindingsTest, StreamsHoldTheirControlWeaklyAndBindersDropValuesForAGoneTarget) {
    // Deliberately not added to the window, whose view tree would keep it alive and defeat the
    // expiry check below.
    auto button = Button::create({}, "gone");
    auto taps = pf::rx::tap(*button);
    std::weak_ptr<Button> weak = button;
    pf::rx::Binder<bool> enable = pf::rx::enabled(*button);
    enable(false);
    EXPECT_FALSE(button->isEnabled());
    // The relay already holds true, so binding it hides the button at once, without an accept.
    pf::rx::BehaviorRelay<bool> hidden(true);
    auto binding = hidden.bind(pf::rx::hidden(*button));
    EXPECT_TRUE(button->isHidden());
    // Drops the test's only strong reference while a stream and two binders for the button still
    // exist.
    button.reset();
    EXPECT_TRUE(weak.expired()) << "neither the stream nor the binders keep the button";
    int count = 0;
    // Subscribing after the control has gone is allowed and simply delivers nothing.
    auto none = taps.subscribe([&](Unit) { ++count; });
    hidden.accept(false); // the target is gone: dropped
    enable(true);
    EXPECT_EQ(count, 0);
}

// The one tap binder the application's windows use: a click runs the action, through a weak
// owner while it lives (a member function or a callable taking the owner), never after the owner
// or the bag has gone, and a gone outlet binds nothing.
TEST_F(ControlBindingsTest, OnTapRunsTheActionWhileTheOwnerAndTheBagLive) {
    struct Owner {
        void count() { ++clicks; }
        int clicks = 0;
    };
    auto owner = std::make_shared<Owner>();
    auto save = add(Button::create({10, 10, 80, 24}, "Save"), "save");
    auto open = add(Button::create({10, 40, 80, 24}, "Open"), "open");
    int plain = 0;
    // Held by pointer so that the test can end the bag midway with reset.
    auto bag = std::make_unique<pf::rx::DisposeBag>();
    // The owner's two bindings add different amounts, 1 here and 10 for "open", so the total of 11
    // shows that each ran exactly once.
    pf::rx::onTap(save, std::weak_ptr<Owner>(owner), *bag, &Owner::count);
    pf::rx::onTap(open, std::weak_ptr<Owner>(owner), *bag, [](Owner& self) { self.clicks += 10; });
    // A second binding on the same button: one click on "open" runs both this action and the
    // owner's.
    pf::rx::onTap(open, *bag, [&] { ++plain; });
    pf::rx::onTap(std::shared_ptr<Button>(), *bag, [&] { plain += 100; }); // nothing to bind

    ASSERT_TRUE(automation::click("save").ok());
    ASSERT_TRUE(automation::click("open").ok());
    EXPECT_EQ(owner->clicks, 11);
    EXPECT_EQ(plain, 1);

    std::weak_ptr<Owner> gone = owner;
    // Drops the last strong reference; had a binding kept its own, the check below would still
    // find the owner alive.
    owner.reset();
    EXPECT_TRUE(gone.expired()) << "a binding never keeps its owner";
    ASSERT_TRUE(automation::click("open").ok()); // the owner is gone: only the plain action runs
    EXPECT_EQ(plain, 2);

    bag.reset();
    // The click itself still succeeds, since the button remains in the window; only the bound
    // action has ended.
    ASSERT_TRUE(automation::click("open").ok());
    EXPECT_EQ(plain, 2) << "the bag's end ends the binding";
}

} // namespace

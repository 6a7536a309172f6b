// Pop-ups, combo boxes, segmented controls and progress indicators: a person's choice fires the
// hook on the next turn, the program's fires nothing; stack and scroll views place their views.
#include <vector>

#include "Fixture.h"
#include "platform/ui/Automation.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/ProgressIndicator.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/StackView.h"
#include "platform/ui/Window.h"

using namespace pf::ui;
namespace automation = pf::ui::automation;

namespace {

// These tests drive each control from two sides. A direct call on the control stands for the
// program, and a call through automation, which finds the control by its identifier, stands for a
// person. The fixture keeps one key window for the controls to live in, while the stack, scroll
// and progress checks use views that belong to no window.
class ChoiceControlsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create({0, 0, 400, 300});
        window->makeKeyAndOrderFront();
    }
    // Returns the concrete type, so a test can set hooks on the same object that automation later
    // finds by `id`. It needs the window that SetUp creates.
    template <class T>
    std::shared_ptr<T> add(std::shared_ptr<T> view, const char* id) {
        view->setIdentifier(id);
        window->contentView()->addSubview(view);
        return view;
    }
    std::shared_ptr<Window> window;
};

TEST_F(ChoiceControlsTest, PersonsChoiceFiresAndTheProgramsDoesNot) {
    auto popUp = add(PopUpButton::create(), "camera");
    popUp->addItems({"FaceTime HD", "USB Camera", "FaceTime HD"});
    auto combo = add(ComboBox::create(), "server");
    combo->addItem("a.example");
    combo->addItem("b.example");
    auto segments = add(SegmentedControl::create({}, {"Gallery", "Speaker"}), "layout");
    segments->setSegmentEnabled(1, false);
    std::vector<std::string> fired;
    popUp->onSelect = [&](int i) { fired.push_back("camera " + std::to_string(i)); };
    combo->onSelect = [&](int i) { fired.push_back("server " + std::to_string(i)); };
    segments->onSelect = [&](int i) { fired.push_back("layout " + std::to_string(i)); };

    // Adding a title again moves it to the end: the first "FaceTime HD" goes, which leaves "USB
    // Camera" at 0 and "FaceTime HD" at 1.
    EXPECT_EQ(popUp->itemTitles(), (std::vector<std::string>{"USB Camera", "FaceTime HD"})) << "titles stay unique";
    popUp->selectItem(1);
    combo->selectItem(1);
    segments->setSelectedSegment(0);
    // Hooks fire on a later turn, so without this drain the list would be empty even if the
    // program's selections did fire them.
    drain();
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(combo->stringValue(), "b.example");

    ASSERT_TRUE(automation::selectRow("camera", 0).ok());
    ASSERT_TRUE(automation::selectRow("server", 0).ok());
    EXPECT_FALSE(automation::selectRow("layout", 1).ok()) << "a disabled segment";
    EXPECT_FALSE(automation::selectRow("camera", 5).ok());
    // The two refused selections, a disabled segment and row 5 of a two-item menu, leave no entry.
    EXPECT_EQ(fired, (std::vector<std::string>{"camera 0", "server 0"}));
    EXPECT_EQ(popUp->titleOfSelectedItem(), "USB Camera");
    EXPECT_EQ(combo->stringValue(), "a.example");

    ASSERT_TRUE(automation::type("server", "c.example").ok());
    EXPECT_EQ(combo->indexOfSelectedItem(), -1) << "typed text is no chosen value";
    popUp->setEnabled(false);
    // Row 1 exists, so the refusal comes from the disabled state and not from the index.
    EXPECT_EQ(automation::selectRow("camera", 1).error().message, "PopUpButton \"camera\" is disabled");
}

TEST_F(ChoiceControlsTest, DisablingAFieldBeingEditedEndsItsEditing) {
    auto combo = add(ComboBox::create(), "server");
    int ends = 0;
    combo->onEndEditing = [&](const std::string&) { ++ends; };
    ASSERT_TRUE(automation::type("server", "x").ok());
    combo->setEnabled(false);
    // The count starts before the typing, so 1 means that typing and disabling together ended the
    // editing exactly once.
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(combo->isEditing());
}

TEST_F(ChoiceControlsTest, StackSkipsHiddenViewsAndScrollViewScrollsToTheTop) {
    auto stack = StackView::create({0, 0, 300, 40});
    stack->setSpacing(10);
    auto a = View::create({0, 0, 50, 20}), b = View::create({0, 0, 60, 20}), c = View::create({0, 0, 70, 20});
    b->setHidden(true);
    for (auto& v : {a, b, c}) stack->addArrangedSubview(v);
    stack->layout();
    // a's width of 50 plus one spacing of 10 gives 60; counting b would give 50 + 10 + 60 + 10 =
    // 130.
    EXPECT_EQ(c->frame().origin.x, 60) << "b is hidden and takes no space";

    auto scroll = ScrollView::create({0, 0, 100, 100});
    scroll->scrollToTop(); // no document: nothing happens
    EXPECT_EQ(scroll->scrollPosition(), (Point{0, 0}));
    scroll->setDocumentView(View::create({0, 0, 100, 400}));
    // Starts away from both ends, so the next call has to move the position.
    scroll->scrollTo({0, 120});
    scroll->scrollToTop();
    EXPECT_EQ(scroll->scrollPosition(), (Point{0, 400})) << "an unflipped document's top is its height";

    auto spinner = ProgressIndicator::create({}, ProgressIndicator::Style::spinning);
    spinner->startAnimation();
    EXPECT_EQ(spinner->automationState(), "spinning");
    auto bar = ProgressIndicator::create();
    bar->setDoubleValue(140);
    // 140 is clamped to the default maximum of 100.
    EXPECT_EQ(bar->automationState(), "100/100");
}

} // namespace

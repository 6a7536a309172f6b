// Storyboards and nibs: controllers found by (storyboard, identifier), windows and views built
// in code by nib loaders that connect the owner's outlets, and the appearance calls.
#include <string>
#include <vector>

#include "Fixture.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"

using namespace pf::ui;

namespace {

// Registers nib loaders and a storyboard factory in code, then follows a window controller from
// its creation by identifier to its window's close. Asking that controller for its window runs the
// GreetingWindow loader, whose content controller gets its views from the Greeting loader. The two
// controllers record their life-cycle calls, so the tests can check both order and count. The
// names passed to the base constructors must match the registered ones, or no loader would be
// found.
class GreetingController : public ViewController {
public:
    static std::shared_ptr<GreetingController> create() {
        return std::shared_ptr<GreetingController>(new GreetingController());
    }
    void viewDidLoad() override { calls.push_back("didLoad"); }
    void viewWillAppear() override { calls.push_back("willAppear"); }
    void viewDidAppear() override { calls.push_back("didAppear"); }
    void viewWillDisappear() override { calls.push_back("willDisappear"); }
    void viewDidDisappear() override { calls.push_back("didDisappear"); }
    std::weak_ptr<TextField> greeting; // outlet
    std::vector<std::string> calls;

private:
    GreetingController() : ViewController("Greeting") {}
};

class GreetingWindowController : public WindowController {
public:
    static std::shared_ptr<GreetingWindowController> create() {
        return std::shared_ptr<GreetingWindowController>(new GreetingWindowController());
    }
    void windowDidLoad() override { ++loads; }
    int loads = 0;

private:
    GreetingWindowController() : WindowController("GreetingWindow") {}
};

class StoryboardTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The loader returns the root view, and the label lives on as its subview. The outlet is
        // weak, so adding the label to the root is what keeps it valid once the loader's own
        // pointers are gone.
        Nib::registerNib("Greeting", [](Responder& owner) -> std::vector<std::shared_ptr<Responder>> {
            auto root = View::create({0, 0, 300, 100});
            auto label = TextField::label("Hello", {10, 10, 200, 20});
            label->setIdentifier("greeting");
            root->addSubview(label);
            // A reference cast throws std::bad_cast for an owner of another type, so this nib can
            // be loaded for a GreetingController only.
            dynamic_cast<GreetingController&>(owner).greeting = label;
            return {root};
        });
        Nib::registerNib("GreetingWindow", [](Responder&) -> std::vector<std::shared_ptr<Responder>> {
            auto window = Window::create({0, 0, 300, 100});
            window->setTitle("Greeting");
            // Gives the window its content through a controller, which is how the second nib comes
            // to be loaded along with the first.
            window->setContentViewController(GreetingController::create());
            return {window};
        });
        // What is registered is a factory, not an object, so each instantiation runs it again and
        // yields a separate controller.
        Storyboard::registerController("Main", "GreetingWC", [] { return GreetingWindowController::create(); });
    }
};

TEST_F(StoryboardTest, InstantiatesANewControllerByIdentifierEachTime) {
    auto storyboard = Storyboard::named("Main");
    auto first = storyboard.instantiate<GreetingWindowController>("GreetingWC");
    auto second = storyboard.instantiate<GreetingWindowController>("GreetingWC");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->isWindowLoaded()) << "nothing is loaded before the window is used";

    auto missing = Storyboard::named("Main").instantiateController("Nope");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "storyboard \"Main\" has no controller \"Nope\"");
    // Identifiers belong to their storyboard: GreetingWC is registered under Main and is not found
    // through another name.
    EXPECT_FALSE(Storyboard::named("Other").instantiateController("GreetingWC").ok());
}

TEST_F(StoryboardTest, LoadingTheWindowBuildsViewsConnectsOutletsAndRunsWindowDidLoadOnce) {
    auto controller = Storyboard::named("Main").instantiate<GreetingWindowController>("GreetingWC");
    auto window = controller->window();
    ASSERT_NE(window, nullptr);
    // A second request must return the window already loaded; loading again would bring the count
    // to 2.
    controller->window();
    EXPECT_EQ(controller->loads, 1);
    EXPECT_EQ(window->windowController(), controller);
    auto content = std::dynamic_pointer_cast<GreetingController>(controller->contentViewController());
    ASSERT_NE(content, nullptr);
    ASSERT_NE(content->greeting.lock(), nullptr);
    EXPECT_EQ(content->greeting.lock()->stringValue(), "Hello");
    // The outlet and the lookup by identifier must lead to the same label, which shows that the
    // nib's root really became the window's content view.
    EXPECT_EQ(window->contentView()->viewWithIdentifier("greeting"), content->greeting.lock());
    EXPECT_FALSE(window->isVisible()) << "loading shows nothing";
}

TEST_F(StoryboardTest, ContentControllerSeesItsWindowAppearAndDisappear) {
    auto controller = Storyboard::named("Main").instantiate<GreetingWindowController>("GreetingWC");
    controller->showWindow();
    auto content = std::dynamic_pointer_cast<GreetingController>(controller->contentViewController());
    // Ordering out and closing each count as a disappearance. Two rounds of showing and hiding
    // give eight calls after a single didLoad, since the view is kept between them.
    controller->window()->orderOut();
    controller->showWindow();
    controller->close();
    EXPECT_EQ(content->calls, (std::vector<std::string>{"didLoad", "willAppear", "didAppear", "willDisappear",
                                                         "didDisappear", "willAppear", "didAppear", "willDisappear",
                                                         "didDisappear"}));
}

TEST_F(StoryboardTest, ViewControllerPresentsAnotherAsASheet) {
    auto controller = Storyboard::named("Main").instantiate<GreetingWindowController>("GreetingWC");
    controller->showWindow();
    // Created directly, not through the storyboard, so it has no window until presenting puts it
    // into a sheet panel.
    auto presented = GreetingController::create();
    controller->contentViewController()->presentAsSheet(presented);
    EXPECT_TRUE(presented->window()->isVisible());
    EXPECT_TRUE(presented->window()->isSheet());
    // The presented controller ends its own sheet. The parent window must then have no sheet
    // attached and be key again, or it would stay blocked.
    presented->dismiss();
    EXPECT_EQ(presented->window(), nullptr) << "the sheet panel is gone";
    EXPECT_EQ(controller->window()->attachedSheet(), nullptr);
    EXPECT_TRUE(controller->window()->isKeyWindow());
}

} // namespace

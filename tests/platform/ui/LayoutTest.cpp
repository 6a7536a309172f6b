// Layout: autoresizing masks when a superview's size changes, and the layout pass that runs
// layout() and viewDidLayout once per update after resizes and full-screen changes, with the
// full-screen notices around them.
#include <memory>
#include <string>
#include <vector>

#include "Fixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace pf::ui;

namespace {

class LayoutTest : public UiTest {};

// Each case grows the superview by 100 across and 60 up. A part of the frame whose flag is not set
// keeps its size, and the flexible parts take up the change in proportion to their old sizes.
TEST_F(LayoutTest, MasksKeepFixedPartsAndShareTheChangeAmongFlexibleOnes) {
    struct Case {
        const char* name;
        unsigned mask;
        Rect after; // of a {20, 10, 100, 50} view when its 200 x 100 superview becomes 300 x 160
        // True unless a case says otherwise; the last case alone turns it off, and its width flag
        // then has no effect.
        bool translates = true;
    };
    // Across, the parts are 20 left, 100 wide and 80 right. With both margins flexible the left
    // one takes 20/100 of the extra 100, so x becomes 40. With all three, each grows by half: 30
    // and 150. Upwards, bottom 10 and height 50 share the extra 60 as 10 and 50, giving 20 and 100
    // under a fixed top margin of 40.
    const Case cases[] = {
        {"none", autoresizeNone, {20, 10, 100, 50}},
        {"flexible width keeps both margins", autoresizeWidth, {20, 10, 200, 50}},
        {"flexible left margin keeps the right one", autoresizeMinXMargin, {120, 10, 100, 50}},
        {"both margins share in proportion", autoresizeMinXMargin | autoresizeMaxXMargin, {40, 10, 100, 50}},
        {"all three share", autoresizeMinXMargin | autoresizeWidth | autoresizeMaxXMargin, {30, 10, 150, 50}},
        {"bottom margin and height", autoresizeMinYMargin | autoresizeHeight, {20, 20, 100, 100}},
        {"placed by constraints", autoresizeWidth, {20, 10, 100, 50}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = View::create({0, 0, 200, 100});
        auto child = View::create({20, 10, 100, 50});
        child->setAutoresizingMask(c.mask);
        child->setTranslatesAutoresizingMaskIntoConstraints(c.translates);
        parent->addSubview(child);
        // Masks are applied within this call: the view is in no window, and the child's frame is
        // read right after, with no drain between.
        parent->setFrameSize({300, 160});
        EXPECT_EQ(child->frame(), c.after);
    }
    auto still = View::create({0, 0, 200, 100});
    auto child = View::create({20, 10, 100, 50});
    child->setAutoresizingMask(autoresizeWidth);
    still->addSubview(child);
    // The same mask doubled the width to 200 in the table above; this switch on the superview
    // overrides it.
    still->setAutoresizesSubviews(false);
    still->setFrameSize({300, 160});
    EXPECT_EQ(child->frame().width(), 100) << "a superview that does not autoresize its subviews";
}

// Counts its layout passes, as the application's view controllers do in viewDidLayout.
class Counted : public ViewController {
public:
    // The constructor is private, so std::make_shared could not reach it and the object is made
    // with new here.
    static std::shared_ptr<Counted> create() { return std::shared_ptr<Counted>(new Counted()); }
    void loadView() override { setView(View::create({0, 0, 400, 300})); }
    void viewDidLayout() override { ++layouts; }
    int layouts = 0;

private:
    Counted() = default;
};

// Writes to the same vector as the notification observers, so one log shows how the two kinds of
// notice interleave. It holds a plain pointer, so the vector must outlive the delegate's last
// call.
class FullScreenLog : public WindowDelegate {
public:
    explicit FullScreenLog(std::vector<std::string>* log) : m_log(log) {}
    void windowWillEnterFullScreen(Window&) override { m_log->push_back("delegate will enter"); }
    void windowDidEnterFullScreen(Window&) override { m_log->push_back("delegate did enter"); }
    void windowWillExitFullScreen(Window&) override { m_log->push_back("delegate will exit"); }
    void windowDidExitFullScreen(Window&) override { m_log->push_back("delegate did exit"); }

private:
    std::vector<std::string>* m_log;
};

TEST_F(LayoutTest, WindowResizesAndFullScreenLayOutOncePerPassKeepingMargins) {
    auto window = Window::create({0, 0, 400, 300});
    auto controller = Counted::create();
    window->setContentViewController(controller);
    auto banner = View::create({20, 250, 360, 30}); // 20 from each side, 20 from the top
    // The flexible width keeps both side margins at 20, and the flexible bottom margin keeps the
    // top one at 20, whatever the window's size.
    banner->setAutoresizingMask(autoresizeWidth | autoresizeMinYMargin);
    controller->view()->addSubview(banner);
    window->orderFront();
    drain();
    EXPECT_EQ(controller->layouts, 1) << "laid out when first shown";

    // Two resizes before one drain must lead to a single layout pass, which sees the final size.
    // At 500 x 400 the banner is 500 - 40 = 460 wide and starts at 400 - 20 - 30 = 350.
    window->setContentSize({600, 300});
    window->setContentSize({500, 400});
    window->setFrameOrigin({50, 50}); // a move needs no layout
    EXPECT_EQ(controller->layouts, 1) << "the pass comes with the window's next update";
    drain();
    EXPECT_EQ(controller->layouts, 2);
    EXPECT_EQ(banner->frame(), (Rect{20, 350, 460, 30}));

    std::vector<std::string> log;
    // The local pointer keeps the delegate alive to the end of the test, however the window holds
    // it.
    auto delegate = std::make_shared<FullScreenLog>(&log);
    window->setDelegate(delegate);
    auto& center = pf::NotificationCenter::defaultCenter();
    // Declared after the log, so the tokens are destroyed before the vector their callbacks write
    // to.
    std::vector<std::unique_ptr<pf::ObserverToken>> tokens;
    // The observers are registered for this window as the sender, each adding the notification's
    // own name to the log.
    for (const char* name : {kWindowWillEnterFullScreenNotification, kWindowDidEnterFullScreenNotification,
                             kWindowWillExitFullScreenNotification, kWindowDidExitFullScreenNotification})
        tokens.push_back(center.addObserver(name, window.get(),
                                            [&log](const pf::Notification& n) { log.push_back(n.name); }));
    // Full screen is 1440 x 900 here: the banner becomes 1440 - 40 = 1400 wide and moves up to 900
    // - 50 = 850, in one further pass.
    window->toggleFullScreen();
    drain();
    EXPECT_EQ(controller->layouts, 3);
    EXPECT_EQ(banner->frame(), (Rect{20, 850, 1400, 30})) << "the 1440 x 900 screen, margins kept";
    // The second toggle leaves full screen and brings back the 500 x 400 content, so the banner
    // returns to its exact earlier frame.
    window->toggleFullScreen();
    drain();
    EXPECT_EQ(controller->layouts, 4);
    EXPECT_EQ(banner->frame(), (Rect{20, 350, 460, 30}));
    // For each of the four steps the notification arrives before the delegate call, and both will
    // notices of a step come before its did notices.
    EXPECT_EQ(log, (std::vector<std::string>{"NSWindowWillEnterFullScreenNotification", "delegate will enter",
                                             "NSWindowDidEnterFullScreenNotification", "delegate did enter",
                                             "NSWindowWillExitFullScreenNotification", "delegate will exit",
                                             "NSWindowDidExitFullScreenNotification", "delegate did exit"}));
}

} // namespace

// The status overlay on the manual clock: how long each kind of show stays, where the box,
// indicator and text go, what is drawn for each mode whatever style is asked for, clicks at a
// point with a window beneath, the order of the finish steps, the spinner's fins and the
// progress run.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <variant>

#include "ProgressHUDFixture.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

namespace {

using pf::Millis;
using pf::ui::Color;
using pf::ui::DrawingKind;
using pf::ui::DrawingOperation;
using pf::ui::Rect;
using pf::ui::Size;

// The dark style's box fill. The black mask is painted in the same colour, so colour alone can't
// tell the two apart; tests that need to do so go by the shape or the order of drawing.
const Color kBox = Color::black().withAlpha(0.6);
// Shared by the label's text, the drawn symbols and the spinner's fins.
const Color kText = Color::white(0.95);

// A notice as the application shows them, with the given mode.
std::function<void(const std::string&)> notice(ProgressHUDMode mode,
                                               ProgressHUDPosition position = ProgressHUDPosition::center) {
    // Both settings are captured by value because the returned function outlives this call. The
    // empty second argument is the image name, and the final true makes the notice dismissible by
    // a click.
    return [mode, position](const std::string& status) {
        ProgressHUD::show(status, "", mode, ProgressHUDStyle::dark, ProgressHUDMaskType::clear, position,
                          true);
    };
}

// The family emoji is one character however many code points it joins.
std::string emoji(int count) {
    // Each repetition is three people held together by two joiners, five code points in all. Forty
    // of them are 200 code points, so an overlay that counted code points would reach the 5000 ms
    // ceiling instead of the 2900 ms that forty letters get.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "👨‍👩‍👧";
    return text;
}

// Adds readers of the overlay's last drawing to the notice record of the base fixture. They look
// at the drawn operations, so a test has to let the overlay draw, by calling drain() after a show,
// before it asks for the box or the strokes.
class ProgressHUDShowTest : public widgetstest::ProgressHUDTest {
protected:
    // Equal but for the last bits of sums such as 19.2 + 36.
    static ::testing::AssertionResult near(Rect actual, Rect expected) {
        // Corner and size are compared number by number, and a failure prints the whole actual
        // rectangle, so that a wrong row in a layout table can be read off at once.
        const double a[] = {actual.minX(), actual.minY(), actual.width(), actual.height()};
        const double e[] = {expected.minX(), expected.minY(), expected.width(), expected.height()};
        for (int i = 0; i < 4; ++i)
            if (std::abs(a[i] - e[i]) > 1e-9)
                return ::testing::AssertionFailure()
                       << "got " << a[0] << "," << a[1] << " " << a[2] << "x" << a[3];
        return ::testing::AssertionSuccess();
    }
    // Both sizes are put at the origin, so only width and height can differ.
    static ::testing::AssertionResult near(Size actual, Size expected) {
        return near(Rect{{}, actual}, Rect{{}, expected});
    }
    // The operations of the overlay's last draw.
    static const std::vector<DrawingOperation>& operations() { return hud().drawing().operations(); }
    // The box: the rounded rectangle the overlay fills.
    static Rect box() {
        // The search with start 0 is a test for the prefix. The first match wins, and a mask fill
        // drawn earlier is passed over because its path is no rounded rectangle.
        for (const auto& op : operations())
            if (op.kind == DrawingKind::fill && op.path.describe().rfind("roundedRect", 0) == 0)
                return op.path.bounds();
        // With no box drawn the result is an empty rectangle, which then fails the caller's
        // comparison rather than crashing here.
        return {};
    }
    // Copies the strokes in drawing order, so they stay valid if the overlay draws again. The box
    // and the mask are fills and don't appear here; what is left is the symbol or the ring.
    static std::vector<DrawingOperation> strokes() {
        std::vector<DrawingOperation> found;
        for (const auto& op : operations())
            if (op.kind == DrawingKind::stroke) found.push_back(op);
        return found;
    }
};

TEST_F(ProgressHUDShowTest, EachShowStaysForItsDisplayTime) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> show;
        std::string status;
        Millis ms; // 0: never hides by itself
    };
    // The timed text rows fit 60 ms a character plus 500, held between 2000 and a ceiling: 40
    // characters give 2400 + 500 = 2900. The ceiling is 5000 for the direct shows and 3000 for
    // notices, so 42 characters (3020) and 75 (5000) both end at 3000 as notices. A spinner notice
    // has a fixed 15000, whatever its text.
    const Case cases[] = {
        {"text 25", ProgressHUD::showTextWithStatus, std::string(25, 'a'), 2000},
        {"text 40", ProgressHUD::showTextWithStatus, std::string(40, 'a'), 2900},
        {"text 40 emoji", ProgressHUD::showTextWithStatus, emoji(40), 2900},
        {"text 75", ProgressHUD::showTextWithStatus, std::string(75, 'a'), 5000},
        {"text 300", ProgressHUD::showTextWithStatus, std::string(300, 'a'), 5000},
        {"info 40", ProgressHUD::showInfoWithStatus, std::string(40, 'a'), 2900},
        {"success 40", ProgressHUD::showSuccessWithStatus, std::string(40, 'a'), 2900},
        {"error 40", ProgressHUD::showErrorWithStatus, std::string(40, 'a'), 2900},
        {"notice text 25", notice(ProgressHUDMode::text), std::string(25, 'a'), 2000},
        {"notice info 30", notice(ProgressHUDMode::info), std::string(30, 'a'), 2300},
        {"notice success 42", notice(ProgressHUDMode::success), std::string(42, 'a'), 3000},
        {"notice error 75", notice(ProgressHUDMode::error), std::string(75, 'a'), 3000},
        {"notice text 30 emoji", notice(ProgressHUDMode::text), emoji(30), 2300},
        {"notice spinner", notice(ProgressHUDMode::indeterminate), "Joining", 15000},
        {"spinner", [](const std::string& s) { ProgressHUD::show(s); }, "Joining", 0},
        {"ring", [](const std::string& s) { ProgressHUD::show(0.5, s); }, "Uploading", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressHUD::resetSharedForTesting();
        // hideStartedAt() accepts a notice stamped at the start time itself, so what the case
        // before left behind has to go first.
        m_notices.clear();
        // Taken before the show, because the display time counts from the show and not from the
        // drain after it.
        const Millis start = pf::RunLoop::main().nowMs();
        c.show(c.status);
        drain();
        ASSERT_TRUE(ProgressHUD::isVisible());
        EXPECT_EQ(hud().statusLabel()->stringValue(), c.status);
        // A minute is four times the longest timed row, enough to expose a timer set by mistake.
        // The fade checks below don't apply to a show that stays.
        if (c.ms == 0) {
            pf::RunLoop::main().advance(60000);
            EXPECT_TRUE(ProgressHUD::isVisible());
            EXPECT_EQ(hideStartedAt(start), -1);
            continue;
        }
        // This leaves the clock exactly at the start of the fade, which the next steps count from.
        // A negative number in the message means that no hide began at all.
        EXPECT_TRUE(hidesAt(start, c.ms)) << "hide started at " << hideStartedAt(start) - start;
        // The fade lasts 200 ms, and the overlay counts as visible until its last millisecond;
        // only then does it also leave its superview.
        pf::RunLoop::main().advance(199);
        EXPECT_TRUE(ProgressHUD::isVisible()) << "fading";
        pf::RunLoop::main().advance(1);
        EXPECT_FALSE(ProgressHUD::isVisible());
        EXPECT_EQ(hud().superview(), nullptr);
    }
}

// A new show doesn't cancel the hide already scheduled by the one before. The second text, shown
// at 1500, would last until 6500 by its own time but goes at 2000 with the first one's timer.
TEST_F(ProgressHUDShowTest, AnEarlierNoticesDismissalTakesItsReplacementAway) {
    const Millis start = pf::RunLoop::main().nowMs();
    ProgressHUD::showTextWithStatus("First"); // 2 s
    pf::RunLoop::main().advance(1500);
    ProgressHUD::showTextWithStatus(std::string(75, 'a')); // 5 s of its own
    EXPECT_TRUE(hidesAt(start, 2000));
}

TEST_F(ProgressHUDShowTest, BoxIndicatorAndTextArePlacedByTheLayout) {
    // The overlay covers the 1440 x 900 screen; margin 18, padding 4, spinner 60, text 8 points
    // a character and 19.2 a line. A fresh overlay's position is bottom (180 below the centre).
    struct Case {
        const char* name;
        std::function<void()> show;
        Size size;
        Rect box;
        Rect label;
        Rect indicator; // empty: no indicator view
    };
    // Worked for "Loading": seven characters are 56 wide and the label takes 10 more, 66; a margin
    // on each side makes the box 102. Its height is 18 + 60 + 12 + 19.2 + 14 = 123.2. Centred on x
    // 720 it starts at 669; centred on y 450 - 180 = 270 it would start at 208.4, which is placed
    // at 208. The label then sits at 208 + 14 = 222 and the spinner at 222 + 19.2 + 12 = 253.2.
    // The y axis points up.
    const Case cases[] = {
        {"empty text",
         [] { ProgressHUD::showTextWithStatus(""); },
         {36, 36},
         {702, 252, 36, 36},
         {720, 270, 0, 0},
         {}},
        {"empty centred",
         [] { notice(ProgressHUDMode::text)(""); },
         {36, 36},
         {702, 432, 36, 36},
         {720, 450, 0, 0},
         {}},
        {"spinner and text",
         [] { ProgressHUD::show("Loading"); },
         {102, 123.2},
         {669, 208, 102, 123.2},
         {687, 222, 66, 19.2},
         {690, 253.2, 60, 60}},
        {"symbol and text",
         [] { ProgressHUD::showSuccessWithStatus("Copied"); },
         {94, 123.2},
         {673, 208, 94, 123.2},
         {691, 222, 58, 19.2},
         {}},
        {"top",
         [] { notice(ProgressHUDMode::text, ProgressHUDPosition::top)("Top"); },
         {70, 55.2},
         {685, 602, 70, 55.2},
         {703, 620, 34, 19.2},
         {}},
        {"bottom",
         [] { notice(ProgressHUDMode::text, ProgressHUDPosition::bottom)("Top"); },
         {70, 55.2},
         {685, 242, 70, 55.2},
         {703, 260, 34, 19.2},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressHUD::resetSharedForTesting();
        c.show();
        drain();
        EXPECT_EQ(hud().frame(), (Rect{0, 0, 1440, 900}));
        // size() is the box's size, while frame() above is the whole surface that the overlay
        // covers.
        EXPECT_TRUE(near(hud().size(), c.size));
        EXPECT_TRUE(near(box(), c.box));
        EXPECT_TRUE(near(hud().statusLabel()->frame(), c.label));
        // A symbol is drawn by the overlay itself and has no view, yet the box keeps the same room
        // for it: "symbol and text" is 123.2 high, just like the spinner's row.
        if (c.indicator.isEmpty()) {
            EXPECT_EQ(hud().indicator(), nullptr);
        } else {
            ASSERT_NE(hud().indicator(), nullptr);
            EXPECT_TRUE(near(hud().indicator()->frame(), c.indicator));
        }
    }
    // The indicator's top lies a margin below the box's top, the label's bottom a margin less a
    // padding above its bottom, and three paddings part them.
    ProgressHUD::resetSharedForTesting();
    ProgressHUD::show("Loading");
    drain();
    // Read from the views and the drawing, so the spacing is checked apart from the absolute
    // numbers in the table.
    const Rect spinner = hud().indicator()->frame(), label = hud().statusLabel()->frame();
    EXPECT_NEAR(box().maxY() - spinner.maxY(), 18, 1e-9);
    EXPECT_NEAR(label.minY() - box().minY(), 18 - 4, 1e-9);
    EXPECT_NEAR(spinner.minY() - label.maxY(), 3 * 4, 1e-9);
}

TEST_F(ProgressHUDShowTest, ALongTextWrapsAtTheWidthLessFourMargins) {
    // 300 characters at 8 points would need 2400 points on one line, well over the 1368 that the
    // limit below allows.
    std::string status;
    for (int i = 0; i < 60; ++i)
        status += "word ";
    ProgressHUD::showTextWithStatus(status);
    drain();
    const double limit = 1440 - 4 * 18;
    const double height = pf::ui::Font::systemFont(16).boundingSize(status, limit).height;
    ASSERT_GT(height, 19.2) << "wraps to several lines";
    // A wrapped label is exactly as wide as the limit, without the 10 extra points that a short
    // text gets. With a margin on each side the box is 1368 + 36 = 1404 wide, which leaves 18
    // points free at either edge of the screen.
    EXPECT_EQ(hud().statusLabel()->frame().size, (Size{limit, height}));
    EXPECT_EQ(hud().size(), (Size{1440 - 2 * 18, height + 36}));
}

TEST_F(ProgressHUDShowTest, ModesDrawTheirSymbolsInTheDarkStyleWhateverStyleIsAsked) {
    // Asks for the light style in the given mode; the loop below expects the dark style all the
    // same, and likewise for the custom colours in the last row.
    auto light = [](ProgressHUDMode mode) {
        return [mode] {
            ProgressHUD::show("Status", "", mode, ProgressHUDStyle::light, ProgressHUDMaskType::clear,
                              ProgressHUDPosition::center, true);
        };
    };
    struct Case {
        const char* name;
        std::function<void()> show;
        const char* symbol; // the first stroke's shape, empty for none
    };
    const Case cases[] = {
        {"info", [] { ProgressHUD::showInfoWithStatus("Status"); }, "oval"},
        {"error", [] { ProgressHUD::showErrorWithStatus("Status"); }, "oval"},
        {"error notice", light(ProgressHUDMode::error), "oval"},
        {"info notice", light(ProgressHUDMode::info), "oval"},
        {"success notice", light(ProgressHUDMode::success), "path"},
        {"ring", [] { ProgressHUD::show(0.25, "Status"); }, "arc"},
        {"text notice", light(ProgressHUDMode::text), ""},
        {"custom style",
         [] {
             ProgressHUD::show(
                 "Status", "", ProgressHUDMode::text,
                 ProgressHUDStyle(ProgressHUDStyle::custom, Color::rgb(1, 0, 0), Color::whiteColor()),
                 ProgressHUDMaskType::clear, ProgressHUDPosition::center, true);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressHUD::resetSharedForTesting();
        c.show();
        drain();
        EXPECT_EQ(hud().style(), ProgressHUDStyle(ProgressHUDStyle::dark));
        ASSERT_FALSE(operations().empty());
        // The box is the first thing drawn in all these cases, so no mask lies beneath it.
        EXPECT_EQ(operations().front().color, kBox) << hud().drawingSummary();
        EXPECT_EQ(hud().statusLabel()->textColor(), kText);
        auto drawn = strokes();
        if (*c.symbol == '\0') {
            EXPECT_TRUE(drawn.empty()) << hud().drawingSummary();
            continue;
        }
        ASSERT_FALSE(drawn.empty()) << hud().drawingSummary();
        // Only the first stroke is examined, since a symbol may consist of more operations.
        const auto& symbol = drawn.front();
        EXPECT_EQ(symbol.path.describe().rfind(c.symbol, 0), 0u) << symbol.path.describe();
        EXPECT_EQ(symbol.color, kText);
        // The symbol's square: centred across the box, its centre 0.9 x 60 below the box's top.
        const Rect shape = symbol.path.bounds();
        const std::string kind = c.symbol;
        // A quarter ring fills just the upper right of its circle, so the middle of its bounds
        // isn't the middle of the symbol.
        if (kind != "arc") {
            EXPECT_NEAR(shape.midX(), box().midX(), 0.5);
        }
        // Info and error share this branch: a circle, with a fill as the last operation. The path
        // is 58 across because its line of 2 adds a point on each side, which fills the 60 square.
        if (kind == "oval") {
            EXPECT_EQ(shape.size, (Size{58, 58}));
            EXPECT_NEAR(shape.midY(), box().maxY() - 54, 1e-9);
            EXPECT_EQ(symbol.path.lineWidth(), 2);
            EXPECT_EQ(operations().back().kind, DrawingKind::fill) << "the letter i inside";
        } else if (kind == "arc") {
            // The end angle is 90 - 360 x progress, here 90 - 90 = 0. It falls as progress grows
            // because the ring runs clockwise, and the radius is half of the 60 square.
            const auto& arc = symbol.path.elements().back();
            EXPECT_EQ(arc.radius, 30);
            EXPECT_EQ(arc.startAngle, 90);
            EXPECT_EQ(arc.endAngle, 0) << "a quarter, clockwise from 12 o'clock";
            EXPECT_EQ(arc.direction, pf::ui::ArcDirection::clockwise);
            EXPECT_EQ(symbol.path.lineWidth(), 4);
            EXPECT_EQ(symbol.path.lineCapStyle(), pf::ui::LineCapStyle::round);
        } else {
            EXPECT_EQ(symbol.path.elementCount(), 3u) << "the check mark's three corners";
            EXPECT_EQ(symbol.path.lineWidth(), 4);
        }
    }
}

// Asking for the custom mode stores mask, position and dismissibility but puts nothing on screen
// and sends no willAppear. The plain text show that follows takes none of these as arguments, so
// it reveals that they persist.
TEST_F(ProgressHUDShowTest, CustomModeShowsNothingButItsSettingsServeTheNextShow) {
    ProgressHUD::show("Hidden", "", ProgressHUDMode::custom, ProgressHUDStyle::light,
                      ProgressHUDMaskType::black, ProgressHUDPosition::top, false);
    drain();
    EXPECT_FALSE(ProgressHUD::isVisible());
    EXPECT_EQ(count(ProgressHUD::willAppear), 0);
    EXPECT_EQ(hud().maskType(), ProgressHUDMaskType(ProgressHUDMaskType::black));
    EXPECT_EQ(hud().position(), ProgressHUDPosition::top);
    EXPECT_FALSE(hud().dismissible());

    ProgressHUD::showTextWithStatus("Next");
    drain();
    // Guards the indexing below: the mask has to come first and the box after it, or the mask
    // would cover the box.
    ASSERT_GE(operations().size(), 2u);
    EXPECT_EQ(operations()[0].color, Color::black().withAlpha(0.6)) << "the black mask";
    EXPECT_EQ(operations()[0].path.bounds(), (Rect{0, 0, 1440, 900}));
    // The centre aimed at is 450 + 180 = 630. The 55.2 high box starts at 602 instead of 602.4, so
    // its real middle is 629.6, hence the tolerance of half a point.
    EXPECT_NEAR(box().midY(), 630, 0.5) << "at the top";
}

TEST_F(ProgressHUDShowTest, ImageNoticeShowsTheBundlePictureOrElseTheTextAlone) {
    struct Case {
        const char* imageName;
        const char* indicatorImage; // null: no indicator, the text alone
    };
    // A picture that can't be found isn't an error: the notice falls back to the text mode and
    // lasts as long as it would with a picture.
    for (const Case& c : {Case{"delete", "delete"}, Case{"no_such_picture", nullptr}, Case{"", nullptr}}) {
        SCOPED_TRACE(c.imageName);
        ProgressHUD::resetSharedForTesting();
        m_notices.clear();
        const Millis start = pf::RunLoop::main().nowMs();
        ProgressHUD::show("Copied", c.imageName, ProgressHUDMode::image, ProgressHUDStyle::dark,
                          ProgressHUDMaskType::clear, ProgressHUDPosition::center, true);
        drain();
        ASSERT_TRUE(ProgressHUD::isVisible());
        EXPECT_EQ(hud().statusLabel()->stringValue(), "Copied");
        // The cast gives null both for no indicator and for one of another type; the branches
        // below tell these apart.
        auto image = std::dynamic_pointer_cast<pf::ui::ImageView>(hud().indicator());
        if (c.indicatorImage) {
            // A found picture leaves the overlay in the custom mode with an image view as its
            // indicator, although showing with the custom mode asked for directly displays
            // nothing.
            EXPECT_EQ(hud().mode().kind(), ProgressHUDMode::custom);
            ASSERT_NE(image, nullptr);
            ASSERT_NE(image->image(), nullptr);
            EXPECT_EQ(image->image()->name(), c.indicatorImage);
            EXPECT_EQ(image->frame().size, (Size{16, 16}));
        } else {
            EXPECT_EQ(hud().mode().kind(), ProgressHUDMode::text);
            EXPECT_EQ(hud().indicator(), nullptr);
        }
        EXPECT_TRUE(hidesAt(start, 2000));
    }
}

// Records the mouse-downs handed on to it.
class RecordingResponder : public pf::ui::Responder {
public:
    // Only counts; the event isn't passed further along the responder chain.
    void mouseDown(const pf::ui::Event&) override { ++mouseDowns; }
    int mouseDowns = 0;
};

// The overlay takes the click under each mask. Without a mask it hands the event to its next
// responder, which is not the same as letting it through to the button.
TEST_F(ProgressHUDShowTest, AClickOnTheOverlayNeverReachesTheWindowBeneath) {
    auto button = pf::ui::Button::create({40, 40, 120, 30}, "Join");
    int clicks = 0;
    button->onClick = [&clicks] { ++clicks; };
    add(button);
    const pf::ui::Point overButton{100, 55}; // the button's centre on screen
    struct Case {
        ProgressHUDMaskType mask;
        bool dismissible;
        bool hides;
        int handedOn;
    };
    // The two effects are independent: hiding follows the dismissible flag alone, and handing on
    // follows the mask alone, happening only for none.
    const Case cases[] = {
        {ProgressHUDMaskType::clear, true, true, 0}, {ProgressHUDMaskType::clear, false, false, 0},
        {ProgressHUDMaskType::black, true, true, 0}, {ProgressHUDMaskType::none, false, false, 1},
        {ProgressHUDMaskType::none, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mask.kind()) + (c.dismissible ? " dismissible" : ""));
        ProgressHUD::resetSharedForTesting();
        // The click notices are counted per case, so the count must start from zero. The button's
        // clicks are deliberately not reset, as the total has to stay 0 throughout.
        m_notices.clear();
        ProgressHUD::show("Busy", "", ProgressHUDMode::text, ProgressHUDStyle::dark, c.mask,
                          ProgressHUDPosition::center, c.dismissible);
        drain();
        auto recorder = std::make_shared<RecordingResponder>();
        hud().setNextResponder(recorder);
        const Millis clickedAt = pf::RunLoop::main().nowMs();
        ASSERT_TRUE(pf::ui::automation::clickAt(overButton).ok());
        drain();
        EXPECT_EQ(clicks, 0);
        EXPECT_EQ(count(ProgressHUD::didReceiveMouseDownEvent), 1);
        EXPECT_EQ(recorder->mouseDowns, c.handedOn);
        // The hide is stamped with the time of the click because the clock hasn't moved since,
        // even though the hide itself is run from the queue.
        EXPECT_EQ(hideStartedAt(clickedAt), c.hides ? clickedAt : -1)
            << "the queued hide ran after the click";
        // Long enough for the fade, yet far short of the 2000 ms after which the text would hide
        // by itself, so an overlay still visible here shows that the click was ignored.
        pf::RunLoop::main().advance(200);
        EXPECT_EQ(ProgressHUD::isVisible(), !c.hides);
    }
}

TEST_F(ProgressHUDShowTest, FinishStopsHidesRunsTheCompletionThenClearsAndCloses) {
    ProgressHUD::show("Working");
    drain();
    // Spinner and window are fetched before the dismissal, since the overlay gives up its
    // indicator while finishing and could no longer be asked for it.
    auto spinner = hud().progressIndicator();
    auto window = hud().windowController()->window();
    ASSERT_NE(spinner, nullptr);
    ASSERT_TRUE(spinner->isRunning());
    // Describes everything that the finish changes in one string, evaluated at the moment of the
    // call, so that comparing two strings shows what happened between two steps.
    auto state = [&] {
        return std::string(spinner->isRunning() || spinner->hasAnimationTimer() ? "spinning" : "stopped") +
               (hud().isHidden() ? " hidden" : " shown") + (hud().superview() ? " placed" : " removed") +
               (hud().indicator() ? " indicator" : " -") + " \"" + hud().statusLabel()->stringValue() + "\"" +
               (window->isVisible() ? " window" : " -");
    };
    std::vector<std::string> steps;
    auto token = pf::NotificationCenter::defaultCenter().addObserver(
        ProgressHUD::didDisappear, nullptr,
        [&](const pf::Notification&) { steps.push_back("didDisappear: " + state()); });
    const Millis start = pf::RunLoop::main().nowMs();
    // The hide begins at once, but the completion waits for the end of the fade.
    ProgressHUD::dismiss([&] { steps.push_back("completion: " + state()); });
    EXPECT_EQ(hideStartedAt(start), start);
    pf::RunLoop::main().advance(200);
    // When the completion runs, the overlay is already stopped, hidden and removed, but its
    // indicator, text and window are still there to be read. By didDisappear these are gone too,
    // so code that needs the last text belongs in the completion.
    EXPECT_EQ(steps,
              (std::vector<std::string>{"completion: stopped hidden removed indicator \"Working\" window",
                                        "didDisappear: stopped hidden removed - \"\" -"}));
    ProgressHUD::show("Again");
    ProgressHUD::dismiss();
    pf::RunLoop::main().advance(200);
    // Two steps from the first dismissal and one didDisappear from the second make three; a
    // completion kept for later dismissals would make four.
    EXPECT_EQ(steps.size(), 3u) << "the completion ran once";
}

// An observer can't take willDisappear as proof that a willAppear came before it, so code that
// pairs the two must cope with an unmatched one.
TEST_F(ProgressHUDShowTest, DismissalWithoutAnyShowStillSendsBothNotices) {
    ProgressHUD::dismiss();
    pf::RunLoop::main().advance(200);
    EXPECT_EQ(count(ProgressHUD::willDisappear), 1);
    EXPECT_EQ(count(ProgressHUD::didDisappear), 1);
    EXPECT_FALSE(ProgressHUD::isVisible());
}

TEST_F(ProgressHUDShowTest, SpinnerLightsOneFinEveryFiftyMillisecondsUntilFinished) {
    ProgressHUD::show("Loading");
    drain();
    auto host = hud().indicator();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->identifier(), "indicator");
    ASSERT_TRUE(host->wantsLayer());
    auto spinner = hud().progressIndicator();
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->superlayer(), host->layer());
    EXPECT_EQ(spinner->bounds(), (Rect{-30, -30, 60, 60}));
    ASSERT_EQ(spinner->finLayers().size(), 12u);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const auto& fin = *spinner->finLayers()[static_cast<std::size_t>(i)];
        EXPECT_NEAR(fin.bounds().width(), 5.7, 1e-9);
        EXPECT_NEAR(fin.bounds().height(), 18, 1e-9);
        // The anchor lies 0.63 x 18 = 11.34 points outside the fin's own short edge. As all fins
        // share one position, each turns around that point at a distance and reaches from 11.34 to
        // 29.34 out, inside the radius of 30.
        EXPECT_EQ(fin.anchorPoint(), (pf::ui::Point{0.5, -0.63}));
        EXPECT_EQ(fin.position(), (pf::ui::Point{30, 30}));
        // Twelve fins share a full turn, about 30 degrees apart; the minus sign makes the order
        // clockwise.
        EXPECT_NEAR(fin.rotationZ(), -6.282185 / 12 * i, 1e-12);
        // Half the width of 5.7, which rounds the ends completely.
        EXPECT_NEAR(fin.cornerRadius(), 2.85, 1e-9);
        EXPECT_EQ(fin.backgroundColor(), kText);
    }
    // Reads the animated value at the current clock time; the layer's own opacity wouldn't show
    // the fade in progress.
    auto opacity = [&](int fin) {
        return std::get<double>(
            *spinner->finLayers()[static_cast<std::size_t>(fin)]->presentationValue("opacity"));
    };
    EXPECT_EQ(spinner->fposition(), 0) << "the first step comes at once";
    EXPECT_DOUBLE_EQ(opacity(0), 1);
    pf::RunLoop::main().advance(50);
    EXPECT_EQ(spinner->fposition(), 1);
    EXPECT_NEAR(opacity(0), 1 - 50.0 / 700, 1e-9) << "fading over 0.7 s";
    EXPECT_DOUBLE_EQ(opacity(1), 1);
    EXPECT_EQ(spinner->drawing().size(), 2u) << "two fins show: " << spinner->drawing().summary();
    // Together with the 50 ms before this makes 600, twelve steps of 50, so the position is back
    // at the first fin.
    pf::RunLoop::main().advance(550);
    EXPECT_EQ(spinner->fposition(), 0) << "a turn takes 0.6 s";
    // The fade of 700 ms outlasts the turn. Fin 1 was lit at 50 and stands at 1 - 550/700, about
    // 0.21, so it is lit again before it has gone dark.
    EXPECT_GT(opacity(1), 0) << "still fading when lit again";

    // Another mode takes the spinner's view away; its timer runs on until the overlay goes.
    ProgressHUD::showTextWithStatus("Done");
    EXPECT_EQ(hud().indicator(), nullptr);
    EXPECT_TRUE(spinner->isRunning());
    ProgressHUD::dismiss();
    pf::RunLoop::main().advance(200);
    EXPECT_FALSE(spinner->isRunning());
    EXPECT_FALSE(spinner->hasAnimationTimer());
    // Ten steps would fit into the next 500 ms. That is no multiple of twelve, so a timer still
    // running couldn't land on the same fin by chance.
    const int stoppedAt = spinner->fposition();
    pf::RunLoop::main().advance(500);
    EXPECT_EQ(spinner->fposition(), stoppedAt);
}

TEST_F(ProgressHUDShowTest, ProgressNoticeFillsTheRingThenHidesASecondLater) {
    ProgressHUD::show("Uploading", "", ProgressHUDMode::determinate, ProgressHUDStyle::dark,
                      ProgressHUDMaskType::clear, ProgressHUDPosition::center, true);
    // The order matters: the background work has to end first, and only then can drain() run all
    // that it left for the main loop.
    pf::waitForGlobalIdle();
    drain();
    EXPECT_EQ(hud().mode().kind(), ProgressHUDMode::determinate);
    EXPECT_DOUBLE_EQ(hud().progress(), 1.0);
    EXPECT_EQ(hud().statusLabel()->stringValue(), "Uploading");
    auto drawn = strokes();
    ASSERT_EQ(drawn.size(), 1u) << hud().drawingSummary();
    // A full ring ends at 90 - 360 x 1 = -270, a complete turn clockwise from the top.
    EXPECT_EQ(drawn.front().path.elements().back().endAngle, 90 - 360);
    // The second counts from the ring being full, not from the show, so the start is read here,
    // after the run.
    EXPECT_TRUE(hidesAt(pf::RunLoop::main().nowMs(), 1000));
}

TEST_F(ProgressHUDShowTest, AContainerViewHostsTheOverlayInsteadOfItsWindow) {
    auto container = add(pf::ui::View::create({20, 20, 300, 200}));
    ProgressHUD::setContainerView(container);
    ProgressHUD::showTextWithStatus("Inside");
    drain();
    EXPECT_EQ(hud().superview(), container);
    EXPECT_EQ(hud().frame(), (Rect{0, 0, 300, 200}));
    EXPECT_FALSE(hud().windowController()->window()->isVisible());
    // The same layout works in the container's coordinates: the centre is x 150, y 100 - 40 = 60.
    // "Inside" gives a label of 48 + 10 and a box of 94 x 55.2, which starts at 150 - 47 = 103 and
    // at 32.4, placed at 32. On the full screen the fifth is the 180 of the layout test.
    EXPECT_TRUE(near(box(), Rect{103, 32, 94, 55.2})) << "at the bottom, a fifth of 200 below the centre";
}

} // namespace

// Display-layer extensions: text width, colours from hexadecimal text, nib loading by class
// name and the editing key equivalents of text fields.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "app/core/UiExtensions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace {

using coretest::CoreTest;
using pf::ui::Color;

// Checks the display helpers against real fonts, colours, views, windows and the general
// pasteboard of the platform layer. NibProbeView exists to have a class name under which a nib can
// be registered, since loadNib looks a nib up by the name of the view's class. The key-equivalent
// test is one running sequence, in which each editing command relies on the selection, text or
// pasteboard left by the one before.
class NibProbeView : public pf::ui::View {
public:
    static std::shared_ptr<NibProbeView> create() {
        // The constructor is protected, so std::make_shared could not call it; plain new inside
        // the class can.
        return std::shared_ptr<NibProbeView>(new NibProbeView());
    }

protected:
    NibProbeView() : View({0, 0, 100, 100}) {}
};

class UiExtensionsTest : public CoreTest {
protected:
};

TEST_F(UiExtensionsTest, TextWidthIsTheSingleLineWidth) {
    auto font = pf::ui::Font::systemFont(12);
    EXPECT_DOUBLE_EQ(textWidth("Microphone (USB)", font), font.sizeOf("Microphone (USB)").width);
    EXPECT_DOUBLE_EQ(textWidth("", font), 0);
    // The family is several emoji joined into one character, so the test asks only for some
    // positive width and not an exact one.
    EXPECT_GT(textWidth("👨‍👩‍👧 a", font), 0);
}

TEST_F(UiExtensionsTest, ColoursFromHexadecimalText) {
    struct Case {
        const char* text;
        Color expected;
    };
    // Surrounding white space and a "#" or "0x" prefix in either case are dropped. Of eight digits
    // the last six count: 80FF8800 gives FF, 88, 00, or 255, 136, 0. Text that breaks off keeps
    // the value read so far: "ff88zz" is 0x00ff88, so red is 0.
    const Case cases[] = {
        {" \n#4381FF\t\n", Color::rgb255(67, 129, 255)},
        {"0xd9d9d9", Color::rgb255(217, 217, 217)},
        {"#d9d9d9", Color::rgb255(217, 217, 217)},
        {"d9d9d9", Color::rgb255(217, 217, 217)},
        {"0XD9D9D9", Color::rgb255(217, 217, 217)},
        {"ghijkl", Color::black()},
        {"", Color::black()},
        {"80FF8800", Color::rgb255(255, 136, 0)}, // eight digits: no transparency
        {"ff88zz", Color::rgb255(0, 0xff, 0x88)}, // reading stops at the first non-digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Color::fromHex(c.text), c.expected);
        EXPECT_EQ(Color::fromHex(c.text).alpha, 1);
    }
}

TEST_F(UiExtensionsTest, LoadNibFindsTheNibOfTheClassAndItsFirstView) {
    auto probe = NibProbeView::create();
    EXPECT_EQ(nibName(*probe), "NibProbeView");
    // The capture covers all three loads, and the class name has to appear in what they wrote.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loadNib(*probe)); // not registered
    auto content = pf::ui::View::create({0, 0, 10, 10});
    // The window comes first on purpose: loadNib has to pass over it and return the first object
    // that is a view.
    pf::ui::Nib::registerNib("NibProbeView", [&](pf::ui::Responder&) {
        return std::vector<std::shared_ptr<pf::ui::Responder>>{pf::ui::Window::create(), content};
    });
    EXPECT_EQ(loadNib(*probe), content);
    // Registering the same name again replaces the earlier factory.
    pf::ui::Nib::registerNib("NibProbeView", [](pf::ui::Responder&) {
        return std::vector<std::shared_ptr<pf::ui::Responder>>{pf::ui::Window::create()};
    });
    EXPECT_FALSE(loadNib(*probe)); // no view among the top-level objects
    EXPECT_NE(testing::internal::GetCapturedStderr().find("NibProbeView"), std::string::npos);
}

TEST_F(UiExtensionsTest, TextFieldKeyEquivalentsEditThroughTheFirstResponder) {
    auto window = pf::ui::Window::create();
    auto field = pf::ui::TextField::create({10, 10, 200, 24});
    window->contentView()->addSubview(field);
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(window->makeFirstResponder(field));
    ASSERT_TRUE(field->typeText("hello"));
    // Only Command is set as a modifier; Shift shows merely as a capital letter, which is how "A"
    // differs from "a" below.
    auto key = [](const char* characters) {
        pf::ui::Event event;
        event.type = pf::ui::EventType::keyDown;
        event.characters = characters;
        event.charactersIgnoringModifiers = characters;
        event.modifierFlags = pf::ui::modifierCommand;
        return event;
    };
    // Emptied first, so that the "hello" read later can only come from the copy.
    pf::ui::Pasteboard::general().setString("");
    EXPECT_TRUE(performTextFieldKeyEquivalent(*field, key("a")));
    EXPECT_TRUE(performTextFieldKeyEquivalent(*field, key("c")));
    EXPECT_EQ(pf::ui::Pasteboard::general().string(), "hello");
    EXPECT_FALSE(performTextFieldKeyEquivalent(*field, key("A"))); // Command-Shift-A: not ours
    EXPECT_FALSE(performTextFieldKeyEquivalent(*field, key("")));
    // The selection made by Command-A outlasts the copy, so the cut takes the whole text, and the
    // paste then has it to put back.
    EXPECT_TRUE(performTextFieldKeyEquivalent(*field, key("x")));
    EXPECT_EQ(field->stringValue(), "");
    EXPECT_TRUE(performTextFieldKeyEquivalent(*field, key("v")));
    EXPECT_EQ(field->stringValue(), "hello");
}

} // namespace

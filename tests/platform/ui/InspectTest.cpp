// Inspection: every property a person could see of a view, as stable text; hidden views too.
#include <string>

#include "Fixture.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

using namespace pf::ui;

namespace {

// Each test starts with an ordered-front key window titled Styles. Both facts appear in the window
// line that describe prints, so changing the title or the way the window is shown changes the
// expected text of the first test.
class InspectTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create({0, 0, 400, 300});
        window->setTitle("Styles");
        window->makeKeyAndOrderFront();
    }
    std::shared_ptr<Window> window;
};

TEST_F(InspectTest, AStyledButtonShowsItsColoursImageNamesAndState) {
    // Images are registered before Image::named looks them up. The inspected text shows an image
    // by its registered name, so two equal blank 2 x 2 bitmaps are enough to tell mic_on from
    // mic_off.
    Image::registerNamed("mic_on", Image::create(Bitmap(2, 2)));
    Image::registerNamed("mic_off", Image::create(Bitmap(2, 2)));
    auto button = Button::create({10, 20, 80, 24}, "Mute");
    button->setIdentifier("micBtn");
    button->setButtonType(ButtonType::toggle);
    button->setState(1);
    // 67, 129, 255 are 43, 81, FF in hexadecimal, which gives the #4381FF of the title color line.
    button->setTitleColor(Color::rgb255(67, 129, 255));
    button->setImage(Image::named("mic_off"));
    button->setAlternateImage(Image::named("mic_on"));
    button->setToolTip("Mute the microphone");
    button->setAlphaValue(0.5);
    // The layer lines of the expected text come from the values set through this reference. No
    // shadow colour is set, so the #000000 printed for the shadow is the layer's own default.
    auto& layer = button->ensureLayer();
    layer.setBackgroundColor(Color::whiteColor());
    layer.setBorderWidth(1);
    // Lower-case digits without a number sign come back in one stable form, #D9D9D9.
    layer.setBorderColor(Color::fromHex("d9d9d9"));
    layer.setCornerRadius(4);
    layer.setShadowOpacity(0.4);
    layer.setShadowRadius(4);
    layer.setShadowOffset({0, -0.5});
    button->setEnabled(false);
    // inspect looks a control up by identifier among the windows, so the button must be in a
    // window's view tree before the call.
    window->contentView()->addSubview(button);

    auto text = automation::inspect("micBtn");
    // An ASSERT rather than an EXPECT, so the test stops here and value() is not read from a
    // failed result.
    ASSERT_TRUE(text.ok()) << text.error().message;
    // The whole text is compared, so the order of the lines, the two-space indent and the final
    // newline are all part of what must stay stable. State 1 reads as on, and System 13 is the
    // font of a button that was given none.
    EXPECT_EQ(text.value(), "Button #micBtn\n"
                            "  frame: 10 20 80 24\n"
                            "  hidden: no\n"
                            "  alpha: 0.5\n"
                            "  tool tip: Mute the microphone\n"
                            "  state: on\n"
                            "  enabled: no\n"
                            "  layer background: #FFFFFF\n"
                            "  layer border: 1 #D9D9D9\n"
                            "  layer corner radius: 4\n"
                            "  layer shadow: #000000 opacity 0.4 radius 4 offset 0 -0.5\n"
                            "  font: System 13\n"
                            "  title: \"Mute\"\n"
                            "  title color: #4381FF\n"
                            "  image: mic_off\n"
                            "  alternate image: mic_on\n"
                            "  button type: toggle\n");
    // The same button in the tree takes one line: identifier, title, state and disabled, with no
    // colours, images or layer. A property added to inspect must not leak into this form.
    EXPECT_EQ(automation::describe(*window),
              "Window \"Styles\" key main\n  Button #micBtn \"Mute\" on disabled\n")
        << "describe keeps its short form";
}

TEST_F(InspectTest, FieldsAndTextViewsShowTextRunsAndSelectionAndHiddenViewsAreFound) {
    auto password = SecureTextField::create({0, 0, 100, 20});
    password->setIdentifier("pw");
    password->setStringValue("hunter2");
    // The field is hidden as well as secret, so one lookup shows both that hidden views are found
    // and that their text stays masked.
    password->setHidden(true);
    auto notes = TextView::create({0, 30, 100, 50});
    notes->setIdentifier("notes");
    // Only the colour of the first run is set; the empty optionals around it print nothing. White
    // 161/255 is A1 in each channel, hence color=#A1A1A1. The second run has no attributes and
    // shows as bare quoted text after the bar.
    AttributedString styled("Ann", {std::nullopt, Color::white(161 / 255.0), std::nullopt});
    styled.append(" wrote", {});
    notes->setAttributedString(styled);
    notes->setSelectedRange({1, 2});
    window->contentView()->addSubview(password);
    window->contentView()->addSubview(notes);

    auto pw = automation::inspect("pw");
    ASSERT_TRUE(pw.ok()) << pw.error().message;
    EXPECT_NE(pw.value().find("  hidden: yes\n"), std::string::npos) << pw.value();
    // Seven characters give seven asterisks: the mask keeps the length of the text.
    EXPECT_NE(pw.value().find("  text: \"*******\"\n"), std::string::npos) << "a password never shows";
    // The search covers the whole text and not just the text line, so the password may not turn up
    // under another property either.
    EXPECT_EQ(pw.value().find("hunter2"), std::string::npos);

    auto view = automation::inspect("notes");
    ASSERT_TRUE(view.ok());
    // One search string spans three lines, so it also proves that text, selection and runs follow
    // each other directly in this order.
    EXPECT_NE(view.value().find("  text: \"Ann wrote\"\n  selection: 1 2\n"
                                "  attributed text: \"Ann\" color=#A1A1A1 | \" wrote\"\n"),
              std::string::npos)
        << view.value();

    // An unknown identifier is an error whose message quotes it, not an empty text.
    auto missing = automation::inspect("ghost");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "no control \"ghost\" in any window");
}

// A table shows its columns (titles, widths, header colours, editability), also in its tree line,
// and a label the width its text takes in its font, so a person can tell a cut-off text from a
// short one.
TEST_F(InspectTest, TablesListTheirColumnsAndLabelsTheirTextWidth) {
    auto table = TableView::create({0, 0, 300, 200});
    table->setIdentifier("stats");
    // The arguments are identifier, width and title: they print as #name, width 110 and "Stream".
    TableColumn name("name", 110, "Stream");
    name.headerBackgroundColor = Color::fromHex("0xf3f8ff");
    name.editable = false;
    table->addTableColumn(name);
    // This column keeps its default header colour and editability, and its line mentions neither;
    // just the departures from the defaults are printed.
    table->addTableColumn({"note", 80, "Note"});
    table->setRowHeight(32);
    window->contentView()->addSubview(table);
    auto label = TextField::label("Cloud service", {0, 210, 60, 20});
    label->setIdentifier("cloudLb");
    // The size matters to the expected width: at 12 points a character counts 6, so 13 of them
    // make 78.
    label->setFont(Font::systemFont(12));
    window->contentView()->addSubview(label);

    auto text = automation::inspect("stats");
    ASSERT_TRUE(text.ok()) << text.error().message;
    EXPECT_NE(text->find("  row height: 32\n"
                         "  column 0: #name \"Stream\" width 110 header #F3F8FF not editable\n"
                         "  column 1: #note \"Note\" width 80\n"),
              std::string::npos)
        << *text;
    // Its tree line, as show prints it, carries the headings a person reads above the rows; a
    // table whose columns have no titles shows none.
    EXPECT_NE(
        automation::describe(*window).find("  TableView #stats rows=0 headings: \"Stream\" | \"Note\"\n"),
        std::string::npos)
        << automation::describe(*window);
    // A column with an empty title must remove the whole headings part, not leave an empty pair of
    // quotes.
    auto plain = TableView::create({0, 0, 300, 200});
    plain->setIdentifier("plain");
    plain->addTableColumn({"only", 300, ""});
    window->contentView()->addSubview(plain);
    EXPECT_NE(automation::describe(*window).find("  TableView #plain rows=0\n"), std::string::npos)
        << automation::describe(*window);
    auto shown = automation::inspect("cloudLb");
    ASSERT_TRUE(shown.ok());
    // 13 characters of a 12-point font at half its size each: wider than the 60-point label.
    EXPECT_NE(shown->find("  text: \"Cloud service\"\n  text width: 78\n"), std::string::npos) << *shown;
}

} // namespace

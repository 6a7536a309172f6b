// What the widgets area's registration changes: the bordered field's clear button becomes the
// state-coloured button with the delete pictures, and without the registration the core's
// plain button stays. The pictures the widgets name ship in the resources' picture folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "WidgetsFixture.h"
#include "app/core/modifiedTextFieldBorderColor.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/ui/Automation.h"

namespace {

using pf::ui::Rect;

// Checks the clear button that a modifiedTextFieldBorderColor field gets from its button maker,
// and the pictures it shows. Each field test adds a field to the window, draws it, and then looks
// at button(), whose actual class tells which maker was used. The first two tests need the
// widgets' maker in place beforehand; the third sets it to null before its field exists. The class
// adds nothing to WidgetsTest but a suite name.
class WidgetsAreaTest : public widgetstest::WidgetsTest {};

TEST_F(WidgetsAreaTest, BorderedFieldClearButtonIsTheStateColouredButton) {
    struct Case {
        bool needLeft;
        Rect frame;
    };
    // In a field of 200 by 30 the button ends at 172 + 16 = 188, 12 short of the right edge;
    // needLeft moves it 24 further left, to 148. Its top of 7 centres it, as 7 + 16 + 7 = 30.
    for (const Case& c : {Case{true, {148, 7, 16, 16}}, Case{false, {172, 7, 16, 16}}}) {
        SCOPED_TRACE(c.needLeft);
        auto field = add(modifiedTextFieldBorderColor::create({0, 0, 200, 30}));
        // Set before the draw, after which the button's frame is read.
        field->setIsNeedLeft(c.needLeft);
        redraw(*field);
        auto button = std::dynamic_pointer_cast<QNSTAnswerButton>(field->button());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->frame(), c.frame);
        EXPECT_EQ(button->identifier(), "clear");
        ASSERT_NE(button->image(), nullptr);
        EXPECT_EQ(button->image()->name(), "delete");
        EXPECT_EQ(button->normalImage()->name(), "delete");
        // Hover, highlight and selected share one picture, so these states look alike.
        for (auto& image : {button->hoverImage(), button->highlightImage(), button->selectedImage()}) {
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->name(), "delete_hover");
        }
        EXPECT_EQ(button->disabledImage(), nullptr);
        EXPECT_FALSE(button->canSelected());
        EXPECT_FALSE(button->hasBorder());
        EXPECT_EQ(button->buttonState(), QNSTAnswerButtonState::normal);
        field->removeFromSuperview();
    }
}

TEST_F(WidgetsAreaTest, ClearButtonEmptiesTheFieldAndShowsItsHoverPicture) {
    auto field = add(modifiedTextFieldBorderColor::create({10, 10, 200, 30}));
    field->setStringValue("1234");
    // The field has both text and focus when the button is expected to be visible.
    ASSERT_TRUE(m_window->makeFirstResponder(field));
    redraw(*field);
    redraw(*field); // the first draw gives the field its text colour, which asks for one more
    auto button = std::dynamic_pointer_cast<QNSTAnswerButton>(field->button());
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->isHidden());
    ASSERT_TRUE(pf::ui::automation::hover(*button).ok());
    EXPECT_EQ(button->image()->name(), "delete_hover");
    ASSERT_TRUE(pf::ui::automation::click(*button).ok());
    EXPECT_EQ(field->stringValue(), "");
    EXPECT_EQ(button->buttonState(), QNSTAnswerButtonState::normal) << "never selected";
    // The button's hidden state is read after a new draw, once the click has emptied the text.
    redraw(*field);
    EXPECT_TRUE(field->button()->isHidden());
}

TEST_F(WidgetsAreaTest, WithoutTheRegistrationTheFieldKeepsItsPlainButton) {
    modifiedTextFieldBorderColor::setClearButtonMaker(nullptr);
    auto field = add(modifiedTextFieldBorderColor::create({0, 0, 200, 30}));
    redraw(*field);
    ASSERT_NE(field->button(), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<QNSTAnswerButton>(field->button()), nullptr);
    EXPECT_EQ(field->button()->className(), "Button");
    // The same place as the needLeft = false case above, so a field that is not told otherwise
    // keeps its button at the right.
    EXPECT_EQ(field->button()->frame(), (Rect{172, 7, 16, 16}));
    EXPECT_EQ(field->button()->image()->name(), "delete");
}

TEST_F(WidgetsAreaTest, ShippedPicturesAreFoundByName) {
    ::setenv("QUORVANE_BUNDLE", QV_RESOURCES_DIR, 1); // the fixture restores the variable afterwards
    // Pictures already looked up by name are forgotten before the new folder is added; otherwise a
    // lookup could still answer from the fixture's bundle.
    pf::ui::Image::resetNamed();
    pf::ui::Image::addMainBundleSearchDirectory();
    struct Case {
        const char* name;
        pf::ui::Size size;
        // 0 stands for a still picture; the animated "loading" has 12.
        int frames;
    };
    for (const Case& c : {Case{"delete", {16, 16}, 0}, Case{"delete_hover", {16, 16}, 0},
                          Case{"loading", {32, 32}, 12}, Case{"deviceChoose", {16, 16}, 0}}) {
        SCOPED_TRACE(c.name);
        auto image = pf::ui::Image::named(c.name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size(), c.size);
        EXPECT_EQ(image->frameCount(), c.frames);
    }
}

} // namespace

// The dialog windows' labels and buttons.
#include "app/widgets/DialogParts.h"

#include "app/widgets/HoverStyle.h"
#include "platform/rx/CombineLatest.h"
#include "platform/rx/ControlBindings.h"

namespace dialogParts {

namespace {

// The application's accent and text colours, as the pointer-following controls use them.
const pf::ui::Color kAccent = hoverStyle::kLinkBlue;
// Background of a highlighted primary button only; its border stays kAccent in that state.
const pf::ui::Color kAccentPressed = pf::ui::Color::rgb255(47, 104, 220);
using hoverStyle::kBorderGrey;
using hoverStyle::kTextDark;
using hoverStyle::kWhite;

} // namespace

std::shared_ptr<pf::ui::TextField> label(const std::string& id, pf::ui::Rect frame, std::string text) {
    auto field = pf::ui::TextField::label(std::move(text), frame);
    field->setIdentifier(id);
    field->setTextColor(kTextDark);
    return field;
}

std::shared_ptr<QNSTAnswerButton> button(const std::string& id, pf::ui::Rect frame, ButtonRole role,
                                         std::string title) {
    auto made = QNSTAnswerButton::create(frame);
    made->setIdentifier(id);
    made->setCanSelected(false);
    const bool primary = role == ButtonRole::primary;
    // The pointers to member functions give the three states one title colour, so the title looks
    // the same when the pointer enters or presses.
    for (auto setTitleColour : {&QNSTAnswerButton::setNormalColor, &QNSTAnswerButton::setHoverColor,
                                &QNSTAnswerButton::setHighlightColor})
        (made.get()->*setTitleColour)(primary ? kWhite : kTextDark);
    // Normal and hover share a background, so only the highlight changes it: a primary button goes
    // from kAccent to kAccentPressed, a secondary one from white to the grey of its border.
    made->setBackgroundNormalColor(primary ? kAccent : kWhite);
    made->setBackgroundHoverColor(primary ? kAccent : kWhite);
    made->setBackgroundHighlightColor(primary ? kAccentPressed : kBorderGrey);
    for (auto setBorderColour :
         {&QNSTAnswerButton::setBorderNormalColor, &QNSTAnswerButton::setBorderHoverColor,
          &QNSTAnswerButton::setBorderHighlightColor})
        (made.get()->*setBorderColour)(primary ? kAccent : kBorderGrey);
    made->setCornerNormalRadius(4);
    made->setCornerHoverRadius(4);
    made->setCornerHighlightRadius(4);
    // Stays after the colour and radius setters, because the look it applies is made from their
    // values.
    made->setHasBorder(true); // applies the normal look
    made->setTitle(std::move(title));
    return made;
}

void enableWhenPasswordsTyped(pf::ui::TextField& old, pf::ui::TextField& typed, pf::ui::TextField& again,
                              QNSTAnswerButton& save, pf::rx::DisposeBag& bag) {
    auto holdsText = [](const std::string& text) { return !text.empty(); };
    // combineLatest runs the test again when one of the three texts changes, using the latest
    // state of the other two. Only emptiness counts: the texts "a", "b" and "c" make `save` valid
    // although the last two differ, so comparing them is no part of this binding.
    pf::rx::combineLatest(pf::rx::text(old).map(holdsText), pf::rx::text(typed).map(holdsText),
                          pf::rx::text(again).map(holdsText),
                          [](bool first, bool second, bool third) { return first && second && third; })
        .bind(save.ex_validState())
        .disposed(bag);
}

} // namespace dialogParts

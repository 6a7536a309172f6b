// TextViewWithPlaceHolder: the placeholder drawn by the view itself.
#include "app/widgets/TextViewWithPlaceHolder.h"

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Window.h"

namespace {

// The placeholder carries only its colour; text without a font draws in Helvetica 12.
const pf::ui::Font kPlaceholderFont = pf::ui::Font::named("Helvetica", 12);

} // namespace

std::shared_ptr<TextViewWithPlaceHolder> TextViewWithPlaceHolder::create(pf::ui::Rect frame) {
    return std::shared_ptr<TextViewWithPlaceHolder>(new TextViewWithPlaceHolder(frame));
}

// The text is built on the first call and lives until the program ends, so the returned reference
// stays valid for callers.
const std::string& TextViewWithPlaceHolder::placeHolder() {
    static const std::string text = " 发送消息...";
    return text;
}

// Whether the placeholder shows depends on the focus, which changes no text, so the redraw has to
// be requested here.
bool TextViewWithPlaceHolder::becomeFirstResponder() {
    setNeedsDisplay();
    return TextView::becomeFirstResponder();
}

bool TextViewWithPlaceHolder::resignFirstResponder() {
    setNeedsDisplay();
    return TextView::resignFirstResponder();
}

void TextViewWithPlaceHolder::draw(pf::ui::Rect dirtyRect) {
    // The base class draws first, so that the placeholder lands on top of its output.
    TextView::draw(dirtyRect);
    auto window = this->window();
    // A view without a window counts as unfocused, so an empty one still draws its placeholder.
    const bool firstResponder = window && window->firstResponder().get() == this;
    if (!string().empty() || firstResponder) return;
    if (auto* context = pf::ui::GraphicsContext::current())
        context->drawText(placeHolder(), pf::ui::Point{0, 0}, kPlaceholderFont, pf::ui::Color::systemGray());
}

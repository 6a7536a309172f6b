// The login pages' parts.
#include "app/login/LoginPageParts.h"

#include "app/widgets/HoverStyle.h"
#include "platform/ui/Layer.h"

namespace loginParts {

namespace {

// Makes the simple controls the login pages are built from, each with its frame and identifier
// set. Both kinds of text field pass through one styling helper, so they look alike. The caller
// must add the returned control to a view.
void styleField(pf::ui::TextField& made, const std::string& id) {
    made.setIdentifier(id);
    made.setBordered(true);
    made.setTextColor(hoverStyle::kTextDark);
}

} // namespace

std::shared_ptr<pf::ui::TextField> field(const std::string& id, pf::ui::Rect frame) {
    auto made = pf::ui::TextField::create(frame);
    styleField(*made, id);
    return made;
}

std::shared_ptr<pf::ui::TextField> secureField(const std::string& id, pf::ui::Rect frame) {
    // Held as the base type, so both field makers return the same type and callers can treat them
    // alike.
    std::shared_ptr<pf::ui::TextField> made = pf::ui::SecureTextField::create(frame);
    styleField(*made, id);
    return made;
}

std::shared_ptr<pf::ui::ImageView> picture(const std::string& id, pf::ui::Rect frame) {
    auto made = pf::ui::ImageView::create(frame);
    made->setIdentifier(id);
    return made;
}

std::shared_ptr<pf::ui::Button> linkButton(const std::string& id, pf::ui::Rect frame) {
    auto made = pf::ui::Button::create(frame);
    made->setIdentifier(id);
    made->setBordered(false);
    made->setTitleColor(hoverStyle::kLinkBlue);
    return made;
}

void whiteBackground(const std::shared_ptr<pf::ui::View>& content) {
    // Null content is ignored.
    if (content) content->ensureLayer().setBackgroundColor(pf::ui::Color::rgb(1, 1, 1, 1));
}

} // namespace loginParts

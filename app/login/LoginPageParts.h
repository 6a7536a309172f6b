// The parts the login pages build their content from, beside the dialog labels and buttons of
// the widgets: text fields, a picture, a plain link-like button, and the page traits (a white
// content layer). Each part gets its outlet's name as identifier, so automation and the
// console find it by that name. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace loginParts {

// An editable, bordered single-line field, empty.
std::shared_ptr<pf::ui::TextField> field(const std::string& id, pf::ui::Rect frame);
// The same as a password field (the automation layer shows its text as bullets).
std::shared_ptr<pf::ui::TextField> secureField(const std::string& id, pf::ui::Rect frame);
std::shared_ptr<pf::ui::ImageView> picture(const std::string& id, pf::ui::Rect frame);
// A borderless button with a blue title, as a link.
std::shared_ptr<pf::ui::Button> linkButton(const std::string& id, pf::ui::Rect frame);

// The page's content view gets a layer with a white background (red, green, blue, alpha 1).
void whiteBackground(const std::shared_ptr<pf::ui::View>& content);

} // namespace loginParts

// The parts the dialog windows of this area build their windows from: a dialog window at the
// floating level without title-bar buttons of its own choosing, labels and the state-coloured
// buttons in the application's colours. Each part gets its outlet's name as identifier, so
// automation and the console find it by that name. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/widgets/QNSTAnswerButton.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/TextField.h"

namespace dialogParts {

// A label showing `text`, dark text, identifier `id`.
std::shared_ptr<pf::ui::TextField> label(const std::string& id, pf::ui::Rect frame, std::string text = {});

enum class ButtonRole { primary, secondary };
// A push button in its normal look that is never left selected: blue with white text for the
// primary role, white with a grey border and dark text for the secondary one.
std::shared_ptr<QNSTAnswerButton> button(const std::string& id, pf::ui::Rect frame, ButtonRole role,
                                         std::string title = {});

// Keeps `save` valid only while the old, new and repeated password fields all hold text, as
// both change-password forms do; the binding lives in `bag`.
void enableWhenPasswordsTyped(pf::ui::TextField& old, pf::ui::TextField& typed, pf::ui::TextField& again,
                              QNSTAnswerButton& save, pf::rx::DisposeBag& bag);

} // namespace dialogParts

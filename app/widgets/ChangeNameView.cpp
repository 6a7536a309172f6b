// ChangeNameView: the panel's nib, its bindings, the cleaning of the field and the rename.
#include "app/widgets/ChangeNameView.h"

#include "app/bridge/ChatServicesSeam.h"
#include "app/bridge/kpsdk.h"
#include "app/core/Seam.h"
#include "app/core/StringExtensions.h"
#include "app/widgets/DialogParts.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"

// The bindings are not made here but in setUpAtFirstDraw, so a panel that has only been created
// does not yet react to taps or typing.
std::shared_ptr<ChangeNameView> ChangeNameView::create(pf::ui::Rect frame) {
    std::shared_ptr<ChangeNameView> panel(new ChangeNameView(frame));
    panel->loadContent();
    return panel;
}

void ChangeNameView::registerNib() {
    pf::ui::Nib::registerNib("ChangeNameView", [](pf::ui::Responder& owner) {
        auto* panel = dynamic_cast<ChangeNameView*>(&owner);
        // An owner of another type gets the 360 x 160 fallback size, and no outlets are set for
        // it.
        const pf::ui::Rect bounds = panel ? panel->bounds() : pf::ui::Rect{0, 0, 360, 160};
        const double w = bounds.width();
        auto content = pf::ui::View::create(bounds);
        auto caption = dialogParts::label("renameLb", {20, 110, w - 40, 24});
        auto field = modifiedTextFieldBorderColor::create({20, 70, w - 40, 28});
        field->setIdentifier("renameTf");
        // The two buttons sit on either side of the middle with 20 between them: at width 360,
        // cancel spans 70 to 170 and confirm 190 to 290.
        auto cancel =
            dialogParts::button("cancelBtn", {w / 2 - 110, 16, 100, 32}, dialogParts::ButtonRole::secondary);
        auto sure =
            dialogParts::button("sureBtn", {w / 2 + 10, 16, 100, 32}, dialogParts::ButtonRole::primary);
        for (const std::shared_ptr<pf::ui::View>& part :
             {std::shared_ptr<pf::ui::View>(caption), std::shared_ptr<pf::ui::View>(field),
              std::shared_ptr<pf::ui::View>(cancel), std::shared_ptr<pf::ui::View>(sure)})
            content->addSubview(part);
        if (panel) {
            // The outlets are set after the parts have joined the content view, which is what the
            // builder returns.
            panel->m_renameLb = caption;
            panel->m_renameTf = field;
            panel->m_cancelBtn = cancel;
            panel->m_sureBtn = sure;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

// Styles the panel and connects its controls. It has to run once per panel, since a second run
// would add the taps and subscriptions again and a single tap would then rename twice.
void ChangeNameView::setUpAtFirstDraw() {
    if (auto content = view()) {
        pf::ui::Layer& layer = content->ensureLayer();
        layer.setBackgroundColor(pf::ui::Color::rgb(0.999996, 1, 1, 1));
        layer.setCornerRadius(4);
    }
    auto cancel = cancelBtn();
    auto sure = sureBtn();
    auto field = renameTf();
    if (cancel) cancel->setButtonState(QNSTAnswerButtonState::normal);
    if (sure) sure->setButtonState(QNSTAnswerButtonState::normal);
    auto weak = pf::weakSelf(this);
    // Cancel only hides the panel; the field keeps its text, and nothing is sent.
    pf::rx::onTap(cancel, weak, m_disposeBag, [](ChangeNameView& self) { self.setHidden(true); });
    pf::rx::onTap(sure, weak, m_disposeBag, &ChangeNameView::renameAction);
    // Without a field there is nothing to validate or clean; the two taps stay connected, and
    // renameAction returns early by itself.
    if (!field) return;
    // Confirm follows whether the field holds text (state 0) or not (state 4, disabled).
    if (sure)
        pf::rx::text(*field)
            .map([](const std::string& text) { return !text.empty(); })
            .bind(sure->ex_validState())
            .disposed(m_disposeBag);
    // Passes typed text to clean, which writes the result back into the field. The weak reference
    // keeps the subscription, held in the panel's own bag, from keeping the panel alive.
    pf::rx::text(*field)
        .subscribe([weak](const std::string& typed) {
            if (auto self = weak.lock()) self->clean(typed);
        })
        .disposed(m_disposeBag);
}

// The shared display-name rule: the four forbidden characters go, and a text typed with 32 or
// more characters keeps its first 32 (the length is that of the text as typed).
void ChangeNameView::clean(const std::string& typed) {
    if (auto field = renameTf()) field->setStringValue(cleanDisplayName(typed));
}

// Sends the field's text to the chat service and to the conference SDK, then hides the panel
// without waiting for an answer from either.
void ChangeNameView::renameAction() {
    auto field = renameTf();
    // The empty check does not rely on the confirm button being disabled; an empty name leaves the
    // panel open and sends nothing.
    if (!field || field->stringValue().empty()) return;
    // The chat service is optional: with no handler the conference name is still set.
    if (auto chat = seam::handler<ChatServicesSeam>("ChangeNameView.renameAction"))
        chat->changeUserDisplayName(field->stringValue());
    kpsdk::shared().kp_setInConfDisplayName(field->stringValue());
    setHidden(true);
}

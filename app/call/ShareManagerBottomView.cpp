// ShareManagerBottomView: its nib.
#include "app/call/ShareManagerBottomView.h"

#include "app/call/CallTexts.h"
#include "app/widgets/DialogParts.h"
#include "platform/ui/Storyboard.h"

namespace {

// Builds the bar's content in code when its nib loads: the registered closure makes two check
// buttons and the Share button, puts them in a content view and leaves weak references in the bar.
// registerNib has to run before create, whose loadContent uses the nib.
std::shared_ptr<pf::ui::Button> checkButton(const char* name, const char* key, pf::ui::Rect frame) {
    auto button = pf::ui::Button::create(frame, callTexts::text(key));
    button->setIdentifier(name);
    button->setButtonType(pf::ui::ButtonType::switchButton);
    button->setState(0);
    return button;
}

} // namespace

std::shared_ptr<ShareManagerBottomView> ShareManagerBottomView::create(pf::ui::Rect frame) {
    std::shared_ptr<ShareManagerBottomView> bar(new ShareManagerBottomView(frame));
    bar->loadContent();
    return bar;
}

void ShareManagerBottomView::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        auto* bar = dynamic_cast<ShareManagerBottomView*>(&owner);
        const pf::ui::Rect bounds = bar ? bar->bounds() : pf::ui::Rect{};
        auto content = pf::ui::View::create(bounds);
        // An owner of another type gets an empty content view and no buttons, as there is no bar
        // to hold the references.
        if (!bar) return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
        // Centres the check buttons: (56 - 24) / 2 = 16. The Share button, 36 high, starts at 10,
        // and in a bar 600 wide at x 480, leaving 20 on its right.
        const double middle = (kHeight - 24) / 2;
        auto sound = checkButton("shareAudioBtn", "shareComputerSound", {20, middle, 200, 24});
        auto fluency = checkButton("fluencyBtn", "shareFluency", {230, middle, 200, 24});
        auto share = dialogParts::button("shareBtn", {bounds.width() - 120, (kHeight - 36) / 2, 100, 36},
                                         dialogParts::ButtonRole::primary, callTexts::text("shareConfirm"));
        for (const auto& view : std::vector<std::shared_ptr<pf::ui::View>>{sound, fluency, share})
            content->addSubview(view);
        // The bar's references are weak, so the buttons live on only because content took them as
        // subviews above.
        bar->m_shareAudioBtn = sound;
        bar->m_fluencyBtn = fluency;
        bar->m_shareBtn = share;
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

// HoldView: the banner's nib, texts and hang-up button.
#include "app/widgets/HoldView.h"

#include <algorithm>

#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/widgets/DialogParts.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Storyboard.h"

namespace {

// The width is used twice in the nib: to place the button and to keep the text clear of it. In a
// banner 480 wide the text runs from 16 to 360 (480 - 96 - 40 = 344 wide) and the button starts at
// 368, 8 points further on.
constexpr double kButtonWidth = 96;
constexpr double kButtonHeight = 28;

} // namespace

std::shared_ptr<HoldView> HoldView::create(pf::ui::Rect frame) {
    std::shared_ptr<HoldView> banner(new HoldView(frame));
    banner->loadContent();
    // Bound only after loadContent, because hangUpBtn() is null until the nib has set its outlet.
    // The binding gets a weak pointer, so it does not keep the banner alive.
    pf::rx::onTap(banner->hangUpBtn(), std::weak_ptr(banner), banner->m_disposeBag, &HoldView::callendAction);
    return banner;
}

void HoldView::registerNib() {
    pf::ui::Nib::registerNib("HoldView", [](pf::ui::Responder& owner) {
        auto* banner = dynamic_cast<HoldView*>(&owner);
        // An owner that is not a HoldView still gets the content, laid out at 480 by 48, but no
        // outlets are stored for it.
        const pf::ui::Rect bounds = banner ? banner->bounds() : pf::ui::Rect{0, 0, 480, 48};
        auto content = pf::ui::View::create(bounds);
        auto line = dialogParts::label(
            "holdTitle", {16, 0, std::max(0.0, bounds.width() - kButtonWidth - 40), bounds.height()});
        line->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
        line->setTextColor(pf::ui::Color::whiteColor());
        auto button =
            dialogParts::button("hangUpBtn",
                                {bounds.width() - kButtonWidth - 16, (bounds.height() - kButtonHeight) / 2,
                                 kButtonWidth, kButtonHeight},
                                dialogParts::ButtonRole::primary);
        button->setBackgroundNormalColor(pf::ui::Color::rgb255(240, 62, 62));
        button->setBackgroundHoverColor(pf::ui::Color::rgb255(240, 62, 62));
        // The flexible left margin keeps the button at the right edge as the banner widens, while
        // the text takes the extra width; flexible margins above and below keep it centred
        // vertically.
        button->setAutoresizingMask(pf::ui::autoresizeMinXMargin | pf::ui::autoresizeMinYMargin |
                                    pf::ui::autoresizeMaxYMargin);
        content->addSubview(line);
        content->addSubview(button);
        // The outlets are weak: the content view owns both controls as its subviews, so they last
        // as long as it does.
        if (banner) {
            banner->m_holdTitle = line;
            banner->m_hangUpBtn = button;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

void HoldView::changeTitle(HoldTypes kind, const std::optional<Texts>& texts) {
    // Stored before the outlets are looked at, so the kind is right even when the controls are
    // missing.
    m_holdType = kind;
    auto line = holdTitle();
    auto button = hangUpBtn();
    if (kind == HoldTypes::transfer) {
        std::string text = localized("transferTitle");
        // The number follows without a separator: with "confid" set to "123" the line ends in
        // "123", so any space has to come from the localized text.
        if (texts)
            if (auto confid = texts->find("confid"); confid != texts->end()) text += confid->second;
        if (line) line->setStringValue(text);
        if (button) button->setHidden(true);
        return;
    }
    if (button) {
        // Needed after a transfer, which leaves the button hidden.
        button->setHidden(false);
        button->setTitle(localized("hangUp"));
    }
    if (line) line->setStringValue(localized("holdTitle"));
}

void HoldView::changeTitle(int kind, const std::optional<Texts>& texts) {
    auto known = fromRawValue<HoldTypes>(kind);
    // A value such as 2 returns here, before anything is stored, so the previous kind and texts
    // stay.
    if (!known) {
        DDlogWrapper::info("HoldView: " + std::to_string(kind) + " is not a hold kind; ignored");
        return;
    }
    changeTitle(*known, texts);
}

void HoldView::callendAction() {
    kpsdk::shared().kp_leaveConference();
}

void HoldView::draw(pf::ui::Rect dirtyRect) {
    NibView::draw(dirtyRect);
    if (auto button = hangUpBtn()) button->setButtonState(QNSTAnswerButtonState::normal);
}

pf::ui::AutomationProperties HoldView::automationProperties() const {
    auto properties = NibView::automationProperties();
    properties.add("hold type", m_holdType == HoldTypes::transfer ? "transfer" : "hold");
    return properties;
}

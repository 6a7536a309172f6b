// ConfInfoWidget: the card's nib, its fill, the invitation text and the copy buttons.
#include "app/widgets/ConfInfoWidget.h"

#include "app/bridge/kpsdk.h"
#include "app/core/LanguageTool.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/OutletHelpers.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Font.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/StackView.h"
#include "platform/ui/Storyboard.h"

namespace {

// Builds the card's controls, fills them from the SDK's conference information and puts single
// values or a whole invitation on the general pasteboard. create loads the nib, whose closure
// stores the controls in weak outlets; the first drawing then binds the four copy buttons to copy.
// Filling and copying fetch the information separately, so a copy can hold newer data than the
// card shows. Each button's state decides in markCopied what a click does to its look, and
// changeLanguage, which setAllInfo also runs, resets those states.
constexpr double kWidthMargin = 180; // labels, buttons and padding beside the link
constexpr double kHeightWithPassword = 200;
constexpr double kHeightWithoutPassword = 160;
// Far wider than an ordinary link, so that the link is measured as one unwrapped line.
constexpr double kMeasureWidth = 10000;
constexpr double kValueFontSize = 12;
constexpr const char* kCRLF = "\r\n";

std::string text(std::string_view key) {
    return LanguageTool::localizedString(key, ConfInfoWidget::kTable);
}

// An absent field becomes an empty string, so it clears its control on the card and leaves a bare
// label in the invitation.
std::string value(const std::optional<std::string>& field) {
    return field.value_or(std::string());
}

// Callers dereference the result without a check, so a null from the SDK is replaced by a
// default-constructed object.
std::shared_ptr<KPConferenceInfo> fetchInfo() {
    auto info = kpsdk::shared().kp_getConferenceInfo();
    return info ? info : std::make_shared<KPConferenceInfo>();
}

using outlet::setState;

} // namespace

std::shared_ptr<ConfInfoWidget> ConfInfoWidget::create(pf::ui::Rect frame) {
    std::shared_ptr<ConfInfoWidget> card(new ConfInfoWidget(frame));
    card->loadContent();
    return card;
}

void ConfInfoWidget::registerNib() {
    pf::ui::Nib::registerNib("ConfInfoWidget", [](pf::ui::Responder& owner) {
        auto* card = dynamic_cast<ConfInfoWidget*>(&owner);
        // An owner that is not a card still gets its content, laid out 480 wide and 200 high, but
        // no outlets are stored.
        const pf::ui::Rect bounds = card ? card->bounds() : pf::ui::Rect{0, 0, 480, kHeightWithPassword};
        auto content = pf::ui::View::create(bounds);
        const double w = bounds.width();
        auto name = dialogParts::label("confNameLb", {20, 160, w - 40, 24});
        name->setFont(pf::ui::Font::boldSystemFont(16));
        content->addSubview(name);
        // One row: its label, its value and its copy button, at height `y` of `parent`.
        struct Row {
            std::shared_ptr<pf::ui::TextField> label, value;
            std::shared_ptr<QNSTAnswerButton> button;
        };
        // The value starts at 100 and ends at w - 80, and the button covers w - 76 to w - 20. With
        // w = 480 the value is 300 wide, from 100 to 400, and the button runs from 404 to 460. The
        // value's width of w - 180 is why kWidthMargin is 180; change the two together.
        auto row = [w](pf::ui::View& parent, const std::string& stem, double y) {
            Row made{
                dialogParts::label(stem + "Lb", {20, y, 80, 24}),
                dialogParts::label(stem + "Value", {100, y, w - 180, 24}),
                dialogParts::button(stem + "Btn", {w - 76, y, 56, 24}, dialogParts::ButtonRole::secondary)};
            // setAllInfo measures the link in this font, so the card's width depends on it.
            made.value->setFont(pf::ui::Font::systemFont(kValueFontSize));
            made.value->setSelectable(true);
            parent.addSubview(made.label);
            parent.addSubview(made.value);
            parent.addSubview(made.button);
            return made;
        };
        const Row number = row(*content, "confNumber", 124);
        const Row link = row(*content, "confLink", 92);
        auto stack = pf::ui::StackView::create({0, 60, w, 24});
        stack->setIdentifier("passwordStackView");
        content->addSubview(stack);
        // All three password controls sit inside the stack, so hiding the stack hides the whole
        // row.
        const Row password = row(*stack, "confPassword", 0);
        auto invitation =
            dialogParts::button("copyInfoBtn", {20, 16, w - 40, 28}, dialogParts::ButtonRole::primary);
        content->addSubview(invitation);
        // The outlets are weak: once this closure returns, the controls live on through their
        // parent views, not through the card's members.
        if (card) {
            card->m_confNameLb = name;
            card->m_confNumberLb = number.label;
            card->m_confNumberValue = number.value;
            card->m_confNumberBtn = number.button;
            card->m_confLinkLb = link.label;
            card->m_confLinkValue = link.value;
            card->m_confLinkBtn = link.button;
            card->m_confPasswordLb = password.label;
            card->m_confPasswordValue = password.value;
            card->m_confPasswordBtn = password.button;
            card->m_passwordStackView = stack;
            card->m_copyInfoBtn = invitation;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

void ConfInfoWidget::mouseDown(const pf::ui::Event&) {}

void ConfInfoWidget::setUpAtFirstDraw() {
    if (auto content = view()) {
        pf::ui::Layer& layer = content->ensureLayer();
        layer.setBackgroundColor(pf::ui::Color::rgb(0.999996, 1, 1, 1));
        layer.setCornerRadius(8);
    }
    // The card owns the dispose bag; a strong reference to the card in the handlers would form a
    // cycle and keep it alive.
    auto weak = pf::weakSelf(this);
    for (Copied what : {Copied::number, Copied::link, Copied::password, Copied::invitation})
        pf::rx::onTap(button(what), weak, m_disposeBag, [what](ConfInfoWidget& self) { self.copy(what); });
    // Gives labels and buttons their texts even when the card is drawn before setAllInfo has run.
    changeLanguage();
}

void ConfInfoWidget::changeLanguage() {
    if (auto label = confNumberLb()) label->setStringValue(text("conf_number"));
    if (auto label = confLinkLb()) label->setStringValue(text("conf_link"));
    if (auto label = confPasswordLb()) label->setStringValue(text("conf_password"));
    for (Copied what : {Copied::number, Copied::link, Copied::password, Copied::invitation})
        if (auto target = button(what)) {
            target->setTitle(text(what == Copied::invitation ? "copy_info" : "copy"));
            // Takes back an earlier "copied" look as well: title and state are reset together, so
            // the next click counts as a first one in markCopied.
            target->setButtonState(QNSTAnswerButtonState::normal);
        }
}

// Only answers the size and does not resize the card; applying it is left to the caller.
pf::ui::Size ConfInfoWidget::setAllInfo() {
    changeLanguage();
    const auto info = fetchInfo();
    const std::string password = value(info->confPassword);
    if (auto field = confNameLb()) field->setStringValue(value(info->confName));
    if (auto field = confNumberValue()) field->setStringValue(value(info->numericId));
    if (auto field = confLinkValue()) field->setStringValue(value(info->softEndpointJoinUrl));
    if (auto row = passwordStackView()) row->setHidden(password.empty());
    if (auto field = confPasswordValue()) field->setStringValue(password);
    // Measured after the link has been set above, as the width is taken from the field's current
    // text. Without a link field it stays 0 and the answer is 180 wide.
    double linkWidth = 0;
    if (auto field = confLinkValue())
        linkWidth = field->font().boundingSize(field->stringValue(), kMeasureWidth).width;
    // A link 300 wide gives 480 x 200 with a password and 480 x 160 without one.
    return {linkWidth + kWidthMargin, password.empty() ? kHeightWithoutPassword : kHeightWithPassword};
}

// Nothing is put between a label and its value, so any colon or space must come from the text
// table.
std::string ConfInfoWidget::invitationText(const KPConferenceInfo& info) {
    std::string made = text("copy_theme") + value(info.confName) + kCRLF;
    made += text("copy_time") + value(info.confTime) + kCRLF;
    made += text("copy_id") + value(info.numericId) + kCRLF;
    const std::string remark = value(info.remark);
    // An empty remark drops its label too, but both branches leave exactly one blank line before
    // the web link.
    if (!remark.empty())
        made += text("copy_description") + remark + kCRLF + kCRLF;
    else
        made += kCRLF;
    made += text("web_link") + value(info.softEndpointJoinUrl) + kCRLF + kCRLF;
    made += text("endpoints") + value(info.hardEndpointJoinUrl);
    const std::string h323 = value(info.h323EndpointJoinUrls);
    // The endpoints line above has no line end yet, so both branches first close it and add a
    // blank line. With H.323 addresses, their line follows and the SIP line comes directly below
    // it.
    if (!h323.empty())
        made += std::string(kCRLF) + kCRLF + text("323endpoints") + h323 + kCRLF;
    else
        made += std::string(kCRLF) + kCRLF;
    made += text("sipendpoints") + value(info.sipEndpointJoinUrls) + kCRLF + kCRLF;
    // The last line gets no CRLF.
    made += text("weblink") + value(info.webJoinUrls);
    return made;
}

void ConfInfoWidget::copy(Copied what) {
    auto& pasteboard = pf::ui::Pasteboard::general();
    // The old contents go before the value is known, so copying an absent field still loses them
    // and leaves an empty string.
    pasteboard.clearContents();
    const auto info = fetchInfo();
    switch (what) {
    case Copied::number:
        pasteboard.setString(value(info->numericId));
        break;
    case Copied::link:
        pasteboard.setString(value(info->softEndpointJoinUrl));
        break;
    case Copied::password:
        pasteboard.setString(value(info->confPassword));
        break;
    case Copied::invitation:
        pasteboard.setString(invitationText(*info));
        break;
    }
    // The pasteboard is already filled here, so even a click that only selects the button has
    // copied its value.
    markCopied(what);
}

// A first click on a button in its normal look only selects it; otherwise the clicked button
// reads "copied" and the others go back to normal with their own titles.
void ConfInfoWidget::markCopied(Copied what) {
    auto clicked = button(what);
    if (!clicked) return;
    if (clicked->buttonState() == QNSTAnswerButtonState::normal) {
        clicked->setButtonState(QNSTAnswerButtonState::selected);
        // No title changes on this path; another button that reads "copied" keeps that title for
        // now.
        return;
    }
    for (Copied other : {Copied::number, Copied::link, Copied::password, Copied::invitation}) {
        if (other == what) continue;
        auto target = button(other);
        setState(target, QNSTAnswerButtonState::normal);
        if (target) target->setTitle(text(other == Copied::invitation ? "copy_info" : "copy"));
    }
    clicked->setTitle(text("copied"));
}

// Ties each kind of copy to its outlet, so binding, titling and marking can loop over the kinds.
// The result is null when the outlet is unset or its button is gone, and callers must allow for
// that.
std::shared_ptr<QNSTAnswerButton> ConfInfoWidget::button(Copied what) const {
    switch (what) {
    case Copied::number:
        return confNumberBtn();
    case Copied::link:
        return confLinkBtn();
    case Copied::password:
        return confPasswordBtn();
    case Copied::invitation:
        return copyInfoBtn();
    }
    return nullptr;
}

// LoginModes: its nib and texts.
#include "app/login/LoginModes.h"

#include "app/login/LoginPageParts.h"
#include "app/login/LoginTexts.h"
#include "app/widgets/DialogParts.h"
#include "platform/ui/Storyboard.h"

namespace {

// Side of the two square buttons, and also the width of the label under each, so button and label
// stay aligned when it changes.
constexpr double kChoiceSize = 120;
constexpr double kLabelHeight = 24;

} // namespace

// The constructor is protected, so pages are made here. The outlets stay null until loadContent
// has run.
std::shared_ptr<LoginModes> LoginModes::create(pf::ui::Rect frame) {
    std::shared_ptr<LoginModes> page(new LoginModes(frame));
    page->loadContent();
    return page;
}

void LoginModes::registerNib() {
    pf::ui::Nib::registerNib("LoginModes", [](pf::ui::Responder& owner) {
        // An owner of another type gives null: the layout is then built at 420 by 560 and no
        // outlets are set.
        auto* page = dynamic_cast<LoginModes*>(&owner);
        const pf::ui::Rect bounds = page ? page->bounds() : pf::ui::Rect{0, 0, 420, 560};
        const double w = bounds.width();
        auto content = pf::ui::View::create({0, 0, w, bounds.height()});
        auto title = loginParts::picture("titleImage", {w / 2 - 120, 40, 240, 60});
        // The two choices stand 20 points either side of the middle. For a width of 420 the middle
        // is 210, so the left button spans 70 to 190 and the right one 230 to 350, a gap of 40.
        const double left = w / 2 - kChoiceSize - 20;
        const double right = w / 2 + 20;
        const double top = 160;
        auto privateButton = dialogParts::button("privateBtn", {left, top, kChoiceSize, kChoiceSize},
                                                 dialogParts::ButtonRole::secondary);
        auto privateLabel = dialogParts::label("privatLb", {left, top + kChoiceSize + 8, kChoiceSize, kLabelHeight});
        auto cloudButton = dialogParts::button("cloudBtn", {right, top, kChoiceSize, kChoiceSize},
                                               dialogParts::ButtonRole::secondary);
        auto cloudLabel = dialogParts::label("cloudLb", {right, top + kChoiceSize + 8, kChoiceSize, kLabelHeight});
        // Placed from the bottom edge: with a height of 560 it starts at 512 and ends at 536.
        auto company = dialogParts::label("companyLb", {20, bounds.height() - 48, w - 40, kLabelHeight});
        for (const auto& part : std::initializer_list<std::shared_ptr<pf::ui::View>>{
                 title, privateButton, privateLabel, cloudButton, cloudLabel, company})
            content->addSubview(part);
        if (page) {
            // The outlets are weak and the local strong references end with this function, so a
            // part left out of the list above would not be kept alive by the content.
            page->m_titleImage = title;
            page->m_privateBtn = privateButton;
            page->m_privatLb = privateLabel;
            page->m_cloudBtn = cloudButton;
            page->m_cloudLb = cloudLabel;
            page->m_companyLb = company;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

// Each outlet is checked, so a call before the nib is loaded changes nothing.
void LoginModes::changeLanguage() {
    if (auto label = privatLb()) label->setStringValue(loginTexts::text("privateUser"));
    if (auto label = cloudLb()) label->setStringValue(loginTexts::text("cloudUser"));
    // Each language may name its own title picture.
    if (auto picture = titleImage()) picture->setImageNamed(loginTexts::text("titleImgName"));
    if (auto label = companyLb()) label->setStringValue(loginTexts::text("CompanyName", "InfoPlist"));
}

void LoginModes::draw(pf::ui::Rect dirtyRect) {
    NibView::draw(dirtyRect);
    loginParts::whiteBackground(view());
}

// The empty body replaces the inherited handling; removing this override or the next would bring
// that handling back.
void LoginModes::mouseDown(const pf::ui::Event&) {}

void LoginModes::mouseUp(const pf::ui::Event&) {}

// SSOPage: its nib and texts.
#include "app/login/SSOPage.h"

#include "app/core/Parameter.h"
#include "app/login/LoginPageParts.h"
#include "app/login/LoginTexts.h"
#include "app/widgets/DialogParts.h"
#include "platform/ui/Storyboard.h"

// Builds the single sign-on page in code and fills it with texts and the stored address. The
// builder given to registerNib creates the views and hands them to the page's outlets, and
// changeLanguage then writes into those outlets, skipping any that are still null. Saving is done
// by LoginVC::saveSSOAddress, which reads the input field.
std::shared_ptr<SSOPage> SSOPage::create(pf::ui::Rect frame) {
    std::shared_ptr<SSOPage> page(new SSOPage(frame));
    page->loadContent();
    return page;
}

void SSOPage::registerNib() {
    pf::ui::Nib::registerNib("SSOPage", [](pf::ui::Responder& owner) {
        // An owner of another type still gets the views, laid out for 420 by 560, but no outlets
        // are set.
        auto* page = dynamic_cast<SSOPage*>(&owner);
        const pf::ui::Rect bounds = page ? page->bounds() : pf::ui::Rect{0, 0, 420, 560};
        // Parts keep a margin of 40 on both sides: a width of 420 gives fields 340 wide.
        const double w = bounds.width();
        auto content = pf::ui::View::create({0, 0, w, bounds.height()});
        auto title = dialogParts::label("ssoTitleLb", {40, 60, w - 80, 28});
        auto input = loginParts::field("inputTf", {40, 140, w - 80, 36});
        auto explain = dialogParts::label("explainLb", {40, 184, w - 80, 40});
        auto mode = loginParts::linkButton("changeModeBtn", {40, 230, w - 80, 24});
        auto save = dialogParts::button("loginBtn", {40, 280, w - 80, 40}, dialogParts::ButtonRole::primary);
        for (const auto& part : std::initializer_list<std::shared_ptr<pf::ui::View>>{title, input, explain, mode, save})
            content->addSubview(part);
        // The outlets are weak; the content view's hold on its subviews keeps them alive after the
        // builder returns.
        if (page) {
            page->m_ssoTitleLb = title;
            page->m_changeModeBtn = mode;
            page->m_inputTf = input;
            page->m_explainLb = explain;
            page->m_loginBtn = save;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

// Call it each time the page opens: besides the labels it overwrites the input with the stored
// address.
void SSOPage::changeLanguage(SSOTypes type) {
    const bool domain = type == SSOTypes::companyDomain;
    if (auto label = ssoTitleLb()) label->setStringValue(loginTexts::text("ssoLogin"));
    if (auto button = changeModeBtn()) button->setTitle(loginTexts::text(domain ? "unknowDomain" : "knowDomain"));
    auto input = inputTf();
    if (input)
        input->setPlaceholderString(loginTexts::text(domain ? "enterCompanyDomain" : "enterCompanyEmail"));
    if (auto label = explainLb()) {
        label->setStringValue(loginTexts::text("contactAdmin"));
        label->setHidden(!domain);
    }
    if (auto button = loginBtn()) button->setTitle(loginTexts::text("save"));
    // The server kind picks the address, not the mode given in `type`, so both modes show the same
    // one.
    const bool privateServer = enumClass::loginType() == LoginTypes::privateServer;
    if (input)
        input->setStringValue(Parameter::getParameterWithString(privateServer ? Parameter::privatessoAddress
                                                                              : Parameter::cloudssoAddress));
    // The e-mail mode is not offered: the switch stays out of reach in both modes.
    if (auto button = changeModeBtn()) button->setHidden(true);
}

void SSOPage::draw(pf::ui::Rect dirtyRect) {
    NibView::draw(dirtyRect);
    loginParts::whiteBackground(view());
}

// Left empty so that a press on the background ends here; the sign-in page is still visible
// underneath.
void SSOPage::mouseDown(const pf::ui::Event&) {}

void SSOPage::mouseUp(const pf::ui::Event&) {}

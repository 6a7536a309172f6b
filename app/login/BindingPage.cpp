// BindingPage: its nib.
#include "app/login/BindingPage.h"

#include "app/login/LoginPageParts.h"
#include "app/widgets/DialogParts.h"
#include "platform/ui/Storyboard.h"

// The constructor is protected, so make_shared cannot reach it and the page is built with new. The
// content is loaded only once a shared pointer owns the page.
std::shared_ptr<BindingPage> BindingPage::create(pf::ui::Rect frame) {
    std::shared_ptr<BindingPage> page(new BindingPage(frame));
    page->loadContent();
    return page;
}

void BindingPage::registerNib() {
    pf::ui::Nib::registerNib("BindingPage", [](pf::ui::Responder& owner) {
        // An owner of another type gives null here: the form is then laid out at 420 × 560 and no
        // outlets are set.
        auto* page = dynamic_cast<BindingPage*>(&owner);
        const pf::ui::Rect bounds = page ? page->bounds() : pf::ui::Rect{0, 0, 420, 560};
        const double w = bounds.width();
        auto content = pf::ui::View::create({0, 0, w, bounds.height()});
        auto title = dialogParts::label("titleLb", {40, 60, w - 80, 28});
        auto account = loginParts::field("accoutTf", {40, 140, w - 80, 36});
        auto password = loginParts::secureField("passwordTf", {40, 196, w - 80, 36});
        // The binding itself was never offered: the button's click does nothing.
        auto binding = dialogParts::button("bindingBtn", {40, 270, w - 80, 40}, dialogParts::ButtonRole::primary);
        for (const auto& part : std::initializer_list<std::shared_ptr<pf::ui::View>>{title, account, password, binding})
            content->addSubview(part);
        // The outlets are weak and do not keep the parts alive; the returned content view, to
        // which they were added, has to.
        if (page) {
            page->m_titleLb = title;
            page->m_accoutTf = account;
            page->m_passwordTf = password;
            page->m_bindingBtn = binding;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

void BindingPage::draw(pf::ui::Rect dirtyRect) {
    NibView::draw(dirtyRect);
    loginParts::whiteBackground(view());
}

// The empty body does not call the base class, so the click ends here.
void BindingPage::mouseDown(const pf::ui::Event&) {}

void BindingPage::mouseUp(const pf::ui::Event&) {}

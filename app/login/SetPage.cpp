// SetPage: its nib, texts and the save button's binding.
#include "app/login/SetPage.h"

#include "app/bridge/kpsdk.h"
#include "app/core/Parameter.h"
#include "app/login/LoginPageParts.h"
#include "app/login/LoginTexts.h"
#include "app/widgets/DialogParts.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Storyboard.h"

// Builds the server settings page in code, loads the stored values into it and keeps the save
// button in step with the address field. The builder given to registerNib creates the views and
// sets the outlets, changeLanguage fills them on opening, and setUpAtFirstDraw adds the binding.
// The typed values are stored by LoginVC::saveServerSettings, not here.
std::shared_ptr<SetPage> SetPage::create(pf::ui::Rect frame) {
    std::shared_ptr<SetPage> page(new SetPage(frame));
    page->loadContent();
    return page;
}

void SetPage::registerNib() {
    pf::ui::Nib::registerNib("SetPage", [](pf::ui::Responder& owner) {
        // For an owner of another type the views are laid out for 420 by 560 and no outlets are
        // set.
        auto* page = dynamic_cast<SetPage*>(&owner);
        const pf::ui::Rect bounds = page ? page->bounds() : pf::ui::Rect{0, 0, 420, 560};
        const double w = bounds.width();
        auto content = pf::ui::View::create({0, 0, w, bounds.height()});
        auto title = dialogParts::label("setTitleLb", {40, 60, w - 80, 28});
        auto explain = dialogParts::label("explainLb", {40, 96, w - 80, 40});
        auto server = loginParts::field("serverTf", {40, 150, w - 80, 36});
        auto port = loginParts::field("portTf", {40, 200, w - 80, 36});
        auto https = pf::ui::Button::create({40, 248, w - 80, 24}, "HTTPS");
        https->setIdentifier("httpsBtn");
        // A switch keeps its state between clicks; saveServerSettings reads 1 as HTTPS on.
        https->setButtonType(pf::ui::ButtonType::switchButton);
        auto save = dialogParts::button("saveBtn", {40, 296, w - 80, 40}, dialogParts::ButtonRole::primary);
        for (const auto& part :
             std::initializer_list<std::shared_ptr<pf::ui::View>>{title, explain, server, port, https, save})
            content->addSubview(part);
        // The outlets are weak, so the parts live on through the content view that holds them.
        if (page) {
            page->m_setTitleLb = title;
            page->m_explainLb = explain;
            page->m_serverTf = server;
            page->m_portTf = port;
            page->m_httpsBtn = https;
            page->m_saveBtn = save;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

// More than a change of texts: it replaces unsaved input with the stored settings and passes the
// stored HTTPS choice to the engine.
void SetPage::changeLanguage() {
    if (auto label = setTitleLb()) label->setStringValue(loginTexts::text("serverSettings"));
    if (auto label = explainLb()) label->setStringValue(loginTexts::text("setExplain"));
    auto server = serverTf();
    auto port = portTf();
    if (server) server->setPlaceholderString(loginTexts::text("enterServer"));
    if (port) port->setPlaceholderString(loginTexts::text("portOptional"));
    if (auto button = saveBtn()) button->setTitle(loginTexts::text("save"));
    // The program's text is no edit: the save button keeps the state the last edit gave it.
    if (server) server->setStringValue(Parameter::getParameterWithString(Parameter::privateAddress));
    if (port) port->setStringValue(Parameter::getParameterWithString(Parameter::port));
    const bool secure = Parameter::getParameterWithBool(Parameter::enableSecure);
    // The engine gets the stored value, not the box's current one; ticking the box has no effect
    // here until it is saved and this runs again.
    kpsdk::shared().kp_enableSecure(secure);
    // Puts the box back to the stored choice, dropping a tick that was never saved.
    if (auto button = httpsBtn()) button->setState(secure ? 1 : 0);
}

// Does its work only when both the field and the button exist, so the nib must be loaded by then.
void SetPage::setUpAtFirstDraw() {
    loginParts::whiteBackground(view());
    auto server = serverTf();
    auto save = saveBtn();
    if (!server || !save) return;
    // Each text from the field becomes a yes or no for the button: "" gives false and "a" gives
    // true. Only emptiness counts, so a single space passes too. The binding lasts as long as the
    // page's bag.
    pf::rx::text(*server)
        .map([](const std::string& address) { return !address.empty(); })
        .bind(save->ex_validState())
        .disposed(m_disposeBag);
}

// Left empty so that a press on the background stops here and does not act on the page below.
void SetPage::mouseDown(const pf::ui::Event&) {}

void SetPage::mouseUp(const pf::ui::Event&) {}

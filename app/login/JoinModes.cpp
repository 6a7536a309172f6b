// JoinModes: its nib and texts.
#include "app/login/JoinModes.h"

#include "app/login/LoginPageParts.h"
#include "app/login/LoginTexts.h"
#include "app/widgets/DialogParts.h"
#include "platform/ui/Storyboard.h"

namespace {

// Builds the page that offers joining or signing in from a nib written in code, then dresses it
// for the chosen server kind. Loading the content runs the closure from registerNib with the page
// as owner, so the nib has to be registered before a page is created. The closure fills the page's
// outlets, and changeLanguage and draw reach the controls through them, skipping an outlet that is
// null.
constexpr double kButtonWidth = 240;
constexpr double kButtonHeight = 40;

} // namespace

std::shared_ptr<JoinModes> JoinModes::create(pf::ui::Rect frame) {
    std::shared_ptr<JoinModes> page(new JoinModes(frame));
    page->loadContent();
    return page;
}

void JoinModes::registerNib() {
    pf::ui::Nib::registerNib("JoinModes", [](pf::ui::Responder& owner) {
        auto* page = dynamic_cast<JoinModes*>(&owner);
        // An owner of another type still gets the content, laid out at 420 by 560, but no outlets
        // are set.
        const pf::ui::Rect bounds = page ? page->bounds() : pf::ui::Rect{0, 0, 420, 560};
        const double w = bounds.width();
        auto content = pf::ui::View::create({0, 0, w, bounds.height()});
        auto background = loginParts::picture("joinModesBg", {0, 0, w, 220});
        background->setAutoresizingMask(pf::ui::autoresizeWidth);
        auto kind = dialogParts::label("loginModeLb", {20, 240, w - 40, 24});
        // Centres both buttons: at width 420 this is 210 - 120, so their left edge is at 90.
        const double left = w / 2 - kButtonWidth / 2;
        auto join = dialogParts::button("joinBtn", {left, 300, kButtonWidth, kButtonHeight},
                                        dialogParts::ButtonRole::primary);
        auto login = dialogParts::button("loginBtn", {left, 360, kButtonWidth, kButtonHeight},
                                         dialogParts::ButtonRole::secondary);
        for (const auto& part : std::initializer_list<std::shared_ptr<pf::ui::View>>{background, kind, join, login})
            content->addSubview(part);
        if (page) {
            // The outlets are weak; the returned content holds the controls as subviews and keeps
            // them alive once the local pointers are gone.
            page->m_loginModeLb = kind;
            page->m_joinBtn = join;
            page->m_loginBtn = login;
            page->m_joinModesBg = background;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

void JoinModes::changeLanguage(LoginTypes type) {
    // Any kind other than cloud gets the private name and picture.
    const bool cloud = type == LoginTypes::cloud;
    if (auto label = loginModeLb()) label->setStringValue(loginTexts::text(cloud ? "cloudUser" : "privateUser"));
    if (auto button = joinBtn()) button->setTitle(loginTexts::text("joinMeeting"));
    if (auto button = loginBtn()) button->setTitle(loginTexts::text("login"));
    if (auto picture = joinModesBg()) picture->setImageNamed(cloud ? "cloudBg" : "privateBg");
}

void JoinModes::draw(pf::ui::Rect dirtyRect) {
    NibView::draw(dirtyRect);
    loginParts::whiteBackground(view());
    if (auto button = joinBtn()) button->setButtonState(QNSTAnswerButtonState::normal);
    if (auto button = loginBtn()) button->setButtonState(QNSTAnswerButtonState::normal);
}

void JoinModes::mouseDown(const pf::ui::Event&) {}

void JoinModes::mouseUp(const pf::ui::Event&) {}

// LoginPage: its nib, the page's content built in code with the outlets set.
#include "app/login/LoginPage.h"

#include "app/login/LoginPageParts.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/HoverStyle.h"
#include "platform/ui/Storyboard.h"

namespace {

// Builds the sign-in page's controls in code and registers the builder under a nib name, with the
// object that loads the nib passed in as owner. Frames are worked out from the page's width, and
// the controls go into one content view in stacking order. When the owner is a LoginPage, its
// outlet members are then set to the same objects; any other owner gets the content alone.
constexpr double kMargin = 40;
constexpr double kFieldHeight = 36;
constexpr double kCodeButtonWidth = 100;

// The server row: its label, the address and the button that opens the server settings.
std::shared_ptr<pf::ui::StackView> serverRow(double width, std::shared_ptr<pf::ui::TextField>& label,
                                             std::shared_ptr<pf::ui::TextField>& value,
                                             std::shared_ptr<QNSTAnswerButton>& button) {
    // The three controls go back through the reference parameters because the caller stores them
    // as outlets, while the row itself is the return value.
    auto row = pf::ui::StackView::create({kMargin, 84, width - 2 * kMargin, 24});
    row->setIdentifier("serverStack");
    label = dialogParts::label("serverLb", {0, 0, 90, 24});
    // The 190 taken off covers the 90-wide label, the 90-wide button and 10 to spare. On a page
    // 420 wide the row is 340 and the address gets 150.
    value = dialogParts::label("serverValue", {0, 0, width - 2 * kMargin - 190, 24});
    button = dialogParts::button("serverBtn", {0, 0, 90, 24}, dialogParts::ButtonRole::secondary);
    row->addArrangedSubview(label);
    row->addArrangedSubview(value);
    row->addArrangedSubview(button);
    return row;
}

// The sign-in button's face: the application's blue while it can be pressed, grey while the
// form is incomplete.
void styleSignInFace(QNSTAnswerButton& face) {
    const auto accent = hoverStyle::kLinkBlue;
    const auto grey = pf::ui::Color::rgb255(200, 206, 216);
    // No colours for a selected state are set below, so selection is switched off.
    face.setCanSelected(false);
    face.setBackgroundNormalColor(accent);
    // The same colour as normal, so hovering changes nothing; only pressing darkens the button.
    face.setBackgroundHoverColor(accent);
    face.setBackgroundHighlightColor(pf::ui::Color::rgb255(47, 104, 220));
    face.setBackgroundDisabledColor(grey);
    // Runs through four member-function pointers so that the title is white in each state,
    // including on the grey disabled face.
    for (auto setTitleColour : {&QNSTAnswerButton::setNormalColor, &QNSTAnswerButton::setHoverColor,
                                &QNSTAnswerButton::setHighlightColor, &QNSTAnswerButton::setDisabledColor})
        (face.*setTitleColour)(pf::ui::Color::whiteColor());
    // Has to stay last, so that the look it applies uses the colours set above.
    face.setHasBorder(true); // applies the look of the current state
}

} // namespace

void LoginPage::registerNib(const std::string& name) {
    pf::ui::Nib::registerNib(name, [](pf::ui::Responder& owner) {
        // An owner of another type gives null here, which selects the default 420 by 560 size and
        // skips the outlets at the end.
        auto* page = dynamic_cast<LoginPage*>(&owner);
        const pf::ui::Rect bounds = page ? page->bounds() : pf::ui::Rect{0, 0, 420, 560};
        const double w = bounds.width();
        const double fieldWidth = w - 2 * kMargin;
        auto content = pf::ui::View::create({0, 0, w, bounds.height()});

        auto title = dialogParts::label("titleLb", {kMargin, 40, fieldWidth - 120, 28});
        // At a width of 420 the title runs from 40 to 260 and this button from 270 to 380, leaving
        // a gap of 10. Widening one means narrowing the other.
        auto method = dialogParts::button("changeLoginMethodBtn", {w - kMargin - 110, 42, 110, 24},
                                          dialogParts::ButtonRole::secondary);
        std::shared_ptr<pf::ui::TextField> serverLabel, serverAddress;
        std::shared_ptr<QNSTAnswerButton> serverButton;
        auto server = serverRow(w, serverLabel, serverAddress, serverButton);
        auto account = loginParts::field("accoutTf", {kMargin, 124, fieldWidth, kFieldHeight});
        auto password = loginParts::secureField("passwordTf", {kMargin, 176, fieldWidth, kFieldHeight});
        // Lies on the same row as the password field, so the two overlap and only one should be
        // visible at a time; neither is hidden here. At a width of 420 the code field runs from 40
        // to 272 and its button from 280 to 380, the 8 being the gap between them.
        auto code = loginParts::field("secureTf", {kMargin, 176, fieldWidth - kCodeButtonWidth - 8, kFieldHeight});
        auto getCode = dialogParts::button("getVCodeBtn", {w - kMargin - kCodeButtonWidth, 176, kCodeButtonWidth,
                                                           kFieldHeight},
                                           dialogParts::ButtonRole::secondary);
        auto warning = dialogParts::label("passwordErrAlertLb", {kMargin, 220, fieldWidth, 40});
        // Starts hidden, matching the error constraint created with 0 below;
        // LoginPageMoves::hideWarning returns to this same pair of values.
        warning->setHidden(true);
        auto placeHolder = pf::ui::View::create({kMargin, 264, fieldWidth, 1});
        placeHolder->setIdentifier("placeHolderView");
        auto signIn = AnimationButton::create({kMargin, 272, fieldWidth, 40});
        signIn->setIdentifier("animationButton");
        // The face is styled only if the animated button has one.
        if (auto face = signIn->customButton()) styleSignInFace(*face);
        auto wx = loginParts::linkButton("wxBtn", {kMargin, 332, 140, 24});
        auto sso = loginParts::linkButton("ssoBtn", {w - kMargin - 140, 332, 140, 24});
        // The WeChat overlay covers the whole page while it is shown.
        auto web = WxWebPage::create({0, 0, w, bounds.height()});
        web->setIdentifier("webPage");
        web->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
        web->setHidden(true);
        // The list order is the stacking order: the WeChat overlay comes last so that it lies
        // above the other controls.
        for (const auto& part : std::initializer_list<std::shared_ptr<pf::ui::View>>{
                 title, method, server, account, password, code, getCode, warning, placeHolder, signIn, wx, sso, web})
            content->addSubview(part);
        auto errSpace = pf::ui::LayoutConstraint::create(0, "errConstraint");
        auto codeDistance = pf::ui::LayoutConstraint::create(kCodeEmptyDistance, "vcodeConstraint");
        content->addConstraint(errSpace);
        content->addConstraint(codeDistance);

        if (page) {
            // The outlets share ownership with the content view, so page code can reach a control
            // directly. A control added above also needs its line here, or its outlet stays unset.
            page->m_titleLb = title;
            page->m_changeLoginMethodBtn = method;
            page->m_accoutTf = account;
            page->m_passwordTf = password;
            page->m_secureTf = code;
            page->m_placeHolderView = placeHolder;
            page->m_passwordErrAlertLb = warning;
            page->m_serverStack = server;
            page->m_serverLb = serverLabel;
            page->m_serverValue = serverAddress;
            page->m_serverBtn = serverButton;
            page->m_getVCodeBtn = getCode;
            page->m_animationButton = signIn;
            page->m_wxBtn = wx;
            page->m_ssoBtn = sso;
            page->m_errConstraint = errSpace;
            page->m_vcodeConstraint = codeDistance;
            page->m_webPage = web;
        }
        // Only the content view is returned as a top-level object; the controls hang below it.
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

// NeedPasswordWindow: its nib, texts, button state and the join with the typed password.
#include "app/home/NeedPasswordWindow.h"

#include "app/bridge/kpsdk.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/StateHolders.h"
#include "app/core/modifiedTextFieldBorderColor.h"
#include "app/home/HomeTexts.h"
#include "app/login/LoginServer.h"
#include "app/widgets/DialogParts.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

const pf::ui::Rect kFrame{0, 0, 360, 200};

} // namespace

std::shared_ptr<NeedPasswordWindow> NeedPasswordWindow::create() {
    return std::shared_ptr<NeedPasswordWindow>(new NeedPasswordWindow());
}

void NeedPasswordWindow::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        auto window = pf::ui::Window::create(kFrame, pf::ui::styleTitled | pf::ui::styleClosable);
        window->setIdentifier(kNibName);
        auto title = dialogParts::label("passwordTitleLb", {30, 150, 300, 24});
        // A password field: the meeting's password never shows on screen.
        auto field = modifiedSecureTextFieldBorderColor::create({30, 96, 300, 36});
        field->setIdentifier("passwordTf");
        auto button = dialogParts::button("passwordBtn", {30, 30, 300, 40}, dialogParts::ButtonRole::primary);
        for (const auto& view : std::initializer_list<std::shared_ptr<pf::ui::View>>{title, field, button})
            window->contentView()->addSubview(view);
        if (auto* controller = dynamic_cast<NeedPasswordWindow*>(&owner)) {
            controller->m_passwordTitleLb = title;
            controller->m_passwordTf = field;
            controller->m_passwordBtn = button;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{window};
    });
}

void NeedPasswordWindow::windowDidLoad() {
    CustomWindowController::windowDidLoad();
    auto own = window();
    if (!own) return;
    own->contentView()->ensureLayer().setBackgroundColor(pf::ui::Color::whiteColor());
    floatKeepingClose(*own);
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak = pf::weakSelf(this)](const pf::Notification&) {
            if (auto self = weak.lock()) self->changeLanguage();
        });
    changeLanguage();
    auto field = passwordTf();
    auto button = passwordBtn();
    if (!field || !button) return;
    pf::rx::text(*field)
        .map([](const std::string& typed) { return !typed.empty(); })
        .bind(button->ex_validState())
        .disposed(m_disposeBag);
    // After the binding's first value: usable when first shown, even with the field empty.
    button->setButtonState(QNSTAnswerButtonState::normal);
    pf::rx::onTap(button, pf::weakSelf(this), m_disposeBag, &NeedPasswordWindow::confirm);
}

void NeedPasswordWindow::changeLanguage() {
    centerWindow();
    if (auto title = passwordTitleLb()) title->setStringValue(homeTexts::text("meetingPassword"));
    if (auto button = passwordBtn()) button->setTitle(homeTexts::text("joinMeeting"));
    if (auto field = passwordTf()) field->setPlaceholderString(homeTexts::text("inputpassword"));
}

void NeedPasswordWindow::setConfInfo(const std::string& meetingNumber, const std::string& displayName) {
    m_meetingNumber = meetingNumber;
    m_disPlayName = displayName;
}

void NeedPasswordWindow::confirm() {
    auto self = shared_from_this();
    auto field = passwordTf();
    const std::string password = field ? field->stringValue() : std::string(); // as typed
    if (BoolClass::getIsLogin()) {
        // Number and password go apart: glued with a "*" and split again, a password holding
        // a "*" or a blank would reach the engine cut short.
        kpsdk::shared().ui_joinConference(KPJoinNumber{m_meetingNumber, password}, m_disPlayName,
                                          joinMeetingTypes::join);
    } else if (!joinAsGuest(password)) {
        return; // the prompt stays, with what was typed
    }
    // Emptied by program: the button keeps its state until the next edit.
    if (field) field->setStringValue("");
    if (auto own = window()) own->orderOut();
}

bool NeedPasswordWindow::joinAsGuest(const std::string& password) {
    if (!enumClass::isLoginCloudType())
        kpsdk::shared().kp_enableSecure(Parameter::getParameterWithBool(Parameter::enableSecure));
    // The server and port of the login type; a port that is no unsigned 32-bit number is 0.
    const LoginServer server = LoginServer::current();
    if (!enumClass::isLoginCloudType() && server.server.empty()) return false;
    kpsdk::shared().ui_anonymousJoin(server.server, server.port, m_meetingNumber, m_disPlayName, password);
    return true;
}

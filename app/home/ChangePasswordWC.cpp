// ChangePasswordWC: the window's controls, texts, the form binding and the save steps.
#include "app/home/ChangePasswordWC.h"

#include <initializer_list>
#include <optional>
#include <string>

#include "app/bridge/PasswordChange.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/Notifications.h"
#include "app/core/RememberedPassword.h"
#include "app/core/toolsFile.h"
#include "app/home/HomeTexts.h"
#include "app/widgets/CustomWindowController.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/ProgressHUD.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

namespace {

// Content size in points with y growing upward. The margin applies on both sides, so labels,
// fields and button are 420 - 2 × 40 = 340 wide.
constexpr double kWidth = 420;
constexpr double kHeight = 420;
constexpr double kMargin = 40;
constexpr double kFieldHeight = 36;

void showNotice(const std::string& notice) {
    ProgressHUD::show(notice, "", ProgressHUDMode::text, ProgressHUDStyle::dark, ProgressHUDMaskType::clear,
                      ProgressHUDPosition::center, true);
}

std::shared_ptr<pf::ui::SecureTextField> secureField(const char* id, double y) {
    auto field = pf::ui::SecureTextField::create({kMargin, y, kWidth - 2 * kMargin, kFieldHeight});
    field->setIdentifier(id);
    return field;
}

} // namespace

// Made with new because the constructor is protected and std::make_shared cannot call it.
std::shared_ptr<ChangePasswordWC> ChangePasswordWC::create() {
    return std::shared_ptr<ChangePasswordWC>(new ChangePasswordWC());
}

ChangePasswordWC::~ChangePasswordWC() {
    m_disposeBag = pf::rx::DisposeBag(); // the bindings end before the outlets' views go
    m_languageObserver.reset();
}

// The content view owns the controls and the outlets are weak, so each control must be added as a
// subview before the locals end, or its outlet would be null after the return.
std::shared_ptr<pf::ui::Window> ChangePasswordWC::makeWindow() {
    auto window = pf::ui::Window::create(
        {0, 0, kWidth, kHeight}, pf::ui::styleTitled | pf::ui::styleClosable | pf::ui::styleMiniaturizable);
    window->setIdentifier(kWindowName);
    auto content = window->contentView();
    const double width = kWidth - 2 * kMargin;
    auto title = dialogParts::label("changePsdTitleLb", {kMargin, 360, width, 28});
    auto prompt = dialogParts::label("promptLb", {kMargin, 316, width, 40});
    // The three fields are 48 points apart and 36 high, which leaves 12 between them; a taller
    // kFieldHeight needs new y values here.
    auto oldField = secureField("oldPsdTF", 268);
    auto newField = secureField("newPsdTF", 220);
    auto confirm = secureField("confirmPsdTF", 172);
    auto rules = dialogParts::label("rulesPromptLb", {kMargin, 112, width, 52});
    auto save = dialogParts::button("saveBtn", {kMargin, 48, width, 40}, dialogParts::ButtonRole::primary);
    for (const std::shared_ptr<pf::ui::View>& part : std::initializer_list<std::shared_ptr<pf::ui::View>>{
             title, prompt, oldField, newField, confirm, rules, save})
        content->addSubview(part);
    m_changePsdTitleLb = title;
    m_promptLb = prompt;
    m_oldPsdTF = oldField;
    m_newPsdTF = newField;
    m_confirmPsdTF = confirm;
    m_rulesPromptLb = rules;
    m_saveBtn = save;
    return window;
}

void ChangePasswordWC::windowDidLoad() {
    WindowController::windowDidLoad();
    auto own = window();
    CustomWindowController::floatKeepingClose(*own);
    if (auto content = own->contentView())
        content->ensureLayer().setBackgroundColor(pf::ui::Color::whiteColor());

    // Both the language handler and the save tap hold the window controller weakly, so neither
    // keeps it alive; the handler does nothing once it is gone.
    auto weak = pf::weakSelf(this);
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak](const pf::Notification&) {
            if (auto self = weak.lock()) self->changeLanguage();
        });
    // Sets the first texts, since the notification comes only with a later change. It runs before
    // the check of the controls below, so the texts are there even if the form is not bound.
    changeLanguage();

    auto oldField = oldPsdTF();
    auto newField = newPsdTF();
    auto confirm = confirmPsdTF();
    auto save = saveBtn();
    // The form is bound as a whole or not at all: the enabling rule needs all three fields and the
    // button.
    if (!oldField || !newField || !confirm || !save) return;
    dialogParts::enableWhenPasswordsTyped(*oldField, *newField, *confirm, *save, m_disposeBag);
    pf::rx::onTap(save, weak, m_disposeBag, &ChangePasswordWC::save);
}

// Only placeholders change in the three fields, so a password being typed survives a change of
// language.
void ChangePasswordWC::changeLanguage() {
    if (auto label = changePsdTitleLb()) label->setStringValue(homeTexts::text("cp_wintitle"));
    if (auto label = promptLb()) label->setStringValue(homeTexts::text("cp_alert"));
    if (auto field = oldPsdTF()) field->setPlaceholderString(homeTexts::text("cp_oldpsdplaceholder"));
    if (auto field = newPsdTF()) field->setPlaceholderString(homeTexts::text("cp_newpsdplaceholder"));
    if (auto field = confirmPsdTF()) field->setPlaceholderString(homeTexts::text("cp_confirmpsd"));
    if (PasswordChange::isStrengthCheckEnabled()) getPasswordPolicy();
    if (auto button = saveBtn()) button->setTitle(homeTexts::text("cp_save"));
}

void ChangePasswordWC::getPasswordPolicy() {
    const std::string rules = PasswordChange::rulesText();
    if (auto label = rulesPromptLb()) label->setStringValue(rules);
}

void ChangePasswordWC::clearInfo() {
    (void)window(); // the outlets exist once the window is loaded
    // Only what was typed is removed; the placeholders and the rules line stay as they are.
    for (const auto& field : {oldPsdTF(), newPsdTF(), confirmPsdTF()})
        if (field) field->setStringValue("");
}

void ChangePasswordWC::save() {
    auto oldField = oldPsdTF();
    auto newField = newPsdTF();
    auto confirm = confirmPsdTF();
    if (!oldField || !newField || !confirm) return;
    // The new password is copied once and that copy is used for both the change and the
    // remembering, so what is remembered is exactly what was accepted, even if the field changes
    // meanwhile.
    const std::string newPassword = newField->stringValue();
    // A returned text is the reason for refusal, and an empty result means the password was
    // changed. On refusal all three fields keep their text, so the user can correct one entry
    // without typing the others again, and the remembered password is not touched.
    if (auto refused = PasswordChange::save(oldField->stringValue(), newPassword, confirm->stringValue()))
        return showNotice(*refused);
    // Unlike the sign-in's page (whose login window remembers the password and hides the page),
    // this window remembers it itself and stays open: the next change and the next automatic
    // sign-in need the password the service now holds.
    if (RememberedPassword::remember(newPassword) != toolsFile::keychainStatus::success)
        DDlogWrapper::info("ChangePasswordWC: the new password could not be remembered");
    // Reached even when remembering failed, which is only logged: the password has been changed by
    // then, so the user is told of success either way.
    showNotice(homeTexts::text("cp_successed"));
    // The old field keeps its text here; the sign-in's page empties all three.
    newField->setStringValue("");
    // With these two fields emptied, a further change needs a new password and its confirmation
    // typed afresh.
    confirm->setStringValue("");
}

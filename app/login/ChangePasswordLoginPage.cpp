// ChangePasswordLoginPage: its nib, texts, the form binding and the save steps.
#include "app/login/ChangePasswordLoginPage.h"

#include "app/bridge/PasswordChange.h"
#include "app/login/LoginPageParts.h"
#include "app/login/LoginTexts.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/ProgressHUD.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Storyboard.h"

namespace {

constexpr double kMargin = 40;
constexpr double kFieldHeight = 36;

// Fixes the table to "home", so this page shares its captions with the other users of that table.
std::string homeText(std::string_view key) {
    return loginTexts::text(key, "home");
}

void showNotice(const std::string& text) {
    ProgressHUD::show(text, "", ProgressHUDMode::text, ProgressHUDStyle::dark, ProgressHUDMaskType::clear,
                      ProgressHUDPosition::center, true);
}

} // namespace

// Construction and loading are separate steps: the protected constructor rules out make_shared,
// and loadContent runs once a shared pointer owns the page. The texts and bindings are not made
// here but in setUpAtFirstDraw.
std::shared_ptr<ChangePasswordLoginPage> ChangePasswordLoginPage::create(pf::ui::Rect frame) {
    std::shared_ptr<ChangePasswordLoginPage> page(new ChangePasswordLoginPage(frame));
    page->loadContent();
    return page;
}

ChangePasswordLoginPage::~ChangePasswordLoginPage() {
    m_disposeBag = pf::rx::DisposeBag(); // the bindings end before the outlets' views go
}

void ChangePasswordLoginPage::registerNib() {
    pf::ui::Nib::registerNib("ChangePasswordLoginPage", [](pf::ui::Responder& owner) {
        // For an owner of another type the cast gives null; the layout then falls back to 420 ×
        // 560 and the outlets stay untouched.
        auto* page = dynamic_cast<ChangePasswordLoginPage*>(&owner);
        const pf::ui::Rect bounds = page ? page->bounds() : pf::ui::Rect{0, 0, 420, 560};
        const double w = bounds.width();
        // One margin on each side: a page 420 wide gives fields of 420 - 2 * 40 = 340.
        const double fieldWidth = w - 2 * kMargin;
        auto content = pf::ui::View::create({0, 0, w, bounds.height()});
        auto title = dialogParts::label("changePsdTitleLb", {kMargin, 40, fieldWidth, 28});
        auto prompt = dialogParts::label("promptLb", {kMargin, 76, fieldWidth, 40});
        auto oldField = loginParts::secureField("oldPsdTF", {kMargin, 128, fieldWidth, kFieldHeight});
        auto newField = loginParts::secureField("newPsdTF", {kMargin, 176, fieldWidth, kFieldHeight});
        auto confirm = loginParts::secureField("confirmPsdTF", {kMargin, 224, fieldWidth, kFieldHeight});
        auto rules = dialogParts::label("rulesPromptLb", {kMargin, 268, fieldWidth, 48});
        auto save =
            dialogParts::button("saveBtn", {kMargin, 328, fieldWidth, 40}, dialogParts::ButtonRole::primary);
        // The list's type is spelled out because labels, fields and the button have different
        // pointer types, from which a bare braced list could not deduce a common one.
        for (const auto& part : std::initializer_list<std::shared_ptr<pf::ui::View>>{
                 title, prompt, oldField, newField, confirm, rules, save})
            content->addSubview(part);
        if (page) {
            page->m_changePsdTitleLb = title;
            page->m_promptLb = prompt;
            page->m_oldPsdTF = oldField;
            page->m_newPsdTF = newField;
            page->m_confirmPsdTF = confirm;
            page->m_rulesPromptLb = rules;
            page->m_saveBtn = save;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

void ChangePasswordLoginPage::changeLanguage() {
    if (auto label = changePsdTitleLb()) label->setStringValue(homeText("cp_wintitle"));
    if (auto label = promptLb()) label->setStringValue(homeText("cp_alert"));
    if (auto field = oldPsdTF()) field->setPlaceholderString(homeText("cp_oldpsdplaceholder"));
    if (auto field = newPsdTF()) field->setPlaceholderString(homeText("cp_newpsdplaceholder"));
    if (auto field = confirmPsdTF()) field->setPlaceholderString(homeText("cp_confirmpsd"));
    // With the check disabled the rules label is left as it is, neither filled nor emptied.
    if (PasswordChange::isStrengthCheckEnabled()) getPasswordPolicy();
    if (auto button = saveBtn()) button->setTitle(homeText("cp_save"));
}

void ChangePasswordLoginPage::getPasswordPolicy() {
    const std::string rules = PasswordChange::rulesText();
    if (auto label = rulesPromptLb()) label->setStringValue(rules);
}

void ChangePasswordLoginPage::clearInfo() {
    // The outlets are locked afresh and null ones skipped, so a call before the nib is loaded does
    // nothing.
    for (const auto& field : {oldPsdTF(), newPsdTF(), confirmPsdTF()})
        if (field) field->setStringValue("");
}

// The texts are set before the outlets are tested, so they appear even when a control is absent.
// The form binding takes references to all four controls, so one missing control means that
// neither binding is made.
void ChangePasswordLoginPage::setUpAtFirstDraw() {
    loginParts::whiteBackground(view());
    changeLanguage();
    auto oldField = oldPsdTF();
    auto newField = newPsdTF();
    auto confirm = confirmPsdTF();
    auto save = saveBtn();
    if (!oldField || !newField || !confirm || !save) return;
    dialogParts::enableWhenPasswordsTyped(*oldField, *newField, *confirm, *save, m_disposeBag);
    // The binding lives in the page's own dispose bag; a strong pointer to the page in it would
    // form a cycle and keep the page from ever being destroyed, hence the weak one.
    pf::rx::onTap(save, pf::weakSelf(this), m_disposeBag, &ChangePasswordLoginPage::save);
}

// PasswordChange::save hands back a notice text when it refuses and nothing when the password was
// changed. A refusal returns early, so the callback does not run and the typed text stays for
// another try. After a success the order is callback, notice, emptied fields. The callback is
// optional and is run from a local copy, so replacing the member during the call does not destroy
// the function being run.
void ChangePasswordLoginPage::save() {
    auto oldField = oldPsdTF();
    auto newField = newPsdTF();
    auto confirm = confirmPsdTF();
    if (!oldField || !newField || !confirm) return;
    // Taken as a copy, so the callback gets the very text that was submitted, whatever happens to
    // the field in the meantime.
    const std::string newPassword = newField->stringValue();
    if (auto refused = PasswordChange::save(oldField->stringValue(), newPassword, confirm->stringValue()))
        return showNotice(*refused);
    auto self = shared_from_this(); // the callback may hide the page
    // Unlike the change-password window, the page leaves remembering the new password to the
    // login window, which also hides it, and empties all three fields.
    if (auto told = changePasswordSuccess) told(newPassword);
    showNotice(homeText("cp_successed"));
    clearInfo();
}

// Both mouse handlers are empty and leave out the base class, so a click that reaches the page
// itself is consumed here.
void ChangePasswordLoginPage::mouseDown(const pf::ui::Event&) {}

void ChangePasswordLoginPage::mouseUp(const pf::ui::Event&) {}

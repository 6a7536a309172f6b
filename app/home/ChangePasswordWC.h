// ChangePasswordWC: the change-password window of a signed-in user: old password, new password
// and its confirmation, the service's password rules, and a save button usable only while all
// three fields hold text. Saving checks, in this order, the old password against the one
// remembered for the current server kind (RememberedPassword's rule), the confirmation, the
// service's policy (unless the setting "passwordStrengthCheckEnabled" holds false), then has the
// engine change the password; every outcome shows as a notice. After a change the remembered
// password becomes the new one. windowCenter makes it once (changePasswordWindow); it is opened
// by the profile window and by the password-expiry alert (ChangePasswordSeam) and never closes
// itself. Texts come from the table "home". Main thread only.
#pragma once

#include <memory>

#include "app/widgets/ChangePasswordSeam.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WindowController.h"

class ChangePasswordWC : public pf::ui::WindowController, public ChangePasswordSeam {
public:
    static constexpr const char* kWindowName = "changePasswordWindow";

    static std::shared_ptr<ChangePasswordWC> create();
    ~ChangePasswordWC() override;

    // Floating, without miniaturise and zoom buttons, white; the language observation and the
    // texts; the save button's enabling and its binding to the save steps.
    void windowDidLoad() override;
    // Title, prompt, placeholders, the rules (unless the strength check is off: the rules line
    // then keeps its text) and the save title.
    void changeLanguage() override;
    // Empties the old, new and confirmation fields.
    void clearInfo() override;
    // The rules line from the service's current policy, whatever the setting says.
    void getPasswordPolicy();

    // Outlets; null before the window is loaded.
    std::shared_ptr<pf::ui::TextField> changePsdTitleLb() const { return m_changePsdTitleLb.lock(); }
    std::shared_ptr<pf::ui::TextField> promptLb() const { return m_promptLb.lock(); }
    std::shared_ptr<pf::ui::TextField> oldPsdTF() const { return m_oldPsdTF.lock(); }
    std::shared_ptr<pf::ui::TextField> newPsdTF() const { return m_newPsdTF.lock(); }
    std::shared_ptr<pf::ui::TextField> confirmPsdTF() const { return m_confirmPsdTF.lock(); }
    std::shared_ptr<pf::ui::TextField> rulesPromptLb() const { return m_rulesPromptLb.lock(); }
    std::shared_ptr<QNSTAnswerButton> saveBtn() const { return m_saveBtn.lock(); }

protected:
    ChangePasswordWC() = default;
    // The window "changePasswordWindow" with its controls.
    std::shared_ptr<pf::ui::Window> makeWindow() override;

private:
    void save();

    std::weak_ptr<pf::ui::TextField> m_changePsdTitleLb;
    std::weak_ptr<pf::ui::TextField> m_promptLb;
    std::weak_ptr<pf::ui::TextField> m_oldPsdTF;
    std::weak_ptr<pf::ui::TextField> m_newPsdTF;
    std::weak_ptr<pf::ui::TextField> m_confirmPsdTF;
    std::weak_ptr<pf::ui::TextField> m_rulesPromptLb;
    std::weak_ptr<QNSTAnswerButton> m_saveBtn;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    pf::rx::DisposeBag m_disposeBag;
};

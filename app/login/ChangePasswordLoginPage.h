// ChangePasswordLoginPage: the overlay of the login window on which a user whose password has
// expired sets a new one before signing in again: old password, new password and its
// confirmation, the service's password rules, and a save button enabled only while all three
// fields hold text. Saving checks, in this order, the old password against the one remembered
// for the current server kind (RememberedPassword's rule), the confirmation, the service's
// password policy (unless the setting "passwordStrengthCheckEnabled" holds false), then has the
// engine change the password; each failure shows its notice and keeps the fields. On success
// the login window's `changePasswordSuccess` receives the new password. Each page makes its
// bindings at its first drawing. Clicks on its background reach no view below it. Texts come
// from the table "home". Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/core/NibView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/TextField.h"

class ChangePasswordLoginPage : public NibView {
public:
    static std::shared_ptr<ChangePasswordLoginPage> create(pf::ui::Rect frame = {});
    // Registers the nib "ChangePasswordLoginPage".
    static void registerNib();
    ~ChangePasswordLoginPage() override;

    // Title, prompt, placeholders, the save title and, unless the strength check is disabled,
    // the rules of the engine's current policy.
    void changeLanguage();
    // The rules line from the engine's current policy.
    void getPasswordPolicy();
    // Empties the old, new and confirmation fields, in that order.
    void clearInfo();

    void mouseDown(const pf::ui::Event& event) override;
    void mouseUp(const pf::ui::Event& event) override;

    // Set by the login window: run with the new password after the engine changed it, before
    // the success notice.
    std::function<void(const std::string&)> changePasswordSuccess;

    // Outlets; null before the nib is loaded.
    std::shared_ptr<pf::ui::TextField> changePsdTitleLb() const { return m_changePsdTitleLb.lock(); }
    std::shared_ptr<pf::ui::TextField> promptLb() const { return m_promptLb.lock(); }
    std::shared_ptr<pf::ui::TextField> oldPsdTF() const { return m_oldPsdTF.lock(); }
    std::shared_ptr<pf::ui::TextField> newPsdTF() const { return m_newPsdTF.lock(); }
    std::shared_ptr<pf::ui::TextField> confirmPsdTF() const { return m_confirmPsdTF.lock(); }
    std::shared_ptr<pf::ui::TextField> rulesPromptLb() const { return m_rulesPromptLb.lock(); }
    std::shared_ptr<QNSTAnswerButton> saveBtn() const { return m_saveBtn.lock(); }

protected:
    explicit ChangePasswordLoginPage(pf::ui::Rect frame) : NibView(frame) {}
    // At the first drawing: the white background, the texts, the save button's enabling and
    // its binding to the save steps.
    void setUpAtFirstDraw() override;

private:
    // The save steps; the first failing check shows its notice and ends them.
    void save();

    std::weak_ptr<pf::ui::TextField> m_changePsdTitleLb;
    std::weak_ptr<pf::ui::TextField> m_promptLb;
    std::weak_ptr<pf::ui::TextField> m_oldPsdTF;
    std::weak_ptr<pf::ui::TextField> m_newPsdTF;
    std::weak_ptr<pf::ui::TextField> m_confirmPsdTF;
    std::weak_ptr<pf::ui::TextField> m_rulesPromptLb;
    std::weak_ptr<QNSTAnswerButton> m_saveBtn;
    pf::rx::DisposeBag m_disposeBag; // the form binding and the save button's
};

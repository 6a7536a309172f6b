// NeedPasswordWindow: the meeting-password prompt. When the service ends a join because the
// meeting needs a password, the call end brings it forward with the meeting's number and the
// display name (MeetingPasswordSeam); the user types the password and confirms, and the prompt
// joins again: as the signed-in user with the number and the password apart, else as a guest
// of the private server (without an address nothing happens and the prompt stays) or of the
// cloud. The confirm button is usable when the prompt first shows and, from the first edit on,
// only while the field holds text. windowCenter makes it once from the nib
// "NeedPasswordWindow". Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/bridge/MeetingPasswordSeam.h"
#include "app/widgets/CustomWindowController.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/TextField.h"

class NeedPasswordWindow : public CustomWindowController, public MeetingPasswordSeam {
public:
    static constexpr const char* kNibName = "NeedPasswordWindow";

    static std::shared_ptr<NeedPasswordWindow> create();
    // Registers the nib: the title "passwordTitleLb", the field "passwordTf" and the confirm
    // button "passwordBtn".
    static void registerNib();

    void setConfInfo(const std::string& meetingNumber, const std::string& displayName) override;
    const std::string& meetingNumber() const { return m_meetingNumber; }
    const std::string& disPlayName() const { return m_disPlayName; }

    // White, floating, without zoom and miniaturise buttons; texts (again on
    // "changeLanguage"); the field's text bound to the confirm button, which then starts
    // usable; taps confirm.
    void windowDidLoad() override;
    // Centred on the main window; the texts in the UI language.
    void changeLanguage();

    // Outlets; null before the window is loaded.
    std::shared_ptr<pf::ui::TextField> passwordTitleLb() const { return m_passwordTitleLb.lock(); }
    std::shared_ptr<pf::ui::TextField> passwordTf() const { return m_passwordTf.lock(); }
    std::shared_ptr<QNSTAnswerButton> passwordBtn() const { return m_passwordBtn.lock(); }

protected:
    NeedPasswordWindow() : CustomWindowController(kNibName) {}

private:
    void confirm();
    // The guest join of a user who is not signed in; false when there is no server to join.
    bool joinAsGuest(const std::string& password);

    std::weak_ptr<pf::ui::TextField> m_passwordTitleLb;
    std::weak_ptr<pf::ui::TextField> m_passwordTf;
    std::weak_ptr<QNSTAnswerButton> m_passwordBtn;
    std::string m_meetingNumber;
    std::string m_disPlayName;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    pf::rx::DisposeBag m_disposeBag; // last: the subscriptions end first
};

// LeaveWC: the host's leave dialog: cancel, end the meeting for everybody, or leave it. The
// in-call view makes one, shows it when the host hangs up or quits during a meeting and then
// asks isNeedHideTerminateBtn(). Each button orders the window out (it is never closed), after
// kp_terminateConference or kp_leaveConference for the two meeting buttons. Texts come from
// the table "leavewc" and follow "changeLanguage". Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/widgets/CustomWindowController.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/TextField.h"

class LeaveWC : public CustomWindowController {
public:
    static constexpr const char* kNibName = "LeaveWC";

    static std::shared_ptr<LeaveWC> create(std::string nibName = kNibName);

    // Re-reads the window title and the four texts, then centres the window over the main window.
    void changeLanguage();
    // Hides the end-for-all button when the setting "meetingType" is the text "p2p" (a
    // point-to-point call has nothing to end for others); shows it otherwise, also when the
    // setting is missing or not text.
    void isNeedHideTerminateBtn();

    // Outlets; null before the window is loaded.
    std::shared_ptr<pf::ui::TextField> contentLb() const { return m_contentLb.lock(); }
    std::shared_ptr<QNSTAnswerButton> cancelBtn() const { return m_cancelBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> terminateBtn() const { return m_terminateBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> leaveBtn() const { return m_leaveBtn.lock(); }

    // Floating level, no title-bar buttons, the language observation and texts, the buttons in
    // their normal look, then the three taps.
    void windowDidLoad() override;

protected:
    explicit LeaveWC(std::string nibName) : CustomWindowController(std::move(nibName)) {}
    // The question above the three buttons.
    std::shared_ptr<pf::ui::Window> makeWindow() override;

private:
    void orderOut();

    std::weak_ptr<pf::ui::TextField> m_contentLb;
    std::weak_ptr<QNSTAnswerButton> m_cancelBtn;
    std::weak_ptr<QNSTAnswerButton> m_terminateBtn;
    std::weak_ptr<QNSTAnswerButton> m_leaveBtn;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    pf::rx::DisposeBag m_disposeBag;
};

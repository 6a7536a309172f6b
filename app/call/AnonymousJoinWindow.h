// AnonymousJoinWindow: the guest-join window of a meeting link. It shows the link's meeting
// number, asks for a display name (kept free of < > % " and to 32 characters as typed), offers
// switches that keep the camera or the microphone off, and joins as a guest of the link's
// server: secure unless the link's "protocol" is "http", port 0 when the link's "port" is no
// unsigned 32-bit number. The join also orders the login window out ("CLOSELOGINWINDOW").
// The web-link handling brings the window forward and fills it (GuestJoinWindowSeam).
// windowCenter makes it once from the nib "AnonymousJoinWindow". Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/core/GuestJoinWindowSeam.h"
#include "app/core/modifiedTextFieldBorderColor.h"
#include "app/widgets/CustomWindowController.h"
#include "app/widgets/JoinFormDevices.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

class AnonymousJoinWindow : public CustomWindowController, public GuestJoinWindowSeam {
public:
    static constexpr const char* kNibName = "AnonymousJoinWindow";

    static std::shared_ptr<AnonymousJoinWindow> create();
    // Registers the nib: the title line, the meeting number, the name field, the two
    // switches and the cancel and join buttons, each named after its outlet.
    static void registerNib();

    // The link's query ("server", "port", "confid", "password", "protocol"); the number line
    // shows "confid" (empty without). Loads the window when needed.
    void setInfo(const std::map<std::string, std::string>& query) override;
    const std::map<std::string, std::string>& confDic() const { return m_confDic; }

    // White, floating, only the close button; the join dialog ordered out; texts, switches and
    // the engine's camera and microphone from the settings (again on "changeLanguage"); the
    // bindings of the name field and the four buttons.
    void windowDidLoad() override;
    // Texts in the UI language, then (not with `keep`) the engine's camera and microphone and
    // both switches back to the stored settings. On "changeLanguage" the camera and microphone
    // are left alone while the window is off screen or a meeting runs.
    void changeLanguage(DeviceSwitches devices = DeviceSwitches::apply);

    // Outlets; null before the window is loaded.
    std::shared_ptr<pf::ui::TextField> meetingTitleLb() const { return m_meetingTitleLb.lock(); }
    std::shared_ptr<pf::ui::TextField> meetingNum() const { return m_meetingNum.lock(); }
    std::shared_ptr<modifiedTextFieldBorderColor> nameTF() const { return m_nameTF.lock(); }
    std::shared_ptr<QNSTAnswerButton> cancelBtn() const { return m_cancelBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> joinBtn() const { return m_joinBtn.lock(); }
    std::shared_ptr<pf::ui::Button> enableCameraBtn() const { return m_enableCameraBtn.lock(); }
    std::shared_ptr<pf::ui::Button> enableMicPhoneBtn() const { return m_enableMicPhoneBtn.lock(); }

protected:
    AnonymousJoinWindow() : CustomWindowController(kNibName) {}

private:
    void allRxActions();
    void join();
    std::string value(const char* key) const;

    std::weak_ptr<pf::ui::TextField> m_meetingTitleLb;
    std::weak_ptr<pf::ui::TextField> m_meetingNum;
    std::weak_ptr<modifiedTextFieldBorderColor> m_nameTF;
    std::weak_ptr<QNSTAnswerButton> m_cancelBtn;
    std::weak_ptr<QNSTAnswerButton> m_joinBtn;
    std::weak_ptr<pf::ui::Button> m_enableCameraBtn;
    std::weak_ptr<pf::ui::Button> m_enableMicPhoneBtn;
    std::map<std::string, std::string> m_confDic;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    pf::rx::DisposeBag m_disposeBag; // last: the subscriptions end first
};

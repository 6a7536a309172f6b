// JoinMeetingWindow: the home window's join dialog. It hosts its own guest-join form (JoinPage,
// marked hosted by a dialog, its server row hidden) and drives it: join a meeting by number
// (join mode) or start one's own (start mode), a display name kept free of < > % " and to 32
// characters, camera and microphone muted at the start, the numbers joined lately, and the
// join with video or audio only through the bridge. Callers bring its window forward and then
// set the mode (JoinDialogSeam): the web-link handling, the sign-in's pending link, the home
// pages. Every refresh also puts the engine's camera and microphone back to the settings; during
// a meeting the call's camera and microphone buttons then follow what the engine does.
// windowCenter makes it once from the nib "JoinMeetingWindow". Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/core/JoinDialogSeam.h"
#include "app/login/JoinPage.h"
#include "app/widgets/CustomWindowController.h"
#include "app/widgets/JoinFormDevices.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rx/DisposeBag.h"

class JoinMeetingWindow : public CustomWindowController, public JoinDialogSeam {
public:
    static constexpr const char* kNibName = "JoinMeetingWindow";

    static std::shared_ptr<JoinMeetingWindow> create();
    // Registers the nib: a window whose content is a JoinPage ("joinPage") hosted by the dialog.
    static void registerNib();

    // join: the number field shows `number` and is fixed when one is given, editable when not;
    // initiate: the field is fixed and shows `number` or a text saying one is given at the
    // start. Closes the history list, refreshes the form and hides the name field (filled with
    // the account's display name) when the service does not let the name change. Loads the
    // window when needed.
    void setJoinMeetingMode(joinMeetingTypes type, const std::string& number) override;
    joinMeetingTypes joinType() const { return m_joinType; }
    const std::string& joinNumberId() const { return m_joinNumberId; }

    // Centred on the main window; texts for the mode; the number and the name refilled (the
    // last meeting name, else the computer's user name); the join buttons usable for the mode
    // and number; the audio-only button unless the service turned it off; the engine's camera
    // and microphone and both boxes from the settings (not with `keep`); the history button
    // when numbers are stored. Again on "changeLanguage", where the camera and microphone are
    // left alone while the dialog is off screen or a meeting runs.
    void changeLanguage(DeviceSwitches devices = DeviceSwitches::apply);
    // White, without miniaturise and zoom buttons, the server row hidden, the bindings made.
    void windowDidLoad() override;

    std::shared_ptr<JoinPage> joinPage() const { return m_joinPage.lock(); }

protected:
    JoinMeetingWindow() : CustomWindowController(kNibName) {}

private:
    enum class Media { video, audioOnly };
    void allRxActions();
    void bindNumberAndName(JoinPage& page);
    void bindButtons(JoinPage& page);
    void toggleHistory();
    void chooseHistoryNumber(const std::string& number);
    void showHistoryButtonForStoredNumbers();
    void applyJoinButtonStates();
    void applyDevices();
    void join(Media media);

    std::weak_ptr<JoinPage> m_joinPage; // the window owns it
    joinMeetingTypes m_joinType = joinMeetingTypes::join;
    std::string m_joinNumberId;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    pf::rx::DisposeBag m_disposeBag; // last: the subscriptions end first
};

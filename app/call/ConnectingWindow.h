// ConnectingWindow: the window that rings while a join or a call is placed. It shows one line,
// the meeting number or a text the caller gives, and rings (the call set-up style) until the
// call connects, fails or the user cancels. The join flows and the incoming-call window show
// it and start the ring through ConnectingWindowSeam; the bridge hides it again. Cancel stops the
// ring and hides the window, and nothing more: the join goes on. windowCenter makes it once
// from the nib "ConnectingWindow". Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/bridge/ConnectingWindowSeam.h"
#include "app/call/CallSetupWindow.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/TextField.h"

class ConnectingWindow : public CallSetupWindow, public ConnectingWindowSeam {
public:
    static constexpr const char* kNibName = "ConnectingWindow";

    static std::shared_ptr<ConnectingWindow> create();
    // Registers the nib "ConnectingWindow": the number line "confInfoLb" above the cancel
    // button "callendBtn".
    static void registerNib();

    // true: starts the ring unless it already plays, shows `text` (or the stored
    // "joinMeetingNumber") in the number line and titles the in-call window with the stored
    // "joinMeetingNumber" (making that window if needed), except during a call, whose window
    // keeps its own title; false: only stops the ring. A missing setting reads as the empty
    // text. The window's visibility is the caller's.
    void startMusic(bool start, const std::optional<std::string>& text) override;
    std::shared_ptr<pf::av::AudioPlayer> musicPlayer() const override { return ringPlayer(); }

    // Outlets; null before the window is loaded.
    std::shared_ptr<pf::ui::TextField> confInfoLb() const { return m_confInfoLb.lock(); }
    std::shared_ptr<QNSTAnswerButton> callendBtn() const { return m_callendBtn.lock(); }

    // The call set-up style, the cancel button's title (again on "changeLanguage") and its tap.
    void windowDidLoad() override;

protected:
    ConnectingWindow() : CallSetupWindow(kNibName) {}

private:
    void cancel();
    void applyTexts();

    std::weak_ptr<pf::ui::TextField> m_confInfoLb;
    std::weak_ptr<QNSTAnswerButton> m_callendBtn;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    pf::rx::DisposeBag m_disposeBag;
};

// InCallToolbar: the in-call view's top and bottom tool bars: every command control bound to
// buttonMethod, which finds the command by the sender's identity in a fixed order (the
// conference-card and statistics buttons have actions of their own); the device pickers and the
// "more" panel; the leave dialogs; and the bars' showing and hiding under the pointer, hidden ten
// seconds after they were last shown. Owned by the in-call view, which outlives it. Main thread
// only.
#pragma once

#include <memory>

#include "app/widgets/GeneralPromptWC.h"
#include "app/widgets/LeaveWC.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Event.h"

class VideoHomeViewController;

class InCallToolbar {
public:
    explicit InCallToolbar(VideoHomeViewController& view);
    ~InCallToolbar(); // cancels the pending hide
    InCallToolbar(const InCallToolbar&) = delete;
    InCallToolbar& operator=(const InCallToolbar&) = delete;

    // The state at set-up: the leave dialogs made, the bars meant to show, the pointer free.
    void setUp();
    // Binds the command controls; called once the scene has set the outlets.
    void bind();

    // ---- Commands ----
    void buttonMethod(pf::ui::Responder* sender);
    void showConfDetailWindowAction(pf::ui::Responder* sender);
    void openSignlWindowAction(pf::ui::Responder* sender);
    // The hang-up button: the end-or-leave window for the host (asked whether its end button
    // shows), else the leave prompt.
    void leave();
    // A quit request during a meeting: the end-or-leave window for the host, else the leave
    // prompt.
    void clickCloseInDockNtf();
    // The leave prompt closes, when it was ever loaded (the call's tear-down).
    void closeLeavePrompt();

    // ---- The bars ----
    void showToolBars();
    // The bars hide ten seconds from now, replacing a hide pending.
    void scheduleHiddenTool();
    // The bars hide ten seconds from now, besides a hide pending (the call start's).
    void hideToolBarsLater();
    // The bars hide, unless the pointer is held by another window or a device list is open.
    void hiddenTool();
    // News for the user while the bottom bar is hidden: the bars show (not while on hold) and
    // hide again ten seconds later.
    void revealForNews();
    void mouseEntered(const pf::ui::Event& event);
    void mouseMoved(const pf::ui::Event& event);
    void mouseExited(const pf::ui::Event& event);
    void mouseDown(const pf::ui::Event& event);

    // ---- State ----
    // The pointer came from another window: clicks and the hiding wait for its exit.
    bool isCanMove() const { return m_isCanMove; }
    // The bars are meant to be visible; a click toggles it.
    bool isShowButtomBg() const { return m_isShowButtomBg; }
    const std::shared_ptr<GeneralPromptWC>& leaveWindow() const { return m_leaveWindow; }
    const std::shared_ptr<LeaveWC>& leaveWc() const { return m_leaveWc; }

private:
    VideoHomeViewController& m_view;
    std::shared_ptr<GeneralPromptWC> m_leaveWindow; // the participant's leave prompt
    std::shared_ptr<LeaveWC> m_leaveWc;             // the host's end-or-leave window
    bool m_isCanMove = false;
    bool m_isShowButtomBg = false;
    pf::rx::DisposeBag m_bag; // the controls' taps, bound while loading
};

// InCallToolbar: the in-call view's top and bottom tool bars: every command control bound to
// buttonMethod, which finds the command by the sender's identity in a fixed order (the
// conference-card and statistics buttons have actions of their own); which buttons show, from
// the call's mode and the settings (ToolbarButtons); the device pickers, the "more" panel and
// the rename panel; the leave dialogs; and the bars' showing and hiding under the pointer, hidden
// ten seconds after they were last shown. It draws into its own views and asks its delegate (the
// in-call view) for the commands of the other parts. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/call/CameraDevicesView.h"
#include "app/call/DevicesView.h"
#include "app/video/InCallViews.h"
#include "app/video/ToolbarButtons.h"
#include "app/widgets/ChangeNameView.h"
#include "app/widgets/ConfInfoWidget.h"
#include "app/widgets/GeneralPromptWC.h"
#include "app/widgets/LeaveWC.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Button.h"
#include "platform/ui/Event.h"
#include "platform/ui/LayoutConstraint.h"

// What the tool bar asks of the other parts of the in-call view.
class InCallToolbarDelegate {
public:
    virtual ~InCallToolbarDelegate() = default;
    virtual bool isOnHold() const = 0;
    virtual bool isAudioOnly() const = 0;
    // The in-view notice of `key` for `seconds`, and the conference number for the web pages.
    virtual void showNotice(std::string_view key, std::int64_t seconds) = 0;
    virtual std::string confId() const = 0;
    // The commands of the other parts: the chat window, the layout, the selection and the pages,
    // the modes, the small video brought back and the tiles placed again.
    virtual void openChat(incall::ChatFrom from) = 0;
    virtual void switchLayout() = 0;
    virtual void cancelSelection() = 0;
    virtual void turnPage(int step) = 0;
    virtual void enterAudioMode() = 0;
    virtual void enterVideoMode() = 0;
    virtual void showLocalVideo() = 0;
    virtual void relayoutTiles() = 0;
    // A click on the video area in the lecture layout; the bars hiding close the message preview.
    virtual void pointAtLecturer() = 0;
    virtual void closePreview() = 0;
};

class InCallToolbar : public std::enable_shared_from_this<InCallToolbar> {
public:
    // The views the tool bar draws into (the window owns them).
    struct Views {
        std::weak_ptr<pf::ui::View> root; // the in-call view's own view: its window is the in-call window
        std::weak_ptr<pf::ui::View> topViewBg, buttomViewBg, menuViewBg;
        std::weak_ptr<QNSTAnswerButton> muteBtn, cameraBtn, shareBtn, meetingBtn, chatBtn;
        std::weak_ptr<pf::ui::Button> msgCount;
        std::weak_ptr<QNSTAnswerButton> videoLayoutBtn;
        std::weak_ptr<pf::ui::Button> handBtn;
        std::weak_ptr<QNSTAnswerButton> moreBtn, callendBtn;
        std::weak_ptr<pf::ui::Button> cancelVideo;
        std::weak_ptr<QNSTAnswerButton> switchAudioBtn, changeNameBtn;
        std::weak_ptr<pf::ui::Button> exitAudioBtn, showLocalBtn;
        std::weak_ptr<QNSTAnswerButton> voteBtn, inviteBtn;
        std::weak_ptr<pf::ui::Button> leftPageBtn, rightPageBtn, groupBtn;
        std::weak_ptr<QNSTAnswerButton> micDevicesBtn, cameraDevicesBtn, fullScreenBtn, confInfoBtn,
            signalBtn;
        std::weak_ptr<DevicesView> micDevicesView; // the pickers and their sizes
        std::weak_ptr<CameraDevicesView> cameraDevicesView;
        std::weak_ptr<pf::ui::LayoutConstraint> micConstraint, micWidthConstraint;
        std::weak_ptr<pf::ui::LayoutConstraint> videoConstraint, videoWidthConstraint;
        std::weak_ptr<ChangeNameView> changeNameViewBg;
        std::weak_ptr<ConfInfoWidget> confInfoView; // the conference card and its size
        std::weak_ptr<pf::ui::LayoutConstraint> confInfoViewWidth, confInfoViewHeight;
    };

    static std::shared_ptr<InCallToolbar> create();
    ~InCallToolbar(); // cancels the pending hide
    InCallToolbar(const InCallToolbar&) = delete;
    InCallToolbar& operator=(const InCallToolbar&) = delete;
    // The views to draw into and the delegate, once the scene has made the views.
    void connect(Views views, std::weak_ptr<InCallToolbarDelegate> delegate);

    // The state at set-up: the leave dialogs made, the bars meant to show, the pointer free.
    void setUp();
    // Binds the command controls; called once the views are connected.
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
    // The program ends with nobody to answer the leave dialogs: the meeting is left as their
    // leave buttons leave it (the host leaves too; ending it for everyone stays the host's own
    // choice), and a dialog on screen goes.
    void leaveWithoutAsking();
    // At the call's tear-down, each in its turn: the leave prompt closes when it was ever loaded;
    // the card and the pickers close; the rename panel closes; the "more" panel closes.
    void closeLeavePrompt();
    void closePanels();
    void closeRenamePanel();
    void closeMenu();

    // ---- The buttons ----
    // The buttons `state` decides (within `scope`) shown or hidden, the others left as they are.
    void showButtons(const ToolbarState& state, ToolbarScope scope = ToolbarScope::state);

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
    InCallToolbar() = default;
    std::shared_ptr<InCallToolbarDelegate> delegate() const { return m_delegate.lock(); }
    std::shared_ptr<pf::ui::Window> inCallWindow() const;
    bool isOnHold() const;

    Views m_views;
    std::weak_ptr<InCallToolbarDelegate> m_delegate; // the in-call view, which owns this part
    std::shared_ptr<GeneralPromptWC> m_leaveWindow;  // the participant's leave prompt
    std::shared_ptr<LeaveWC> m_leaveWc;              // the host's end-or-leave window
    bool m_isCanMove = false;
    bool m_isShowButtomBg = false;
    pf::rx::DisposeBag m_bag; // the controls' taps, bound while loading
};

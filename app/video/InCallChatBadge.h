// InCallChatBadge: the meeting chat as the in-call view shows it: the chat button's title with
// the unread count once the meeting's conversation is joined, a three-second preview of a message
// received while the chat window is closed (under the "more" button), the chat's line on its
// service (out of reach, untrusted, back) while the chat window is closed, and the chat window
// opened from the chat button or the unread badge. The chat itself is reached through the chat
// seam; the tool bar, which shows the chat button, through the delegate. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/bridge/ChatServicesSeam.h"
#include "app/video/InCallViews.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

// What the chat badge asks of the other parts of the in-call view.
class InCallChatBadgeDelegate {
public:
    virtual ~InCallChatBadgeDelegate() = default;
    virtual bool isAudioOnly() const = 0;
    // News while the bottom bar is hidden: the bars show for a while.
    virtual void revealToolBarsForNews() = 0;
    // The tool bar's buttons as the call's mode and the joined chat now decide.
    virtual void showToolbarButtons() = 0;
    // The chat button alone as the joined chat now decides; the mode's buttons stay as they are.
    virtual void showChatButton() = 0;
};

class InCallChatBadge : public std::enable_shared_from_this<InCallChatBadge> {
public:
    // The views the chat badge draws into (the window owns them).
    struct Views {
        std::weak_ptr<QNSTAnswerButton> chatBtn;          // its title and state; the tool bar shows it
        std::weak_ptr<pf::ui::Button> msgCount;           // the unread badge
        std::weak_ptr<pf::ui::View> menuViewBg;           // the "more" panel, closed by the chat
        std::weak_ptr<QNSTAnswerButton> moreBtn;          // the preview's anchor
        std::weak_ptr<pf::ui::TextField> serviceNotice{}; // the chat service's line (none: not shown)
    };

    static std::shared_ptr<InCallChatBadge> create();
    // The views to draw into and the delegate, once the scene has made the views.
    void connect(Views views, std::weak_ptr<InCallChatBadgeDelegate> delegate);

    // The state between calls at set-up: the conversation not joined.
    void setUp() { m_isJoinHS = false; }
    // The preview's popover and its content (the meeting chat's, or a plain one while the chat is
    // absent: nothing then arrives to preview).
    void makePopover();

    // A message arrived: while the chat window is closed, the bars show, the unread count is
    // read again and the message is previewed for three seconds.
    void onMessageReciveData(const ChatMessagePreview& message);
    // The meeting's conversation was joined: the tool bar as the mode and the settings allow, and
    // the chat button with the unread count.
    void hsjoinSuccess();
    // The chat window of the meeting's group, front and refreshed. From the chat button (not the
    // unread badge) the button and the "more" panel are reset as well.
    void openChat(incall::ChatFrom from);
    // The participant leaves the meeting's chat (moved to another conference), when its button
    // shows: the chat button goes and the chat signs out. `caller` names the event in a log line
    // of a missing chat.
    void leaveChat(const char* caller);
    // The meeting ended: the conversation no longer joined, and nothing said of its service.
    void chatEnded();
    // The chat's line on its service; the empty line hides it.
    void showServiceNotice(const std::string& line);
    // The preview closed three seconds from now, if it still shows then.
    void hiddenPopover();
    // The preview closed now, if it shows.
    void closePreview();

    // ---- State ----
    // The chat window is open: set when a chat command opens it, cleared when it closes.
    bool isVisible() const { return m_isVisible; }
    void setIsVisible(bool visible) { m_isVisible = visible; }
    // The meeting's chat conversation was joined.
    bool isJoinHS() const { return m_isJoinHS; }
    const std::shared_ptr<pf::ui::Popover>& popover() const { return m_popover; }
    const std::shared_ptr<pf::ui::ViewController>& msgPopover() const { return m_msgPopover; }

    // Tests put the conversation's state without a chat service.
    void setIsJoinHSForTesting(bool joined) { m_isJoinHS = joined; }

private:
    InCallChatBadge() = default;
    std::shared_ptr<InCallChatBadgeDelegate> delegate() const { return m_delegate.lock(); }
    void showPreview(const ChatMessagePreview& message);
    void showUnread(const char* caller);

    Views m_views;
    std::weak_ptr<InCallChatBadgeDelegate> m_delegate; // the in-call view, which owns this part
    bool m_isVisible = false;
    bool m_isJoinHS = false;
    std::shared_ptr<pf::ui::Popover> m_popover;
    std::shared_ptr<pf::ui::ViewController> m_msgPopover; // the preview's content
};

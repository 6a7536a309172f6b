// InCallChatBadge: the meeting chat as the in-call view shows it: the chat button with the
// unread count once the meeting's conversation is joined, a three-second preview of a message
// received while the chat window is closed (under the "more" button), and the chat window opened
// from the chat button or the unread badge. The chat itself is reached through the chat seam.
// Owned by the in-call view, which outlives it. Main thread only.
#pragma once

#include <memory>

#include "app/bridge/ChatServicesSeam.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ViewController.h"

class VideoHomeViewController;

class InCallChatBadge {
public:
    explicit InCallChatBadge(VideoHomeViewController& view);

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
    enum class From { chatButton, unreadBadge };
    void openChat(From from);
    // The participant leaves the meeting's chat (moved to another conference): the chat button
    // goes and the chat signs out. `caller` names the event in a log line of a missing chat.
    void leaveChat(const char* caller);
    // The meeting ended: the conversation no longer joined.
    void chatEnded() { m_isJoinHS = false; }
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
    void showPreview(const ChatMessagePreview& message);
    void showUnread(const char* caller);

    VideoHomeViewController& m_view;
    bool m_isVisible = false;
    bool m_isJoinHS = false;
    std::shared_ptr<pf::ui::Popover> m_popover;
    std::shared_ptr<pf::ui::ViewController> m_msgPopover; // the preview's content
};

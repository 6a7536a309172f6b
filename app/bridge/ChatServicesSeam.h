// ChatServicesSeam: the meeting chat's services as the bridge, the panels and the in-call view
// use them: the chat sign-in's operations and the sign-out, the user's display name in the chat,
// the local chat stores that a sign-in empties, the chat listeners told of a call end, the chat
// window that the in-call view opens, refreshes and resets, and its unread count and message
// preview. It speaks in our own small types: only the meeting chat's area, which registers its
// services with seam::registerHandler, sees the messaging library. Callers find the services
// with seam::handler. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Forward.h"

class ChatSignInFacade;

// A received chat message as the in-call view's preview shows it.
struct ChatMessagePreview {
    std::string name;    // the sender's display name
    std::string content; // the message's text
};

// A listener of received chat messages (the in-call view's unread count).
class ChatMessageListener {
public:
    virtual ~ChatMessageListener() = default;
    virtual void onMessageReciveData(const ChatMessagePreview& message) = 0;
};

class ChatServicesSeam {
public:
    static constexpr const char* kSeamName = "meeting chat";
    virtual ~ChatServicesSeam() = default;

    // The messaging operations the meeting-chat sign-in drives (its sign-in names the meeting's
    // group, stored in StringClass beforehand), over the chat's own messaging facade.
    virtual std::shared_ptr<ChatSignInFacade> signInFacade() = 0;
    // Signs out of the messaging service; signed out already, nothing changes.
    virtual void logout() = 0;
    // The user's display name in the messaging service (the rename panel, the local site).
    virtual void changeUserDisplayName(const std::string& name) = 0;

    // Empties both local chat stores (messages and member mappings); a store that cannot be
    // read stays as it is.
    virtual void clearLocalStores() = 0;
    // The records removed from each local chat store.
    struct StoreCounts {
        std::size_t messages = 0; // stored chat messages
        std::size_t members = 0;  // stored member mappings
    };
    // Empties both local chat stores as clearLocalStores() does and says how many records each
    // lost; none when the stores do not count them.
    virtual std::optional<StoreCounts> purgeLocalStores() {
        clearLocalStores();
        return std::nullopt;
    }
    // Tells every chat listener that the call ended (the chat window closes).
    virtual void notifyCallEnd() = 0;

    // Received messages go to `listener` (held weakly) until it is removed.
    virtual void addListener(std::weak_ptr<ChatMessageListener> listener) = 0;
    virtual void removeListener(const std::shared_ptr<ChatMessageListener>& listener) = 0;

    // Shows the chat window of conversation `groupId`, made on first use; `onHidden` runs when
    // it is about to close.
    virtual void showChatWindow(const std::string& groupId, std::function<void()> onHidden) = 0;
    // Re-reads the meeting's chat option and host flag and reloads the history, when the window
    // was made.
    virtual void refreshChatWindow() = 0;
    // The call ended: private chat goes back to everyone, when the window was made.
    virtual void resetChatWindow() = 0;

    // The in-call view's chat badge and message preview: the number of unread stored messages
    // of conversation `conversationId`, and a new preview content (MsgCountPopover) whose
    // controller implements MessagePreviewContent.
    virtual std::int32_t getConversationUnreadMessageCount(const std::string& conversationId) = 0;
    virtual std::shared_ptr<pf::ui::ViewController> makeMsgCountPopover() = 0;
};

// The message preview's outlets: the sender's name and the text, and their width constraints.
class MessagePreviewContent {
public:
    virtual ~MessagePreviewContent() = default;
    virtual std::shared_ptr<pf::ui::TextField> nameTitle() const = 0;
    virtual std::shared_ptr<pf::ui::TextField> msgTitle() const = 0;
    virtual std::shared_ptr<pf::ui::LayoutConstraint> nameConstraint() const = 0;
    virtual std::shared_ptr<pf::ui::LayoutConstraint> msgConstraint() const = 0;
};

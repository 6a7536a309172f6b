// ChatServicesSeam: the meeting chat's services as the bridge and the in-call view use them:
// the messaging library's facade that the chat sign-in drives, the local chat stores that a
// sign-in empties, the chat listeners told of a call end, and the chat window that the in-call
// view opens, refreshes and resets. The meeting chat's area registers its services with
// seam::registerHandler; callers find them with seam::handler. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Forward.h"

class HSEngineObj;
class MessageBody;

// A listener of received chat messages (the in-call view's unread count).
class ChatMessageListener {
public:
    virtual ~ChatMessageListener() = default;
    virtual void onMessageReciveData(const MessageBody& message) = 0;
};

class ChatServicesSeam {
public:
    static constexpr const char* kSeamName = "meeting chat";
    virtual ~ChatServicesSeam() = default;

    // The messaging library's facade (the wrapper's hs_engine).
    virtual HSEngineObj& getHSEngine() = 0;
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
    // of conversation `conversationId` (the messaging facade's count), and a new preview
    // content (MsgCountPopover) whose controller implements MessagePreviewContent.
    virtual std::int32_t getConversationUnreadMessageCount(const std::string& conversationId) = 0;
    virtual std::shared_ptr<pf::ui::ViewController> makeMsgCountPopover() = 0;

    // The user's display name in the messaging service (the rename panel); by default the
    // facade's changeUserDisplayName.
    virtual void changeUserDisplayName(const std::string& name);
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

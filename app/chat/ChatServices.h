// ChatServices: the meeting chat's services as the areas below reach them (ChatServicesSeam):
// the sign-in's operations, sign-out and rename on the wrapper's facade, the purge of both local
// chat stores, the call-end broadcast on the wrapper's hub, the listeners of received messages,
// the chat window (made on first showing, given the wrapper's facade, messages and hub, and kept
// for the process) and the message preview's content. It is the display of the wrapper's notice
// of the chat service: the chat window shows the line while it is open, the call window
// otherwise. Registered by registerChatArea(). Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/bridge/ChatServicesSeam.h"
#include "app/chat/ChatCollaborators.h"

class hssdk;
class ChatPageWindowC;

class ChatServices : public ChatServicesSeam, public std::enable_shared_from_this<ChatServices> {
public:
    static std::shared_ptr<ChatServices> create(std::shared_ptr<hssdk> wrapper);
    ~ChatServices() override;

    std::shared_ptr<ChatSignInFacade> signInFacade() override;
    void logout() override;
    void changeUserDisplayName(const std::string& name) override;
    void clearLocalStores() override;
    std::optional<StoreCounts> purgeLocalStores() override;
    void notifyCallEnd() override;
    void addListener(std::weak_ptr<ChatMessageListener> listener) override;
    void removeListener(const std::shared_ptr<ChatMessageListener>& listener) override;
    void showChatWindow(const std::string& groupId, std::function<void()> onHidden) override;
    void refreshChatWindow() override;
    void resetChatWindow() override;
    std::int32_t getConversationUnreadMessageCount(const std::string& conversationId) override;
    std::shared_ptr<pf::ui::ViewController> makeMsgCountPopover() override;

    // What the chat window and its popovers are made with: the wrapper's facade, its messages of
    // the meeting conversation and its hub.
    ChatCollaborators collaborators() const;

private:
    // A seam listener as a hub listener (ChatServices.cpp).
    class ListenerBridge;
    explicit ChatServices(std::shared_ptr<hssdk> wrapper);
    // The notice's line where the person looks: in the chat window while it is open (chatOpen),
    // else in the call window.
    void showServiceNotice(bool chatOpen);

    std::shared_ptr<hssdk> m_wrapper;
    // The hub's registrations made for the seam's listeners, one per addListener call; the hub
    // holds them weakly.
    std::vector<std::shared_ptr<ListenerBridge>> m_bridges;
    std::shared_ptr<ChatPageWindowC> m_chatWindow;
    std::string m_noticeLine;   // the wrapper's notice, as last told
    std::string m_inCallNotice; // what the call window was last given
};

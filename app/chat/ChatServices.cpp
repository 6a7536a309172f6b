// ChatServices: each seam call done with the wrapper, the hub and the two stores.
#include "app/chat/ChatServices.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "app/chat/ChatEngineSignIn.h"
#include "app/chat/ChatPageWindowC.h"
#include "app/chat/HSManager.h"
#include "app/chat/MsgCountPopover.h"
#include "app/chat/LocalChatStore.h"
#include "app/chat/hssdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/InCallViewSeam.h"
#include "app/core/Seam.h"
#include "app/core/windowCenter.h"
#include "platform/foundation/RunLoop.h"

// A seam listener as a hub listener: it hears only received messages.
class ChatServices::ListenerBridge : public HSDelegate {
public:
    explicit ListenerBridge(std::weak_ptr<ChatMessageListener> listener) : m_listener(std::move(listener)) {}

    void onMessageReciveData(std::shared_ptr<MessageBody> message) override {
        auto listener = m_listener.lock();
        if (listener && message)
            listener->onMessageReciveData(ChatMessagePreview{message->name, message->content});
    }
    bool serves(const ChatMessageListener* listener) const {
        auto held = m_listener.lock();
        return held && held.get() == listener;
    }
    bool isGone() const { return m_listener.expired(); }

private:
    std::weak_ptr<ChatMessageListener> m_listener;
};

namespace {

// Selects every object of `store` and deletes each; a store that cannot be read stays as it is.
// The number actually deleted.
std::size_t empty(LocalChatStore& store) {
    std::size_t deleted = 0;
    store.selectEntity(std::nullopt, true, std::nullopt,
                       [&store, &deleted](const std::vector<std::shared_ptr<pf::store::ManagedObject>>& objects) {
                           for (const auto& object : objects)
                               store.deleteEntity(object, [&deleted] { ++deleted; }, nullptr);
                       },
                       nullptr);
    return deleted;
}

void notBuiltYet(const char* call) {
    DDlogWrapper::info(std::string("meeting chat: ") + call + ": the chat window's scene is not registered");
}

} // namespace

std::shared_ptr<ChatServices> ChatServices::create(std::shared_ptr<hssdk> wrapper) {
    auto services = std::shared_ptr<ChatServices>(new ChatServices(std::move(wrapper)));
    services->m_wrapper->serviceNotice()->setDisplay(
        [weak = std::weak_ptr<ChatServices>(services)](const std::string& line) {
            auto self = weak.lock();
            if (!self) return;
            self->m_noticeLine = line;
            auto page = self->m_chatWindow ? self->m_chatWindow->chatPage() : nullptr;
            self->showServiceNotice(page && page->isVisible());
        });
    return services;
}

ChatServices::ChatServices(std::shared_ptr<hssdk> wrapper) : m_wrapper(std::move(wrapper)) {}

ChatServices::~ChatServices() = default;

ChatCollaborators ChatServices::collaborators() const {
    return {m_wrapper->hs_engine(), m_wrapper->sessionMessagesShared(), m_wrapper->hub(), m_wrapper->unreadCount()};
}

std::shared_ptr<ChatSignInFacade> ChatServices::signInFacade() {
    return ChatEngineSignIn::create(m_wrapper->hs_engine(), m_wrapper->sessionMessagesShared(),
                                    {m_wrapper->signInRetry(), m_wrapper->subscriptionRetry()},
                                    m_wrapper->deliveriesShared(), m_wrapper->serviceNotice());
}

void ChatServices::logout() {
    m_wrapper->signInRetry()->stop("signed out of the chat service");
    m_wrapper->subscriptionRetry()->stop("signed out of the chat service");
    m_wrapper->logout();
}

void ChatServices::changeUserDisplayName(const std::string& name) {
    m_wrapper->getHSEngine().changeUserDisplayName(name);
}

void ChatServices::clearLocalStores() {
    (void)purgeLocalStores();
}

std::optional<ChatServicesSeam::StoreCounts> ChatServices::purgeLocalStores() {
    StoreCounts counts;
    counts.messages = empty(HSMessageManager::sharedInstance());
    counts.members = empty(KPUserIdManager::sharedInstance());
    return counts;
}

void ChatServices::notifyCallEnd() {
    m_wrapper->signInRetry()->stop("the call ended");
    m_wrapper->subscriptionRetry()->stop("the call ended");
    m_wrapper->serviceNotice()->signedOut();
    m_wrapper->hub()->delegates().send([](HSDelegate& listener) { listener.onCallEnd(); });
}

void ChatServices::addListener(std::weak_ptr<ChatMessageListener> listener) {
    std::erase_if(m_bridges, [](const std::shared_ptr<ListenerBridge>& b) { return b->isGone(); });
    auto bridge = std::make_shared<ListenerBridge>(std::move(listener));
    m_bridges.push_back(bridge);
    m_wrapper->hub()->addHSDelegate(bridge);
}

void ChatServices::removeListener(const std::shared_ptr<ChatMessageListener>& listener) {
    std::vector<std::shared_ptr<ListenerBridge>> removed;
    std::erase_if(m_bridges, [&](const std::shared_ptr<ListenerBridge>& bridge) {
        if (!bridge->serves(listener.get())) return false;
        removed.push_back(bridge);
        return true;
    });
    for (const auto& bridge : removed)
        m_wrapper->hub()->removeHSDelegate(bridge);
    // Deliveries posted before the removal still reach the listener: the bridges live until
    // they have run.
    if (!removed.empty()) pf::dispatchMain([keep = std::move(removed)] {});
}

void ChatServices::showChatWindow(const std::string& groupId, std::function<void()> onHidden) {
    if (!m_chatWindow) m_chatWindow = ChatPageWindowC::windowController(collaborators());
    auto page = m_chatWindow ? m_chatWindow->chatPage() : nullptr;
    if (!page) {
        notBuiltYet("showChatWindow");
        return;
    }
    page->setGroupStr(groupId);
    // The notice goes back to the call window as the chat window closes.
    page->setMsgHiddenBlock([weak = weak_from_this(), onHidden = std::move(onHidden)] {
        if (onHidden) onHidden();
        if (auto self = weak.lock()) self->showServiceNotice(false);
    });
    page->setIsVisible(true);
    m_chatWindow->showWindow();
    showServiceNotice(true);
}

void ChatServices::showServiceNotice(bool chatOpen) {
    auto page = m_chatWindow ? m_chatWindow->chatPage() : nullptr;
    if (page) page->showServiceNotice(chatOpen ? m_noticeLine : std::string());
    const std::string inCall = chatOpen ? std::string() : m_noticeLine;
    if (inCall == m_inCallNotice) return; // the call window is looked up only for a change
    m_inCallNotice = inCall;
    if (auto view =
            seam::content<InCallViewSeam>(windowCenter::Window::videoHomeWindow, "chat service notice"))
        view->showChatServiceNotice(inCall);
}

void ChatServices::refreshChatWindow() {
    if (auto page = m_chatWindow ? m_chatWindow->chatPage() : nullptr) page->refresh();
}

void ChatServices::resetChatWindow() {
    if (auto page = m_chatWindow ? m_chatWindow->chatPage() : nullptr) page->callend();
}

std::int32_t ChatServices::getConversationUnreadMessageCount(const std::string& conversationId) {
    // The joined conversation's is kept as messages come and are read: the badge asks for each
    // message, and counting the history each time cost the square of a burst's length.
    if (auto kept = m_wrapper->unreadCount()->count(conversationId))
        return static_cast<std::int32_t>(std::min<std::int64_t>(*kept, std::numeric_limits<std::int32_t>::max()));
    return m_wrapper->getHSEngine().getConversationUnreadMessageCount(conversationId);
}

std::shared_ptr<pf::ui::ViewController> ChatServices::makeMsgCountPopover() {
    return MsgCountPopover::create();
}

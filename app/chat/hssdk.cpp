// The messaging wrapper: the library's start-up and the main-thread effects of its events. The
// event relay is the facade's delegate; on the library's event thread it only takes the event's
// object and posts once to the main queue: a block that finds the wrapper there (weakly held, so
// it is only locked on main), or, for the listeners' events, the hub's own deliveries. Each post
// holds its bytes in the delivery window until it has run, and the relay waits for room there
// first.
#include "app/chat/hssdk.h"

#include <limits>
#include <utility>

#include "app/core/DDlogWrapper.h"
#include "app/core/InCallViewSeam.h"
#include "app/core/LogFolders.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/windowCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ProcessGlobal.h"
#include "platform/foundation/RunLoop.h"

namespace {

constexpr std::uint64_t kLogLevel = 1;                // the facade's message level
constexpr unsigned kLogFileBytes = 20 * 1024 * 1024;  // each of the library's log files
// What an event's delivery holds besides its texts: its model, the posted blocks, the hub's copies.
constexpr std::size_t kEventBytes = 256;

std::size_t bytesOf(const std::shared_ptr<MessageBody>& message) {
    if (!message) return kEventBytes;
    return kEventBytes + message->groupId.size() + message->content.size() + message->from.size() +
           message->time.size() + message->receiveId.size() + message->receiveName.size() +
           message->name.size() + message->externalInfo.size();
}

std::size_t bytesOf(const std::shared_ptr<HSError>& error) {
    if (!error) return kEventBytes;
    std::size_t bytes =
        kEventBytes + error->action.size() + error->msg.size() + error->reason.size() + error->msgId.size();
    for (const std::string& argument : error->args)
        bytes += argument.size();
    return bytes;
}

std::size_t bytesOf(const std::shared_ptr<HSGroupMemberInfo>& member) {
    if (!member) return kEventBytes;
    return kEventBytes + member->groupId.size() + member->name.size() + member->hsuserId.size() +
           member->kpuserId.size() + member->imageUrl.size();
}

// Whether `error` is the chat service's refusal of a sign-in for want of room: the library's
// error type of a failed login or account request, with the service's 503. The library fails
// the requests it still waits for with 503 too when the connection drops or it signs out, with
// the text "reject": those it connects again itself, or were meant.
bool refusedForRoom(const HSError& error) {
    return error.type == HSError::kSignInFailed && error.code == 503 && error.msg != "reject";
}

// What the notice hears of: the connection's troubles, and the sign-in's (it tells a refusal by
// the service from the library's own).
bool noticeHearsOf(const HSError& error) {
    return error.type == HSError::kConnectionLost || error.type == HSError::kConnectFailed ||
           error.type == HSError::kSignInFailed || error.type == HSError::kHiFailed;
}

// The same for a subscription (the service's topics at their bound); a group's only: the
// meeting's conversation is the one the program subscribes itself.
bool subscriptionRefusedForRoom(const HSError& error) {
    constexpr std::uint64_t kSubscribeFailed = 6;
    return error.type == kSubscribeFailed && error.code == 503 && error.msg != "reject" &&
           error.topic.rfind("grp", 0) == 0;
}

} // namespace

class hssdk::EventRelay : public HSEngineDelegate {
public:
    EventRelay(std::weak_ptr<hssdk> wrapper, std::weak_ptr<HSEngineObj> engine,
               std::shared_ptr<ChatSessionMessages> session, std::shared_ptr<UnreadCount> unread,
               std::shared_ptr<HSManager> hub, std::shared_ptr<DeliveryWindow> deliveries)
        : m_wrapper(std::move(wrapper)), m_engine(std::move(engine)), m_session(std::move(session)),
          m_unread(std::move(unread)), m_hub(std::move(hub)), m_deliveries(std::move(deliveries)) {}

    // The wrapper's own effects.
    void onLoginSucceed() override {
        post(kEventBytes, [](hssdk& w) { w.onLoginSucceed(); });
    }
    void onJoinConversationSucceed(std::shared_ptr<HSConverSationInfo> info) override {
        // The history's unread count, once, here: what the library delivers from now on counts
        // itself as it comes. A wrapper gone counts nothing.
        if (info && !m_wrapper.expired())
            m_unread->joined(info->converSationId, [&](std::uint64_t after) -> std::int64_t {
                auto engine = m_engine.lock();
                return engine ? engine->getConversationUnreadMessageCount(info->converSationId, after,
                                                                          std::numeric_limits<int>::max())
                              : 0;
            });
        post(kEventBytes, [info](hssdk& w) { w.onJoinConversationSucceed(info); });
    }
    // The listeners' events. A received message, a history that cannot keep messages and an
    // earlier one kept aside are noted first, here, so a listener (and a window that starts
    // listening later) finds them.
    void onMessageReciveData(std::shared_ptr<MessageBody> message) override {
        if (message) {
            m_session->addReceived(*message);
            m_unread->received(*message);
        }
        broadcast(bytesOf(message), [message](HSDelegate& l) { l.onMessageReciveData(message); });
    }
    void onHSError(std::shared_ptr<HSError> error) override {
        if (error && refusedForRoom(*error)) post(kEventBytes, [error](hssdk& w) { w.onSignInRefused(*error); });
        if (error && subscriptionRefusedForRoom(*error))
            post(kEventBytes, [error](hssdk& w) { w.onSubscriptionRefused(*error); });
        if (error && noticeHearsOf(*error))
            post(kEventBytes, [error](hssdk& w) { w.onConnectionTrouble(*error); });
        if (error && error->type == HSError::kHistoryUnavailable) m_session->noteHistoryFailed();
        if (error && error->type == HSError::kHistoryKeptAside && !error->args.empty())
            m_session->noteHistoryKeptAside(error->args.front());
        broadcast(bytesOf(error), [error](HSDelegate& l) { l.onHSError(error); });
    }
    void onMessageSendSucceed(std::shared_ptr<MessageState> state) override {
        broadcast(kEventBytes, [state](HSDelegate& l) { l.onMessageSendSucceed(state); });
    }
    void onConversationMemberUpdateSuccessed() override {
        broadcast(kEventBytes, [](HSDelegate& l) { l.onConversationMemberUpdateSuccessed(); });
    }
    void onGroupMemberNameUpdated(std::shared_ptr<HSGroupMemberInfo> member) override {
        broadcast(bytesOf(member), [member](HSDelegate& l) { l.onGroupMemberNameUpdated(member); });
    }
    void onGroupMemberInfo(std::shared_ptr<HSGroupMemberInfo>) override {} // reaches no listener
    // onHSRegister, onAllMessagesReceived and onMessageNotSupported end in the library.

private:
    // The library's event thread: nothing but the post (after room for its `bytes` on the main
    // queue); the wrapper is locked on main.
    void post(std::size_t bytes, std::function<void(hssdk&)> effect) {
        if (m_wrapper.expired()) return; // a wrapper gone acts on nothing
        m_deliveries->waitForRoom();
        pf::dispatchMain(
            [wrapper = m_wrapper, effect = std::move(effect), ticket = m_deliveries->hold(bytes)] {
                if (auto self = wrapper.lock()) effect(*self);
            });
    }
    // The library's event thread: the hub posts each listener's delivery to the main queue
    // itself, so an event reaches a listener after one post, not two. Events the wrapper acts on
    // are posted from this same thread, so both kinds keep the library's order. Every listener's
    // delivery holds the event's ticket: its bytes count until the last of them has run.
    void broadcast(std::size_t bytes, std::function<void(HSDelegate&)> message) {
        if (m_wrapper.expired()) return; // a wrapper gone passes nothing on
        m_deliveries->waitForRoom();
        m_hub->delegates().send([message = std::move(message),
                                 ticket = m_deliveries->hold(bytes)](HSDelegate& l) { message(l); });
    }

    std::weak_ptr<hssdk> m_wrapper;
    std::weak_ptr<HSEngineObj> m_engine;            // the wrapper's: the facade holds this relay
    std::shared_ptr<ChatSessionMessages> m_session; // thread-safe
    std::shared_ptr<UnreadCount> m_unread;          // thread-safe
    std::shared_ptr<HSManager> m_hub;               // thread-safe
    std::shared_ptr<DeliveryWindow> m_deliveries;   // thread-safe
};

hssdk& hssdk::shared() {
    // Never destroyed: the library's threads may still report while the program ends. The
    // facade's own state is the library's; what the wrapper keeps of a sign-in starts over.
    static const pf::ProcessGlobal<std::shared_ptr<hssdk>> owner(
        pf::ResetStage::values, "messaging wrapper",
        [](std::shared_ptr<hssdk>& made) {
            made->m_session->start("");
            made->m_signInRetry->stop({});
            made->m_subscriptionRetry->stop({});
            made->m_notice->setDisplay(nullptr);
            made->m_notice->signedOut();
        },
        create(HSEngineObj::create(), HSManager::sharedInstance().shared_from_this()));
    return **owner;
}

std::shared_ptr<hssdk> hssdk::create(std::shared_ptr<HSEngineObj> engine, std::shared_ptr<HSManager> hub) {
    std::shared_ptr<hssdk> wrapper(new hssdk(std::move(engine), std::move(hub)));
    wrapper->m_relay = std::make_shared<EventRelay>(wrapper, wrapper->m_engine, wrapper->m_session,
                                                    wrapper->m_unread, wrapper->m_hub, wrapper->m_deliveries);
    return wrapper;
}

hssdk::hssdk(std::shared_ptr<HSEngineObj> engine, std::shared_ptr<HSManager> hub)
    : m_engine(std::move(engine)), m_hub(std::move(hub)) {}

hssdk::~hssdk() {
    m_deliveries->end(); // the relay passes nothing on from now: it waits for nobody
}

void hssdk::init_hs_sdk() {
    auto documents = pf::Paths::documents();
    const std::string directory = (documents ? documents->string() : std::string()) + "/log";
    // The library writes its history and log files there but makes no folder. Where Documents
    // lives on a case-insensitive volume this is the application's "Log" folder; here it is a
    // folder of its own, private like the other log folders since its files name the people
    // and hold the chat. A folder that cannot be made leaves the library without files.
    (void)LogFolders::ensureMessagingLogFolder();
    (void)m_engine->initialize(directory, "config");
    m_engine->setLog(kLogLevel, directory, "hssdk", kLogFileBytes);
    m_engine->enableLog(true);
    m_engine->setDelegate(m_relay);
}

void hssdk::logout() {
    // The sign-out ends the library's event thread and waits for it, here: that thread must not
    // be waiting for this one to take its events meanwhile.
    m_deliveries->whileOpen([&] { m_engine->logout(); });
    m_notice->signedOut();
}

void hssdk::onLoginSucceed() {
    m_signInRetry->succeeded();
    // The group stored now, not at sign-in: a newer meeting's group wins.
    const std::string groupId = StringClass::getGroupID().value_or("");
    // A join after this sign-in; one still waiting from an earlier one goes.
    m_subscriptionRetry->stop({});
    m_subscriptionRetry->signingIn([engine = m_engine, groupId] { engine->joinNewConversation(groupId); });
    m_engine->joinNewConversation(groupId);
}

void hssdk::onJoinConversationSucceed(std::shared_ptr<HSConverSationInfo>) {
    m_subscriptionRetry->succeeded();
    m_notice->joined();
    if (auto view = seam::content<InCallViewSeam>(windowCenter::Window::videoHomeWindow, "onJoinConversationSucceed:"))
        view->hsjoinSuccess();
    BoolClass::setIsIMLogin(true);
}

void hssdk::onSignInRefused(const HSError& error) {
    m_signInRetry->refused(std::to_string(error.code) + " " + error.msg);
}

void hssdk::onConnectionTrouble(const HSError& error) {
    m_notice->libraryError(error);
}

void hssdk::onSubscriptionRefused(const HSError& error) {
    // Another group's (an earlier meeting's, still on its way) is not made again.
    if (error.topic != StringClass::getGroupID().value_or("")) return;
    m_subscriptionRetry->refused(std::to_string(error.code) + " " + error.msg);
}

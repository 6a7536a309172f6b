// The messaging wrapper: the library's start-up and the main-thread effects of its events. The
// event relay is the facade's delegate; on the library's event thread it only takes the event's
// object and posts once to the main queue: a block that finds the wrapper there (weakly held, so
// it is only locked on main), or, for the listeners' events, the hub's own deliveries.
#include "app/chat/hssdk.h"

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

// Whether `error` is the chat service's refusal of a sign-in for want of room: the library's
// error type of a failed login or account request, with the service's 503. The library fails
// the requests it still waits for with 503 too when the connection drops or it signs out, with
// the text "reject": those it connects again itself, or were meant.
bool refusedForRoom(const HSError& error) {
    constexpr std::uint64_t kSignInFailed = 4;
    return error.type == kSignInFailed && error.code == 503 && error.msg != "reject";
}

} // namespace

class hssdk::EventRelay : public HSEngineDelegate {
public:
    EventRelay(std::weak_ptr<hssdk> wrapper, std::shared_ptr<ChatSessionMessages> session,
               std::shared_ptr<HSManager> hub)
        : m_wrapper(std::move(wrapper)), m_session(std::move(session)), m_hub(std::move(hub)) {}

    // The wrapper's own effects.
    void onLoginSucceed() override {
        post([](hssdk& w) { w.onLoginSucceed(); });
    }
    void onJoinConversationSucceed(std::shared_ptr<HSConverSationInfo> info) override {
        post([info](hssdk& w) { w.onJoinConversationSucceed(info); });
    }
    // The listeners' events. A received message, a history that cannot keep messages and an
    // earlier one kept aside are noted first, here, so a listener (and a window that starts
    // listening later) finds them.
    void onMessageReciveData(std::shared_ptr<MessageBody> message) override {
        if (message) m_session->addReceived(*message);
        broadcast([message](HSDelegate& l) { l.onMessageReciveData(message); });
    }
    void onHSError(std::shared_ptr<HSError> error) override {
        if (error && refusedForRoom(*error)) post([error](hssdk& w) { w.onSignInRefused(*error); });
        if (error && error->type == HSError::kHistoryUnavailable) m_session->noteHistoryFailed();
        if (error && error->type == HSError::kHistoryKeptAside && !error->args.empty())
            m_session->noteHistoryKeptAside(error->args.front());
        broadcast([error](HSDelegate& l) { l.onHSError(error); });
    }
    void onMessageSendSucceed(std::shared_ptr<MessageState> state) override {
        broadcast([state](HSDelegate& l) { l.onMessageSendSucceed(state); });
    }
    void onConversationMemberUpdateSuccessed() override {
        broadcast([](HSDelegate& l) { l.onConversationMemberUpdateSuccessed(); });
    }
    void onGroupMemberNameUpdated(std::shared_ptr<HSGroupMemberInfo> member) override {
        broadcast([member](HSDelegate& l) { l.onGroupMemberNameUpdated(member); });
    }
    void onGroupMemberInfo(std::shared_ptr<HSGroupMemberInfo>) override {} // reaches no listener
    // onHSRegister, onAllMessagesReceived and onMessageNotSupported end in the library.

private:
    // The library's event thread: nothing but the post; the wrapper is locked on main.
    void post(std::function<void(hssdk&)> effect) {
        pf::dispatchMain([wrapper = m_wrapper, effect = std::move(effect)] {
            if (auto self = wrapper.lock()) effect(*self);
        });
    }
    // The library's event thread: the hub posts each listener's delivery to the main queue
    // itself, so an event reaches a listener after one post, not two. Events the wrapper acts on
    // are posted from this same thread, so both kinds keep the library's order.
    void broadcast(const std::function<void(HSDelegate&)>& message) {
        if (m_wrapper.expired()) return; // a wrapper gone passes nothing on
        m_hub->delegates().send(message);
    }

    std::weak_ptr<hssdk> m_wrapper;
    std::shared_ptr<ChatSessionMessages> m_session; // thread-safe
    std::shared_ptr<HSManager> m_hub;               // thread-safe
};

hssdk& hssdk::shared() {
    // Never destroyed: the library's threads may still report while the program ends. The
    // facade's own state is the library's; what the wrapper keeps of a sign-in starts over.
    static const pf::ProcessGlobal<std::shared_ptr<hssdk>> owner(
        pf::ResetStage::values, "messaging wrapper",
        [](std::shared_ptr<hssdk>& made) {
            made->m_session->start("");
            made->m_signInRetry->stop({});
        },
        create(HSEngineObj::create(), HSManager::sharedInstance().shared_from_this()));
    return **owner;
}

std::shared_ptr<hssdk> hssdk::create(std::shared_ptr<HSEngineObj> engine, std::shared_ptr<HSManager> hub) {
    std::shared_ptr<hssdk> wrapper(new hssdk(std::move(engine), std::move(hub)));
    wrapper->m_relay = std::make_shared<EventRelay>(wrapper, wrapper->m_session, wrapper->m_hub);
    return wrapper;
}

hssdk::hssdk(std::shared_ptr<HSEngineObj> engine, std::shared_ptr<HSManager> hub)
    : m_engine(std::move(engine)), m_hub(std::move(hub)) {}

hssdk::~hssdk() = default;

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

void hssdk::onLoginSucceed() {
    m_signInRetry->succeeded();
    // The group stored now, not at sign-in: a newer meeting's group wins.
    const std::string groupId = StringClass::getGroupID().value_or("");
    m_engine->joinNewConversation(groupId);
}

void hssdk::onJoinConversationSucceed(std::shared_ptr<HSConverSationInfo>) {
    if (auto view = seam::content<InCallViewSeam>(windowCenter::Window::videoHomeWindow, "onJoinConversationSucceed:"))
        view->hsjoinSuccess();
    BoolClass::setIsIMLogin(true);
}

void hssdk::onSignInRefused(const HSError& error) {
    m_signInRetry->refused(std::to_string(error.code) + " " + error.msg);
}

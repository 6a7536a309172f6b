// The messaging wrapper: the library's start-up and the main-thread effects of its events. The
// event relay is the facade's delegate; on the library's event thread it only takes the event's
// object and posts one block to the main queue, which finds the wrapper there (weakly held, so
// it is only locked on main).
#include "app/chat/hssdk.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "app/chat/HSManager.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/InCallViewSeam.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/windowCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"

namespace {

constexpr std::uint64_t kLogLevel = 1;                // the facade's message level
constexpr unsigned kLogFileBytes = 20 * 1024 * 1024;  // each of the library's log files

} // namespace

class hssdk::EventRelay : public HSEngineDelegate {
public:
    explicit EventRelay(std::weak_ptr<hssdk> wrapper) : m_wrapper(std::move(wrapper)) {}

    void onLoginSucceed() override {
        post([](hssdk& w) { w.onLoginSucceed(); });
    }
    void onJoinConversationSucceed(std::shared_ptr<HSConverSationInfo> info) override {
        post([info](hssdk& w) { w.onJoinConversationSucceed(info); });
    }
    void onMessageReciveData(std::shared_ptr<MessageBody> message) override {
        post([message](hssdk& w) { w.onMessageReciveData(message); });
    }
    void onHSError(std::shared_ptr<HSError> error) override {
        post([error](hssdk& w) { w.onHSError(error); });
    }
    void onMessageSendSucceed(std::shared_ptr<MessageState> state) override {
        post([state](hssdk& w) { w.onMessageSendSucceed(state); });
    }
    void onConversationMemberUpdateSuccessed() override {
        post([](hssdk& w) { w.onConversationMemberUpdateSuccessed(); });
    }
    void onGroupMemberNameUpdated(std::shared_ptr<HSGroupMemberInfo> member) override {
        post([member](hssdk& w) { w.onGroupMemberNameUpdated(member); });
    }
    void onGroupMemberInfo(std::shared_ptr<HSGroupMemberInfo> member) override {
        post([member](hssdk& w) { w.onGroupMemberInfo(member); });
    }
    // onHSRegister, onAllMessagesReceived and onMessageNotSupported end in the library.

private:
    // The library's event thread: nothing but the post.
    void post(std::function<void(hssdk&)> effect) {
        pf::dispatchMain([wrapper = m_wrapper, effect = std::move(effect)] {
            if (auto self = wrapper.lock()) effect(*self);
        });
    }

    std::weak_ptr<hssdk> m_wrapper;
};

hssdk& hssdk::shared() {
    // Never destroyed: the library's threads may still report while the program ends.
    static const auto* owner = new std::shared_ptr<hssdk>(create(HSEngineObj::create()));
    return **owner;
}

std::shared_ptr<hssdk> hssdk::create(std::shared_ptr<HSEngineObj> engine) {
    std::shared_ptr<hssdk> wrapper(new hssdk(std::move(engine)));
    wrapper->m_relay = std::make_shared<EventRelay>(wrapper);
    return wrapper;
}

hssdk::hssdk(std::shared_ptr<HSEngineObj> engine) : m_engine(std::move(engine)) {}

hssdk::~hssdk() = default;

void hssdk::init_hs_sdk() {
    auto documents = pf::Paths::documents();
    const std::string directory = (documents ? documents->string() : std::string()) + "/log";
    // The library writes its history and log files there but makes no folder. Where Documents
    // lives on a case-insensitive volume this is the application's "Log" folder; here it is a
    // folder of its own.
    std::error_code ignored; // a folder that cannot be made leaves the library without files, as before
    std::filesystem::create_directories(directory, ignored);
    (void)m_engine->initialize(directory, "config");
    m_engine->setLog(kLogLevel, directory, "hssdk", kLogFileBytes);
    m_engine->enableLog(true);
    m_engine->setDelegate(m_relay);
}

void hssdk::onLoginSucceed() {
    // The group stored now, not at sign-in: a newer meeting's group wins.
    const std::string groupId = StringClass::getGroupID().value_or("");
    m_engine->joinNewConversation(groupId);
}

void hssdk::onJoinConversationSucceed(std::shared_ptr<HSConverSationInfo>) {
    if (auto view = seam::content<InCallViewSeam>(windowCenter::Window::videoHomeWindow, "onJoinConversationSucceed:"))
        view->hsjoinSuccess();
    BoolClass::setIsIMLogin(true);
}

void hssdk::onMessageReciveData(std::shared_ptr<MessageBody> message) {
    HSManager::sharedInstance().delegates().send([message](HSDelegate& l) { l.onMessageReciveData(message); });
}

void hssdk::onHSError(std::shared_ptr<HSError> error) {
    HSManager::sharedInstance().delegates().send([error](HSDelegate& l) { l.onHSError(error); });
}

void hssdk::onMessageSendSucceed(std::shared_ptr<MessageState> state) {
    HSManager::sharedInstance().delegates().send([state](HSDelegate& l) { l.onMessageSendSucceed(state); });
}

void hssdk::onConversationMemberUpdateSuccessed() {
    HSManager::sharedInstance().delegates().send([](HSDelegate& l) { l.onConversationMemberUpdateSuccessed(); });
}

void hssdk::onGroupMemberNameUpdated(std::shared_ptr<HSGroupMemberInfo> member) {
    HSManager::sharedInstance().delegates().send([member](HSDelegate& l) { l.onGroupMemberNameUpdated(member); });
}

void hssdk::onGroupMemberInfo(std::shared_ptr<HSGroupMemberInfo>) {
    // Reaches no listener.
}

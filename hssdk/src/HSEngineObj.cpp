// The facade: converts between the public models and the library's records and forwards each
// call to its engine manager; events reach the delegate through the handler object.
#include "hssdk/HSEngineObj.h"

#include "HSEngineEventHandlerObj.h"
#include "HSEngineManager.h"
#include "HSEngineObjAccess.h"

#include <algorithm>
#include <atomic>
#include <limits>

using hs::engine::HSEngineEventHandlerObj;
using hs::engine::HSEngineManager;

// All of the facade's state. Members are destroyed in reverse order, so the manager goes first and
// the handler it delivers to goes last; swapping the two declarations would break that.
struct HSEngineObj::Impl {
    // The handler outlives the manager, whose workers may deliver to it until they stop.
    HSEngineEventHandlerObj handler;
    HSEngineManager manager;
    // Set by the first initialize and not reset by anything here, close included, so a facade
    // registers its handler at most once in its life. Being atomic, it also lets only one of two
    // simultaneous initialize calls register.
    std::atomic<bool> registered{false};
};

// Defined here because Impl is a complete type only in this source file. The reference is good
// only as long as the facade lives.
hs::engine::HSEngineManager& hs::engine::HSEngineObjAccess::manager(HSEngineObj& facade) {
    return facade.m_impl->manager;
}

// Each call makes an independent engine, with its own manager and event handler.
std::shared_ptr<HSEngineObj> HSEngineObj::create() {
    return std::make_shared<HSEngineObj>();
}

HSEngineObj::HSEngineObj() : m_impl(std::make_unique<Impl>()) {}

// Defaulted here rather than in the header, because destroying the Impl needs its full definition.
HSEngineObj::~HSEngineObj() = default;

// Releases the manager without destroying it: the object stays until the facade itself goes.
int HSEngineObj::close() {
    return m_impl->manager.release();
}

// The handler is registered after the manager's initialize and whether or not that succeeded; the
// result returned is the manager's alone. On the first call exchange gives back false and the
// handler is added, on a second it gives back true and the step is skipped.
int HSEngineObj::initialize(const std::string& directory, const std::string& filename) {
    const int result = m_impl->manager.initialize(directory.c_str(), filename.c_str());
    // Once only: a second registration would deliver every event twice.
    if (!m_impl->registered.exchange(true)) m_impl->manager.registerEventHandler(m_impl->handler.handler());
    return result;
}

int HSEngineObj::setRootCA(const std::string& path) {
    return m_impl->manager.setRootCA(path.c_str());
}

int HSEngineObj::login(const std::string& host, unsigned port, const std::string& sechme,
                       const std::string& username, const std::string& secret) {
    return m_impl->manager.login(host.c_str(), static_cast<int>(port), sechme.c_str(), username.c_str(),
                                 secret.c_str());
}

int HSEngineObj::anonymousLogin(const std::string& host, unsigned port, const std::string& displayname,
                                const std::string& external_info) {
    return m_impl->manager.anonymousLogin(host.c_str(), static_cast<int>(port), displayname.c_str(),
                                          external_info.c_str());
}

// loginType is the number of a _LOGIN_USER_TYPE value and is passed on without a range check, so
// the caller must give one that the enum has.
int HSEngineObj::anonymousLogin(const std::string& host, unsigned port, const std::string& displayname,
                                const std::string& external_info, uint64_t loginType,
                                const std::string& groupID) {
    return m_impl->manager.anonymousLoginWithGroupID(
        host.c_str(), static_cast<int>(port), displayname.c_str(), external_info.c_str(),
        static_cast<hs::engine::_LOGIN_USER_TYPE>(loginType), groupID.c_str());
}

void HSEngineObj::logout() {
    m_impl->manager.logout();
}

int HSEngineObj::connect(const std::string& host, const std::string& path, unsigned port) {
    return m_impl->manager.connect(host.c_str(), path.c_str(), static_cast<int>(port));
}

// level is the number of an _HS_LOG_LEVEL value, as in setConsoleLog, and is likewise handed on as
// given.
void HSEngineObj::setLog(uint64_t level, const std::string& path, const std::string& file, unsigned size) {
    m_impl->manager.setLog(static_cast<hs::engine::_HS_LOG_LEVEL>(level), path.c_str(), file.c_str(), size);
}

void HSEngineObj::setConsoleLog(uint64_t level) {
    m_impl->manager.setConsoleLog(static_cast<hs::engine::_HS_LOG_LEVEL>(level));
}

void HSEngineObj::enableLog(bool flag) {
    m_impl->manager.enableLog(flag);
}

int HSEngineObj::enableSecure(bool flag) {
    return m_impl->manager.enableSecure(flag);
}

// The model returned is never null. For a conversation the engine does not track, only its id is
// filled in, so a non-null result does not show that the conversation exists. The manager's
// groupType is not carried over.
std::shared_ptr<HSConverSationInfo>
HSEngineObj::getGroupSpecificationWithId(const std::string& conversationId) {
    const hs::engine::HSConversationInfo info = m_impl->manager.getGroupInfo(conversationId.c_str());
    auto model = std::make_shared<HSConverSationInfo>();
    model->converSationId = info.id;
    model->converSationName = info.name;
    model->on_line = info.online;
    return model;
}

// Also never null: before there is a me topic the model carries the manager's default values. The
// external info the manager reads is not passed on.
std::shared_ptr<HSUserInfo> HSEngineObj::getUserInfo() {
    const hs::engine::HSUserInfo info = m_impl->manager.getUserInfo();
    auto model = std::make_shared<HSUserInfo>();
    model->userName = info.userName;
    model->userId = info.userId;
    model->on_line = info.online;
    return model;
}

// An empty result does not always mean failure: a private message stored to wait for its
// subscription returns one too. Content is passed as a C string, so it ends at its first zero
// byte.
std::string HSEngineObj::sendMessage(uint64_t msg, const std::string& conversationId,
                                     const std::string& content) {
    // Values that do not fit the category are no category at all: nothing is sent.
    const auto category = msg > 1 ? static_cast<hs::engine::_HS_MESSAGE_CATEGORY>(-1)
                                  : static_cast<hs::engine::_HS_MESSAGE_CATEGORY>(msg);
    return m_impl->manager.sendMessage(category, conversationId.c_str(), content.c_str());
}

std::string HSEngineObj::getConversationMemberName(const std::string& userId, const std::string& group) {
    return m_impl->manager.getConversationMemberName(userId.c_str(), group.c_str());
}

// The manager's result is dropped, so an empty id, which it refuses with 1, shows only in the log.
void HSEngineObj::joinNewConversation(const std::string& conversationId) {
    m_impl->manager.joinNewConversation(conversationId.c_str());
}

void HSEngineObj::subscribeConversation(const std::string& conversationId) {
    m_impl->manager.subscribeConversation(conversationId.c_str());
}

void HSEngineObj::changeUserDisplayName(const std::string& name) {
    m_impl->manager.changeUserDisplayName(name.c_str());
}

int HSEngineObj::setPageLength(int length) {
    return m_impl->manager.setPageLength(length);
}

// Reading this way also marks as read; use the overload with a ReadMark to fetch messages and
// leave them unread.
int HSEngineObj::getConversationMessage(const std::string& conversationId, int seq, int length,
                                        std::vector<std::shared_ptr<MessageBody>>& arr) {
    return getConversationMessage(conversationId, seq, length, arr, ReadMark::markRead);
}

// Appends to arr without clearing it: an arr holding 20 models holds 40 after 20 more are read. On
// failure the manager's code is returned and arr is left as it was, since conversion starts only
// after the check.
int HSEngineObj::getConversationMessage(const std::string& conversationId, int seq, int length,
                                        std::vector<std::shared_ptr<MessageBody>>& arr, ReadMark mark) {
    std::vector<hs::engine::HSMessageBody> messages;
    const int result =
        mark == ReadMark::markRead
            ? m_impl->manager.getConversationMessage(conversationId.c_str(), seq, length, messages)
            : m_impl->manager.getConversationMessageKeepingUnread(conversationId.c_str(), seq, length, messages);
    if (result != 0) return result;
    for (const hs::engine::HSMessageBody& message : messages)
        arr.push_back(HSEngineEventHandlerObj::makeMessage(message));
    return 0;
}

// msg is assigned only when the result is 0; otherwise it keeps what it held, so check the result
// before using it. uuId is the manager's num, not the service's seq.
int HSEngineObj::getOneConversationMessage(const std::string& conversationId, int uuId,
                                           std::shared_ptr<MessageBody>& msg) {
    hs::engine::HSMessageBody message;
    const int result = m_impl->manager.getOneConversationMessage(conversationId.c_str(), uuId, message);
    if (result == 0) msg = HSEngineEventHandlerObj::makeMessage(message);
    return result;
}

// Follows the same rule as getOneConversationMessage: on failure msg is untouched.
int HSEngineObj::getConversationLastMessage(const std::string& conversationId,
                                            std::shared_ptr<MessageBody>& msg) {
    hs::engine::HSMessageBody message;
    const int result = m_impl->manager.getConversationLastMessage(conversationId.c_str(), message);
    if (result == 0) msg = HSEngineEventHandlerObj::makeMessage(message);
    return result;
}

int HSEngineObj::markConversationReadUpTo(const std::string& conversationId, uint64_t uuId) {
    // Limited before the cast, because the manager takes an int. Cut to 32 bits, 4294967301 would
    // become 5 and mark far too little; limited, it becomes 2147483647, the highest number an int
    // can name.
    const int num = static_cast<int>(std::min<uint64_t>(uuId, std::numeric_limits<int>::max()));
    return m_impl->manager.markConversationReadUpTo(conversationId.c_str(), num);
}

int HSEngineObj::getConversationMessageCount(const std::string& conversationId) {
    return m_impl->manager.getConversationMessageCount(conversationId.c_str());
}

int HSEngineObj::getConversationUnreadMessageCount(const std::string& conversationId) {
    return m_impl->manager.getConversationUnreadMessageCount(conversationId.c_str());
}

int HSEngineObj::getConversationUnreadMessageCount(const std::string& conversationId, uint64_t afterUuId,
                                                   uint64_t upToUuId) {
    // Both bounds are limited as in markConversationReadUpTo, which also keeps them in order. With
    // 10 and 4294967300, a plain cut to 32 bits would turn the upper bound into 4, below the lower
    // one; limited, it is 2147483647.
    constexpr uint64_t kHighest = std::numeric_limits<int>::max();
    return m_impl->manager.getConversationUnreadMessageCountBetween(
        conversationId.c_str(), static_cast<int>(std::min(afterUuId, kHighest)),
        static_cast<int>(std::min(upToUuId, kHighest)));
}

int HSEngineObj::getConversationMemberCount(const std::string& conversationId) {
    return m_impl->manager.getConversationMemberCount(conversationId.c_str());
}

int HSEngineObj::deleteConversation(const std::string& conversationId) {
    return m_impl->manager.deleteConversation(conversationId.c_str());
}

// Applies to the conversation last passed to joinNewConversation, and 0 says only that the list
// was requested, not that it has arrived.
int HSEngineObj::refreshConversationMemberList() {
    return m_impl->manager.refreshConversationMemberList();
}

// As with messages, models are appended to arr on success, and a failure leaves it unchanged.
int HSEngineObj::getConversationMemberList(const std::string& conversationId,
                                           std::vector<std::shared_ptr<HSGroupMemberInfo>>& arr) {
    std::vector<hs::engine::HSGroupMemberInfo> members;
    const int result = m_impl->manager.getConversationMemberList(conversationId.c_str(), members);
    if (result != 0) return result;
    for (const hs::engine::HSGroupMemberInfo& member : members)
        arr.push_back(HSEngineEventHandlerObj::makeMember(member));
    return 0;
}

// includeMe goes down to the history's query, so the choice about the own row is made there and
// not on the converted list.
int HSEngineObj::getConversationMemberList(const std::string& conversationId, bool includeMe,
                                           std::vector<std::shared_ptr<HSGroupMemberInfo>>& arr) {
    std::vector<hs::engine::HSGroupMemberInfo> members;
    const int result =
        m_impl->manager.getConversationMemberListIncludeMe(conversationId.c_str(), includeMe, members);
    if (result != 0) return result;
    for (const hs::engine::HSGroupMemberInfo& member : members)
        arr.push_back(HSEngineEventHandlerObj::makeMember(member));
    return 0;
}

void HSEngineObj::setDelegate(std::shared_ptr<HSEngineDelegate> delegate) {
    // Compared by pointer, so setting the delegate already in place does nothing. The move comes
    // after the comparison, which still needs the argument.
    if (delegate != m_impl->handler.delegate()) m_impl->handler.setDelegate(std::move(delegate));
}

// The caller gets shared ownership, so the delegate stays alive in its hands even if another is
// set meanwhile.
std::shared_ptr<HSEngineDelegate> HSEngineObj::delegate() {
    return m_impl->handler.delegate();
}

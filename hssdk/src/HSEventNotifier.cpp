// Delivery of the engine's events to the registered handlers on the notifier's thread. Records
// are built once per event and refilled before each handler, so what one handler changed in a
// record does not reach the next in the fields the event defines.
#include "HSEventNotifier.h"

#include "HSLog.h"
#include "HSTopic.h"

#include "MsgClient.h"
#include "MsgServer.h"
#include "Portability.h"
#include "HSUtils.h"
#include "Subscription.h"

namespace hs::engine {

namespace {

// Acknowledgements delivered together at most: enough to cover 100 in flight, few enough that
// the first of them is not held back long.
constexpr size_t kMaxAckRun = 256;

// The service's own administrator account is never reported as a member.
constexpr const char* kAdminName = "Tharnex IM Admin";
// Members whose refused external id is logged by name; past them one line says the rest are not,
// so a service naming ever new members cannot grow the list or the log without bound.
constexpr size_t kMaxRefusedLogged = 1024;

} // namespace

HSEventNotifier::HSEventNotifier() {
    setName("hssdk::HSEventNotifier");
}

HSEventNotifier::~HSEventNotifier() {
    stop(); // process() reads the handler list, which goes before the base's destructor runs
}

int HSEventNotifier::registerEventHandler(IHSEventHandler* handler) {
    hs_message("%s: %p", "registerEventHandler", static_cast<void*>(handler));
    HSScopedLock lock(m_mutex);
    if (handler) m_handlers.push_back(handler);
    return 0;
}

int HSEventNotifier::unregisterEventHandler(IHSEventHandler* handler) {
    hs_message("%s: %p", "unregisterEventHandler", static_cast<void*>(handler));
    HSScopedLock lock(m_mutex);
    if (!handler) {
        m_handlers.clear();
        return 0;
    }
    std::erase(m_handlers, handler);
    return 0;
}

template <typename Deliver> void HSEventNotifier::forEachHandler(Deliver deliver) {
    // By index: the list is only changed under m_mutex, which the caller holds.
    for (size_t i = 0; i < m_handlers.size(); ++i) {
        HSLog::flushThreadLines(); // our lines before what the handler shows
        if (m_handlers[i]) deliver(*m_handlers[i]);
    }
}

void HSEventNotifier::deliver(const std::vector<std::shared_ptr<HSThreadMsg>>& events) {
    for (size_t i = 0; i < events.size();) {
        if (!events[i] || events[i]->id() != HS_MSG_NOTIFIER_TOPIC_PUB_OK) {
            if (events[i]) process(events[i]);
            ++i;
            continue;
        }
        std::vector<const HSThreadMsg*> run;
        for (; i < events.size() && run.size() < kMaxAckRun && events[i] &&
               events[i]->id() == HS_MSG_NOTIFIER_TOPIC_PUB_OK;
             ++i)
            run.push_back(events[i].get());
        HSScopedLock lock(m_mutex);
        notifyPublishedRun(run, static_cast<int64_t>(hs_get_cur_time_ms()));
    }
}

void HSEventNotifier::process(std::shared_ptr<HSThreadMsg> message) {
    HSScopedLock lock(m_mutex);
    const int64_t start = static_cast<int64_t>(hs_get_cur_time_ms());
    switch (message->id()) {
    case HS_MSG_NOTIFIER_ERROR_INFO:
        return notifyError(*message, start);
    case HS_MSG_NOTIFIER_USER_INFO:
        forEachHandler([](IHSEventHandler& handler) { handler.onLoginSucceed(); });
        hs_message("notify event HS_MSG_NOTIFIER_USER_INFO");
        return;
    case HS_MSG_NOTIFIER_TOPIC_MSG_INFO:
        return notifyMessage(*message, start);
    case HS_MSG_NOTIFIER_TOPIC_MSG_RECV:
        return notifyAllReceived(*message, start);
    case HS_MSG_NOTIFIER_TOPIC_PUB_OK:
        return notifyPublished(*message, start);
    case HS_MSG_NOTIFIER_TOPIC_SUB_OK:
        return notifyJoined(*message);
    case HS_MSG_NOTIFIER_NEW_TOPIC_IND:
        return notifyNewTopic(*message);
    case HS_MSG_NOTIFIER_TOPIC_SUB_INFO:
        return notifyMember(*message, start);
    case HS_MSG_NOTIFIER_TOPIC_SUBS_INFO:
        return notifyMembers(*message, start);
    case HS_MSG_NOTIFIER_TOPIC_SUB_UPDATED:
        return notifyMembersUpdated(*message, start);
    case HS_MSG_NOTIFIER_MEMBERS_RENAMED:
        return notifyMembersRenamed(*message, start);
    case HS_MSG_WS_CONNECTED:
        return notifyRegister(true);
    case HS_MSG_WS_DISCONNECTED:
        return notifyRegister(false);
    case HS_MSG_NOTIFIER_GET_TOPIC_SUB_OK:
        hs_message("%s: cost: %d ms, notify event HS_MSG_NOTIFIER_GET_TOPIC_SUB_OK", "process",
                   costSince(start));
        return;
    case HS_MSG_NOTIFIER_DEL_TOPIC_MSG_OK:
        hs_message("%s: cost: %d ms, notify event HS_MSG_NOTIFIER_DEL_TOPIC_MSG_OK", "process",
                   costSince(start));
        return;
    case HS_MSG_NOTIFIER_PRES_IND:
        hs_message("%s: cost: %d ms, notify event HS_MSG_NOTIFIER_PRES_IND", "process", costSince(start));
        return;
    case HS_MSG_NOTIFIER_ME_SUB_OK:
    case HS_MSG_NOTIFIER_SET_FN_OK:
        return;
    default:
        hs_message("%s: unknown msg: 0x%x", "process", static_cast<unsigned>(message->id()));
        return;
    }
}

void HSEventNotifier::notifyError(const HSThreadMsg& message, int64_t start) {
    auto payload = message.firstPayloadAs<HSEventErrorInfo>();
    HSError error = payload ? payload->error : HSError{};
    forEachHandler([&](IHSEventHandler& handler) { handler.onHSError(error); });
    hs_message("%s: cost: %d ms, notify event HS_MSG_NOTIFIER_ERROR_INFO, %s", "process", costSince(start),
               HSUtils::toString(error).c_str());
}

void HSEventNotifier::notifyMessage(const HSThreadMsg& message, int64_t start) {
    auto data = message.firstPayloadAs<MsgServerData>();
    if (!data) data = std::make_shared<MsgServerData>(); // a payload of another type tells nothing
    HSMessageBody body;
    forEachHandler([&](IHSEventHandler& handler) {
        body.num = 0;
        body.groupId = data->topic;
        body.seq = data->seq;
        body.content = data->content;
        body.from = data->from;
        body.time = data->ts;
        body.status = HS_MESSAGE_STATUS_UNREAD;
        // Group topics are named "grp…"; a user's id may hold those letters further on.
        body.type = HSTopic::startWith(data->topic, "grp") ? HS_MESSAGE_TYPE_PUBLIC : HS_MESSAGE_TYPE_PRIVATE;
        body.msgId.assign(1, '0'); // not = "0": g++ 12 misjudges that copy (-Wrestrict)
        handler.onMessageReciveData(body);
    });
    hs_message("%s: cost: %d ms, notify event HS_MSG_NOTIFIER_TOPIC_MSG_INFO groupId: %s", "process",
               costSince(start), data->topic.c_str());
}

void HSEventNotifier::notifyAllReceived(const HSThreadMsg& message, int64_t start) {
    auto note = message.firstPayloadAs<MsgClientNote>();
    HSMessagesReceived received;
    forEachHandler([&](IHSEventHandler& handler) {
        received.topicName = note ? note->topic : std::string();
        received.count = note ? note->count : 0;
        received.seq = note ? note->seq : 0;
        handler.onAllMessagesReceived(received);
    });
    hs_message("%s: cost: %d ms, notify event HS_MSG_NOTIFIER_TOPIC_MSG_RECV", "process", costSince(start));
}

void HSEventNotifier::notifyPublished(const HSThreadMsg& message, int64_t start) {
    // Acknowledgements queued right behind this one are delivered with it, so a handler can
    // store them together; every handler still receives each one, in order.
    std::vector<std::shared_ptr<HSThreadMsg>> queued =
        takeLeading(HS_MSG_NOTIFIER_TOPIC_PUB_OK, kMaxAckRun - 1);
    std::vector<const HSThreadMsg*> run{&message};
    for (const auto& next : queued)
        run.push_back(next.get());
    notifyPublishedRun(run, start);
}

void HSEventNotifier::notifyPublishedRun(const std::vector<const HSThreadMsg*>& run, int64_t start) {
    std::vector<std::shared_ptr<HSEventPubInfo>> infos;
    infos.reserve(run.size());
    for (const HSThreadMsg* next : run)
        infos.push_back(next->firstPayloadAs<HSEventPubInfo>());
    std::vector<HSMessageSendBlock> blocks(infos.size());
    forEachHandler([&](IHSEventHandler& handler) {
        for (size_t i = 0; i < infos.size(); ++i) {
            blocks[i].msgId = infos[i] ? infos[i]->msgId : std::string();
            blocks[i].seq = infos[i] ? static_cast<int32_t>(infos[i]->seq) : 0;
        }
        handler.onMessagesSendSucceed(blocks);
    });
    for (size_t i = 0; i < infos.size(); ++i)
        hs_message("%s: cost: %d ms, notify event HS_MSG_NOTIFIER_TOPIC_PUB_OK", "process", costSince(start));
}

void HSEventNotifier::notifyJoined(const HSThreadMsg& message) {
    auto info = message.firstPayloadAs<HSEventSubInfo>();
    if (!info) info = std::make_shared<HSEventSubInfo>();
    forEachHandler([&](IHSEventHandler& handler) {
        HSConversationInfo conversation{"", info->topic, 1, true};
        handler.onJoinConversationSucceed(conversation);
    });
    hs_message("%s: HS_MSG_NOTIFIER_TOPIC_SUB_OK msgId %s, topicId %s ", "process", info->msgId.c_str(),
               info->topic.c_str());
}

void HSEventNotifier::notifyNewTopic(const HSThreadMsg& message) {
    auto presence = message.firstPayloadAs<HSEventPRES>();
    const std::string topic = presence ? presence->topic : std::string();
    forEachHandler([&](IHSEventHandler& handler) {
        HSConversationInfo conversation{"", topic, 1, false}; // the handler reads only the id
        handler.onConversationIndication(conversation);
    });
    hs_message("%s: HS_MSG_NOTIFIER_NEW_TOPIC_IND , topic %s ", "process", topic.c_str());
}

void HSEventNotifier::notifyMember(const HSThreadMsg& message, int64_t start) {
    auto subscription = message.firstPayloadAs<Subscription>();
    HSGroupMemberInfo member;
    if (subscription) {
        forEachHandler([&](IHSEventHandler& handler) {
            fillMember(member, *subscription);
            if (member.name != kAdminName) handler.onGroupMemberInfo(member);
        });
    }
    hs_message("%s: cost: %d ms, notify event HS_MSG_NOTIFIER_TOPIC_SUB_INFO", "process", costSince(start));
}

void HSEventNotifier::notifyMembers(const HSThreadMsg& message, int64_t start) {
    auto meta = message.firstPayloadAs<MsgServerMeta>();
    if (meta) {
        // The whole list at once, so a handler can store it in one write.
        forEachHandler([&](IHSEventHandler& handler) {
            std::vector<HSGroupMemberInfo> members;
            members.reserve(meta->subscriptions.size());
            for (const Subscription& subscription : meta->subscriptions) {
                HSGroupMemberInfo member;
                member.groupId = meta->topic;
                fillMember(member, subscription);
                if (member.name != kAdminName) members.push_back(std::move(member));
            }
            handler.onConversationSubsList(members);
        });
    }
    hs_message("%s: cost: %d ms, notify event HS_MSG_NOTIFIER_TOPIC_SUBS_INFO", "process", costSince(start));
}

void HSEventNotifier::notifyMembersUpdated(const HSThreadMsg& message, int64_t start) {
    auto info = message.firstPayloadAs<MsgTopicInfo>();
    forEachHandler([](IHSEventHandler& handler) { handler.onConversationMemberUpdateSuccessed(); });
    hs_message("%s: cost: %d ms, notify event HS_MSG_NOTIFIER_TOPIC_SUB_UPDATED %s", "process",
               costSince(start), info ? info->topic.c_str() : "");
}

void HSEventNotifier::notifyMembersRenamed(const HSThreadMsg& message, int64_t start) {
    auto renamed = message.firstPayloadAs<HSEventMembers>();
    if (renamed) {
        forEachHandler([&](IHSEventHandler& handler) {
            for (const HSGroupMemberInfo& member : renamed->members) {
                HSGroupMemberInfo copy = member;
                handler.onGroupMemberNameUpdated(copy);
            }
        });
    }
    hs_message("%s: cost: %d ms, notify event HS_MSG_NOTIFIER_MEMBERS_RENAMED", "process", costSince(start));
}

void HSEventNotifier::notifyRegister(bool connected) {
    forEachHandler([&](IHSEventHandler& handler) { handler.onRegister(connected); });
    if (connected)
        hs_message("%s: HS_MSG_WS_CONNECTED", "process");
    else
        hs_message("%s: HS_MSG_WS_DISCONNECTED", "process");
}

void HSEventNotifier::fillMember(HSGroupMemberInfo& member, const Subscription& subscription) {
    member.name = subscription.publicPart.fn;
    member.hsuserId = subscription.user;
    member.kpuserId = externalIdOf(subscription);
    member.imageUrl.clear();
    member.online = subscription.online ? 1 : 0;
}

std::string HSEventNotifier::externalIdOf(const Subscription& subscription) {
    const auto& photo = subscription.publicPart.photo.values;
    const auto data = photo.find("data");
    if (data == photo.end() || data->second.empty()) return std::string(1, '0'); // a member without one
    if (HSUtils::isExternalId(data->second)) return data->second;
    // Anything else (a picture of a megabyte, say) would travel with every message of the member
    // and be stored in every row: refused, told once per member rather than per list or message.
    if (m_refusedLogged.size() < kMaxRefusedLogged) {
        if (m_refusedLogged.insert(subscription.user).second)
            hs_warning("%s: member %s: its external id is not a decimal number of at most 20 digits (%zu "
                       "bytes), taken as \"0\"",
                       "process", subscription.user.c_str(), data->second.size());
    } else if (!m_refusedLogCapped) {
        m_refusedLogCapped = true;
        hs_warning("%s: more than %zu members with an external id that is not a number: the others are taken "
                   "as \"0\" without a line each",
                   "process", kMaxRefusedLogged);
    }
    return std::string(1, '0');
}

int HSEventNotifier::costSince(int64_t start) const {
    return static_cast<int>(static_cast<int64_t>(hs_get_cur_time_ms()) - start);
}

} // namespace hs::engine

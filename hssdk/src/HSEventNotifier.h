// The event notifier: every event for the library's user goes through it. Each thread message
// (an error, the sign-in, the connection going up or down, a received message, an acknowledged
// publish, member and conversation news) becomes the plain records of IHSEventHandler, handed
// to every registered handler in registration order, one after the other; the time all handlers
// took is logged. The engine drives it on the engine's own thread (deliver), so an event reaches
// the handlers without another thread hop; started as a worker of its own, it delivers what is
// posted to it on its thread instead. The notifier does not own handlers.
#pragma once

#include "Forward.h"
#include "HSThread.h"
#include "IHSEventHandler.h"

#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace hs::engine {

class HSEventNotifier : public HSThread {
public:
    HSEventNotifier();
    ~HSEventNotifier() override;

    // Notifier's thread only: delivers one event to every handler, holding the handler-list
    // mutex throughout (a handler must not register or unregister from inside a callback).
    void process(std::shared_ptr<HSThreadMsg> message) override;
    // The same for events in order, on the calling thread (the engine's): acknowledgements that
    // follow one another go to the handlers as one run, as process() gathers them from its queue.
    void deliver(const std::vector<std::shared_ptr<HSThreadMsg>>& events);
    // Appends a non-null handler (the same one twice receives every event twice). Returns 0.
    virtual int registerEventHandler(IHSEventHandler* handler);
    // Removes every occurrence of handler; null empties the list. Returns 0.
    virtual int unregisterEventHandler(IHSEventHandler* handler);

private:
    // Calls deliver(handler) for each non-null handler from the first to the list's end.
    template <typename Deliver> void forEachHandler(Deliver deliver);
    void notifyError(const HSThreadMsg& message, int64_t start);
    void notifyMessage(const HSThreadMsg& message, int64_t start);
    void notifyAllReceived(const HSThreadMsg& message, int64_t start);
    void notifyPublished(const HSThreadMsg& message, int64_t start);
    // Every handler gets the whole run of acknowledgements, in order.
    void notifyPublishedRun(const std::vector<const HSThreadMsg*>& run, int64_t start);
    void notifyJoined(const HSThreadMsg& message);
    void notifyNewTopic(const HSThreadMsg& message);
    void notifyMember(const HSThreadMsg& message, int64_t start);
    void notifyMembers(const HSThreadMsg& message, int64_t start);
    void notifyMembersUpdated(const HSThreadMsg& message, int64_t start);
    void notifyMembersRenamed(const HSThreadMsg& message, int64_t start);
    void notifyRegister(bool connected);
    // m_mutex held: a member record from a subscription; its external id as externalIdOf gives it.
    void fillMember(HSGroupMemberInfo& member, const Subscription& subscription);
    // m_mutex held: the photo's data when it is an external id, else "0"; a refused one is logged
    // once per member.
    std::string externalIdOf(const Subscription& subscription);
    int costSince(int64_t start) const;

    std::mutex m_mutex;                              // guards m_handlers; held while handlers run
    std::vector<IHSEventHandler*> m_handlers;        // m_mutex; not owned
    std::unordered_set<std::string> m_refusedLogged; // m_mutex; members whose refused external id was logged
    bool m_refusedLogCapped = false;                 // m_mutex; the list is full and said so
};

} // namespace hs::engine

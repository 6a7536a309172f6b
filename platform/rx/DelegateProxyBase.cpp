// The per-name event streams of delegate proxies.
#include "platform/rx/DelegateProxyBase.h"

#include "platform/rx/MainThread.h"

namespace pf::rx {

DelegateProxyBase::~DelegateProxyBase() = default;

Observable<std::any> DelegateProxyBase::methodInvoked(const std::string& name) {
    detail::requireMainThread("delegate proxy streams are read on the main thread");
    // try_emplace makes a subject only for a new name; a repeated request finds the existing one
    // with its subscribers.
    return m_streams.try_emplace(name).first->second.asObservable();
}

bool DelegateProxyBase::hasObservers(const std::string& name) const {
    auto found = m_streams.find(name);
    // A stream stays in the map after its last subscriber leaves, so finding it is not enough.
    return found != m_streams.end() && found->second.hasObservers();
}

void DelegateProxyBase::publish(const std::string& name, const std::any& argument) {
    detail::requireMainThread("delegate proxy events are sent on the main thread");
    auto found = m_streams.find(name);
    if (found == m_streams.end()) return; // nobody ever asked for this event
    // A subscriber may request a new name meanwhile: growth of an unordered_map leaves references
    // to its elements valid.
    found->second.onNext(argument);
}

} // namespace pf::rx

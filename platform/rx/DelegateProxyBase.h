// The event streams of a delegate proxy, one per event name (a delegate method's name such as
// "kp_onRegister"), each made on first request and kept for the proxy's life. A call of the
// delegate method publishes its argument on that stream; with nobody listening it is dropped,
// and hasObservers() lets senders skip the call altogether. Main thread only.
// DelegateProxy<Parent, Delegate> adds installation into a parent's delegate slot.
#pragma once

#include <any>
#include <string>
#include <unordered_map>

#include "platform/foundation/Check.h"
#include "platform/rx/PublishSubject.h"

namespace pf::rx {

class DelegateProxyBase : public std::enable_shared_from_this<DelegateProxyBase> {
public:
    virtual ~DelegateProxyBase();
    DelegateProxyBase(const DelegateProxyBase&) = delete;
    DelegateProxyBase& operator=(const DelegateProxyBase&) = delete;

    // The calls of event `name`, each element the call's argument. Every request gives a new
    // view on the one record of that event, so subscribers of any view count for hasObservers.
    Observable<std::any> methodInvoked(const std::string& name);
    // The same with the argument as a T; an argument of another type stops the program (the
    // stream and the delegate method disagree, a programmer error).
    template <class T> Observable<T> methodInvoked(const std::string& name);

    // Whether event `name` has at least one subscriber now. Asking creates nothing.
    bool hasObservers(const std::string& name) const;

protected:
    DelegateProxyBase() = default;

    // Delivers `argument` to the subscribers of event `name`, synchronously, in subscription order.
    void publish(const std::string& name, const std::any& argument);

private:
    std::unordered_map<std::string, PublishSubject<std::any>> m_streams;
};

template <class T> Observable<T> DelegateProxyBase::methodInvoked(const std::string& name) {
    return methodInvoked(name).map([](const std::any& argument) {
        const T* value = std::any_cast<T>(&argument);
        PF_CHECK(value != nullptr, "a delegate proxy event carries another type than its stream expects");
        return *value;
    });
}

} // namespace pf::rx

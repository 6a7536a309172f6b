// DelegateProxy<Parent, Delegate>: turns the calls of a delegate protocol into event streams.
// A concrete proxy derives from it and from Delegate, says how to read and write the parent's
// delegate slot, and implements each delegate method in one line with invoke(), which forwards
// the call to the delegate that was installed before the proxy and then publishes the argument:
//
//   class EngineProxy : public pf::rx::DelegateProxy<Engine, EngineDelegate>, public EngineDelegate {
//       void onRegister(bool ok) override { invoke("onRegister", &EngineDelegate::onRegister, ok); }
//       ...
//   };
//   EngineProxy::registerFactory([](auto& engine) { return std::make_shared<EngineProxy>(engine); });
//   auto registered = EngineProxy::proxy(engine)->methodInvoked<bool>("onRegister");
//
// proxy() attaches one proxy per parent and installs it in the parent's delegate slot, which
// holds it weakly; the proxy is kept while the parent lives (released by the first proxy() call
// after the parent is gone). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/foundation/Check.h"
#include "platform/rx/DelegateProxyBase.h"
#include "platform/rx/MainThread.h"

namespace pf::rx {

enum class RetainDelegate { no, yes };

template <class Parent, class Delegate> class DelegateProxy : public DelegateProxyBase {
public:
    using Factory = std::function<std::shared_ptr<DelegateProxy>(const std::shared_ptr<Parent>&)>;

    // Says how the proxy of a Parent is made. The first registration counts; later ones are
    // ignored and return false.
    static bool registerFactory(Factory factory);
    // The proxy attached to `parent`. The first call makes it with the registered factory,
    // attaches it, makes the parent's current delegate its forward target and installs the
    // proxy as the parent's delegate; later calls return the same proxy.
    static std::shared_ptr<DelegateProxy> proxy(const std::shared_ptr<Parent>& parent);
    // The proxy attached to `parent`, or null when none is: never makes one.
    static std::shared_ptr<DelegateProxy> attached(const std::shared_ptr<Parent>& parent);

    std::shared_ptr<Parent> parentObject() const { return m_parent.lock(); }
    std::shared_ptr<Delegate> forwardToDelegate() const {
        return m_strongForward ? m_strongForward : m_weakForward.lock();
    }
    // Where calls are forwarded before they are published; held weakly unless `retain` says yes.
    virtual void setForwardToDelegate(std::shared_ptr<Delegate> delegate, RetainDelegate retain) {
        m_strongForward = retain == RetainDelegate::yes ? delegate : nullptr;
        m_weakForward = delegate;
    }
    // Whether a call of `name` is handled: somebody listens to it, or the forward target handles it.
    bool respondsTo(const std::string& name) const {
        if (hasObservers(name)) return true;
        std::shared_ptr<Delegate> target = forwardToDelegate();
        return target && forwardTargetResponds(*target, name);
    }

protected:
    explicit DelegateProxy(const std::shared_ptr<Parent>& parent) : m_parent(parent) {}

    // The parent's delegate slot, as the concrete proxy reaches it.
    virtual std::shared_ptr<Delegate> currentDelegate(Parent& parent) const = 0;
    virtual void setCurrentDelegate(Parent& parent, const std::shared_ptr<Delegate>& delegate) = 0;
    // Whether the forward target implements `name`. C++ delegates cannot be asked, so by
    // default a forward target is taken to handle every call; override where it can tell.
    virtual bool forwardTargetResponds(const Delegate&, const std::string&) const { return true; }

    // The body of a delegate method of the concrete proxy: forwards the call, then publishes
    // the argument (as its plain type) on the stream `name`.
    template <class Param>
    void invoke(const std::string& name, void (Delegate::*method)(Param),
                std::type_identity_t<Param> argument) {
        if (std::shared_ptr<Delegate> target = forwardToDelegate()) (target.get()->*method)(argument);
        publish(name, std::any(std::decay_t<Param>(argument)));
    }

private:
    struct Registry {
        Factory factory;
        std::vector<std::pair<std::weak_ptr<Parent>, std::shared_ptr<DelegateProxy>>> attached;
    };
    static Registry& registry() {
        static Registry instance; // one per Parent/Delegate pair, for the life of the process
        return instance;
    }

    std::weak_ptr<Parent> m_parent;
    std::shared_ptr<Delegate> m_strongForward; // set only with RetainDelegate::yes
    std::weak_ptr<Delegate> m_weakForward;
};

template <class Parent, class Delegate>
bool DelegateProxy<Parent, Delegate>::registerFactory(Factory factory) {
    detail::requireMainThread("delegate proxies are registered on the main thread");
    Registry& known = registry();
    if (known.factory) return false;
    known.factory = std::move(factory);
    return true;
}

template <class Parent, class Delegate>
std::shared_ptr<DelegateProxy<Parent, Delegate>>
DelegateProxy<Parent, Delegate>::attached(const std::shared_ptr<Parent>& parent) {
    detail::requireMainThread("delegate proxies are looked up on the main thread");
    for (const auto& [owner, proxy] : registry().attached) {
        if (!owner.owner_before(parent) && !parent.owner_before(owner)) return proxy;
    }
    return nullptr;
}

template <class Parent, class Delegate>
std::shared_ptr<DelegateProxy<Parent, Delegate>>
DelegateProxy<Parent, Delegate>::proxy(const std::shared_ptr<Parent>& parent) {
    detail::requireMainThread("delegate proxies are installed on the main thread");
    PF_CHECK(parent != nullptr, "a delegate proxy needs a parent");
    Registry& known = registry();
    // A proxy lives as long as its parent: those of parents gone since are released here.
    std::erase_if(known.attached, [](const auto& entry) { return entry.first.expired(); });
    for (const auto& [owner, attached] : known.attached) {
        if (!owner.owner_before(parent) && !parent.owner_before(owner)) return attached;
    }
    PF_CHECK(known.factory != nullptr, "no delegate proxy factory registered for this parent type");
    std::shared_ptr<DelegateProxy> made = known.factory(parent);
    PF_CHECK(made != nullptr, "the delegate proxy factory made no proxy");
    auto asDelegate = std::dynamic_pointer_cast<Delegate>(made->weak_from_this().lock());
    PF_CHECK(asDelegate != nullptr,
             "a delegate proxy must be made by make_shared and implement its delegate protocol");
    known.attached.emplace_back(parent, made);
    made->setForwardToDelegate(made->currentDelegate(*parent), RetainDelegate::no);
    made->setCurrentDelegate(*parent, asDelegate);
    return made;
}

} // namespace pf::rx

// The delegate-proxy base, through a small engine with one weak delegate slot and the proxy an
// application would write for it: installation, per-event streams, hasObservers/respondsTo,
// forwarding to the delegate installed before, typed elements.
#include "RxTestSupport.h"

#include <cstdint>
#include <memory>

namespace {

using namespace pf::rx;
using rxtest::RxTest;

// Runs a delegate proxy end to end: an engine has one weak delegate slot, the proxy takes that
// slot, and every callback it gets goes through invoke, first to the delegate that held the slot
// before, then to subscribers of the stream with the same event name. Events are fired either
// through the slot, as a sender would, or straight on the proxy. Because the slot is weak,
// something else must keep each delegate alive; a proxy is kept while its engine lives and let go
// when a proxy is next requested after that.
struct UserInfo {
    std::string name;
};

class EngineDelegate {
public:
    virtual ~EngineDelegate() = default;
    virtual void onRegister(bool) {}
    virtual void onParticipant(std::int32_t) {}
    virtual void onLoginSucceed(const std::shared_ptr<UserInfo>&) {}
    virtual void onDeleteHistory(const std::string&) {}
};

// Sends an event only when its delegate says it handles it, as the application's senders do.
class Engine {
public:
    // Weak, so assigning a delegate does not keep it alive: once its last owner lets go, lock()
    // returns null and a sender has nobody to call.
    std::weak_ptr<EngineDelegate> delegate;
};

// Inherits both sides on purpose: as an EngineDelegate the object fits into the engine's slot, and
// as a DelegateProxy it owns the streams that the incoming calls feed.
class EngineProxy : public DelegateProxy<Engine, EngineDelegate>, public EngineDelegate {
public:
    explicit EngineProxy(const std::shared_ptr<Engine>& engine) : DelegateProxy(engine) {}

    static std::shared_ptr<EngineProxy> of(const std::shared_ptr<Engine>& engine) {
        // The function-local static runs the registration once, on the first call, and ahead of
        // the proxy lookup below, which relies on the factory to build a missing proxy.
        static const bool registered = registerFactory(
            [](const std::shared_ptr<Engine>& parent) { return std::make_shared<EngineProxy>(parent); });
        (void)registered;
        // The cast is unchecked; it holds because the factory registered above builds an
        // EngineProxy for this pair of types.
        return std::static_pointer_cast<EngineProxy>(proxy(engine));
    }

    // The string is the key under which methodInvoked and hasObservers find the event, and the
    // member pointer is the call repeated on the forward target. Both must name the same event: a
    // misspelt string still compiles, but its subscribers would get nothing.
    void onRegister(bool ok) override { invoke("onRegister", &EngineDelegate::onRegister, ok); }
    void onParticipant(std::int32_t count) override {
        invoke("onParticipant", &EngineDelegate::onParticipant, count);
    }
    void onLoginSucceed(const std::shared_ptr<UserInfo>& user) override {
        invoke("onLoginSucceed", &EngineDelegate::onLoginSucceed, user);
    }
    void onDeleteHistory(const std::string& text) override {
        invoke("onDeleteHistory", &EngineDelegate::onDeleteHistory, text);
    }

protected:
    // Tells the base how to read this engine's slot; a delegate that has died reads as null, the
    // same as a slot never filled.
    std::shared_ptr<EngineDelegate> currentDelegate(Engine& engine) const override {
        return engine.delegate.lock();
    }
    void setCurrentDelegate(Engine& engine, const std::shared_ptr<EngineDelegate>& d) override {
        engine.delegate = d;
    }
};

// A delegate installed before the proxy, recording what reaches it.
class RecordingDelegate : public EngineDelegate {
public:
    explicit RecordingDelegate(std::vector<std::string>& log) : m_log(log) {}
    void onRegister(bool ok) override { m_log.push_back(ok ? "delegate true" : "delegate false"); }

private:
    // A reference, so the log must outlive the delegate; sharing one log with a stream subscriber
    // makes their relative order visible.
    std::vector<std::string>& m_log;
};

TEST_F(RxTest, ProxyIsInstalledOncePerEngineAsItsDelegate) {
    auto engine = std::make_shared<Engine>();
    EXPECT_EQ(engine->delegate.lock(), nullptr); // before any stream is read, events go nowhere
    EXPECT_EQ(EngineProxy::attached(engine), nullptr);
    EXPECT_EQ(engine->delegate.lock(), nullptr) << "looking one up makes none";
    auto first = EngineProxy::of(engine);
    EXPECT_EQ(EngineProxy::attached(engine), first);
    auto second = EngineProxy::of(engine);
    EXPECT_EQ(first, second);
    EXPECT_EQ(engine->delegate.lock(), std::static_pointer_cast<EngineDelegate>(first));
    EXPECT_EQ(first->parentObject(), engine);
    auto other = std::make_shared<Engine>();
    EXPECT_NE(EngineProxy::of(other), first);
}

TEST_F(RxTest, HasObserversAndRespondsToFollowTheSubscribersOfEachEvent) {
    auto engine = std::make_shared<Engine>();
    auto proxy = EngineProxy::of(engine);
    EXPECT_FALSE(proxy->hasObservers("onDeleteHistory"));
    EXPECT_FALSE(proxy->respondsTo("onDeleteHistory"));
    Observable<std::string> deleteHistory = proxy->methodInvoked<std::string>("onDeleteHistory");
    EXPECT_FALSE(proxy->hasObservers("onDeleteHistory")); // reading the stream is not listening
    std::vector<std::string> seen;
    // Two subscriptions made through two separate reads of the stream, so that the event stays
    // observed until both have gone.
    Disposable a = deleteHistory.subscribe([&](const std::string& text) { seen.push_back("a:" + text); });
    Disposable b =
        proxy->methodInvoked<std::string>("onDeleteHistory").subscribe([&](const std::string& text) {
            seen.push_back("b:" + text);
        }); // another view on the same record
    EXPECT_TRUE(proxy->hasObservers("onDeleteHistory"));
    EXPECT_TRUE(proxy->respondsTo("onDeleteHistory"));
    EXPECT_FALSE(proxy->hasObservers("onRegister"));
    // Fired through the slot rather than on the proxy, which also shows that the proxy is what the
    // engine calls. Both subscribers receive it, in the order they subscribed.
    engine->delegate.lock()->onDeleteHistory("");
    EXPECT_EQ(seen, (std::vector<std::string>{"a:", "b:"}));
    a.dispose();
    EXPECT_TRUE(proxy->hasObservers("onDeleteHistory"));
    b.dispose();
    EXPECT_FALSE(proxy->hasObservers("onDeleteHistory"));
    EXPECT_FALSE(proxy->respondsTo("onDeleteHistory"));
}

TEST_F(RxTest, ProxyDeliversTypedArgumentsAndDropsEventsNobodyListensTo) {
    auto engine = std::make_shared<Engine>();
    auto proxy = EngineProxy::of(engine);
    proxy->onParticipant(2); // before any subscriber: dropped, not replayed later
    std::vector<std::int32_t> participants;
    std::vector<std::string> users;
    // Declared after the vectors, so it is destroyed first and ends the subscriptions before the
    // storage their lambdas refer to disappears.
    DisposeBag bag;
    proxy->methodInvoked<std::int32_t>("onParticipant")
        .subscribe([&](std::int32_t n) { participants.push_back(n); })
        .disposed(bag);
    // The element type is spelled out by the caller as a plain shared_ptr, without the const
    // reference of the callback's parameter.
    proxy->methodInvoked<std::shared_ptr<UserInfo>>("onLoginSucceed")
        .map([](const std::shared_ptr<UserInfo>& user) { return user->name; })
        .subscribe([&](const std::string& name) { users.push_back(name); })
        .disposed(bag);
    proxy->onParticipant(3);
    proxy->onLoginSucceed(std::make_shared<UserInfo>(UserInfo{"ali"}));
    EXPECT_EQ(participants, std::vector<std::int32_t>{3});
    EXPECT_EQ(users, std::vector<std::string>{"ali"});
}

TEST_F(RxTest, ProxyForwardsToTheDelegateInstalledBeforeItThenPublishes) {
    std::vector<std::string> log;
    auto engine = std::make_shared<Engine>();
    auto previous = std::make_shared<RecordingDelegate>(log);
    // Has to happen before the proxy is requested, because installation takes over whatever
    // delegate it finds in the slot as the forward target.
    engine->delegate = previous;
    auto proxy = EngineProxy::of(engine);
    EXPECT_EQ(proxy->forwardToDelegate(), previous);
    EXPECT_TRUE(proxy->respondsTo("onRegister")); // the forward target handles it
    Disposable handle = proxy->methodInvoked<bool>("onRegister").subscribe([&](bool ok) {
        log.push_back(ok ? "stream true" : "stream false");
    });
    engine->delegate.lock()->onRegister(true);
    EXPECT_EQ(log, (std::vector<std::string>{"delegate true", "stream true"}));
    // This was the last strong reference, since the engine's slot now points at the proxy.
    previous.reset(); // held weakly unless the concrete proxy retains it
    EXPECT_EQ(proxy->forwardToDelegate(), nullptr);
}

TEST_F(RxTest, ProxyLivesAsLongAsItsEngine) {
    auto engine = std::make_shared<Engine>();
    // Kept weakly here, so the check below proves that something other than this test holds the
    // proxy.
    std::weak_ptr<EngineProxy> proxy = EngineProxy::of(engine);
    EXPECT_FALSE(proxy.expired());
    // Must come before the next proxy request, which is the moment when proxies without an engine
    // are dropped.
    engine.reset();
    auto another = std::make_shared<Engine>();
    auto anotherProxy = EngineProxy::of(another); // proxies of engines gone are released here
    EXPECT_TRUE(proxy.expired());
}

} // namespace

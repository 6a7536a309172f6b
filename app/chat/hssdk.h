// hssdk: the application's one way to the messaging library. It owns the library's facade
// HSEngineObj for the life of the process, starts the library once at launch (init_hs_sdk) and
// hears the facade's events. Each event is entered on the library's event thread and only
// posted to the main queue; there the wrapper joins the meeting's conversation after the
// messaging sign-in and enables the in-call view's chat once joined; every other event goes to
// its listener hub HSManager, which posts it to each listener. Received messages and a history
// that cannot keep them are also noted in the wrapper's ChatSessionMessages, first, on the
// library's thread (no post of their own). What waits on the main queue is bounded: past its
// DeliveryWindow the relay holds the library's thread (and so the flood in the service) until
// the main thread has taken some; its sign-out (logout) lets the library's thread go first. A
// sign-in the chat service refuses for want of room is made again later by the wrapper's
// ChatSignInRetry, and so is the meeting conversation's subscription, refused the same way. The
// meeting conversation's unread count is kept in its UnreadCount from the library's events, on
// the library's thread. Its ChatServiceNotice hears of a chat service out of reach, untrusted,
// refusing the sign-in, and back. The program uses hssdk::shared(), over the program's hub; tests
// make their own, each with a hub of its own unless given one.
#pragma once

#include <memory>

#include "app/chat/ChatServiceNotice.h"
#include "app/chat/ChatSessionMessages.h"
#include "app/chat/ChatSignInRetry.h"
#include "app/chat/DeliveryWindow.h"
#include "app/chat/HSManager.h"
#include "app/chat/UnreadCount.h"
#include "hssdk/HSEngineObj.h"

class hssdk : public std::enable_shared_from_this<hssdk> {
public:
    // The program's wrapper over HSManager::sharedInstance(), made on first use (any thread) and
    // kept until the process ends; every test scope starts its session messages over.
    static hssdk& shared();
    // A wrapper over `engine` that broadcasts to `hub` (tests); it hears the facade's events once
    // init_hs_sdk ran.
    static std::shared_ptr<hssdk> create(std::shared_ptr<HSEngineObj> engine,
                                         std::shared_ptr<HSManager> hub = HSManager::create());
    ~hssdk();
    hssdk(const hssdk&) = delete;
    hssdk& operator=(const hssdk&) = delete;

    // The facade (hs_engine); never replaced.
    HSEngineObj& getHSEngine() { return *m_engine; }
    std::shared_ptr<HSEngineObj> hs_engine() const { return m_engine; }
    // The hub the library's events are broadcast to; never replaced.
    const std::shared_ptr<HSManager>& hub() const { return m_hub; }

    // Starts the library with Documents/log (its history, configuration "config" and log files
    // "hssdk", 20 MiB each) and makes this wrapper the facade's delegate. No result: chat becomes
    // available only through a later sign-in. Main thread.
    void init_hs_sdk();
    // Signs out of the messaging service (the facade's logout), with the library's thread let
    // go of any wait for this thread first: the sign-out waits for that thread to end. Main
    // thread; every sign-out of the application goes here.
    void logout();

    // The wrapper's own effects of the library's events, on the main thread (the relay posts
    // them here). The other events go from the relay straight to the hub HSManager, which
    // delivers them on the main thread.
    void onLoginSucceed();
    void onJoinConversationSucceed(std::shared_ptr<HSConverSationInfo> info);
    // The chat service refused the sign-in for want of room: it is made again later.
    void onSignInRefused(const HSError& error);
    // The chat service refused a subscription for want of room: the meeting conversation's is
    // made again later.
    void onSubscriptionRefused(const HSError& error);
    // The connection was lost, an attempt to connect failed, or the sign-in failed: the notice
    // hears of it.
    void onConnectionTrouble(const HSError& error);

    // The chat sign-in's retry; never replaced. The sign-in notes itself there, and a sign-out or
    // the call's end stops it.
    const std::shared_ptr<ChatSignInRetry>& signInRetry() const { return m_signInRetry; }
    // The meeting conversation's subscription's retry; never replaced. Noted at each join after a
    // sign-in, stopped as the sign-in's is.
    const std::shared_ptr<ChatSignInRetry>& subscriptionRetry() const { return m_subscriptionRetry; }
    // The meeting conversation's unread messages; never replaced.
    const std::shared_ptr<UnreadCount>& unreadCount() const { return m_unread; }
    // What the person is told of the chat service out of reach, untrusted and back; never
    // replaced. The sign-in and every sign-out tell it too.
    const std::shared_ptr<ChatServiceNotice>& serviceNotice() const { return m_notice; }

    // The meeting conversation's messages and the history's state, noted from the library's
    // events before any listener hears of them; the chat sign-in starts them over.
    ChatSessionMessages& sessionMessages() { return *m_session; }
    const std::shared_ptr<ChatSessionMessages>& sessionMessagesShared() const { return m_session; }
    // The library's events posted to the main thread and not yet taken.
    DeliveryWindow& deliveries() { return *m_deliveries; }
    const std::shared_ptr<DeliveryWindow>& deliveriesShared() const { return m_deliveries; }

private:
    class EventRelay;
    hssdk(std::shared_ptr<HSEngineObj> engine, std::shared_ptr<HSManager> hub);

    std::shared_ptr<HSEngineObj> m_engine;
    std::shared_ptr<HSManager> m_hub;
    // The facade's delegate: holds this wrapper weakly, so the facade (which keeps its delegate)
    // and the wrapper (which keeps the facade) make no cycle.
    std::shared_ptr<EventRelay> m_relay;
    // Also held by the relay, which notes the library's events in it on the library's thread.
    std::shared_ptr<ChatSessionMessages> m_session = std::make_shared<ChatSessionMessages>();
    std::shared_ptr<ChatSignInRetry> m_signInRetry = ChatSignInRetry::create(); // main thread
    std::shared_ptr<ChatSignInRetry> m_subscriptionRetry = ChatSignInRetry::create("chat subscription"); // main thread
    // Main thread.
    std::shared_ptr<ChatServiceNotice> m_notice = ChatServiceNotice::create();
    // Also held by the relay, which keeps it on the library's thread.
    std::shared_ptr<UnreadCount> m_unread = std::make_shared<UnreadCount>();
    // Also held by the relay, which waits on it, and by the sign-in's facade, whose sign-out opens it.
    std::shared_ptr<DeliveryWindow> m_deliveries = std::make_shared<DeliveryWindow>();
};

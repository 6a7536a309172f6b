// HSManager: the listener hub of the meeting chat. Chat listeners (the chat window, the in-call
// view) register here and are told on the main queue; the messaging wrapper's relay (on the
// library's thread) and the call end send their messages to `delegates()`, which posts each to
// every listener that still exists. The program's hub is sharedInstance(); the wrapper that
// broadcasts to it hands it (through the chat services) to everything that listens or sends.
#pragma once

#include <memory>

#include "app/chat/HSDelegate.h"
#include "app/chat/MulticastDelegate.h"

class HSManager : public std::enable_shared_from_this<HSManager> {
public:
    // The program's hub, made on first use (any thread). Every test scope drops its listeners.
    static HSManager& sharedInstance();
    // A hub of its own, with no listeners (tests).
    static std::shared_ptr<HSManager> create();

    // Registers `listener` (held weakly) to be told on the main queue; twice means told twice.
    void addHSDelegate(const std::shared_ptr<HSDelegate>& listener);
    // Removes every registration of `listener`; deliveries already posted still arrive.
    void removeHSDelegate(const std::shared_ptr<HSDelegate>& listener);
    // Messages sent here (from any thread) reach every registered listener on the main queue,
    // asynchronously: one post per listener.
    MulticastDelegate<HSDelegate>& delegates() { return *m_delegates; }

private:
    HSManager();
    std::shared_ptr<MulticastDelegate<HSDelegate>> m_delegates;
};

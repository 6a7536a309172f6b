// HSManager: the listener hub of the meeting chat. Chat listeners (the chat window, the in-call
// view) register here and are told on the main queue; the messaging wrapper's relay (on the
// library's thread) and the call end send their messages to `delegates()`, which posts each to
// every listener that still exists.
#pragma once

#include <memory>

#include "app/chat/HSDelegate.h"
#include "app/chat/MulticastDelegate.h"

class HSManager {
public:
    // The one hub, made on first use (any thread).
    static HSManager& sharedInstance();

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

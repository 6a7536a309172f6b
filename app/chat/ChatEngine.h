// The messaging facade the chat window and its popovers read and send through, and the messages
// kept beside its history: the ones behind the chat services (the program's wrapper), else (no
// chat services, or a test's, which has no facade) the program's own wrapper's. Main thread only.
#pragma once

#include <memory>

#include "app/bridge/ChatServicesSeam.h"
#include "app/chat/ChatServices.h"
#include "app/chat/hssdk.h"
#include "app/core/Seam.h"

inline HSEngineObj& chatEngine() {
    auto services =
        std::dynamic_pointer_cast<ChatServices>(seam::handler<ChatServicesSeam>("meeting chat window"));
    return services ? *services->engine() : hssdk::shared().getHSEngine();
}

// The meeting conversation's messages kept beside the history, by the same wrapper.
inline ChatSessionMessages& chatSession() {
    auto services =
        std::dynamic_pointer_cast<ChatServices>(seam::handler<ChatServicesSeam>("meeting chat window"));
    return services ? services->sessionMessages() : hssdk::shared().sessionMessages();
}

// The same facade, held for work that may outlive the caller (a history read on a worker).
inline std::shared_ptr<HSEngineObj> chatEngineShared() {
    auto services =
        std::dynamic_pointer_cast<ChatServices>(seam::handler<ChatServicesSeam>("meeting chat window"));
    return services ? services->engine() : hssdk::shared().hs_engine();
}

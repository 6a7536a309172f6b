// The messaging facade the chat window and its popovers read and send through: the one behind
// the chat services (the program's wrapper), else the program's own wrapper. Main thread only.
#pragma once

#include <memory>

#include "app/bridge/ChatServicesSeam.h"
#include "app/chat/ChatServices.h"
#include "app/chat/hssdk.h"
#include "app/core/Seam.h"

inline HSEngineObj& chatEngine() {
    if (auto services = seam::handler<ChatServicesSeam>("meeting chat window")) return services->getHSEngine();
    return hssdk::shared().getHSEngine();
}

// The same facade, held for work that may outlive the caller (a history read on a worker). Chat
// services of another kind (a test's) lend theirs without sharing it.
inline std::shared_ptr<HSEngineObj> chatEngineShared() {
    auto services = seam::handler<ChatServicesSeam>("meeting chat window");
    if (!services) return hssdk::shared().hs_engine();
    if (auto ours = std::dynamic_pointer_cast<ChatServices>(services)) return ours->engine();
    return std::shared_ptr<HSEngineObj>(std::shared_ptr<HSEngineObj>(), &services->getHSEngine());
}

// The messaging facade the chat window and its popovers read and send through: the one behind
// the chat services (the program's wrapper), else the program's own wrapper. Main thread only.
#pragma once

#include "app/bridge/ChatServicesSeam.h"
#include "app/chat/hssdk.h"
#include "app/core/Seam.h"

inline HSEngineObj& chatEngine() {
    if (auto services = seam::handler<ChatServicesSeam>("meeting chat window")) return services->getHSEngine();
    return hssdk::shared().getHSEngine();
}

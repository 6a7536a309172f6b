// The messaging facade the chat window and its popovers read and send through: the one behind
// the chat services (the program's wrapper), else the program's own wrapper. Main thread only.
#pragma once

#include "app/bridge/ChatServicesSeam.h"
#include "app/chat/ChatServices.h"
#include "app/chat/hssdk.h"
#include "app/core/Seam.h"

inline HSEngineObj& chatEngine() {
    auto services =
        std::dynamic_pointer_cast<ChatServices>(seam::handler<ChatServicesSeam>("meeting chat window"));
    return services ? services->getHSEngine() : hssdk::shared().getHSEngine();
}

// kpsdkChatSignIn: the meeting-chat sign-in that the facade's ui_onNotifyChatInfo hands over:
// with the meeting's chat group and the chat service's address, an anonymous sign-in to that
// service through the messaging facade. Owned by the facade, which outlives it. Main thread only.
#pragma once

#include <memory>

#include "platform/kpsdk/Forward.h"

class kpsdk;

class kpsdkChatSignIn {
public:
    explicit kpsdkChatSignIn(kpsdk& sdk) : m_sdk(sdk) {}

    // The same group while signed in changes nothing; another group signs out first. Nothing is
    // shown: a chat service that cannot be reached or trusted leaves the meeting without chat.
    void onNotifyChatInfo(const std::shared_ptr<KPChatGroupInfo>& info);

private:
    kpsdk& m_sdk;
};

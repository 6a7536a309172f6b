// kpsdkJoin: the facade's two join flows, by number as the signed-in user (or starting one's own
// meeting) and as a guest of a named server. Both first need camera and then microphone access:
// a refusal shows why, opens that privacy pane and changes nothing else. Whether a join works is
// learned later from the engine's events. Owned by the facade, which outlives it. Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "app/core/StateHolders.h"
#include "platform/kpsdk/KPJoinNumber.h"

class kpsdk;

class kpsdkJoin {
public:
    explicit kpsdkJoin(kpsdk& sdk) : m_sdk(sdk) {}

    // The flows of the facade's ui_joinConference and ui_anonymousJoin (kpsdk.h says what each does).
    void joinConference(const std::string& number, const std::string& name, joinMeetingTypes type);
    void joinConference(const KPJoinNumber& meeting, const std::string& name, joinMeetingTypes type);
    void anonymousJoin(const std::string& server, std::uint32_t port, const std::string& number,
                       const std::string& name, const std::string& password);

private:
    // The flows' common first step: false after showing why camera or microphone access is refused.
    static bool mayUseCameraAndMicrophone();

    kpsdk& m_sdk;
};

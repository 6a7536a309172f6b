// kpsdkCallReactions: the facade's reactions that open a call or offer one: the connected call (a
// conference, or the ringing of a point-to-point peer), the point-to-point peer's answer, an
// invitation and the inviting peer's picture. The facade's ui_on<Stem> of each hands the event
// here. Owned by the facade, which outlives it. Main thread only (the dispatch re-posts).
#pragma once

#include <memory>
#include <string>

#include "platform/kpsdk/Forward.h"

class kpsdk;

class kpsdkCallReactions {
public:
    explicit kpsdkCallReactions(kpsdk& sdk) : m_sdk(sdk) {}

    void onCallConnected(const std::shared_ptr<KPCallInfo>& info);
    void onCallPeerConnected();
    // During a meeting an invitation is dropped: neither declined nor shown.
    void onJoinConferenceIndication(const std::shared_ptr<KPCallInfo>& info);
    void onPeerImageUrl(const std::string& address);

private:
    kpsdk& m_sdk;
};

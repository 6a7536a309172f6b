// The account's own topic "me": its description is the user's card, and its subscriber list
// names the conversations the account belongs to. Those the engine does not track yet are
// created and subscribed; deleted ones are no longer tracked. Holds no storage.
#pragma once

#include "HSTopic.h"

namespace hs::engine {

class HSMeTopic : public HSTopic {
public:
    explicit HSMeTopic(HSEngine* engine);

    void routeMetaDesc(const MsgServerMeta& meta) override;
    // Engine's thread; calls the engine's topic-map operations, so holds no topic lock then.
    void routeMetaSub(const MsgServerMeta& meta) override;
    // Asks for the description and the subscriptions, no data.
    int subscribe() override;
};

} // namespace hs::engine

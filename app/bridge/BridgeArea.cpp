// The bridge's registration.
#include "app/bridge/BridgeArea.h"

#include "app/bridge/kpsdk.h"
#include "app/bridge/kpsdkEngineHooks.h"

// Passes on an owning pointer, taken from the shared facade when `sdk` is null.
void registerBridgeArea(std::shared_ptr<kpsdk> sdk) {
    installEngineHooks(sdk ? sdk : kpsdk::shared().shared_from_this());
}

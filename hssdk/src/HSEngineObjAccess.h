// Inside the library only: the engine manager behind a facade, for the library's tests (its
// websocket timing, its history database). Not exported.
#pragma once

#include "hssdk/HSEngineObj.h"

namespace hs::engine {

class HSEngineManager;

struct HSEngineObjAccess {
    static HSEngineManager& manager(HSEngineObj& facade);
};

} // namespace hs::engine

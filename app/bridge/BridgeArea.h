// The conference engine bridge's registration: the media engine's hooks in the core's routines
// (the start-up routine's engine steps, the thumbnails' return) for the program's facade. The
// program calls each area's registration once, in the areas' order, before the first window is
// made; test fixtures call the ones they need. Main thread.
#pragma once

#include <memory>

class kpsdk;

// Registers the bridge for `sdk`; null registers it for kpsdk::shared(). A later call replaces
// the hooks of an earlier one.
void registerBridgeArea(std::shared_ptr<kpsdk> sdk = nullptr);

// The media engine's part in the core's routines: the start-up routine's engine steps (the
// engine's set-up, the settings applied to it, the automatic-sign-in decision) and the return of
// thumbnails, registered as the core's EngineHooks for one facade. Main thread only.
#pragma once

#include <memory>

class kpsdk;

// Registers the hooks of `sdk`, replacing earlier ones. They hold the facade weakly: once it is
// gone they do nothing (the automatic-sign-in decision then lets the routine go on).
void installEngineHooks(const std::shared_ptr<kpsdk>& sdk);

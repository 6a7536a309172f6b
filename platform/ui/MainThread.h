// The check every mutator of the headless display runs: views, windows and controllers belong
// to the main thread; other threads post to it with pf::dispatchMain.
#pragma once

#include "platform/foundation/Check.h"
#include "platform/foundation/RunLoop.h"

#define PF_UI_MAIN_THREAD() \
    PF_CHECK(::pf::RunLoop::main().isMainThread(), "pf::ui objects are used on the main thread only")

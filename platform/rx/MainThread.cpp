// The main-thread check of the reactive layer.
#include "platform/rx/MainThread.h"

#include "platform/foundation/Check.h"
#include "platform/foundation/RunLoop.h"

namespace pf::rx::detail {

void requireMainThread(const char* what) {
    PF_CHECK(RunLoop::main().isMainThread(), what);
}

} // namespace pf::rx::detail

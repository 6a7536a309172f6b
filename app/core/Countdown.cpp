// The countdown on a repeating run-loop timer.
#include "app/core/Countdown.h"

#include <memory>

#include "platform/foundation/Timer.h"

pf::rx::Single<pf::rx::Unit> countdown(std::int64_t second, Immediately immediately,
                                       std::function<void(std::int64_t)> duration) {
    using Emit = pf::rx::Single<pf::rx::Unit>::Emit;
    if (second <= 0)
        return pf::rx::Single<pf::rx::Unit>::create([](Emit emit) {
            emit(pf::rx::Unit{});
            return pf::rx::Disposable();
        });
    // Runs at the call, not on subscription: `second` is reported once however many subscriptions
    // follow, even none.
    if (immediately == Immediately::yes && duration) duration(second);
    // From 3, `yes` leaves 2, 1, 0 for the ticks; `no` leaves 3, 2, 1, 0.
    const std::int64_t first = immediately == Immediately::yes ? second - 1 : second;
    return pf::rx::Single<pf::rx::Unit>::create([first, duration](Emit emit) {
        // Made inside the subscription, so two subscriptions never share a count.
        auto remaining = std::make_shared<std::int64_t>(first);
        auto timer =
            pf::Timer::scheduled(1000, pf::Repeats::yes, [remaining, duration, emit](pf::Timer& timer) {
                std::int64_t now = (*remaining)--;
                if (duration) duration(now);
                if (now > 0) return;
                // Stopped before the result goes out, so no later tick can report -1.
                timer.invalidate();
                emit(pf::rx::Unit{});
            });
        return pf::rx::Disposable([timer] { timer->invalidate(); });
    });
}

// Readiness waits cut into slices for a hook between them.

#include "telnet/wait_tick.h"

#include <algorithm>

namespace {
using Clock = std::chrono::steady_clock;

// Rounds up, so 0.4 ms left gives 1, not a zero wait that would spin until the hook is due. A
// moment already past gives 0, and the cap keeps the count within int.
int ms_until(Clock::time_point when, Clock::time_point now) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}
}   // namespace

void tick_if_due(WaitTick& tick) {
    if (!tick.hook) return;
    auto now = Clock::now();
    if (now < tick.next) return;
    // Counted from now, not from the old due time, so ticks missed during a long gap are not made
    // up.
    tick.next = now + tick.every;
    tick.hook(tick.context);
}

int wait_until_tick(const WaitTick& tick, int wait_ms, bool& cut) {
    cut = false;
    if (!tick.hook) return wait_ms;
    int slice = ms_until(tick.next, Clock::now());
    // A tie counts as uncut, so silence then ends the caller's wait.
    if (wait_ms >= 0 && wait_ms <= slice) return wait_ms;
    cut = true;
    return slice;
}

Readiness wait_readable_ticking(int socket, int timeout_ms, WaitTick& tick) {
    if (!tick.hook) return wait_readable(socket, timeout_ms);
    const auto end = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    for (;;) {
        tick_if_due(tick);
        int left = timeout_ms < 0 ? -1 : ms_until(end, Clock::now());
        bool cut = false;
        Readiness ready = wait_readable(socket, wait_until_tick(tick, left, cut));
        // Silence after a cut slice only means that the hook is due.
        if (ready != Readiness::Silent || !cut) return ready;
    }
}

// Time limits of session steps.

#include "telnet/deadline.h"

#include <algorithm>

namespace {
using Clock = std::chrono::steady_clock;
}   // namespace

Deadline deadline_after(int limit_ms) {
    if (limit_ms < 0) return {};
    return {true, Clock::now() + std::chrono::milliseconds(limit_ms)};
}

int wait_within(const Deadline& deadline, int wait_ms) {
    if (!deadline.set) return wait_ms;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline.at - Clock::now()).count();
    // Rounding up turns 0.3 ms left into 1, not 0, so a caller does not spin on zero waits just
    // before the end. A passed deadline gives 0, and the cap keeps a far one within int.
    int left_ms = left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
    return wait_ms < 0 ? left_ms : std::min(wait_ms, left_ms);
}

bool deadline_passed(const Deadline& deadline) {
    return deadline.set && Clock::now() >= deadline.at;
}

Wait wait_for(const Deadline& deadline, int wait_ms) {
    int cut = wait_within(deadline, wait_ms);
    // Equal lengths count as the wait asked for: 5000 wanted with 3000 left gives true, with 5000
    // left false.
    return {cut, cut != wait_ms};
}

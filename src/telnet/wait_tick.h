#pragma once
// A hook that runs at least once a tick while the program waits for a host,
// so that a clock on the screen (the progress line) goes on during a long
// wait. Without a hook every wait is the one readiness wait it always was:
// not one system call more.

#include <chrono>

#include "telnet/socket_io.h"

struct WaitTick {
    void (*hook)(void* context) = nullptr;   ///< none: waits are not cut
    void* context = nullptr;
    std::chrono::milliseconds every{1000};
    std::chrono::steady_clock::time_point next{};   ///< when the hook is due again
};

/// Runs the hook when it is due.
void tick_if_due(WaitTick& tick);

/// `wait_ms` (-1: without limit) cut to the moment the hook is next due;
/// `cut` tells whether it was. Without a hook, `wait_ms` itself.
int wait_until_tick(const WaitTick& tick, int wait_ms, bool& cut);

/// wait_readable (-1: without limit) in slices that end when the hook is due,
/// with the hook run between them: the same answer, at the same moment.
Readiness wait_readable_ticking(int socket, int timeout_ms, WaitTick& tick);

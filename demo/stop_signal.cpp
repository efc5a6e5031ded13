// Stop signals and the one place the demo host waits.

#include "stop_signal.h"

#include <poll.h>
#include <cerrno>
#include <chrono>
#include <csignal>

namespace {
volatile std::sig_atomic_t g_stop = 0;
sigset_t g_mask_while_waiting;
thread_local bool g_takes_stop_signals = true;

void on_stop(int) { g_stop = 1; }
}   // namespace

void install_stop_handlers() {
    struct sigaction action {};
    action.sa_handler = on_stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    sigprocmask(SIG_BLOCK, &stop_signals, &g_mask_while_waiting);
    sigdelset(&g_mask_while_waiting, SIGTERM);
    sigdelset(&g_mask_while_waiting, SIGINT);
}

bool stop_requested() { return g_stop != 0; }

void take_no_stop_signals_in_this_thread() { g_takes_stop_signals = false; }

WaitResult wait_for(int fd, short events, int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (stop_requested()) return WaitResult::Stopped;
        timespec left{};
        if (timeout_ms >= 0) {
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
            if (ns.count() < 0) ns = std::chrono::nanoseconds(0);
            left.tv_sec = static_cast<time_t>(ns.count() / 1'000'000'000);
            left.tv_nsec = static_cast<long>(ns.count() % 1'000'000'000);
        }
        pollfd entry{fd, events, 0};
        int n = ppoll(&entry, 1, timeout_ms >= 0 ? &left : nullptr,
                      g_takes_stop_signals ? &g_mask_while_waiting : nullptr);
        if (n > 0) return WaitResult::Ready;
        if (n == 0) return WaitResult::TimedOut;
        if (errno != EINTR) return WaitResult::Failed;
    }
}

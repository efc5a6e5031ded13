#pragma once
// Waiting for the page that follows a pager answer.
//
// On a local link the host's next page follows an answer within tens of
// microseconds, less than it takes to wake a process that sleeps in poll; a
// pager of thousands of pages is then bound by wake-ups. So after an answer
// the program first polls without sleeping for a short while, for as long as
// that keeps paying off: when a spin ends with nothing, the next 1, 2, 4 ...
// up to 64 answers wait the ordinary way before a spin is tried again. Over a
// slower network a command thus spins about once every 64 pages.

#include <chrono>

inline constexpr std::chrono::microseconds kPagerSpin{100};
inline constexpr int kMaxSpinBackoff = 64;

struct PagerSpin {
    int backoff = 0;   ///< answers skipped after the last miss (0: none missed)
    int skip = 0;      ///< answers left to wait the ordinary way
};

/// Called after each answer: true when this one should spin.
bool pager_spin_due(PagerSpin& spin);
/// Records whether the spin saw the host's reply.
void pager_spin_done(PagerSpin& spin, bool reply_arrived);

#pragma once
// A time limit on one step of a session (--timeout): every wait of the step
// is cut to what is left of it.

#include <chrono>

struct Deadline {
    bool set = false;
    std::chrono::steady_clock::time_point at{};
};

/// A deadline `limit_ms` from now; none when `limit_ms` is negative.
Deadline deadline_after(int limit_ms);

/// `wait_ms` (-1: without limit) cut to what is left of the deadline.
int wait_within(const Deadline& deadline, int wait_ms);

bool deadline_passed(const Deadline& deadline);

/// One wait within a deadline: how long, and whether the deadline, not the
/// wait asked for, set that length (so a silence there is the time limit).
struct Wait {
    int ms = -1;
    bool cut_by_limit = false;
};

Wait wait_for(const Deadline& deadline, int wait_ms);

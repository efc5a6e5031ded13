#pragma once
// SIGTERM and SIGINT end the demo host; they are let in only while it waits,
// so a stop can never slip between a check and a wait.

/// Blocks SIGTERM and SIGINT outside waits and ignores SIGPIPE.
void install_stop_handlers();
bool stop_requested();

/// For a thread that serves one session beside others: its waits keep the
/// stop signals blocked, so a stop always reaches the thread that accepts.
void take_no_stop_signals_in_this_thread();

enum class WaitResult { Ready, TimedOut, Stopped, Failed };

/// Waits until `fd` has one of `events` (poll flags), `timeout_ms` passes
/// (-1: no limit) or a stop signal arrives.
WaitResult wait_for(int fd, short events, int timeout_ms);

#pragma once
// Thin helpers over BSD sockets; each retries EINTR.

#include <chrono>
#include <cstddef>
#include <string_view>
#include <sys/types.h>

/// Sends every byte; false on failure. Never raises SIGPIPE.
bool send_all(int socket, std::string_view data);

/// 1 when the socket is readable (or closed or failed), 0 after `timeout_ms`
/// of silence, -1 when the wait itself fails. -1 as timeout waits for ever.
int wait_readable(int socket, int timeout_ms);

/// Polls without sleeping until the socket is readable (true) or `limit` has
/// passed (false). For waits far shorter than a process takes to wake up.
bool spin_until_readable(int socket, std::chrono::microseconds limit);

/// One receive of at most `size` bytes: the count, 0 at the end, -1 on failure.
ssize_t receive_some(int socket, char* buffer, std::size_t size);

inline constexpr ssize_t kNothingWaiting = -2;

/// Takes what has already arrived, without waiting: as receive_some, or
/// kNothingWaiting.
ssize_t receive_waiting(int socket, char* buffer, std::size_t size);

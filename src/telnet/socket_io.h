#pragma once
// Thin helpers over BSD sockets; each retries EINTR.

#include <chrono>
#include <cstddef>
#include <string_view>

/// Sends every byte; false on failure. Never raises SIGPIPE.
[[nodiscard]] bool send_all(int socket, std::string_view data);

enum class Readiness {
    Readable,   ///< data, the end of the connection or an error waits to be read
    Silent,     ///< the time limit passed without anything
    Failed,     ///< the wait itself failed
};

/// Waits up to `timeout_ms` for the socket; -1 as timeout waits for ever.
Readiness wait_readable(int socket, int timeout_ms);

/// Polls without sleeping until the socket is readable (true) or `limit` has
/// passed (false). For waits far shorter than a process takes to wake up.
bool spin_until_readable(int socket, std::chrono::microseconds limit);

/// The receive window a connection may advertise from its first read on.
inline constexpr int kReceiveWindow = 4 << 20;

/// Lets the kernel advertise a receive window of up to `bytes` (at most half
/// its tcp_rmem maximum) without turning its autotuning off, as SO_RCVBUF
/// would: raising the low-water mark to `bytes` raises the receive buffer to
/// fit it (Linux 4.18 on), and the mark goes back to one byte at once, so a
/// single byte still ends a wait. Left to itself, the kernel keeps the window
/// of a socket read in 64 KiB pieces small: the sender then waits for window
/// after every read. Best effort: where it fails the window stays the kernel's.
void widen_receive_window(int socket, int bytes);

enum class ReceiveStatus {
    Data,             ///< `length` bytes arrived
    Closed,           ///< the host ended the connection
    NothingWaiting,   ///< only from receive_waiting: nothing has arrived yet
    Failed,
};

struct Received {
    ReceiveStatus status;
    std::size_t length = 0;
};

/// One receive of at most `size` bytes; waits until something arrives.
Received receive_some(int socket, char* buffer, std::size_t size);

/// Takes what has already arrived, without waiting.
Received receive_waiting(int socket, char* buffer, std::size_t size);

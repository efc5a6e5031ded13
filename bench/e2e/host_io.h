#pragma once
// The socket side of the bench's hosts: sending every byte, waiting for a
// text from the program, bounded socket timeouts.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

/// Every send and receive of a host gives up after this long.
inline constexpr int kIoTimeoutSeconds = 60;
/// What the program sends to log out, and to answer a pager.
inline constexpr std::string_view kLogout =
    "exit\r\nlogout\r\nquit\r\nexit\r\nbye\r\nlogoff\r\n\x04";
inline constexpr std::string_view kPagerAnswer("\r\0", 2);
/// What a telnet server sends before its banner: busybox telnetd's requests
/// (DO ECHO, DO NAWS, WILL ECHO, WILL SGA), each of which the program
/// answers in a send of its own.
inline constexpr std::string_view kServerOptionRequests(
    "\xff\xfd\x01\xff\xfd\x1f\xff\xfb\x01\xff\xfb\x03", 12);
/// How long a host spins (instead of sleeping) on one wait.
inline constexpr auto kSpinLimit = std::chrono::milliseconds(100);

double seconds_since(std::chrono::steady_clock::time_point start);

/// `spin`: when the socket is full, try again at once instead of sleeping
/// (for up to kSpinLimit each time).
bool send_all(int fd, std::string_view data, bool spin = false);

/// What the program has sent so far, searched from the end of the last match.
struct ClientInput {
    int fd;
    std::string bytes;
    std::size_t matched = 0;

    /// `spin`: wait without sleeping (for up to kSpinLimit), so that the time
    /// measured is the program's and not this host's wake-up.
    bool expect(std::string_view text, bool spin = false);
};

/// The timeouts above on `fd`, and no Nagle delay.
void set_timeouts(int fd);

/// A listening TCP socket on `address` (dotted IPv4) and `port` (0: any free
/// port, reported in `bound_port`); -1 when it cannot be had.
int listen_on(const char* address, std::uint16_t port, std::uint16_t& bound_port);

/// Accepts one connection within kIoTimeoutSeconds; -1 with `failure` set
/// ("no connection", "accept failed") otherwise.
int accept_one(int listen_fd, std::string& failure);

// Sending, waiting and receiving on the connection.

#include "telnet/socket_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <cerrno>
#include <chrono>

// A send may take only part of the data, so each pass resumes at `done`: if the first call takes 6
// of 10 bytes, the second offers the last 4. Empty data returns true without a call.
bool send_all(int socket, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = send(socket, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

Readiness wait_readable(int socket, int timeout_ms) {
    using clock = std::chrono::steady_clock;
    // For a negative timeout this deadline is already past, but it is never consulted.
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    int left = timeout_ms;
    for (;;) {
        pollfd entry{socket, POLLIN, 0};
        int n = poll(&entry, 1, left);
        if (n > 0) return Readiness::Readable;
        if (n == 0) return Readiness::Silent;
        if (errno != EINTR) return Readiness::Failed;
        // After a signal only the rest is waited for: 5000 ms interrupted at 2000 goes on with
        // 3000. The result stops at 0, because a negative value would make poll wait without
        // limit.
        if (timeout_ms >= 0) {
            auto remaining =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
            left = remaining.count() > 0 ? static_cast<int>(remaining.count()) : 0;
        }
    }
}

bool spin_until_readable(int socket, std::chrono::microseconds limit) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + limit;
    // The test comes last, so the socket is polled once even when `limit` is zero.
    do {
        pollfd entry{socket, POLLIN, 0};
        int n = poll(&entry, 1, 0);
        if (n > 0) return true;
        // A failing poll is left to the read that follows to report.
        if (n < 0 && errno != EINTR) return true;
    } while (clock::now() < deadline);
    return false;
}

void widen_receive_window(int socket, int bytes) {
    int one = 1;
    if (setsockopt(socket, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes) != 0) return;
    // Once the option took one value it takes another: this cannot fail.
    (void)setsockopt(socket, SOL_SOCKET, SO_RCVLOWAT, &one, sizeof one);
}

namespace {
Received receive(int socket, char* buffer, std::size_t size, int flags) {
    for (;;) {
        ssize_t n = recv(socket, buffer, size, flags);
        if (n > 0) return {ReceiveStatus::Data, static_cast<std::size_t>(n)};
        // recv also returns 0 when asked for 0 bytes, so `size` must be positive or an open
        // connection is reported as Closed.
        if (n == 0) return {ReceiveStatus::Closed};
        if (errno == EINTR) continue;
        // Without MSG_DONTWAIT this arises only on a non-blocking socket or one with a receive
        // timeout.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {ReceiveStatus::NothingWaiting};
        return {ReceiveStatus::Failed};
    }
}
}   // namespace

Received receive_some(int socket, char* buffer, std::size_t size) {
    return receive(socket, buffer, size, 0);
}

Received receive_waiting(int socket, char* buffer, std::size_t size) {
    return receive(socket, buffer, size, MSG_DONTWAIT);
}

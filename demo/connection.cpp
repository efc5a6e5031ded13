// Reading keys from and sending text to the client.

#include "connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <cerrno>
#include <chrono>

#include "stop_signal.h"

namespace {
// Moves bytes between the client's socket and the session, with each wait going through wait_for
// so that a timeout or a stop request ends it. read_key hands out decoded keys one at a time and
// reads the socket again once they are used up, sending telnet replies on the way. send_text
// converts text and passes it to send_raw, which loops until the bytes are out. Nothing here
// closes the descriptor.
constexpr int kSendLimitMs = 30000;   // a client that reads nothing for this long is gone

Input input_after(WaitResult wait) {
    switch (wait) {
        case WaitResult::TimedOut: return Input::Idle;
        case WaitResult::Stopped: return Input::Stopped;
        default: return Input::Closed;
    }
}
}   // namespace

bool send_raw(Connection& connection, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // The limit applies to each wait, not to the whole text, so a slow client that keeps
        // reading is not cut off.
        if (wait_for(connection.fd, POLLOUT, kSendLimitMs) != WaitResult::Ready) return false;
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that could end the process.
        ssize_t n = send(connection.fd, bytes.data() + done, bytes.size() - done,
                         MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool send_text(Connection& connection, std::string_view text) {
    return send_raw(connection, to_wire(text));
}

KeyRead read_key(Connection& connection, int idle_ms) {
    if (connection.next_key < connection.keys.size()) {
        return {Input::Ok, connection.keys[connection.next_key++]};
    }
    connection.keys.clear();
    connection.next_key = 0;
    char buffer[4096];
    std::string replies;
    // A read may hold telnet commands and no key, so this repeats until a key arrives; each round
    // waits up to `idle_ms` anew.
    while (connection.keys.empty()) {
        WaitResult wait = wait_for(connection.fd, POLLIN, idle_ms);
        if (wait != WaitResult::Ready) return {input_after(wait)};
        ssize_t n = recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return {Input::Closed};
        replies.clear();
        decode_client_bytes(connection.telnet,
                            std::string_view(buffer, static_cast<std::size_t>(n)), connection.keys,
                            replies);
        if (!replies.empty() && !send_raw(connection, replies)) return {Input::Closed};
    }
    return {Input::Ok, connection.keys[connection.next_key++]};
}

void finish_session(Connection& connection, int drain_ms) {
    using Clock = std::chrono::steady_clock;
    shutdown(connection.fd, SHUT_WR);
    // Reading to the client's close keeps unread input from turning the
    // close into a reset.
    const auto deadline = Clock::now() + std::chrono::milliseconds(drain_ms);
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return;
        // Waits just for the time left, so a client that keeps sending cannot stretch the drain
        // past the deadline.
        if (wait_for(connection.fd, POLLIN, static_cast<int>(left.count())) != WaitResult::Ready) {
            return;
        }
        ssize_t n = recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return;
    }
}

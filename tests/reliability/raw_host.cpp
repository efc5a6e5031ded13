/*
 * Plays one connection of a host on a thread of its own, on a loopback port that the kernel picks.
 * The constructor binds and listens before it returns, so host_text() can go into a script at once
 * and a program may connect before the thread accepts. The function given as `play` uses the
 * accepted socket, with send_within and read_until for its transfers. Those two turn their
 * milliseconds into one deadline and give each poll only what is left, so many small transfers
 * cannot stretch the wait.
 */
#include "reliability/raw_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;

// Stops at 0 because poll takes a negative timeout as "wait for ever". With 0 it still reports a
// socket that is ready now.
int left_ms(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}
}   // namespace

RawHost::RawHost(std::function<void(int socket)> play) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // sin_port is still 0 here, which asks for a free port; getsockname then overwrites `address`
    // with the one chosen. On failure no thread starts and listen_fd_ stays -1, so join() and the
    // destructor have nothing to do.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return;
    }
    listen_fd_ = fd;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([fd, play = std::move(play)] {
        pollfd entry{fd, POLLIN, 0};
        // Bounds the wait for a connection, so join() returns even when no program connects.
        if (poll(&entry, 1, 60000) != 1) return;
        int connection = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;
        play(connection);
        close(connection);
    });
}

RawHost::~RawHost() {
    // Joined before the close: the thread still polls and accepts on this descriptor.
    join();
    if (listen_fd_ >= 0) close(listen_fd_);
}

std::string RawHost::host_text() const { return "127.0.0.1:" + std::to_string(port_); }

void RawHost::join() {
    if (thread_.joinable()) thread_.join();
}

std::size_t send_within(int socket, std::string_view data, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    std::size_t done = 0;
    while (done < data.size()) {
        pollfd entry{socket, POLLOUT, 0};
        int ready = poll(&entry, 1, left_ms(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that ends the test.
        // MSG_DONTWAIT is needed although poll reported room: a blocking send could wait for all
        // the data to fit, past the deadline.
        ssize_t n =
            send(socket, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool read_until(int socket, std::string& got, std::string_view wanted, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    // Searches all of `got`, so text split over two reads is found, and text left by an earlier
    // call counts without reading.
    while (got.find(wanted) == std::string::npos) {
        pollfd entry{socket, POLLIN, 0};
        int ready = poll(&entry, 1, left_ms(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[65536];
        ssize_t n = recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

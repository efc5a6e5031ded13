// Sending and receiving for the bench's hosts, every wait bounded.

#include "host_io.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

// Opens, accepts and tunes TCP sockets and moves bytes over them, so that a stuck peer ends in a
// failure instead of a hang. listen_on gives the descriptor that accept_one waits on. set_timeouts
// has to be applied to a connection before send_all or ClientInput::expect, whose blocking calls
// have no limit but the socket's own. Failures come back as false or -1, and an open descriptor
// stays the caller's to close.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool send_all(int fd, std::string_view data, bool spin) {
    auto spin_until = std::chrono::steady_clock::now() + kSpinLimit;
    while (!data.empty()) {
        bool spinning = spin && std::chrono::steady_clock::now() < spin_until;
        ssize_t n =
            send(fd, data.data(), data.size(), MSG_NOSIGNAL | (spinning ? MSG_DONTWAIT : 0));
        // EAGAIN means "full, try again" only while spinning; from a blocking send it means that
        // the socket's timeout ran out, which ends in false below.
        if (n < 0 && (errno == EINTR || (spinning && (errno == EAGAIN || errno == EWOULDBLOCK)))) {
            continue;
        }
        // Progress renews the spin time, so the limit applies to each wait and not to the whole of
        // `data`.
        spin_until = std::chrono::steady_clock::now() + kSpinLimit;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ClientInput::expect(std::string_view text, bool spin) {
    auto spin_until = std::chrono::steady_clock::now() + kSpinLimit;
    for (;;) {
        // Searching the kept bytes before receiving finds a text that came along with an earlier
        // one, and one split over two reads, as "log" and then "in:".
        std::size_t at = bytes.find(text, matched);
        if (at != std::string::npos) {
            matched = at + text.size();
            return true;
        }
        char buffer[4096];
        bool spinning = spin && std::chrono::steady_clock::now() < spin_until;
        ssize_t n = recv(fd, buffer, sizeof buffer, spinning ? MSG_DONTWAIT : 0);
        if (n < 0 && spinning && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;   // closed, failed or timed out
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

void set_timeouts(int fd) {
    timeval limit{kIoTimeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int listen_on(const char* address, std::uint16_t port, std::uint16_t& bound_port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    socklen_t length = sizeof where;
    int on = 1;
    // A fixed port is taken again at once by the next run.
    if (fd >= 0 && port != 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The tests run left to right: the address must be parsed before bind uses it, and getsockname
    // then overwrites `where` with the port the kernel chose for port 0.
    if (fd < 0 || inet_pton(AF_INET, address, &where.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    bound_port = ntohs(where.sin_port);
    return fd;
}

int accept_one(int listen_fd, std::string& failure) {
    pollfd entry{listen_fd, POLLIN, 0};
    int ready;
    do {
        // A signal starts the full wait again; a timeout gives 0 and so counts as no connection.
        ready = poll(&entry, 1, kIoTimeoutSeconds * 1000);
    } while (ready < 0 && errno == EINTR);
    if (ready != 1) {
        failure = "no connection";
        return -1;
    }
    int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) failure = "accept failed";
    return fd;
}

// Opening and closing the connection, and the logout sequence.

#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "telnet/host_address.h"
#include "telnet/socket_io.h"
#include "telnet/telnet.h"

namespace {
constexpr std::string_view kLogoutCommands = "\r\nlogout\r\nquit\r\nexit\r\nbye\r\nlogoff\r\n\x04";

/// connect() interrupted by a signal goes on in the background; wait for it.
bool connect_socket(int fd, const HostAddress& address) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0) {
        return true;
    }
    if (errno != EINTR) return false;
    for (;;) {
        pollfd entry{fd, POLLOUT, 0};
        int n = poll(&entry, 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        int error = 0;
        socklen_t length = sizeof error;
        return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
}
}  // namespace

void net_startup(LogStream&) {
    // Every send also passes MSG_NOSIGNAL; this covers writes to a closed
    // standard output as well.
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit on the log must fail the write, which falls back to
    // standard output, not kill the run.
    std::signal(SIGXFSZ, SIG_IGN);
}

int net_cleanup() { return 0; }

int open_connection(const std::string& host, std::uint16_t port, int buffer_size,
                    LogStream& log, int& socket_out) {
    HostAddress address;
    switch (find_host_address(host, port, address)) {
        case AddressLookup::Found: break;
        case AddressLookup::Unknown: log_write(log, "Unknown host\n"); return -1;
        case AddressLookup::Unconvertible: log_write(log, "Connect failure\n"); return -1;
    }
    int fd = socket(address.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        log_write(log, "Socket allocation failed\n");
        return -1;
    }
    int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        log_write(log, "Failed to reuse address\n");
        close(fd);
        return -1;
    }
    if (!connect_socket(fd, address)) {
        log_write(log, "Connect failure\n");
        close(fd);
        return -1;
    }
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer_size, sizeof buffer_size);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer_size, sizeof buffer_size);
    // A host that stops reading must not hold a send for ever: a send that
    // makes no progress for a silence's length fails.
    timeval send_limit{kSilenceMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);
    socket_out = fd;
    return 0;
}

void close_connection(int socket, LogStream& log) {
    if (close(socket) != 0) log_write(log, "Socket close failed\n");
}

int connect_session(SessionState& state) {
    if (open_connection(state.host, kTelnetPort, state.socket_buffer_size, state.log,
                        state.socket) != 0) {
        log_format(state.log, "Unable to connect to %s\n", {state.host});
        return -1;
    }
    state.connected = true;
    state.telnet = TelnetState{};
    return 0;
}

void log_out(SessionState& state, std::string_view prefix, int drain_ms) {
    std::vector<char>& buffer = state.exchange_buffer;
    std::string text(prefix);
    text += kLogoutCommands;
    send_all(state.socket, text);
    while (wait_readable(state.socket, drain_ms) == 1) {
        if (receive_some(state.socket, buffer.data(), kMaxRead) <= 0) break;
    }
}

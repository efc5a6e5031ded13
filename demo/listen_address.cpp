// Reading the listen address and opening the listening socket.

#include "listen_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {
// Takes decimal digits only, without sign or space, and sets `port` only on success, so the
// caller's default survives a failure. 0 is accepted: bind then lets the system choose a free
// port.
bool parse_port(std::string_view text, unsigned& port) {
    // Five digits reach 99999 at most, so `value` cannot overflow below; "70000" gets through the
    // loop and fails the range check.
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return false;
    port = value;
    return true;
}

/// Splits "host:port", "[v6]:port", "[v6]", "v6" and "host"; `port` stays
/// empty when the text names none.
bool split_host_port(std::string_view text, std::string& host,
                     std::optional<std::string_view>& port) {
    if (!text.empty() && text.front() == '[') {
        std::size_t close = text.find(']');
        if (close == std::string_view::npos) return false;
        host = std::string(text.substr(1, close - 1));
        std::string_view rest = text.substr(close + 1);
        // "[::1]" ends here with no port. "[::1]:" goes on and yields a port that is present but
        // empty, which parse_port refuses.
        if (rest.empty()) return true;
        if (rest.front() != ':') return false;
        port = rest.substr(1);
        return true;
    }
    std::size_t colon = text.rfind(':');
    bool bare_v6 = colon != std::string_view::npos && text.find(':') != colon;
    if (colon == std::string_view::npos || bare_v6) {
        host = std::string(text);
        return true;
    }
    host = std::string(text.substr(0, colon));
    port = text.substr(colon + 1);
    return true;
}
}   // namespace

// Accepts numeric loopback addresses only. Names are not looked up, so "localhost" is refused. On
// failure `error` holds the reason and `address` must not be used, as it may be partly filled.
bool parse_listen_address(std::string_view text, ListenAddress& address, std::string& error) {
    std::string host;
    std::optional<std::string_view> port_text;
    unsigned port = kDefaultListenPort;
    bool ok =
        split_host_port(text, host, port_text) && (!port_text || parse_port(*port_text, port));
    if (!ok) {
        error = "cannot read \"" + std::string(text) + "\" as ADDRESS[:PORT]";
        return false;
    }
    address = ListenAddress{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        if ((ntohl(v4->sin_addr.s_addr) >> 24) != 127) {
            error = host + " is not a loopback address (127.0.0.0/8 or ::1)";
            return false;
        }
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
        address.length = sizeof(sockaddr_in);
        return true;
    }
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        if (!IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) {
            error = host + " is not a loopback address (127.0.0.0/8 or ::1)";
            return false;
        }
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(port));
        address.length = sizeof(sockaddr_in6);
        return true;
    }
    error = "\"" + host + "\" is not an IP address (a loopback address is needed)";
    return false;
}

// The caller owns the returned descriptor and has to close it; -1 means failure, with the reason
// in `error`.
int open_listener(const ListenAddress& address, std::string& error) {
    int fd = socket(address.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    int on = 1;
    // Lets a restarted host bind its port again while old connections still linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0 ||
        listen(fd, SOMAXCONN) != 0) {   // a fleet connects all at once
        // The error text is made before close, which may change errno.
        error = std::string("cannot listen: ") + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

// Asks the socket itself, so a port requested as 0 shows as the number really assigned. IPv6 gets
// brackets, a form that parse_listen_address can read back.
std::string bound_address_text(int fd) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return "?";
    char host[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
        std::string text = "[";
        text += host;
        text += "]:";
        text += std::to_string(ntohs(v6->sin6_port));
        return text;
    }
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(v4->sin_port));
}

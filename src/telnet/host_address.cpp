// HOST values: an optional port, IPv4 and IPv6 literals, names.

#include "telnet/host_address.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <string>

namespace {
bool parse_port(std::string_view text, std::uint16_t& port) {
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value < 1 || value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

bool ipv4_literal(const std::string& text, std::uint16_t port, HostAddress& out) {
    in_addr address{};
    if (inet_aton(text.c_str(), &address) == 0) return false;
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(port);
    ipv4.sin_addr = address;
    std::memcpy(&out.address, &ipv4, sizeof ipv4);
    out.length = sizeof ipv4;
    return true;
}

bool ipv6_literal(const std::string& text, std::uint16_t port, HostAddress& out) {
    sockaddr_in6 ipv6{};
    if (inet_pton(AF_INET6, text.c_str(), &ipv6.sin6_addr) != 1) return false;
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = htons(port);
    std::memcpy(&out.address, &ipv6, sizeof ipv6);
    out.length = sizeof ipv6;
    return true;
}

bool resolve(const std::string& name, int family, std::uint16_t port, HostAddress& out) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    std::memcpy(&out.address, found->ai_addr, found->ai_addrlen);
    out.length = found->ai_addrlen;
    freeaddrinfo(found);
    if (family == AF_INET) {
        reinterpret_cast<sockaddr_in*>(&out.address)->sin_port = htons(port);
    } else {
        reinterpret_cast<sockaddr_in6*>(&out.address)->sin6_port = htons(port);
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

AddressLookup find_host_address(std::string_view host, std::uint16_t default_port,
                                HostAddress& out) {
    // A NUL would make the C libraries see a different name.
    if (host.find('\0') != std::string_view::npos) return AddressLookup::Unconvertible;
    std::uint16_t port = default_port;

    if (!host.empty() && host.front() == '[') {
        std::size_t close = host.find(']');
        if (close == std::string_view::npos) return AddressLookup::Unconvertible;
        std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && (rest.front() != ':' || !parse_port(rest.substr(1), port))) {
            return AddressLookup::Unconvertible;
        }
        return ipv6_literal(std::string(host.substr(1, close - 1)), port, out)
                   ? AddressLookup::Found
                   : AddressLookup::Unconvertible;
    }

    std::size_t colon = host.find(':');
    if (colon != std::string_view::npos && host.find(':', colon + 1) != std::string_view::npos) {
        return ipv6_literal(std::string(host), port, out) ? AddressLookup::Found
                                                          : AddressLookup::Unconvertible;
    }
    std::string name(host.substr(0, colon));
    if (colon != std::string_view::npos && !parse_port(host.substr(colon + 1), port)) {
        return AddressLookup::Unconvertible;
    }

    if (!name.empty() && is_digit(name.front())) {
        return ipv4_literal(name, port, out) ? AddressLookup::Found
                                             : AddressLookup::Unconvertible;
    }
    if (resolve(name, AF_INET, port, out) || resolve(name, AF_INET6, port, out)) {
        return AddressLookup::Found;
    }
    return AddressLookup::Unknown;
}

#pragma once
// Turns a HOST value into the address to connect to.

#include <cstdint>
#include <string_view>
#include <sys/socket.h>

struct HostAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
};

enum class AddressLookup {
    Found,
    Unconvertible,   ///< a literal or a port that does not convert: no attempt is made
    Unknown,         ///< the resolver found nothing
};

/// Splits off a port and finds the address. A text that begins with a digit
/// is a dotted IPv4 address (the inet_aton forms) and is never looked up;
/// names resolve to IPv4 first, then IPv6.
AddressLookup find_host_address(std::string_view host, std::uint16_t default_port,
                                HostAddress& out);

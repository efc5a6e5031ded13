#pragma once
// Turns a HOST value into the address to connect to.

#include <sys/socket.h>
#include <cstdint>
#include <string>
#include <string_view>

/// How a HOST value is taken, without looking anything up.
struct HostPlan {
    enum class Form { Name, Ipv4, Ipv6, Unusable } form = Form::Unusable;
    std::string address;   ///< the name, or the address in its usual written form
    std::string zone;      ///< Ipv6: the interface after "%" ("fe80::1%eth0"), as written
    std::uint16_t port = 0;
    std::string problem;   ///< Unusable: why
};

/// Splits off a port ("name:port", "a.b.c.d:port", "[v6]:port"; a bare IPv6
/// literal takes none) and converts literals. A text that begins with a digit
/// is a dotted IPv4 address in the inet_aton forms. An IPv6 literal may end
/// in a zone, "%" and an interface name or number ("[fe80::1%eth0]:23"); it
/// is not looked up here. A port is 1 to 65535.
HostPlan plan_host(std::string_view host, std::uint16_t default_port);

struct HostAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
};

enum class AddressLookup {
    Found,
    Unconvertible,   ///< a literal or a port that does not convert: no attempt is made
    Unknown,         ///< the resolver found nothing
};

/// The address in its usual written form, and its port.
std::string address_text(const HostAddress& address, std::uint16_t& port);

/// Finds the address by plan_host; only names are looked up, IPv4 first,
/// then IPv6. An IPv6 zone that names no interface of this machine does
/// not convert.
AddressLookup find_host_address(std::string_view host, std::uint16_t default_port,
                                HostAddress& out);

// HOST values: an optional port, IPv4 and IPv6 literals, names.

#include "telnet/host_address.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <cstring>
#include <string>

#include "output/log_stream.h"

namespace {
// Reads a whole text as a decimal port. `port` is written only on success, so a default already in
// it survives a refusal.
bool parse_port(std::string_view text, std::uint16_t& port) {
    // Five digits at most keep the value at 99999 or below, so the sum cannot overflow before the
    // range test. Leading zeros pass: "00023" is 23.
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

// Builds a fresh plan, so a port or address already split off is dropped; the form stays at its
// default, Unusable.
HostPlan unusable(std::string problem) {
    HostPlan plan;
    plan.problem = std::move(problem);
    return plan;
}

bool ipv4_text(std::string_view text, std::string& written) {
    in_addr address{};
    if (inet_aton(std::string(text).c_str(), &address) == 0) return false;
    char buffer[INET_ADDRSTRLEN];
    written = inet_ntop(AF_INET, &address, buffer, sizeof buffer);
    return true;
}

/// An interface name or number after "%": no blank, no ":" (a port after a
/// bare IPv6 address), no second "%".
bool is_zone(std::string_view zone) {
    // The length must stay below IF_NAMESIZE because that size counts the terminating NUL.
    return !zone.empty() && zone.size() < IF_NAMESIZE &&
           zone.find_first_of(" \t:%") == std::string_view::npos;
}

/// An IPv6 literal with an optional zone ("fe80::1%eth0", "fe80::1%2"):
/// the address in its usual written form, and the zone as written.
bool ipv6_text(std::string_view text, std::string& written, std::string& zone) {
    std::size_t percent = text.find('%');
    if (percent != std::string_view::npos) {
        // The zone is cut off first because inet_pton takes the bare address only. "fe80::1%"
        // fails here, its zone being empty. `zone` may already be set when the address then fails
        // to convert, so it counts only when the result is true.
        if (!is_zone(text.substr(percent + 1))) return false;
        zone = text.substr(percent + 1);
        text = text.substr(0, percent);
    }
    in6_addr address{};
    if (inet_pton(AF_INET6, std::string(text).c_str(), &address) != 1) return false;
    char buffer[INET6_ADDRSTRLEN];
    written = inet_ntop(AF_INET6, &address, buffer, sizeof buffer);
    return true;
}

/// The zone's scope id by getaddrinfo, which knows interface names and
/// numbers; false when this machine has no such interface.
bool scoped_ipv6(const HostPlan& plan, sockaddr_in6& out) {
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICHOST keeps this call from asking a name server: the text is already a literal, and
    // only its zone needs translating.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    std::string text = plan.address + "%" + plan.zone;
    if (getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    // The size is checked before the copy, so `out` is overwritten only by a complete
    // sockaddr_in6, and the list is freed on both ways out.
    bool usable = found->ai_addrlen == sizeof out;
    if (usable) std::memcpy(&out, found->ai_addr, sizeof out);
    freeaddrinfo(found);
    return usable;
}

// Looks a name up in one address family and takes the first address of the list; the others are
// not tried. With `family` fixed, the casts below match the structure that was copied.
bool resolve(const std::string& name, int family, std::uint16_t port, HostAddress& out) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    std::memcpy(&out.address, found->ai_addr, found->ai_addrlen);
    out.length = found->ai_addrlen;
    freeaddrinfo(found);
    // getaddrinfo was given no service, so the port in its answer is not the wanted one and is
    // filled in here, in network byte order.
    if (family == AF_INET) {
        reinterpret_cast<sockaddr_in*>(&out.address)->sin_port = htons(port);
    } else {
        reinterpret_cast<sockaddr_in6*>(&out.address)->sin6_port = htons(port);
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
}   // namespace

// Decides the form by the text alone, in an order that matters: brackets first, then a second ":",
// which marks a bare IPv6 literal, and only then a single ":" as the start of a port. Testing for
// the port earlier would split "fe80::1" at its first colon.
HostPlan plan_host(std::string_view host, std::uint16_t default_port) {
    // A NUL would make the C libraries see a different text.
    if (host.find('\0') != std::string_view::npos) return unusable("it holds a NUL byte");
    HostPlan plan;
    plan.port = default_port;
    if (!host.empty() && host.front() == '[') {
        std::size_t close = host.find(']');
        if (close == std::string_view::npos) return unusable("no \"]\" after \"[\"");
        std::string_view rest = host.substr(close + 1);
        // parse_port writes into plan.port as part of the test: "[::1]:2323" gives 2323, while
        // "[::1]" leaves `rest` empty and keeps the default port.
        if (!rest.empty() && (rest.front() != ':' || !parse_port(rest.substr(1), plan.port))) {
            return unusable("after \"]\" comes no \":port\" with a port from 1 to 65535");
        }
        std::string_view inside = host.substr(1, close - 1);
        if (!ipv6_text(inside, plan.address, plan.zone)) {
            return unusable(quoted(inside) + " is no IPv6 address");
        }
        plan.form = HostPlan::Form::Ipv6;
        return plan;
    }
    std::size_t colon = host.find(':');
    if (colon != std::string_view::npos && host.find(':', colon + 1) != std::string_view::npos) {
        if (!ipv6_text(host, plan.address, plan.zone)) {
            return unusable("with more than one \":\" it must be an IPv6 address, and is not");
        }
        plan.form = HostPlan::Form::Ipv6;
        return plan;
    }
    // Without a colon the position is npos, and substr then yields the whole text.
    std::string_view name = host.substr(0, colon);
    if (colon != std::string_view::npos && !parse_port(host.substr(colon + 1), plan.port)) {
        return unusable("the port " + quoted(host.substr(colon + 1)) +
                        " is no number from 1 to 65535");
    }
    // The first character alone decides, so a host name such as "9host" is refused here and never
    // reaches the resolver.
    if (!name.empty() && is_digit(name.front())) {
        if (!ipv4_text(name, plan.address)) {
            return unusable("it begins with a digit, so it must be an IPv4 address, and is not");
        }
        plan.form = HostPlan::Form::Ipv4;
        return plan;
    }
    plan.address = name;   // possibly empty: the resolver finds nothing for it
    plan.form = HostPlan::Form::Name;
    return plan;
}

AddressLookup find_host_address(std::string_view host, std::uint16_t default_port,
                                HostAddress& out) {
    HostPlan plan = plan_host(host, default_port);
    switch (plan.form) {
        case HostPlan::Form::Unusable: return AddressLookup::Unconvertible;
        case HostPlan::Form::Ipv4: {
            sockaddr_in ipv4{};
            ipv4.sin_family = AF_INET;
            ipv4.sin_port = htons(plan.port);
            // The result needs no check: plan.address was written by inet_ntop in plan_host, so it
            // converts back.
            inet_pton(AF_INET, plan.address.c_str(), &ipv4.sin_addr);
            std::memcpy(&out.address, &ipv4, sizeof ipv4);
            out.length = sizeof ipv4;
            return AddressLookup::Found;
        }
        case HostPlan::Form::Ipv6: {
            sockaddr_in6 ipv6{};
            // This must come before the fields below are set, as scoped_ipv6 overwrites the whole
            // structure. What is kept from it is the scope id; the port in particular has to be
            // put in afterwards. Without a zone the scope id stays 0.
            if (!plan.zone.empty() && !scoped_ipv6(plan, ipv6)) return AddressLookup::Unconvertible;
            ipv6.sin6_family = AF_INET6;
            ipv6.sin6_port = htons(plan.port);
            inet_pton(AF_INET6, plan.address.c_str(), &ipv6.sin6_addr);
            std::memcpy(&out.address, &ipv6, sizeof ipv6);
            out.length = sizeof ipv6;
            return AddressLookup::Found;
        }
        case HostPlan::Form::Name: break;
    }
    // The IPv6 lookup runs only when the IPv4 one fails, so a name with both kinds of address
    // gives its IPv4 one.
    if (resolve(plan.address, AF_INET, plan.port, out) ||
        resolve(plan.address, AF_INET6, plan.port, out)) {
        return AddressLookup::Found;
    }
    return AddressLookup::Unknown;
}

// Sets `port` as well as returning the text; the connection reports both from the address really
// used, not from what the user typed.
std::string address_text(const HostAddress& address, std::uint16_t& port) {
    char buffer[INET6_ADDRSTRLEN] = {};
    if (address.address.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address.address);
        port = ntohs(v4->sin_port);
        return inet_ntop(AF_INET, &v4->sin_addr, buffer, sizeof buffer) ? buffer : "";
    }
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address.address);
    port = ntohs(v6->sin6_port);
    std::string text = inet_ntop(AF_INET6, &v6->sin6_addr, buffer, sizeof buffer) ? buffer : "";
    // A scope id of 0 means no zone and adds no suffix. An id whose interface name cannot be found
    // is written as its number, for example "fe80::1%2".
    if (v6->sin6_scope_id != 0 && !text.empty()) {
        char name[IF_NAMESIZE] = {};
        text += "%";
        text += if_indextoname(v6->sin6_scope_id, name) ? std::string(name)
                                                        : std::to_string(v6->sin6_scope_id);
    }
    return text;
}

/*
 * Checks how the text of a host entry becomes an address and port, along two routes:
 * find_host_address fills a binary socket address, and plan_host gives a form, an address text and
 * a port without looking names up. Each table sends its entries through one route or both, with 23
 * as the port for entries that give none. Binary results are turned back into text before they are
 * compared, so a failure prints readable addresses. The cases need a loopback interface called lo
 * and a localhost that resolves to 127.0.0.1.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <cstring>

#include "telnet/host_address.h"

using namespace std::string_literals;

namespace {

// Gives "address port", with brackets around IPv6, so that one string comparison covers family,
// address, zone and port. Whatever is not AF_INET is read as IPv6, so call it just for an address
// that was found.
std::string describe(const HostAddress& a) {
    // INET6_ADDRSTRLEN is long enough for both families, and the zero fill leaves an empty text if
    // inet_ntop fails.
    char text[INET6_ADDRSTRLEN] = {};
    if (a.address.ss_family == AF_INET) {
        auto* v4 = reinterpret_cast<const sockaddr_in*>(&a.address);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        return std::string(text) + " " + std::to_string(ntohs(v4->sin_port));
    }
    auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a.address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    // Scope 0 means no zone and prints nothing. Other scopes print as the interface number, not
    // its name, which is why the expected strings are built with kLo.
    std::string scope = v6->sin6_scope_id ? "%" + std::to_string(v6->sin6_scope_id) : "";
    return "[" + std::string(text) + scope + "] " + std::to_string(ntohs(v6->sin6_port));
}

// The system assigns interface numbers, so the number of lo is asked for at run time instead of
// being written into the table.
const std::string kLo = std::to_string(if_nametoindex("lo"));
}   // namespace

TEST(FindHostAddress, Forms) {
    // Unconvertible stands for text that is refused for its form, Unknown for a well-formed name
    // that the lookup does not find; .invalid is reserved, so that name cannot come to exist. The
    // row with a NUL inside gives its length, 10, because a plain literal would end at "local" and
    // test a different host.
    struct Case {
        std::string host;
        AddressLookup result;
        std::string address;
    } cases[] = {
        {"127.0.0.1", AddressLookup::Found, "127.0.0.1 23"},
        {"127.77.3", AddressLookup::Found, "127.77.0.3 23"},   // inet_aton forms
        {"10.1.2.3:2323", AddressLookup::Found, "10.1.2.3 2323"},
        {"[::1]:2325", AddressLookup::Found, "[::1] 2325"},
        {"[::1]", AddressLookup::Found, "[::1] 23"},
        {"::1", AddressLookup::Found, "[::1] 23"},
        {"fe80::1:2", AddressLookup::Found, "[fe80::1:2] 23"},
        {"fe80::1%lo", AddressLookup::Found, "[fe80::1%" + kLo + "] 23"},   // a zone
        {"[fe80::1%lo]:2323", AddressLookup::Found, "[fe80::1%" + kLo + "] 2323"},
        {"[fe80::1%" + kLo + "]", AddressLookup::Found, "[fe80::1%" + kLo + "] 23"},
        {"[fe80::1%nosuch0]:23", AddressLookup::Unconvertible, ""},   // no such interface
        {"[fe80::1%]:23", AddressLookup::Unconvertible, ""},
        {"fe80::1%lo:23", AddressLookup::Unconvertible, ""},   // a bare one takes no port
        {"localhost:47123", AddressLookup::Found, "127.0.0.1 47123"},
        {"3dhost", AddressLookup::Unconvertible, ""},
        {"127.0.0.1=9", AddressLookup::Unconvertible, ""},
        {"127.0.0.1:0", AddressLookup::Unconvertible, ""},
        {"127.0.0.1:65536", AddressLookup::Unconvertible, ""},
        {"127.0.0.1:", AddressLookup::Unconvertible, ""},
        {"127.0.0.1:2x", AddressLookup::Unconvertible, ""},
        {"[::1]:99999", AddressLookup::Unconvertible, ""},
        {"[::1]x", AddressLookup::Unconvertible, ""},
        {"[::1", AddressLookup::Unconvertible, ""},
        {"[nope]:23", AddressLookup::Unconvertible, ""},
        {"::zz", AddressLookup::Unconvertible, ""},
        {std::string("local\0host", 10), AddressLookup::Unconvertible, ""},
        {"no-such-host.invalid", AddressLookup::Unknown, ""},
    };
    for (auto& c : cases) {
        HostAddress address;
        EXPECT_EQ(find_host_address(c.host, 23, address), c.result) << c.host;
        // The failing rows have no address to expect, so what a failed lookup leaves in the
        // structure is not checked.
        if (c.result == AddressLookup::Found) {
            EXPECT_EQ(describe(address), c.address) << c.host;
        }
    }
}

// Every form that find_host_address settles without a lookup must come out
// the same here: usable or not, and the same address and port.
TEST(PlanHost, AgreesWithTheConnectionWithoutLookingUpNames) {
    using F = HostPlan::Form;
    struct Case {
        std::string host;
        F form;
        std::string address;
        std::uint16_t port;
    } cases[] = {
        {"10.0.0.1", F::Ipv4, "10.0.0.1", 23},
        {"10.0.0.1:2323", F::Ipv4, "10.0.0.1", 2323},
        {"127.1", F::Ipv4, "127.0.0.1", 23},
        {"010.0.0.1", F::Ipv4, "8.0.0.1", 23},
        {"0x7f.1:65535", F::Ipv4, "127.0.0.1", 65535},
        {"[::1]", F::Ipv6, "::1", 23},
        {"[::1]:2323", F::Ipv6, "::1", 2323},
        {"[2001:DB8:0::1]:1", F::Ipv6, "2001:db8::1", 1},
        {"2001:db8::1", F::Ipv6, "2001:db8::1", 23},
        {"::ffff:10.0.0.1", F::Ipv6, "::ffff:10.0.0.1", 23},
        {"[FE80::1%lo]:2323", F::Ipv6, "fe80::1", 2323},
        {"fe80::1%lo", F::Ipv6, "fe80::1", 23},
        {"[fe80::1%]", F::Unusable, "", 0},
        {"[fe80::1%l o]", F::Unusable, "", 0},
        {"[fe80::1%lo%lo]", F::Unusable, "", 0},
        {"fe80::1%lo:23", F::Unusable, "", 0},
        {"[10.0.0.1%lo]", F::Unusable, "", 0},
        {"3dhost", F::Unusable, "", 0},
        {"10.0.0.1:0", F::Unusable, "", 0},
        {"10.0.0.1:65536", F::Unusable, "", 0},
        {"10.0.0.1:023x", F::Unusable, "", 0},
        {"10.0.0.1:", F::Unusable, "", 0},
        {"10.0.0.1:000023", F::Unusable, "", 0},
        {"name:", F::Unusable, "", 0},
        {"name:-1", F::Unusable, "", 0},
        {"[::1", F::Unusable, "", 0},
        {"[::1]2323", F::Unusable, "", 0},
        {"[::1]:", F::Unusable, "", 0},
        {"[10.0.0.1]:23", F::Unusable, "", 0},
        {"[name]", F::Unusable, "", 0},
        {"a:b:c", F::Unusable, "", 0},
        {"2001:db8::1:2323x", F::Unusable, "", 0},
        {"10.0.0.1\0.2"s, F::Unusable, "", 0},
        {"router\0:23"s, F::Unusable, "", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.host);
        HostPlan plan = plan_host(c.host, 23);
        EXPECT_EQ(plan.form, c.form);
        HostAddress found;
        AddressLookup lookup = find_host_address(c.host, 23, found);
        // An unusable entry must come with an explanation, and the connecting side must refuse it
        // for its form, not report a name that was not found. The address and port of such a plan
        // are left unchecked.
        if (c.form == F::Unusable) {
            EXPECT_FALSE(plan.problem.empty());
            EXPECT_EQ(lookup, AddressLookup::Unconvertible);
            continue;
        }
        EXPECT_EQ(plan.address, c.address);
        EXPECT_EQ(plan.port, c.port);
        // This has to stop the test on failure, because the code below reads the family and the
        // address bytes out of found.
        ASSERT_EQ(lookup, AddressLookup::Found);
        char text[INET6_ADDRSTRLEN] = {};
        std::uint16_t port = 0;
        if (found.address.ss_family == AF_INET) {
            sockaddr_in v4;
            // Copying the bytes into the typed structure avoids reading the storage through a
            // pointer of another type.
            std::memcpy(&v4, &found.address, sizeof v4);
            inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
            port = ntohs(v4.sin_port);
            EXPECT_EQ(c.form, F::Ipv4);
        } else {
            sockaddr_in6 v6;
            std::memcpy(&v6, &found.address, sizeof v6);
            inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
            port = ntohs(v6.sin6_port);
            EXPECT_EQ(c.form, F::Ipv6);
        }
        // inet_ntop writes the address without its scope, and the plan keeps the zone apart, so
        // "[FE80::1%lo]:2323" compares as "fe80::1" on both sides.
        EXPECT_EQ(plan.address, text);
        EXPECT_EQ(plan.port, port);
    }
}

// The .invalid entry shows that no lookup takes part: it could not be resolved, yet it is planned
// as a name like the others.
TEST(PlanHost, NamesKeepTheirPortAndAreNotLookedUp) {
    struct Case {
        std::string host, name;
        std::uint16_t port;
    } cases[] = {
        {"router1", "router1", 23},
        {"router1.example.net:2323", "router1.example.net", 2323},
        {"no-such-host.invalid:7", "no-such-host.invalid", 7},
    };
    for (auto& c : cases) {
        HostPlan plan = plan_host(c.host, 23);
        EXPECT_EQ(plan.form, HostPlan::Form::Name) << c.host;
        EXPECT_EQ(plan.address, c.name) << c.host;
        EXPECT_EQ(plan.port, c.port) << c.host;
    }
}

TEST(PlanHost, ZoneIsKeptAsWrittenAndNamedInTheAddressText) {
    // The plan holds the zone as the text "lo", while the found address holds an interface number
    // that address_text has to turn back into the name.
    HostPlan plan = plan_host("[fe80::1%lo]:2323", 23);
    EXPECT_EQ(plan.address, "fe80::1");
    EXPECT_EQ(plan.zone, "lo");
    EXPECT_EQ(plan_host("fe80::1", 23).zone, "");
    HostAddress found;
    ASSERT_EQ(find_host_address("[fe80::1%lo]:2323", 23, found), AddressLookup::Found);
    // Starts at 0 so that the 2323 checked below can only have come from address_text.
    std::uint16_t port = 0;
    EXPECT_EQ(address_text(found, port), "fe80::1%lo");   // for the report
    EXPECT_EQ(port, 2323);
}

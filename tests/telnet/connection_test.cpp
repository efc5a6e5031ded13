#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include "support/fake_host.h"
#include "support/test_files.h"
#include "telnet/host_address.h"
#include "telnet/telnet.h"

namespace {

std::string describe(const HostAddress& a) {
    char text[INET6_ADDRSTRLEN] = {};
    if (a.address.ss_family == AF_INET) {
        auto* v4 = reinterpret_cast<const sockaddr_in*>(&a.address);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        return std::string(text) + " " + std::to_string(ntohs(v4->sin_port));
    }
    auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a.address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "] " + std::to_string(ntohs(v6->sin6_port));
}
}  // namespace

TEST(FindHostAddress, Forms) {
    struct Case { std::string host; AddressLookup result; std::string address; } cases[] = {
        {"127.0.0.1", AddressLookup::Found, "127.0.0.1 23"},
        {"127.77.3", AddressLookup::Found, "127.77.0.3 23"},          // inet_aton forms
        {"10.1.2.3:2323", AddressLookup::Found, "10.1.2.3 2323"},
        {"[::1]:2325", AddressLookup::Found, "[::1] 2325"},
        {"[::1]", AddressLookup::Found, "[::1] 23"},
        {"::1", AddressLookup::Found, "[::1] 23"},
        {"fe80::1:2", AddressLookup::Found, "[fe80::1:2] 23"},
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
        if (c.result == AddressLookup::Found) {
            EXPECT_EQ(describe(address), c.address) << c.host;
        }
    }
}

TEST(OpenConnection, ConnectsAndReportsFailures) {
    FakeHost host({{send("hello")}});
    LogStream log;
    int fd = -1;
    ASSERT_EQ(open_connection(host.host_text(), 23, kSocketBufferSize, log, fd), 0);
    char got[5];
    EXPECT_EQ(recv(fd, got, 5, MSG_WAITALL), 5);
    close_connection(fd, log);

    std::uint16_t closed_port = host.port();
    host.received();   // its one dialogue is over; nothing listens on the port now
    CapturedStdout out;
    EXPECT_EQ(open_connection("127.0.0.1:" + std::to_string(closed_port) + "0", 23,
                              kSocketBufferSize, log, fd),
              -1);
    EXPECT_EQ(open_connection("3dhost", 23, kSocketBufferSize, log, fd), -1);
    EXPECT_EQ(out.text(), "Connect failure\nConnect failure\n");
}

class LogOut : public ::testing::Test {
protected:
    SessionState state;
    void SetUp() override { state.exchange_buffer.resize(kExchangeBufferSize); }

    /// Logs out with `prefix`; the time the drain took and what the host got.
    std::pair<double, std::string> log_out_of(Dialogue dialogue, std::string_view prefix) {
        FakeHost host({std::move(dialogue)});
        state.socket = connect_loopback(host.port());
        auto start = std::chrono::steady_clock::now();
        log_out(state, prefix, 300);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        close(state.socket);
        return {seconds, host.received()[0]};
    }
};

TEST_F(LogOut, SendsPrefixLogoutTextAndByteFour) {
    auto [seconds, received] = log_out_of({expect(kLogout), half_close()}, "exit");
    EXPECT_EQ(received, "exit" + kLogout);
    EXPECT_LT(seconds, 0.25);   // the host's close ends the drain at once
}

TEST_F(LogOut, DrainEndsAfterSilenceAndDropsWhatCame) {
    CapturedStdout out;
    auto [seconds, received] =
        log_out_of({expect(kLogout), send("bye\r\n\xff\xfd\x18"), pause_ms(1500)}, "");
    EXPECT_EQ(received, kLogout);          // the request in the drain is not answered
    EXPECT_GE(seconds, 0.3);
    EXPECT_EQ(out.text(), "");
}

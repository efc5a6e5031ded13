#include <chrono>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/fake_host.h"
#include "support/test_files.h"
#include "telnet/connection.h"

TEST(OpenConnection, ConnectsAndReportsFailures) {
    FakeHost host({{send("hello")}});
    LogStream log;
    Connection connection;
    ASSERT_EQ(open_connection(connection, host.host_text(), 23, log), ConnectResult::Connected);
    char got[5];
    EXPECT_EQ(recv(connection.socket, got, 5, MSG_WAITALL), 5);
    close_connection(connection, log);
    EXPECT_EQ(connection.socket, -1);

    std::uint16_t closed_port = host.port();
    host.received();   // its one dialogue is over; nothing listens on the port now
    CapturedStdout out;
    EXPECT_EQ(open_connection(connection, "127.0.0.1:" + std::to_string(closed_port) + "0", 23, log),
              ConnectResult::Failed);
    EXPECT_EQ(open_connection(connection, "3dhost", 23, log), ConnectResult::Failed);
    EXPECT_EQ(out.text(), "Connect failure\nConnect failure\n");
}

class LogOut : public ::testing::Test {
protected:
    Connection connection;

    /// Logs out with `prefix`; the time the drain took and what the host got.
    std::pair<double, std::string> log_out_of(Dialogue dialogue, std::string_view prefix) {
        FakeHost host({std::move(dialogue)});
        connection.socket = connect_loopback(host.port());
        auto start = std::chrono::steady_clock::now();
        log_out(connection, prefix, 300);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        close(connection.socket);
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

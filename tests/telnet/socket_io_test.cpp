// The socket helpers on a real socket pair.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include "support/fake_host.h"
#include "telnet/socket_io.h"

namespace {
/// Both ends of a TCP connection on loopback: {ours, the host's}.
struct TcpPair {
    int ours = -1;
    int host = -1;
    // One thread can do both sides, because the kernel completes the connect from the listener's
    // backlog before accept is called. If listening fails, both ends stay -1 for the test to
    // assert on.
    TcpPair() {
        std::uint16_t port = 0;
        int listener = listen_loopback(1, port);
        if (listener < 0) return;
        ours = connect_loopback(port);
        host = accept(listener, nullptr, nullptr);
        close(listener);
    }
    // Also runs when an ASSERT leaves the test early, so the descriptors don't leak.
    ~TcpPair() {
        if (ours >= 0) close(ours);
        if (host >= 0) close(host);
    }
};

int int_option(int socket, int name) {
    int value = 0;
    socklen_t length = sizeof value;
    return getsockopt(socket, SOL_SOCKET, name, &value, &length) == 0 ? value : -1;
}
}   // namespace

TEST(SpinUntilReadable, SeesWaitingDataAndTheEndButNotSilence) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_FALSE(spin_until_readable(pair[0], std::chrono::microseconds(200)));
    ASSERT_EQ(write(pair[1], "x", 1), 1);
    // Even a budget of zero looks at the socket once.
    EXPECT_TRUE(spin_until_readable(pair[0], std::chrono::microseconds(0)));
    char byte;
    // Takes the byte out again, so that the last check can be true only because the peer closed.
    ASSERT_EQ(read(pair[0], &byte, 1), 1);
    close(pair[1]);
    EXPECT_TRUE(spin_until_readable(pair[0], std::chrono::microseconds(200)));
    close(pair[0]);
}

TEST(ReceiveAndWait, TellDataSilenceAndTheEndApart) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    char buffer[8];
    EXPECT_EQ(receive_waiting(pair[0], buffer, sizeof buffer).status,
              ReceiveStatus::NothingWaiting);
    // An open but silent peer uses up the 10 ms and is reported as Silent.
    EXPECT_EQ(wait_readable(pair[0], 10), Readiness::Silent);
    ASSERT_TRUE(send_all(pair[1], "abc"));
    EXPECT_EQ(wait_readable(pair[0], 1000), Readiness::Readable);
    Received got = receive_waiting(pair[0], buffer, sizeof buffer);
    EXPECT_EQ(got.status, ReceiveStatus::Data);
    EXPECT_EQ(std::string(buffer, got.length), "abc");
    close(pair[1]);
    // The end of the stream also counts as readable; only the receive that follows tells it from
    // data, by returning Closed.
    EXPECT_EQ(wait_readable(pair[0], 1000), Readiness::Readable);
    EXPECT_EQ(receive_some(pair[0], buffer, sizeof buffer).status, ReceiveStatus::Closed);
    close(pair[0]);
    // The descriptor is already closed here, so recv fails with an error instead of reporting an
    // end. Nothing may open a descriptor in between, or its number could be reused.
    EXPECT_EQ(receive_some(pair[0], buffer, sizeof buffer).status, ReceiveStatus::Failed);
}

TEST(WidenReceiveWindow, RaisesTheBufferAndASingleByteStillEndsAWait) {
    TcpPair pair;
    ASSERT_GE(pair.ours, 0);
    ASSERT_GE(pair.host, 0);
    int before = int_option(pair.ours, SO_RCVBUF);
    widen_receive_window(pair.ours, kReceiveWindow);
    // Linux 4.18 on; half the kernel's maximum at most, which is 3 MiB by default.
    EXPECT_GT(int_option(pair.ours, SO_RCVBUF), before);
    // A higher low-water mark would keep a wait asleep until that many bytes had come; the single
    // "#" below must be enough to end it.
    EXPECT_EQ(int_option(pair.ours, SO_RCVLOWAT), 1);
    ASSERT_TRUE(send_all(pair.host, "#"));
    EXPECT_EQ(wait_readable(pair.ours, 1000), Readiness::Readable);
    char byte;
    Received got = receive_waiting(pair.ours, &byte, 1);
    EXPECT_EQ(got.status, ReceiveStatus::Data);
}

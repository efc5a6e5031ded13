// The socket helpers on a real socket pair.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include "telnet/socket_io.h"

TEST(SpinUntilReadable, SeesWaitingDataAndTheEndButNotSilence) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_FALSE(spin_until_readable(pair[0], std::chrono::microseconds(200)));
    ASSERT_EQ(write(pair[1], "x", 1), 1);
    EXPECT_TRUE(spin_until_readable(pair[0], std::chrono::microseconds(0)));
    char byte;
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
    EXPECT_EQ(wait_readable(pair[0], 10), Readiness::Silent);
    ASSERT_TRUE(send_all(pair[1], "abc"));
    EXPECT_EQ(wait_readable(pair[0], 1000), Readiness::Readable);
    Received got = receive_waiting(pair[0], buffer, sizeof buffer);
    EXPECT_EQ(got.status, ReceiveStatus::Data);
    EXPECT_EQ(std::string(buffer, got.length), "abc");
    close(pair[1]);
    EXPECT_EQ(wait_readable(pair[0], 1000), Readiness::Readable);
    EXPECT_EQ(receive_some(pair[0], buffer, sizeof buffer).status, ReceiveStatus::Closed);
    close(pair[0]);
    EXPECT_EQ(receive_some(pair[0], buffer, sizeof buffer).status, ReceiveStatus::Failed);
}

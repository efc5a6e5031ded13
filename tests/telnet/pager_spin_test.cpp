// Spinning for the next page after a pager answer: when it is tried, and the
// brief poll itself on a real socket pair.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "telnet/pager_spin.h"
#include "telnet/socket_io.h"

namespace {

/// Plays `answers` pager answers; spins see the reply as `arrives` says (in
/// the order the spins happen). Returns the answers (from 1) that spun.
std::vector<int> answers_that_spin(int answers, const std::vector<bool>& arrives) {
    PagerSpin spin;
    std::vector<int> spun;
    for (int answer = 1; answer <= answers; ++answer) {
        if (!pager_spin_due(spin)) continue;
        bool arrived = spun.size() < arrives.size() && arrives[spun.size()];
        spun.push_back(answer);
        pager_spin_done(spin, arrived);
    }
    return spun;
}

}  // namespace

TEST(PagerSpin, TriedAfterEveryAnswerWhileItPays) {
    EXPECT_EQ(answers_that_spin(5, std::vector<bool>(5, true)), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(PagerSpin, BacksOffAfterMissesUpToEverySixtyFifthAnswer) {
    // Skips 1, 2, 4 ... 64 answers after each miss in a row.
    EXPECT_EQ(answers_that_spin(300, {}),
              (std::vector<int>{1, 3, 6, 11, 20, 37, 70, 135, 200, 265}));
}

TEST(PagerSpin, OneReplyInTimeEndsTheBackOff) {
    // miss, miss (after 1 skipped), hit (after 2 skipped), then spins at once again.
    EXPECT_EQ(answers_that_spin(10, {false, false, true, true, false, true}),
              (std::vector<int>{1, 3, 6, 7, 8, 10}));
}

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

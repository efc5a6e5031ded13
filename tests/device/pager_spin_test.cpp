// When to spin for the next page after a pager answer.

#include <gtest/gtest.h>

#include <vector>

#include "device/pager_spin.h"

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

}   // namespace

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

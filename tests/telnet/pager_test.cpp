#include <gtest/gtest.h>

#include "telnet/pager.h"

TEST(PagerWindow, KeepsTheLastCharactersInOrder) {
    PagerWindow window;
    pager_append(window, "--Mo");
    pager_append(window, "re");
    EXPECT_TRUE(pager_prompt_seen(window));
    window.length = 0;
    // A prompt more than 200 characters before the end of the output is out of the window.
    pager_append(window, "more" + std::string(200, '.'));
    EXPECT_FALSE(pager_prompt_seen(window));
    pager_append(window, std::string(150, '.') + "MO");
    pager_append(window, "RE" + std::string(100, '.'));
    EXPECT_TRUE(pager_prompt_seen(window));
    EXPECT_EQ(window.length, kPagerWindow);
}

TEST(PagerReplies, GivesUpAfterFiftyIdenticalReplies) {
    PagerReplies replies;
    int answered = 0;
    pager_record(replies, "before the first answer is no reply");
    for (int i = 0; i < 200 && pager_should_answer(replies); ++i) {
        ++answered;
        pager_record(replies, "--More--(END)");
    }
    EXPECT_EQ(answered, 51);   // the first, then 50 that each brought the same back

    PagerReplies differing;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(pager_should_answer(differing)) << i;
        pager_record(differing, i % 2 ? "a--More--" : "b--More--");
    }
}

/*
 * Floods a bounded text buffer to check that its size, the sought texts and the last line all
 * hold.
 */
#include <gtest/gtest.h>

#include "device/collected_text.h"

TEST(CollectedText, BoundedButRemembersWhatItSaw) {
    CollectedText text;
    collect_start(text, {"ast", "ogin"});
    collect_append(text, "La");
    collect_append(text, "st login\r\n");   // "ast" straddles two reads
    std::string block(64 * 1024, 'x');
    for (int i = 0; i < 200; ++i) collect_append(text, block);   // 12.5 MiB
    collect_append(text, "\r\nprompt$ ");
    EXPECT_LE(text.tail.size(), 2 * kCollectedKeep);
    EXPECT_GE(text.tail.size(), kCollectedKeep);
    // Both texts came before the flood, so they must be noted while appending, not looked up in
    // the tail.
    EXPECT_TRUE(collect_saw(text, "ast"));
    EXPECT_TRUE(collect_saw(text, "ogin"));
    std::string line;
    ASSERT_TRUE(collect_last_line(text, line));
    EXPECT_EQ(line, "prompt$ ");
}

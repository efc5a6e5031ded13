/*
 * Runs a table through trim_blanks_in_place: spaces and tabs go from both ends, while inner
 * blanks, carriage returns, form feeds and a NUL byte stay.
 */
#include <gtest/gtest.h>

#include "output/blanks.h"

using namespace std::string_literals;

TEST(TrimBlanks, RemovesSpacesAndTabsAtBothEndsOnly) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},         {" \t \t", ""},         {"  ls -l\t", "ls -l"},
        {"a  b", "a  b"}, {"\rcmd\r", "\rcmd\r"}, {"\fx\f", "\fx\f"},
        {" \0 "s, "\0"s},
    };
    for (auto& c : cases) {
        std::string text = c.in;
        trim_blanks_in_place(text);
        EXPECT_EQ(text, c.out) << '"' << c.in << '"';
    }
}

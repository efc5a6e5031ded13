// The rules file of --filter, line by line, and the message for a bad one.

#include <gtest/gtest.h>

#include "script/filter_rules.h"
#include "support/test_files.h"

TEST(FilterRules, ReadLineByLine) {
    std::vector<FilterRule> rules;
    int bad_line = 0;
    std::string why;
    ASSERT_TRUE(
        parse_filter_rules("# volatile lines\r\n\r\n  drop ^ntp clock-period  \r\n"
                           "mask\t^ enable secret \\d (\\S+)\nmask x[ ]\n",
                           rules, bad_line, why))
        << why;
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0].action, FilterAction::Drop);
    EXPECT_EQ(rules[0].pattern, "^ntp clock-period");
    EXPECT_EQ(rules[0].line, 3);
    EXPECT_EQ(rules[1].action, FilterAction::Mask);
    // One tab separates action and pattern here; the blanks inside the pattern, even the one right
    // after "^", belong to the regex and must survive.
    EXPECT_EQ(rules[1].pattern, "^ enable secret \\d (\\S+)");
    EXPECT_EQ(rules[2].pattern, "x[ ]");
    EXPECT_EQ(describe_rule(rules[1]), "mask \"^ enable secret \\d (\\S+)\"");
}

TEST(FilterRules, ABadRuleIsNamedByFileAndLine) {
    struct Case {
        std::string text;
        std::string problem;
    } cases[] = {
        {"drop a\nkeep b\n", "rules:2: \"keep\" is no rule (drop REGEX or mask REGEX)"},
        {"# x\nmask   \n", "rules:2: mask needs a pattern"},
        {"Drop a\n", "rules:1: \"Drop\" is no rule (drop REGEX or mask REGEX)"},
        {"drop a\n\nmask (open\n",
         "rules:3: the pattern \"(open\" is refused: missing closing parenthesis at offset 5"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The rules file is loaded by its bare name, so the expected text can start with "rules:"
        // instead of a temporary path that changes from run to run.
        InDirectory here(dir.path());
        write_file("rules", c.text);
        LineFilter filter;
        std::string problem;
        EXPECT_FALSE(load_filter_rules("rules", filter, problem));
        EXPECT_EQ(problem, c.problem);
    }
    LineFilter filter;
    std::string problem;
    // A file that cannot be opened has no line to name, so the system's error text follows the
    // path directly.
    EXPECT_FALSE(load_filter_rules("/nonexistent/rules", filter, problem));
    EXPECT_EQ(problem, "/nonexistent/rules: No such file or directory");
}

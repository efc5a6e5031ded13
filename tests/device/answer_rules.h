#pragma once
// Answer rules from their option texts, for the tests of the rules and of
// the command exchange that applies them.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "device/answers.h"

/// Each text parsed as --answer takes it; a text that does not parse fails
/// the test.
inline std::vector<AnswerRule> rules(std::initializer_list<std::string> texts) {
    std::vector<AnswerRule> list;
    for (const std::string& text : texts) {
        AnswerRule rule;
        std::string problem;
        EXPECT_TRUE(parse_answer_rule(text, rule, problem)) << text;
        list.push_back(rule);
    }
    return list;
}

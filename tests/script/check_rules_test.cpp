/*
 * Checks the text that tells the user which error texts and answer rules apply to a script's
 * commands. The parsers turn option values into rules, error_texts_in_force joins the added texts
 * to the built-in ones, and describe_command_rules writes it all out. Replies may be passwords, so
 * only their length is told.
 */
#include <gtest/gtest.h>

#include "script/check_rules.h"

TEST(CheckRules, TextsAndRulesInForceRepliesHidden) {
    ErrorText mine;
    AnswerRule save;
    AnswerRule secret;
    std::string problem;
    ASSERT_TRUE(parse_error_text("Permission denied", mine, problem));
    // The C++ literal holds a backslash and an "r", which the parser turns into one Return
    // character. The reply is therefore described as 1 character with Return at its end.
    ASSERT_TRUE(parse_answer_rule("Destination filename=\\r", save, problem));
    ASSERT_TRUE(parse_answer_rule("Password:=s3cret", secret, problem));
    std::vector<ErrorText> added{mine};
    // Passing true brings in the built-in texts, such as "% Invalid input", beside the one added
    // here.
    std::vector<ErrorText> texts = error_texts_in_force(true, added);
    std::string told =
        describe_command_rules("t.scr", texts, std::vector<AnswerRule>{save, secret});
    EXPECT_EQ(told.find("s3cret"), std::string::npos);
    for (const ErrorText& text : texts) {
        EXPECT_NE(told.find("t.scr: error text \"" + text.text + "\""), std::string::npos) << told;
    }
    // The number of error texts is taken from the list, so a new built-in text does not break the
    // test. "s3cret" counts as 6 characters.
    for (std::string line :
         {"t.scr: device errors: " + std::to_string(texts.size()) +
              " texts looked for in the first 6 lines of each command's output\n",
          std::string("t.scr: error text \"% Invalid input\" at a line start (IOS, NX-OS)\n"),
          std::string(
              "t.scr: error text \"Permission denied\" anywhere in a line (--error-text)\n"),
          std::string(
              "t.scr: answer rules: 2, each at most 3 times a command, the first that fits\n"),
          std::string("t.scr: answer \"Destination filename\" with a hidden reply of 1 character, "
                      "Return at its end\n"),
          std::string("t.scr: answer \"Password:\" with a hidden reply of 6 characters, "
                      "no Return at its end\n")}) {
        EXPECT_NE(told.find(line), std::string::npos) << line << told;
    }
    // Empty lists still produce both lines, so the user sees that nothing applies.
    EXPECT_EQ(describe_command_rules("t.scr", {}, {}),
              "t.scr: device errors: none looked for\nt.scr: answer rules: none\n");
}

/*
 * Feeds argument lists to parse_command_line and checks the action it chooses, the options it
 * fills in and whether it explains a refusal. The first test runs a table of short command lines
 * through the parser and compares action, script and the presence of a problem text. The second
 * follows given values into RunOptions, then parses a bare script name to pin the defaults.
 */
#include <gtest/gtest.h>

#include "script/options.h"

TEST(ParseCommandLine, OptionsBeforeTheScript) {
    using A = CommandLine;
    // Two kinds of failure are kept apart. Usage means the words do not add up to one script, or
    // --help has company; Refused means an option is unknown or its value is bad, as with "10s" or
    // an empty --report. After "--" even "--help" is a script name, and a lone "-" is one too.
    struct Case {
        std::vector<std::string> args;
        CommandLine action;
        std::string script;
    } cases[] = {
        {{"run.scr"}, A::Run, "run.scr"},
        {{"--help"}, A::Help, ""},
        {{"--version"}, A::Version, ""},
        {{}, A::Usage, ""},
        {{"a", "b"}, A::Usage, ""},
        {{"--check"}, A::Usage, ""},
        {{"--help", "a"}, A::Usage, ""},
        {{"a", "--strict"}, A::Usage, ""},            // options come before the script
        {{"--strict", "--", "--odd.scr"}, A::Run, "--odd.scr"},
        {{"--", "--help"}, A::Run, "--help"},
        {{"-"}, A::Run, "-"},
        {{"--bogus", "a"}, A::Refused, ""},
        {{"-x", "a"}, A::Refused, ""},
        {{"--timeout"}, A::Refused, ""},
        {{"--timeout", "9", "a"}, A::Refused, ""},
        {{"--timeout", "10s", "a"}, A::Refused, ""},
        {{"--timeout", "-10", "a"}, A::Refused, ""},
        {{"--timeout=", "a"}, A::Refused, ""},
        {{"--timeout", "99999999999", "a"}, A::Refused, ""},
        {{"--strict=yes", "a"}, A::Refused, ""},
        {{"--report", "", "a"}, A::Refused, ""},
        {{"--pager-answer", "tab", "a"}, A::Refused, ""},
    };
    for (auto& c : cases) {
        std::string shown;
        // Brackets keep empty arguments visible in a failure message: {"--report", "", "a"} shows
        // as [--report][][a].
        for (auto& a : c.args) shown += "[" + a + "]";
        ParsedCommandLine parsed = parse_command_line(c.args);
        EXPECT_EQ(parsed.action, c.action) << shown;
        EXPECT_EQ(parsed.options.script, c.script) << shown;
        // Compares two truth values: a problem text must be there for Refused and must be empty
        // for the other actions, Usage included.
        EXPECT_EQ(parsed.problem.empty(), c.action != A::Refused) << shown << parsed.problem;
    }
}

TEST(ParseCommandLine, ValuesReachTheOptions) {
    // Both spellings of a value are used, "--timeout 30" as two words and "--report=r.jsonl" as
    // one.
    ParsedCommandLine parsed = parse_command_line(
        {"--check", "--until-prompt", "--timeout", "30", "--strict", "--report=r.jsonl",
         "--no-progress", "--pager-answer", "space", "--strip-pager", "night"});
    ASSERT_EQ(parsed.action, CommandLine::Run);
    const RunOptions& o = parsed.options;
    EXPECT_TRUE(o.check_only);
    EXPECT_TRUE(o.until_prompt);
    EXPECT_EQ(o.timeout_s, 30);
    EXPECT_TRUE(o.strict);
    EXPECT_EQ(o.report_path, "r.jsonl");
    EXPECT_FALSE(o.progress);
    EXPECT_EQ(o.pager_answer, PagerAnswerMode::Space);
    EXPECT_TRUE(o.strip_pager);
    EXPECT_EQ(o.script, "night");

    RunOptions plain = parse_command_line({"night"}).options;
    EXPECT_FALSE(plain.check_only || plain.until_prompt || plain.strict || plain.strip_pager);
    // Without --timeout the field stays 0, a value below the 9 that the table above sees refused.
    EXPECT_EQ(plain.timeout_s, 0);
    EXPECT_TRUE(plain.progress);
    EXPECT_EQ(plain.pager_answer, PagerAnswerMode::Return);
}

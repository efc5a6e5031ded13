/*
 * Checks how the command line's options spread into the settings of the login, the commands and
 * the connection. parse_command_line yields the options, and make_run_settings turns them into one
 * RunSettings, optionally with shorter waits for tests. A limit given by option takes precedence
 * over such a shortened wait.
 */
#include <gtest/gtest.h>

#include "run/settings.h"

// Every room gets the run's options from the one RunSettings: the step limit
// reaches the connection attempt, the logout, the login and every command.
TEST(RunSettings, EachRoomGetsWhatTheCommandLineSays) {
    RunOptions options =
        parse_command_line({"--timeout", "30", "--until-prompt", "--pager-answer", "space",
                            "--strip-pager", "--wake", "2", "--proxy-command", "nc %h %p", "s"})
            .options;
    RunSettings settings = make_run_settings(options);
    // The options are in seconds and the settings in milliseconds: 30 becomes 30000, and --wake 2
    // becomes 2000.
    EXPECT_EQ(settings.step_limit_ms, 30000);
    EXPECT_EQ(settings.login.step_limit_ms, 30000);
    EXPECT_EQ(settings.command.step_limit_ms, 30000);
    EXPECT_TRUE(settings.login.until_prompt);
    EXPECT_TRUE(settings.command.until_prompt);
    EXPECT_EQ(settings.command.pager_answer, PagerAnswerMode::Space);
    EXPECT_TRUE(settings.command.strip_pager);
    EXPECT_EQ(settings.login.wake_ms, 2000);
    // The command is split into words at blanks, and %h and %p are kept as written at this stage.
    EXPECT_EQ(settings.proxy_command.words, (std::vector<std::string>{"nc", "%h", "%p"}));

    RunSettings plain = make_run_settings(parse_command_line({"s"}).options);
    // Without --timeout the limit is -1 in every place, so "not given" stays distinct from a limit
    // of zero.
    EXPECT_EQ(plain.step_limit_ms, -1);
    EXPECT_EQ(plain.login.step_limit_ms, -1);
    EXPECT_EQ(plain.command.step_limit_ms, -1);
    EXPECT_FALSE(plain.login.until_prompt || plain.command.until_prompt ||
                 plain.command.strip_pager);
    EXPECT_EQ(plain.command.silence_ms, kSilenceMs);
    EXPECT_EQ(plain.login.reply_silence_ms, kSilenceMs);
    EXPECT_EQ(plain.drain_ms, kDrainMs);
    EXPECT_EQ(plain.login.wake_ms, -1);
    EXPECT_TRUE(plain.proxy_command.words.empty());
}

// Tests shorten the program's own waits; a given --timeout still wins.
TEST(RunSettings, ShortenedWaitsReachEveryRoom) {
    RunSettings settings =
        make_run_settings({}, {.step_limit_ms = 300, .silence_ms = 100, .drain_ms = 50});
    EXPECT_EQ(settings.login.step_limit_ms, 300);
    EXPECT_EQ(settings.command.step_limit_ms, 300);
    EXPECT_EQ(settings.login.reply_silence_ms, 100);
    EXPECT_EQ(settings.command.silence_ms, 100);
    EXPECT_EQ(settings.drain_ms, 50);
    RunOptions timed;
    timed.timeout_s = 10;
    // The given 10 s win over the shortened 300 ms, hence 10000.
    EXPECT_EQ(make_run_settings(timed, {.step_limit_ms = 300}).command.step_limit_ms, 10000);
}

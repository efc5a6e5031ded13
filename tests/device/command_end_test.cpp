#include <gtest/gtest.h>

#include "device/command_end.h"

TEST(CommandEnd, TheLastLineDecides) {
    using R = EndRule;
    using E = EchoState;
    struct Case {
        std::string line;
        EchoState echo;
        EndRule rule;
        bool learns;
    } cases[] = {
        {"R1#", E::Seen, R::Now, false},
        {"R1#", E::NotAwaited, R::Now, false},
        {"R1#", E::OnEchoLine, R::KeepReading, false},
        {"R1#", E::Awaited, R::AfterSilence, false},
        {"R1(config-if)#", E::Seen, R::AfterQuiet, true},
        {"R1 load 5%", E::Seen, R::AfterQuiet, true},
        {"Password:", E::Seen, R::AfterQuiet, false},
        {"Proceed with reload? [confirm]", E::Seen, R::AfterQuiet, false},
        {"Really? (y/n)", E::Seen, R::AfterQuiet, false},
        {"R2#", E::Seen, R::AfterSilence, true},
        {"R2#", E::Awaited, R::AfterSilence, true},
        {"Building configuration...", E::Seen, R::KeepReading, false},
        {"", E::Seen, R::KeepReading, false},
        {"#####", E::Seen, R::KeepReading, false},
    };
    for (const Case& c : cases) {
        EndDecision d = decide_command_end(c.line, c.echo, "R1#", "R1");
        EXPECT_EQ(d.rule, c.rule) << c.line << " echo " << static_cast<int>(c.echo);
        EXPECT_EQ(d.learns_prompt, c.learns) << c.line;
    }
}

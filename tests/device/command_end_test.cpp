/*
 * Checks the decision on whether a command's output has ended, given its last line, the state of
 * the echo and whether other output came before. Each row also says if the line should become the
 * new prompt. The decision is a plain function of its arguments, so no connection or clock is
 * needed.
 */
#include <gtest/gtest.h>

#include "device/command_end.h"

TEST(CommandEnd, TheLastLineDecides) {
    using R = EndRule;
    using E = EchoState;
    struct Case {
        std::string line;
        EchoState echo;
        bool first_line;   ///< no output line stands before it
        EndRule rule;
        bool learns;
    } cases[] = {
        {"R1#", E::Seen, false, R::Now, false},
        {"R1#", E::NotAwaited, false, R::Now, false},
        {"R1#", E::OnEchoLine, true, R::KeepReading, false},
        {"R1#", E::Awaited, true, R::AfterSilence, false},
        {"R1(config-if)#", E::Seen, false, R::AfterQuiet, true},
        {"R1 load 5%", E::Seen, false, R::AfterQuiet, true},
        {"Password:", E::Seen, true, R::AfterQuiet, false},
        {"Proceed with reload? [confirm]", E::Seen, true, R::AfterQuiet, false},
        {"Really? (y/n)", E::Seen, true, R::AfterQuiet, false},
        {"Save? [yes/no]:", E::Seen, true, R::AfterQuiet, false},
        {"[sudo] password for operator on build-host-7:", E::Seen, true, R::AfterQuiet, false},
        {"Sending 5, timeout is 2 seconds:", E::Seen, true, R::KeepReading, false},
        // A line ending in ":" after other output is output under way.
        {"Sending 5, 100-byte ICMP Echos to 10.0.0.1, timeout is 2 seconds:", E::Seen, false,
         R::KeepReading, false},
        {"VRF info: (vrf in name/id, vrf out name/id)", E::Seen, false, R::KeepReading, false},
        {"R2#", E::Seen, false, R::AfterSilence, true},
        {"R2(config)#", E::Awaited, true, R::AfterSilence, true},
        // Output that merely looks like a prompt of another name, blank inside.
        {"Progress 45%", E::Seen, false, R::KeepReading, false},
        {"Building configuration...", E::Seen, false, R::KeepReading, false},
        {"", E::Seen, false, R::KeepReading, false},
        {"#####", E::Seen, false, R::KeepReading, false},
    };
    for (const Case& c : cases) {
        // The known prompt is "R1#" and its name "R1". The exact prompt ends the command at once
        // only when the echo is seen or not awaited. A line that starts with the name and ends
        // like a prompt needs a quiet, even with blanks inside, as "R1 load 5%" shows. "R2#" has
        // another name, so it must outlast the whole silence.
        EndDecision d = decide_command_end(c.line, c.echo, "R1#", "R1", c.first_line);
        EXPECT_EQ(d.rule, c.rule) << c.line << " echo " << static_cast<int>(c.echo);
        EXPECT_EQ(d.learns_prompt, c.learns) << c.line;
    }
}

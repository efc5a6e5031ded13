#pragma once
// When a command's output is over, with --until-prompt: decided from the last
// line of what has arrived, without I/O.
//
// - the exact prompt the host showed last ends the command at once (when
//   nothing more is waiting);
// - a looser prompt line of the host (the same name part, another mode:
//   "R1(config-if)#") ends it after a short quiet confirms that the host
//   waits; so does a question ("Password:", "[confirm]", "(y/n)"), but only
//   as the first line of the output: a line ending in ":" after other output
//   ("timeout is 2 seconds:") is output under way;
// - a line that looks like some other prompt, without a blank inside
//   ("R2(config)#"), ends it after the ordinary silence, and becomes the
//   prompt looked for from then on;
// - anything else is output still under way: no silence of the ordinary
//   length ends it while the prompt is known.
// Nothing counts before the command's echo, when one is awaited, or on the
// echo's own line.

#include <string>
#include <string_view>

enum class EchoState {
    NotAwaited,   ///< the host does not echo
    Awaited,      ///< the echo has not come yet
    OnEchoLine,   ///< it came; its line has not ended yet
    Seen,
};

enum class EndRule {
    KeepReading,    ///< output under way
    Now,            ///< over, unless more is waiting
    AfterQuiet,     ///< over when a short quiet follows
    AfterSilence,   ///< over when the ordinary silence follows
};

/// How a command's output ended. Failed: the command could not be sent;
/// ReceiveFailed: a read of its output failed.
enum class CommandEnd {
    Prompt,
    Question,
    Silence,
    TimeLimit,
    Closed,
    Failed,
    NoPrompt,
    ReceiveFailed,
};

struct EndDecision {
    EndRule rule = EndRule::KeepReading;
    CommandEnd end = CommandEnd::Silence;
    bool learns_prompt = false;   ///< the last line is the prompt looked for next
};

/// `visible` is the last line as visible_line gives it; `exact` the visible
/// prompt line looked for, `name` its name part (either may be empty);
/// `first_line`: no line of output stands before the last one.
EndDecision decide_command_end(std::string_view visible, EchoState echo, std::string_view exact,
                               std::string_view name, bool first_line);

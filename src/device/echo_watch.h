#pragma once
// Waiting for the host's echo of a command. A host that echoes shows the
// command before its output; whatever comes before the echo (a prompt brought
// on by a key the previous command did not need, the rest of a slow reply)
// belongs to what came before, so nothing before the echo ends the command.
//
// Sans-I/O: fed each read's text, it looks at the visible characters only
// (terminal control sequences, CR and line ends reset the line) for the
// command's last characters, so a device that scrolls a long command
// sideways and shows only its end is still followed. On the echo's line, the
// text in front of the command is the prompt the host shows now.

#include <cstddef>
#include <string>
#include <string_view>

#include "device/prompt_line.h"

/// The command's last characters looked for; a device shows at least these.
inline constexpr std::size_t kEchoTail = 32;
/// After this many visible characters without the echo the output is the
/// command's all the same: the echo was changed beyond recognition.
inline constexpr std::size_t kEchoSearchLimit = 64 * 1024;
/// The longest line in front of the echo that is kept as a prompt.
inline constexpr std::size_t kEchoLineKept = 512;

struct EchoWatch {
    std::string tail;             ///< what is looked for
    bool whole_command = false;   ///< `tail` is the whole command
    VisibleScan scan;
    std::string line;   ///< the visible line so far, up to kEchoLineKept + tail
    bool line_overlong = false;
    std::size_t searched = 0;   ///< visible characters looked at
    bool done = false;          ///< the echo came, or the search gave up
    bool found = false;
    std::string prompt;   ///< the visible text in front of a whole echo, blanks cut
};

/// `command` as sent, its line end included or not.
EchoWatch echo_watch_start(std::string_view command);

/// Takes one read's text. Returns the offset in `data` just behind the echo
/// (or where the search gave up) when that happens in this read; npos
/// otherwise, and always once done.
std::size_t echo_watch_feed(EchoWatch& watch, std::string_view data);

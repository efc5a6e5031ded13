#pragma once
// The remote command exchange: one command and all of its output.

#include <string_view>

#include "output/log_stream.h"
#include "telnet/connection.h"
#include "telnet/pager.h"

struct CommandSettings {
    int silence_ms = kSilenceMs;   ///< this long without anything to read ends the output
    int limit_ms = -1;             ///< the whole exchange, from the send to its end; -1: none
    PagerAnswerMode pager_answer = PagerAnswerMode::Return;
    bool strip_pager = false;      ///< answered pager prompts and their erase stay out of the log
    /// The name part of the host's prompt (see prompt_name): when set, the
    /// output also ends as soon as a read ends with a prompt line of the host
    /// and nothing more is waiting.
    std::string_view prompt_name;
};

enum class CommandResult {
    Done,       ///< the output ended by silence or the host's close
    Failed,     ///< after "Send error" or "Receive error"
    TimedOut,   ///< the output had not ended within `limit_ms`
};

/// Sends `command` (CR LF included) and writes everything the host sends
/// back to the log, answering pager prompts.
CommandResult run_remote_command(Connection& connection, std::string_view command,
                                 LogStream& log, const CommandSettings& settings = {});

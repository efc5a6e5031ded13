#pragma once
// The remote command exchange: one command and all of its output.

#include <string_view>

#include "output/log_stream.h"
#include "telnet/connection.h"

/// Sends `command` (CR LF included) and writes everything the host sends
/// back to the log, answering pager prompts, until `silence_ms` without
/// anything to read or the host's close. False after "Send error" or
/// "Receive error".
[[nodiscard]] bool run_remote_command(Connection& connection, std::string_view command,
                                      LogStream& log, int silence_ms = kSilenceMs);

/// Answers a pager prompt with a bare carriage return (CR NUL on the wire).
[[nodiscard]] bool send_pager_answer(int socket, LogStream& log);

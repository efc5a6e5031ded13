#pragma once
// LOGFILE lines: pointing the log at a file.

#include <string_view>

#include "run/session.h"

/// Closes the current log, opens the one the line names (or keeps standard
/// output) and starts it with a line end and the session's prompt.
void handle_log_file_line(RunState& state, std::string_view line);

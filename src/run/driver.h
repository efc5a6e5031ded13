#pragma once
// The whole program: start-up, one pass over the script, the end of the run.

#include <string_view>

#include "run/session.h"

/// Returns the process exit status.
int run_script(int argc, char** argv);

/// Runs one trimmed line that is neither empty nor a comment through its handler.
void run_line(SessionState& state, std::string_view line);

/// The end of the script: log out, "\n", close, close the log. Returns the
/// exit status.
int end_script(SessionState& state);

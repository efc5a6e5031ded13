#pragma once
// The whole program: start-up, one pass over the script, the end of the run.

#include <string>
#include <string_view>

#include "run/session.h"
#include "script/script_reader.h"

/// Returns the process exit status.
int run_script(int argc, char** argv);

/// Every line of the opened script, each through run_script_line.
void run_script_lines(RunState& state, ScriptReader& script);

/// One physical line as read_script_line gave it: counted, shown on the
/// progress line, and, unless over-long (reported and skipped), empty or a
/// comment, trimmed and run through run_line.
void run_script_line(RunState& state, ScriptRead read, std::string& line);

/// Runs one trimmed line that is neither empty nor a comment through its handler.
void run_line(RunState& state, std::string_view line);

/// The end of the script: log out, "\n", close, close the log. Returns the
/// exit status of a run without --strict.
int end_script(RunState& state);

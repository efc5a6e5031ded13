#pragma once
// The whole program: start-up, one pass over the script, the end of the run.

#include <string_view>

#include "script/session.h"

/// Returns the process exit status.
int run_script(int argc, char** argv);

/// Runs one trimmed line that is neither empty nor a comment through its handler.
void run_line(SessionState& state, std::string_view line);

/// Exit status of a run that reached the end of its script but had failures
/// on the way, with --strict.
inline constexpr int kStatusFailures = 2;

/// 0, or with `strict` kStatusFailures when anything failed on the way.
int run_exit_status(const SessionState& state, bool strict);

/// The end of the script: log out, "\n", close, close the log. Returns the
/// exit status.
int end_script(SessionState& state);

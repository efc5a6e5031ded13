#pragma once
// Runs the real ostrel binary and collects what it writes.

#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;      ///< exit status, or 128 + signal
    std::string output;   ///< everything written to standard output
    bool timed_out = false;
};

/// Runs `program` with `args` in `directory`, standard input empty; kills it
/// (by its PID) after `timeout_seconds`.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& directory, int timeout_seconds = 60);

/// The ostrel binary under test.
std::string ostrel_binary();

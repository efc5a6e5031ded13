#pragma once
// The ten-commands benchmark: one login and ten commands against a device
// that answers at once, run in the default mode (each command ends after
// the fixed silence) and with --until-prompt (each ends when the prompt
// comes back); wall time, CPU time and whether the log is complete.

#include <string>

/// Runs both modes of `program` in `work_dir` and prints the figures. Returns
/// the exit status: 0 when every mode that the program has went through with
/// a complete log, 1 otherwise.
int run_ten_commands(const std::string& program, const std::string& work_dir);

/// With --until-prompt only, `runs` times each: directly and through
/// `--proxy-command proxy`, and what the proxy adds (medians). With
/// `setup_seconds` above 0, the proxy's own connection set-up measured
/// beside it, the goal: the proxy adds no more than that.
int run_ten_commands_through(const std::string& program, const std::string& work_dir,
                             const std::string& proxy, int runs, double setup_seconds);

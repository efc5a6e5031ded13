#pragma once
// The ten-commands benchmark: one login and ten commands against a device
// that answers at once, run in the default mode (each command ends after
// the fixed silence), with --until-prompt (each ends when the prompt comes
// back), and side by side an expect script that waits for each prompt; wall
// time, CPU time and whether the log is complete.

#include <string>
#include <string_view>

/// Runs both modes of `program` and the expect client in `work_dir` against
/// a device that sends `opening` before its banner, `runs` times each but
/// the default mode (once), and prints the figures. Returns the exit status:
/// 0 when every mode that the program has, and the expect client where
/// expect is installed, went through with a complete log; 1 otherwise.
int run_ten_commands(const std::string& program, const std::string& work_dir,
                     std::string_view opening, int runs);

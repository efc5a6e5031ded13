#pragma once
// The ten-commands benchmark: one login and ten commands against a device
// that answers at once, run in the default mode (each command ends after
// the fixed silence), with --until-prompt (each ends when the prompt comes
// back), and side by side an expect script that waits for each prompt; wall
// time, CPU time and whether the log is complete. Then --until-prompt with
// and without the device error texts, in turns.

#include <string>
#include <string_view>

/// Runs the modes of `program` and the expect client in `work_dir` against
/// a device that sends `opening` before its banner, `runs` times each in
/// turns but the default mode (once), and prints the figures. Returns the
/// exit status: 0 when every mode that the program has, and the expect
/// client where expect is installed, went through with a complete log; 1
/// otherwise.
int run_ten_commands(const std::string& program, const std::string& work_dir,
                     std::string_view opening, int runs);

/// With --until-prompt only, `runs` times each: directly and through
/// `--proxy-command proxy`, and what the proxy adds (medians). With
/// `setup_seconds` above 0, the proxy's own connection set-up measured
/// beside it, the goal: the proxy adds no more than that.
int run_ten_commands_through(const std::string& program, const std::string& work_dir,
                             std::string_view opening, const std::string& proxy, int runs,
                             double setup_seconds);

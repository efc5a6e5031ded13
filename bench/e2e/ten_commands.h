#pragma once
// The ten-commands benchmark: one login and ten commands against a device
// that answers at once, run in the default mode (each command ends after
// the fixed silence) and with --until-prompt (each ends when the prompt
// comes back); wall time, CPU time and whether the log is complete. Then
// --until-prompt with and without the device error texts, in turns.

#include <string>

/// Runs both modes of `program` in `work_dir` and prints the figures. Returns
/// the exit status: 0 when every mode that the program has went through with
/// a complete log, 1 otherwise.
int run_ten_commands(const std::string& program, const std::string& work_dir);

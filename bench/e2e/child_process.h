#pragma once
// Runs a program as a child and measures it: wall time, CPU time and peak
// resident memory as the kernel accounts them for that child alone.

#include <string>
#include <vector>

struct ChildResult {
    bool finished = false;   ///< ended by itself within the time limit
    int exit_status = -1;    ///< exit status, or 128 + signal
    double wall_s = 0;
    double user_s = 0;
    double system_s = 0;
    long max_rss_kib = 0;
    double cpu_s() const { return user_s + system_s; }
};

/// Runs `argv` in `directory` with standard input empty and standard output
/// to `output_path`, through the small launcher (see launcher.cpp); it is
/// killed (by its PID) after `time_limit_s`.
ChildResult run_child(const std::vector<std::string>& argv, const std::string& directory,
                      const std::string& output_path, int time_limit_s);

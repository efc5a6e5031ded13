#pragma once
// Runs a program as a child, for the tests and the end-to-end benchmark:
// standard input empty, standard output collected, optional resource limits,
// killed (by its PID) after a time limit or on request. The child is started
// through a small launcher (child_launcher.cpp), so that its time and peak
// memory figures are its own, not those of the process that asked for it.

#include <cstddef>
#include <string>
#include <vector>

struct ChildSetup {
    std::vector<std::string> argv;     ///< the program's path, then its arguments
    std::string directory = ".";       ///< working directory
    int time_limit_seconds = 60;       ///< killed after this; the end says timed_out
    bool stdout_reader_gone = false;   ///< standard output is a pipe whose reader has closed it
    long file_size_limit = -1;         ///< RLIMIT_FSIZE in bytes (SIGXFSZ ignored), or -1
    long open_files_limit = -1;        ///< RLIMIT_NOFILE, or -1
};

/// Standard output beyond this is read and dropped.
inline constexpr std::size_t kChildOutputLimit = std::size_t{64} << 20;

struct ChildEnd {
    int status = -1;           ///< exit status, or 128 + signal; -1 when it never ran
    bool timed_out = false;    ///< killed after the time limit
    double wall_seconds = 0;   ///< from its start to its end
    double user_seconds = 0;
    double system_seconds = 0;
    long peak_rss_kib = 0;   ///< ru_maxrss of the program alone
    std::string output;      ///< what it wrote to standard output
    std::string problem;     ///< why it could not be run or measured; empty when it was
    double cpu_seconds() const { return user_seconds + system_seconds; }
};

/// A running child. Standard output is collected while wait() or kill_now()
/// runs: a program that writes more than a pipe holds before then waits.
/// Should the calling process die first, the launcher kills the program.
class Child {
public:
    explicit Child(const ChildSetup& setup);
    ~Child();   ///< kills the program if it still runs
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    /// Waits for the end; the program is killed at its time limit.
    ChildEnd wait();
    /// Kills the program now (SIGKILL), then waits for the end.
    ChildEnd kill_now();

private:
    int time_limit_seconds_;
    int launcher_ = -1;   ///< the launcher's PID
    int report_fd_ = -1;
    int stop_fd_ = -1;
    int output_fd_ = -1;
    ChildEnd end_;
    bool ended_ = false;
};

/// Runs the program of `setup` to its end.
ChildEnd run_child(const ChildSetup& setup);

/// The ostrel binary under test.
std::string ostrel_binary();

/// Runs the ostrel binary with `args` in `directory` to its end.
ChildEnd run_ostrel(const std::vector<std::string>& args, const std::string& directory,
                    int time_limit_seconds = 60);

/// Writes `script` to t.scr in `directory` and runs ostrel on it to its end.
ChildEnd run_script_file(const std::string& directory, const std::string& script,
                         int time_limit_seconds = 60);

/// The program is built like its tests; under AddressSanitizer its memory
/// use is the sanitizer's, and no bound on it says anything.
constexpr bool kProgramIsSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

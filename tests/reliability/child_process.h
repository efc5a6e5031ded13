#pragma once
// Runs the real ostrel binary as a child whose process id the test holds, so
// that it can be killed in the middle of its work and its peak memory read.

#include <string>
#include <sys/types.h>
#include <vector>

struct ChildSetup {
    std::string directory;           ///< working directory; standard output goes to "stdout.out" in it
    std::vector<std::string> args;   ///< arguments after the program name
    bool stdout_reader_gone = false; ///< standard output is a pipe whose reader has closed it
    long file_size_limit = -1;       ///< RLIMIT_FSIZE in bytes (SIGXFSZ ignored), or -1
    long open_files_limit = -1;      ///< RLIMIT_NOFILE, or -1
};

struct ChildEnd {
    int status = -1;         ///< exit status, or 128 + signal
    bool timed_out = false;  ///< killed (by its PID) after the time limit
    long peak_rss_kb = 0;    ///< ru_maxrss of the child, from wait4: at most the
                             ///< program's peak or the test's live memory at the fork
    double seconds = 0;      ///< from start to end
};

class Child {
public:
    explicit Child(const ChildSetup& setup);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    /// Waits for the end, killing the child after `timeout_seconds`.
    ChildEnd wait(int timeout_seconds = 60);
    /// SIGKILL by PID, then the end.
    ChildEnd kill_now();
    /// What the child wrote to standard output so far.
    std::string output() const;

private:
    ChildEnd reap(double deadline);
    pid_t pid_ = -1;
    std::string output_path_;
    double started_ = 0;
    bool reaped_ = false;
};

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

/// Writes `script` to t.scr in `directory` and runs it to its end.
ChildEnd run_script_file(const std::string& directory, const std::string& script,
                         std::string& output, int timeout_seconds = 60);

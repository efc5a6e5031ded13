/*
 * Starts a program with fork and exec, then polls for its end and reports status, time and peak
 * memory. The constructor prepares the arguments and forks; in the child, become_program sets up
 * descriptors, limits and directory before exec. wait, kill_now and the destructor all go through
 * reap, which sets reaped_ once the process is collected, so later calls leave its PID alone.
 */
#include "reliability/child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/run_program.h"
#include "support/test_files.h"

namespace {
double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

/// Everything the child needs, made before fork: a child of a threaded
/// process must not allocate.
struct Launch {
    std::string program = ostrel_binary();
    std::vector<std::string> args;
    // Points into program and args, so neither may change once this is filled.
    std::vector<char*> argv;
};

[[noreturn]] void become_program(const ChildSetup& setup, const char* output_path,
                                 int pipe_write_end, Launch& launch) {
    int input = open("/dev/null", O_RDONLY);
    dup2(input, 0);
    // Opened before the limits and chdir: a low descriptor limit could refuse it, and a relative
    // directory would be resolved twice.
    int output = pipe_write_end >= 0 ? pipe_write_end
                                     : open(output_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The copy on 1 has no close-on-exec flag, so it survives execv while both O_CLOEXEC pipe ends
    // close.
    dup2(output, 1);
    if (setup.file_size_limit >= 0) {
        std::signal(SIGXFSZ, SIG_IGN);   // kept across exec: writes fail with EFBIG instead
        rlimit limit{static_cast<rlim_t>(setup.file_size_limit),
                     static_cast<rlim_t>(setup.file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (setup.open_files_limit >= 0) {
        rlimit limit{static_cast<rlim_t>(setup.open_files_limit),
                     static_cast<rlim_t>(setup.open_files_limit)};
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (chdir(setup.directory.c_str()) != 0) _exit(126);
    execv(launch.program.c_str(), launch.argv.data());
    _exit(127);
}
}  // namespace

Child::Child(const ChildSetup& setup) : output_path_(setup.directory + "/stdout.out") {
    int ends[2] = {-1, -1};
    // On failure pid_ stays -1, and later calls return a default ChildEnd with status -1.
    if (setup.stdout_reader_gone && pipe2(ends, O_CLOEXEC) != 0) return;
    Launch launch;
    launch.args = setup.args;
    launch.argv.push_back(launch.program.data());
    for (std::string& a : launch.args) launch.argv.push_back(a.data());
    launch.argv.push_back(nullptr);
    // The child's peak memory (ru_maxrss) counts what the test process holds
    // at the fork: hand freed memory back first, so it is the program's own.
    malloc_trim(0);
    started_ = now_seconds();
    pid_ = fork();
    if (pid_ == 0) become_program(setup, output_path_.c_str(), ends[1], launch);
    if (setup.stdout_reader_gone) {
        close(ends[0]);   // the reader is gone before the program writes a byte
        close(ends[1]);
    }
}

Child::~Child() {
    if (pid_ > 0 && !reaped_) kill_now();
}

ChildEnd Child::reap(double deadline) {
    ChildEnd end;
    if (pid_ <= 0 || reaped_) return end;
    int status = 0;
    rusage usage{};
    for (;;) {
        pid_t done = wait4(pid_, &status, WNOHANG, &usage);
        if (done == pid_) break;
        if (done < 0 && errno != EINTR) return end;
        if (now_seconds() >= deadline && !end.timed_out) {
            // The loop goes on after the kill, since the child must still be collected; timed_out
            // keeps the signal from being sent again.
            end.timed_out = true;
            kill(pid_, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reaped_ = true;
    end.seconds = now_seconds() - started_;
    // Exit status 3 gives 3; death by SIGKILL, signal 9, gives 137.
    end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    end.peak_rss_kb = usage.ru_maxrss;
    return end;
}

// The limit counts from the start of the child, not from this call: 10 s after the start, wait(60)
// leaves 50.
ChildEnd Child::wait(int timeout_seconds) { return reap(started_ + timeout_seconds); }

ChildEnd Child::kill_now() {
    // Without the guard, a pid_ of -1 would signal every process the user may signal, and a
    // collected PID may already belong to another process.
    if (pid_ > 0 && !reaped_) kill(pid_, SIGKILL);
    return reap(now_seconds() + 60);
}

std::string Child::output() const { return read_file(output_path_); }

ChildEnd run_script_file(const std::string& directory, const std::string& script,
                         std::string& output, int timeout_seconds) {
    write_file(directory + "/t.scr", script);
    Child child({directory, {"t.scr"}});
    ChildEnd end = child.wait(timeout_seconds);
    output = child.output();
    return end;
}

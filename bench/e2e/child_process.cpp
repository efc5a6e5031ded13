// Starting the launcher with posix_spawn and reading what it reports.

#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

// Runs a command through the launcher and turns the launcher's text report into a ChildResult.
// run_child() hands the launcher the time limit, the command line and the write end of a pipe as
// descriptor 3. read_report() then collects text until the pipe closes or time runs out, and the
// "pid" and "finished" lines in it supply the figures. Whatever the report held, a launcher that
// was started is waited for before the function returns.
extern char** environ;

namespace {
/// Beyond the program's own limit, for the launcher to report.
constexpr int kReportGraceMs = 10000;

/// Everything the launcher writes on the pipe until it closes it, or until
/// `limit_ms` has passed.
std::string read_report(int fd, int limit_ms) {
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
        // The time left is worked out anew on each turn, so neither interrupted calls nor a report
        // arriving in pieces can stretch the limit.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) break;
        pollfd entry{fd, POLLIN, 0};
        int n = poll(&entry, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        char buffer[512];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}
}   // namespace

ChildResult run_child(const std::vector<std::string>& argv, const std::string& directory,
                      const std::string& output_path, int time_limit_s) {
    ChildResult result;
    std::string limit = std::to_string(time_limit_s);
    // The array borrows its strings from `limit` and `argv`, which must stay unchanged until
    // posix_spawn has returned.
    std::vector<char*> args{const_cast<char*>(OSTREL_BENCH_LAUNCHER), limit.data()};
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    int report[2];
    // Close-on-exec keeps the pipe's own descriptors out of the launcher; the copy made as
    // descriptor 3 lacks the flag and survives.
    if (pipe2(report, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order added, so a relative `output_path` is resolved inside
    // `directory`.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, report[1], 3);
    pid_t launcher = -1;
    int spawned = posix_spawn(&launcher, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held its own write end, read_report() would never see the end of the pipe
    // and would always wait out its limit.
    close(report[1]);
    if (spawned != 0) {
        close(report[0]);
        return result;
    }
    // A limit of 30 s gives 30 * 1000 + 10000 = 40000 ms.
    std::string text = read_report(report[0], time_limit_s * 1000 + kReportGraceMs);
    close(report[0]);

    int pid = -1;
    int finished = 0;
    bool complete = false;
    if (std::sscanf(text.c_str(), "pid %d", &pid) == 1) {
        std::size_t line = text.find("\nfinished ");
        // A report cut short converts fewer than six fields and counts as incomplete, even if some
        // fields of `result` are already filled.
        complete = line != std::string::npos &&
                   std::sscanf(text.c_str() + line + 1, "finished %d %d %lf %lf %lf %ld", &finished,
                               &result.exit_status, &result.wall_s, &result.user_s,
                               &result.system_s, &result.max_rss_kib) == 6;
    }
    if (!complete) {
        // The launcher itself is stuck: stop both, by their PIDs.
        if (pid > 0) kill(pid, SIGKILL);
        kill(launcher, SIGKILL);
    }
    result.finished = complete && finished == 1;
    int status;
    while (waitpid(launcher, &status, 0) < 0 && errno == EINTR) {
    }
    return result;
}

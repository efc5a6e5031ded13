// Starting the launcher with posix_spawn (no fork of a threaded process),
// collecting the program's output and reading what the launcher reports.

#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

extern char** environ;

namespace {
/// Beyond the program's own limit, for the launcher to report.
constexpr int kReportGraceSeconds = 10;
// Bounds the launcher text kept in memory; the expected report is two short lines.
constexpr std::size_t kReportLimit = 4096;

// The -1 makes a second close harmless and lets poll skip the entry, since it ignores negative
// descriptors.
void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// The error is passed in because posix_spawn returns its error number instead of setting errno.
std::string failed_call(const char* call, int error) {
    return std::string(call) + ": " + std::strerror(error);
}

/// Reads what is there from `fd` into `text`, keeping at most `limit` bytes;
/// closes `fd` at its end.
void read_some(int& fd, std::string& text, std::size_t limit) {
    char buffer[65536];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        close_fd(fd);
        return;
    }
    // The inner min keeps the unsigned subtraction from wrapping once the text is full. With a
    // limit of 4096, 4000 bytes held and 500 read, 96 are kept. The rest is read and dropped, so a
    // talkative program does not block on a full pipe.
    std::size_t kept = std::min(static_cast<std::size_t>(n), limit - std::min(limit, text.size()));
    text.append(buffer, kept);
}

/// The launcher's report: "pid N", then "end ..." or "failed ERRNO".
struct Report {
    int pid = -1;
    bool complete = false;
};

Report parse_report(const std::string& text, ChildEnd& end) {
    Report report;
    int error = 0;
    // A failed start counts as a complete report: there is no program to kill, and the launcher
    // ends by itself.
    if (std::sscanf(text.c_str(), "failed %d", &error) == 1) {
        end.problem = failed_call("cannot start the program", error);
        report.complete = true;
        return report;
    }
    if (std::sscanf(text.c_str(), "pid %d", &report.pid) != 1) return report;
    // The "end" line counts only if all six figures can be read, so a report cut short stays
    // incomplete. The +1 steps over the newline that the search included.
    std::size_t line = text.find("\nend ");
    int timed_out = 0;
    report.complete = line != std::string::npos &&
                      std::sscanf(text.c_str() + line + 1, "end %d %d %lf %lf %lf %ld", &timed_out,
                                  &end.status, &end.wall_seconds, &end.user_seconds,
                                  &end.system_seconds, &end.peak_rss_kib) == 6;
    end.timed_out = timed_out == 1;
    return report;
}
}   // namespace

Child::Child(const ChildSetup& setup) : time_limit_seconds_(setup.time_limit_seconds) {
    std::vector<std::string> words{OSTREL_CHILD_LAUNCHER, std::to_string(setup.time_limit_seconds),
                                   std::to_string(setup.file_size_limit),
                                   std::to_string(setup.open_files_limit)};
    words.insert(words.end(), setup.argv.begin(), setup.argv.end());
    std::vector<char*> args;
    // The pointers refer to the strings in `words`, which must not change or go away before
    // posix_spawn has returned.
    for (std::string& word : words) args.push_back(word.data());
    args.push_back(nullptr);

    int report[2], stop[2], output[2];
    // Close-on-exec keeps the original pipe ends out of the launcher and of other children; the
    // copies made by dup2 stay open there. A stray copy of stop[1] would keep descriptor 4 from
    // ever reaching its end, and kill_now() depends on that end.
    if (pipe2(report, O_CLOEXEC) != 0 || pipe2(stop, O_CLOEXEC) != 0 ||
        pipe2(output, O_CLOEXEC) != 0) {
        end_.problem = failed_call("pipe2", errno);
        ended_ = true;
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The program inherits this directory from the launcher, so a relative program path is
    // resolved from here.
    posix_spawn_file_actions_addchdir_np(&actions, setup.directory.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    // The order matters: when 3 and 4 are the lowest free descriptors, report[1] is 4 and must be
    // copied before stop[0] takes that number.
    posix_spawn_file_actions_adddup2(&actions, report[1], 3);
    posix_spawn_file_actions_adddup2(&actions, stop[0], 4);
    // The reader is gone before the program can write a byte.
    if (setup.stdout_reader_gone) close(output[0]);
    pid_t launcher = -1;
    int spawned = posix_spawn(&launcher, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // As long as this process held the write ends, its own reads would never see the end of the
    // report or the output.
    close(report[1]);
    close(stop[0]);
    close(output[1]);
    report_fd_ = report[0];
    stop_fd_ = stop[1];
    output_fd_ = setup.stdout_reader_gone ? -1 : output[0];
    if (spawned != 0) {
        end_.problem = failed_call("posix_spawn of the launcher", spawned);
        ended_ = true;
        close_fd(report_fd_);
        close_fd(stop_fd_);
        close_fd(output_fd_);
        return;
    }
    launcher_ = launcher;
}

// A Child dropped without wait() still has its program stopped and its launcher reaped.
Child::~Child() {
    if (!ended_) kill_now();
}

// Drains report and output together until both end or the deadline passes, then parses, since the
// report comes in two parts: "pid" at the start and "end" after the exit. The result is stored, so
// later calls return the same one. A limit of 20 seconds waits for at most 30 before stepping in.
ChildEnd Child::wait() {
    if (ended_) return end_;
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::seconds(time_limit_seconds_ + kReportGraceSeconds);
    std::string report_text;
    while (report_fd_ >= 0 || output_fd_ >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd entries[2] = {{report_fd_, POLLIN, 0}, {output_fd_, POLLIN, 0}};
        int n = poll(entries, 2, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        // Any event leads to a read, not just POLLIN: a hang-up without data then reads 0 bytes
        // and closes the descriptor, which lets the loop finish.
        if (entries[0].revents != 0) read_some(report_fd_, report_text, kReportLimit);
        if (entries[1].revents != 0) read_some(output_fd_, end_.output, kChildOutputLimit);
    }
    Report report = parse_report(report_text, end_);
    if (!report.complete) {
        // The launcher itself is stuck: stop both, by their PIDs.
        end_.problem = "the launcher did not report the end";
        // The check keeps the default of -1 away from kill, which would take it as every process
        // this user may signal.
        if (report.pid > 0) kill(report.pid, SIGKILL);
        kill(launcher_, SIGKILL);
    }
    int status = 0;
    while (waitpid(launcher_, &status, 0) < 0 && errno == EINTR) {
    }
    close_fd(report_fd_);
    close_fd(stop_fd_);
    close_fd(output_fd_);
    ended_ = true;
    return end_;
}

// A program stopped this way is still reported in full: timed_out is false and the status is 128 +
// 9 = 137 for SIGKILL. After the end has been collected, this just returns the stored result.
ChildEnd Child::kill_now() {
    close_fd(stop_fd_);   // the launcher kills the program when this closes
    return wait();
}

ChildEnd run_child(const ChildSetup& setup) { return Child(setup).wait(); }

std::string ostrel_binary() { return OSTREL_BINARY; }

ChildEnd run_ostrel(const std::vector<std::string>& args, const std::string& directory,
                    int time_limit_seconds) {
    std::vector<std::string> argv{ostrel_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_child({argv, directory, time_limit_seconds});
}

ChildEnd run_script_file(const std::string& directory, const std::string& script,
                         int time_limit_seconds) {
    // The temporary stream closes at the end of this statement, so the script is completely
    // written before the program starts.
    std::ofstream(directory + "/t.scr", std::ios::binary) << script;
    return run_ostrel({"t.scr"}, directory, time_limit_seconds);
}

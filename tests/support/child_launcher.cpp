// ostrel_child_launcher LIMIT_S FILE_SIZE_LIMIT OPEN_FILES_LIMIT PROGRAM ARGS...
//
// Starts PROGRAM from this small process and reports on descriptor 3, as
// "pid N" and then "end TIMED_OUT STATUS WALL USER SYSTEM MAXRSS_KIB", how it
// ran; or "failed ERRNO" when it cannot be started. The kernel counts the
// memory a process had before its exec into the peak RSS it reports for it,
// so a program started straight from a test or the bench (which hold
// workloads of hundreds of MiB) would inherit that peak. This launcher
// touches little memory and uses only the C library, so the figures it
// reports are the program's own.
//
// The program is killed (by its PID, which this process holds until it
// reaps it) after LIMIT_S seconds, or as soon as descriptor 4 becomes
// readable: a byte from the caller, or the end when the caller has gone.
// A limit of -1 leaves RLIMIT_FSIZE (then with SIGXFSZ ignored, so that
// writes fail with EFBIG) or RLIMIT_NOFILE as it is.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {
constexpr int kReportFd = 3;
constexpr int kStopFd = 4;

double now_s() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

void report(const char* text, int length) {
    while (length > 0) {
        ssize_t n = write(kReportFd, text, static_cast<std::size_t>(length));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        length -= static_cast<int>(n);
    }
}

void set_limit(int resource, long limit) {
    if (limit < 0) return;
    rlimit value{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    setrlimit(resource, &value);
}

enum class Ending { Exited, TimedOut, Stopped };

/// How the wait for the child ended, within `limit_ms`.
Ending wait_for_exit(pid_t pid, int limit_ms) {
    double deadline = now_s() + limit_ms / 1000.0;
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // Without pidfds: look every millisecond, which blurs the wall time by as much.
    for (;;) {
        int left_ms = static_cast<int>((deadline - now_s()) * 1000);
        if (left_ms <= 0) break;
        pollfd entries[2] = {{kStopFd, POLLIN, 0}, {pidfd, POLLIN, 0}};
        int n = poll(entries, pidfd >= 0 ? 2 : 1, pidfd >= 0 ? left_ms : 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        if (entries[0].revents != 0) {
            if (pidfd >= 0) close(pidfd);
            return Ending::Stopped;
        }
        siginfo_t info{};
        bool ended = pidfd >= 0 ? entries[1].revents != 0
                                : waitid(P_PID, static_cast<id_t>(pid), &info,
                                         WEXITED | WNOHANG | WNOWAIT) == 0 &&
                                      info.si_pid == pid;
        if (ended) {
            if (pidfd >= 0) close(pidfd);
            return Ending::Exited;
        }
    }
    if (pidfd >= 0) close(pidfd);
    return Ending::TimedOut;
}
}   // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    // Neither channel is the program's.
    fcntl(kReportFd, F_SETFD, FD_CLOEXEC);
    fcntl(kStopFd, F_SETFD, FD_CLOEXEC);
    int limit_s = std::atoi(argv[1]);
    long file_size_limit = std::atol(argv[2]);
    if (file_size_limit >= 0) signal(SIGXFSZ, SIG_IGN);   // kept across exec
    set_limit(RLIMIT_FSIZE, file_size_limit);
    set_limit(RLIMIT_NOFILE, std::atol(argv[3]));

    char line[256];
    double start = now_s();
    pid_t pid = -1;
    int failure = posix_spawn(&pid, argv[4], nullptr, nullptr, argv + 4, environ);
    if (failure != 0) {
        report(line, std::snprintf(line, sizeof line, "failed %d\n", failure));
        return 3;
    }
    report(line, std::snprintf(line, sizeof line, "pid %d\n", static_cast<int>(pid)));
    Ending ending = wait_for_exit(pid, limit_s * 1000);
    if (ending != Ending::Exited) kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    double wall = now_s() - start;
    int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    report(line, std::snprintf(line, sizeof line, "end %d %d %.9f %.6f %.6f %ld\n",
                               ending == Ending::TimedOut ? 1 : 0, exit_status, wall,
                               seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_maxrss));
    return 0;
}

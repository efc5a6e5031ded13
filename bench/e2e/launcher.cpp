// ostrel_bench_launcher LIMIT_S PROGRAM ARGS...
//
// Starts PROGRAM from this small process and reports on descriptor 3, as
// "pid N" and then "finished exit wall user system maxrss_kib", how it ran.
// The kernel counts the memory a process had before its exec into the
// peak RSS it reports for it, so a program started straight from the bench
// (which holds its workloads, hundreds of MiB) would inherit that peak. This
// launcher touches little memory and uses only the C library, so the
// figures it reports are the program's own. It kills the program (by its
// PID) after LIMIT_S seconds.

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

double now_s() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

void report(const char* text, int length) {
    if (length > 0) (void)!write(kReportFd, text, static_cast<std::size_t>(length));
}

/// True when the child ended within `limit_ms`.
bool wait_for_exit(pid_t pid, int limit_ms) {
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd entry{pidfd, POLLIN, 0};
        int n;
        do {
            n = poll(&entry, 1, limit_ms);
        } while (n < 0 && errno == EINTR);
        close(pidfd);
        return n == 1;
    }
    // Without pidfds: look every millisecond, which blurs the wall time by as much.
    for (int waited = 0; waited < limit_ms; ++waited) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid) {
            return true;
        }
        usleep(1000);
    }
    return false;
}
}   // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    int limit_s = std::atoi(argv[1]);
    char line[256];
    double start = now_s();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) return 3;
    report(line, std::snprintf(line, sizeof line, "pid %d\n", static_cast<int>(pid)));
    bool finished = wait_for_exit(pid, limit_s * 1000);
    if (!finished) kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    double wall = now_s() - start;
    int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    report(line, std::snprintf(line, sizeof line, "finished %d %d %.9f %.6f %.6f %ld\n",
                               finished ? 1 : 0, exit_status, wall, seconds(usage.ru_utime),
                               seconds(usage.ru_stime), usage.ru_maxrss));
    return 0;
}

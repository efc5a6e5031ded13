// The progress line of the real binary: on a terminal's standard error only,
// cleared at the end, never in standard output or a log.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/child_process.h"
#include "support/fake_host.h"
#include "support/test_files.h"

namespace {
struct TerminalRun {
    int status = -1;
    std::string terminal;   ///< what reached standard error, a terminal
};

/// Runs ostrel in `dir` with standard error on a pseudo-terminal and
/// standard output into the file "stdout.out".
TerminalRun run_on_terminal(const TempDir& dir, std::vector<std::string> args) {
    TerminalRun run;
    int master = -1;
    int slave = -1;
    winsize size{24, 100, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return run;
    std::string binary = ostrel_binary();
    std::string out_path = dir.file("stdout.out");
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
        dup2(out, 1);
        dup2(slave, 2);
        close(master);
        std::vector<char*> argv{binary.data()};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    close(slave);
    char buffer[4096];
    for (int i = 0; i < 600; ++i) {   // at most 60 s
        pollfd entry{master, POLLIN, 0};
        if (poll(&entry, 1, 100) == 1) {
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;   // the child and its terminal are gone
            run.terminal.append(buffer, static_cast<std::size_t>(n));
        }
        int status = 0;
        if (run.status < 0 && waitpid(pid, &status, WNOHANG) == pid) {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        }
        if (run.status >= 0 && poll(&entry, 1, 0) == 0) break;
    }
    for (int i = 0; i < 100 && run.status < 0; ++i) {   // its terminal is gone: it ends
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        } else {
            usleep(100 * 1000);
        }
    }
    if (run.status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(master);
    return run;
}

Dialogue quick_login() {
    Dialogue d = login_dialogue();
    d.push_back(expect("show version\r\n"));
    d.push_back(send("v1\r\nhost$ "));
    d.push_back(half_close());
    return d;
}
}   // namespace

TEST(Progress, OnTheTerminalOnlyAndClearedAtTheEnd) {
    for (bool wanted : {true, false}) {
        SCOPED_TRACE(wanted ? "progress" : "--no-progress");
        FakeHost host({quick_login()});
        TempDir dir;
        write_file(dir.file("t.scr"), "HOST=" + host.host_text() +
                                          "\nLOGIN=u/p\nshow version\nLOGFILE=x.log\n"
                                          "show version\n");
        std::vector<std::string> args{"--until-prompt", "t.scr"};
        if (!wanted) args.insert(args.begin(), "--no-progress");
        TerminalRun run = run_on_terminal(dir, args);
        ASSERT_EQ(run.status, 0);
        if (wanted) {
            EXPECT_NE(run.terminal.find("line "), std::string::npos) << run.terminal;
            EXPECT_TRUE(run.terminal.ends_with("\r\x1b[K")) << run.terminal;
        } else {
            EXPECT_EQ(run.terminal, "");
        }
        for (std::string file : {"stdout.out", "x.log"}) {
            std::string text = read_file(dir.file(file));
            EXPECT_EQ(text.find('\x1b'), std::string::npos) << file << ": " << text;
            EXPECT_EQ(text.find("line "), std::string::npos) << file;
        }
        EXPECT_EQ(read_file(dir.file("stdout.out")), "\r\nhost$ v1\r\nhost$ ");
        host.received();
    }
}

// Drawn only on events, the line would stand still through a long wait,
// with the clock of its last event.
TEST(Progress, ClockGoesOnWhileTheHostIsSilent) {
    Dialogue d{pause_ms(2500)};
    Dialogue login = quick_login();
    d.insert(d.end(), login.begin(), login.end());
    FakeHost host({d});
    TempDir dir;
    write_file(dir.file("t.scr"), "HOST=" + host.host_text() + "\nLOGIN=u/p\nshow version\n");
    TerminalRun run = run_on_terminal(dir, {"--until-prompt", "t.scr"});
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.terminal.find("logging in  0:01"), std::string::npos) << run.terminal;
    EXPECT_NE(run.terminal.find("logging in  0:02"), std::string::npos) << run.terminal;
    EXPECT_EQ(read_file(dir.file("stdout.out")), "\r\nhost$ v1\r\nhost$ \n");
    host.received();
}

// A script read from a pipe can be read only once: the line count of the
// progress line must not take its lines.
TEST(Progress, ScriptFromAPipeStillRuns) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("t.scr").c_str(), 0600), 0);
    std::thread writer([&] {
        int fd = open(dir.file("t.scr").c_str(), O_WRONLY);
        if (fd < 0) return;
        const std::string script = "LOGFILE=x.log\nLOGFILE=y.log\n";
        ssize_t written = write(fd, script.data(), script.size());
        (void)written;   // a short write shows in the logs below
        close(fd);
    });
    TerminalRun run = run_on_terminal(dir, {"t.scr"});
    writer.join();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(dir.file("y.log")), "\r\n\n");
}

/*
 * Runs the demo host as a child process and talks to it over loopback sockets. The constructor
 * reads the child's output through a pipe until the first line end and takes the port from that
 * line; the port stays 0 when the start fails. Stopping signals the child and reaps it, and the
 * destructor does so too. The client gathers bytes in one growing buffer, and a cursor marks where
 * the next search starts, so expected texts must be awaited in the order they arrive.
 */
#include "demo/demo_host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>

#include "support/fake_host.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr std::string_view kReadyText = "ostrel-demo-host: listening on 127.0.0.1:";

// Never negative, since poll would take that as no time limit.
int milliseconds_left(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

/// Waits, at most `ms`, for the process to end; its status, or -1.
int wait_for_exit(pid_t pid, int ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 || milliseconds_left(deadline) == 0) return -1;
        usleep(10000);
    }
}
}   // namespace

DemoHostProcess::DemoHostProcess(const std::vector<std::string>& arguments) {
    int out[2];
    // Close-on-exec keeps both pipe ends out of the new program; the copy dup2 makes on descriptor
    // 1 lacks the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], 1);
        std::vector<char*> argv{const_cast<char*>(OSTREL_DEMO_HOST_BINARY)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(OSTREL_DEMO_HOST_BINARY, argv.data());
        _exit(127);
    }
    // While the parent held this end, read could not report end of file when the child dies early.
    close(out[1]);
    output_fd_ = out[0];
    if (pid_ < 0) return;

    std::string output;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (output.find('\n') == std::string::npos && milliseconds_left(deadline) > 0) {
        pollfd entry{output_fd_, POLLIN, 0};
        if (poll(&entry, 1, milliseconds_left(deadline)) <= 0) continue;
        char buffer[256];
        ssize_t n = read(output_fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    if (output.starts_with(kReadyText)) {
        port_ = static_cast<std::uint16_t>(std::stoi(output.substr(kReadyText.size())));
    }
}

DemoHostProcess::~DemoHostProcess() {
    stop();
    if (output_fd_ >= 0) close(output_fd_);
}

std::string DemoHostProcess::host_text() const { return "127.0.0.1:" + std::to_string(port_); }

int DemoHostProcess::stop() {
    // After a stop pid_ is -1, and kill(-1, ...) would signal every process this user may signal.
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = wait_for_exit(pid_, 5000);
    if (status < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    return status;
}

RawClient::RawClient(std::uint16_t port) : fd_(connect_loopback(port)) {}

RawClient::~RawClient() {
    if (fd_ >= 0) close(fd_);
}

bool RawClient::send(const std::string& bytes) {
    return fd_ >= 0 && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                           static_cast<ssize_t>(bytes.size());
}

bool RawClient::read_some(int ms) {
    pollfd entry{fd_, POLLIN, 0};
    // A quiet interval is not a close: true means still open, with or without new bytes.
    if (poll(&entry, 1, ms) <= 0) return true;
    char buffer[65536];
    ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    received_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

bool RawClient::await(const std::string& text, int ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Searched before open_ is checked, so text that came just ahead of the close is still
        // found.
        std::size_t at = received_.find(text, cursor_);
        if (at != std::string::npos) {
            cursor_ = at + text.size();
            return true;
        }
        if (fd_ < 0 || !open_ || milliseconds_left(deadline) == 0) return false;
        open_ = read_some(std::min(50, milliseconds_left(deadline)));
    }
}

bool RawClient::closed_by_host(int ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    // Pending bytes have to be read before the close shows.
    while (fd_ >= 0 && open_ && milliseconds_left(deadline) > 0) {
        open_ = read_some(std::min(50, milliseconds_left(deadline)));
    }
    return fd_ >= 0 && !open_;
}

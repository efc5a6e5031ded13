// The bench host's two roles. Every wait is bounded by kIoTimeoutSeconds, so
// a program that stops talking fails the run instead of hanging it.

#include "bench_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "host_io.h"
#include "workload.h"

// The constructor binds the listening socket and starts one thread, which accepts a single
// connection and plays the chosen role on it from start to end. Both roles share play_pages(), and
// each step that fails leaves its name in report_. That report has no lock: the thread alone
// writes it, and finish() joins the thread before copying it. If listening fails, no thread starts
// and finish() returns a report whose ok is false. The text and pages in `output` are only
// borrowed, so they must outlive the thread.
BenchHost::BenchHost(HostRole role, HostOutput output, const char* listen_address,
                     std::uint16_t listen_port)
    : role_(role), output_(output) {
    listen_fd_ = listen_on(listen_address, listen_port, port_);
    if (listen_fd_ < 0) return;
    thread_ = std::thread([this] { serve(); });
}

// Joins before closing, because the thread may still be accepting on listen_fd_.
BenchHost::~BenchHost() {
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) close(listen_fd_);
}

HostReport BenchHost::finish() {
    if (thread_.joinable()) thread_.join();
    return report_;
}

void BenchHost::serve() {
    int fd = accept_one(listen_fd_, report_.failure);
    if (fd < 0) return;
    set_timeouts(fd);
    if (role_ == HostRole::Telnet) {
        play_telnet(fd);
    } else {
        play_raw(fd);
    }
    close(fd);
}

void BenchHost::play_telnet(int fd) {
    ClientInput in{fd, {}};
    auto fail = [&](const char* step) { report_.failure = step; };
    if (!send_all(fd, output_.opening)) return fail("send option requests");
    if (!send_all(fd, "\r\nbench host\r\nlogin: ")) return fail("send login prompt");
    if (!in.expect(std::string(kBenchUser) + "\r\n")) return fail("user name");
    if (!send_all(fd, "Password: ")) return fail("send password prompt");
    if (!in.expect(std::string(kBenchPassword) + "\r\n")) return fail("password");
    if (!send_all(fd, "\r\nLast login: today\r\n" + std::string(kShellPrompt))) {
        return fail("send shell prompt");
    }
    // Taken once the send has returned, so the silence measured leaves out the sending itself.
    auto prompt_sent = std::chrono::steady_clock::now();
    if (!in.expect(std::string(kBenchCommand) + "\r\n")) return fail("command");
    auto command_arrived = std::chrono::steady_clock::now();
    report_.login_silence_s = std::chrono::duration<double>(command_arrived - prompt_sent).count();
    if (!play_pages(in)) return;
    if (!send_all(fd, output_.text, output_.host_spins)) return fail("send output");
    if (!in.expect(kLogout)) return fail("logout text");
    report_.command_to_logout_s = seconds_since(command_arrived);
    // Set after the last step only, so each early return above leaves ok false beside the name of
    // the failed step.
    report_.ok = true;
}

bool BenchHost::play_pages(ClientInput& in) {
    if (!output_.pages) return true;
    for (const std::string& page : *output_.pages) {
        auto sent = std::chrono::steady_clock::now();
        if (!send_all(in.fd, page, output_.host_spins)) {
            report_.failure = "send page";
            return false;
        }
        if (!in.expect(kPagerAnswer, output_.host_spins)) {
            report_.failure = "pager answer";
            return false;
        }
        report_.page_round_trips_s.push_back(seconds_since(sent));
    }
    return true;
}

void BenchHost::play_raw(int fd) {
    ClientInput in{fd, {}};
    if (!play_pages(in)) return;
    if (!send_all(fd, output_.text, output_.host_spins)) {
        report_.failure = "send output";
        return;
    }
    // Half-closing gives the client its end of file while this side can still receive. Waiting for
    // the client to finish before close() keeps unread input from turning the close into a reset
    // that could cut off output under way.
    shutdown(fd, SHUT_WR);
    char buffer[256];
    while (recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    report_.ok = true;
}

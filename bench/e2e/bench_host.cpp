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

#include "workload.h"

namespace {
constexpr int kIoTimeoutSeconds = 60;
constexpr auto kSpinLimit = std::chrono::milliseconds(100);
constexpr std::string_view kLogout = "exit\r\nlogout\r\nquit\r\nexit\r\nbye\r\nlogoff\r\n\x04";
constexpr std::string_view kPagerAnswer("\r\0", 2);

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// `spin`: when the socket is full, try again at once instead of sleeping
/// (for up to kSpinLimit each time).
bool send_all(int fd, std::string_view data, bool spin = false) {
    auto spin_until = std::chrono::steady_clock::now() + kSpinLimit;
    while (!data.empty()) {
        bool spinning = spin && std::chrono::steady_clock::now() < spin_until;
        ssize_t n =
            send(fd, data.data(), data.size(), MSG_NOSIGNAL | (spinning ? MSG_DONTWAIT : 0));
        if (n < 0 && (errno == EINTR || (spinning && (errno == EAGAIN || errno == EWOULDBLOCK)))) {
            continue;
        }
        spin_until = std::chrono::steady_clock::now() + kSpinLimit;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

/// What the program has sent so far, searched from the end of the last match.
struct Received {
    int fd;
    std::string bytes;
    std::size_t matched = 0;

    /// `spin`: wait without sleeping (for up to kSpinLimit), so that the time
    /// measured is the program's and not this host's wake-up.
    bool expect(std::string_view text, bool spin = false) {
        auto spin_until = std::chrono::steady_clock::now() + kSpinLimit;
        for (;;) {
            std::size_t at = bytes.find(text, matched);
            if (at != std::string::npos) {
                matched = at + text.size();
                return true;
            }
            char buffer[4096];
            bool spinning = spin && std::chrono::steady_clock::now() < spin_until;
            ssize_t n = recv(fd, buffer, sizeof buffer, spinning ? MSG_DONTWAIT : 0);
            if (n < 0 && spinning && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;   // closed, failed or timed out
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }
};

void set_timeouts(int fd) {
    timeval limit{kIoTimeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}
}   // namespace

BenchHost::BenchHost(HostRole role, HostOutput output, const char* listen_address,
                     std::uint16_t listen_port)
    : role_(role), output_(output) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(listen_port);
    socklen_t length = sizeof address;
    int on = 1;
    // A fixed port is taken again at once by the next run.
    if (fd >= 0 && listen_port != 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (fd < 0 || inet_pton(AF_INET, listen_address, &address.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) close(fd);
        return;
    }
    listen_fd_ = fd;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

BenchHost::~BenchHost() {
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) close(listen_fd_);
}

HostReport BenchHost::finish() {
    if (thread_.joinable()) thread_.join();
    return report_;
}

void BenchHost::serve() {
    pollfd entry{listen_fd_, POLLIN, 0};
    if (poll(&entry, 1, kIoTimeoutSeconds * 1000) != 1) {
        report_.failure = "no connection";
        return;
    }
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        report_.failure = "accept failed";
        return;
    }
    set_timeouts(fd);
    if (role_ == HostRole::Telnet) {
        play_telnet(fd);
    } else {
        play_raw(fd);
    }
    close(fd);
}

void BenchHost::play_telnet(int fd) {
    Received in{fd, {}};
    auto fail = [&](const char* step) { report_.failure = step; };
    if (!send_all(fd, "\r\nbench host\r\nlogin: ")) return fail("send login prompt");
    if (!in.expect(std::string(kBenchUser) + "\r\n")) return fail("user name");
    if (!send_all(fd, "Password: ")) return fail("send password prompt");
    if (!in.expect(std::string(kBenchPassword) + "\r\n")) return fail("password");
    if (!send_all(fd, "\r\nLast login: today\r\n" + std::string(kShellPrompt))) {
        return fail("send shell prompt");
    }
    auto prompt_sent = std::chrono::steady_clock::now();
    if (!in.expect(std::string(kBenchCommand) + "\r\n")) return fail("command");
    auto command_arrived = std::chrono::steady_clock::now();
    report_.login_silence_s = std::chrono::duration<double>(command_arrived - prompt_sent).count();
    if (output_.pages) {
        for (const std::string& page : *output_.pages) {
            auto sent = std::chrono::steady_clock::now();
            if (!send_all(fd, page, output_.host_spins)) return fail("send page");
            if (!in.expect(kPagerAnswer, output_.host_spins)) return fail("pager answer");
            report_.page_round_trips_s.push_back(seconds_since(sent));
        }
    }
    if (!send_all(fd, output_.text, output_.host_spins)) return fail("send output");
    if (!in.expect(kLogout)) return fail("logout text");
    report_.command_to_logout_s = seconds_since(command_arrived);
    report_.ok = true;
}

void BenchHost::play_raw(int fd) {
    if (!send_all(fd, output_.text, output_.host_spins)) {
        report_.failure = "send output";
        return;
    }
    shutdown(fd, SHUT_WR);
    char buffer[256];
    while (recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    report_.ok = true;
}

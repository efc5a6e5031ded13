// The ten-commands device: its outputs, and the one session it plays.

#include "device_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "bench_host.h"
#include "host_io.h"

namespace {
/// A pager erases its prompt before the next page.
constexpr std::string_view kErasePager = "\r          \r";

/// `count` numbered lines of a show command, none with the pager's word.
std::string show_lines(std::string_view what, int count) {
    std::string out;
    char line[96];
    for (int i = 0; i < count; ++i) {
        int n = std::snprintf(line, sizeof line, "%.*s %03d  up  10.0.%d.1  0 drops\r\n",
                              static_cast<int>(what.size()), what.data(), i, i % 250);
        out.append(line, static_cast<std::size_t>(n));
    }
    return out;
}

std::string config_line(int number) {
    char line[96];
    int n;
    switch (number % 4) {
        case 0:
            n = std::snprintf(line, sizeof line, "interface Ethernet%d/%d\r\n", number / 400,
                              number / 4 % 100);
            break;
        case 1: n = std::snprintf(line, sizeof line, " description link %d\r\n", number); break;
        case 2:
            n = std::snprintf(line, sizeof line, " ip address 10.%d.%d.1 255.255.255.0\r\n",
                              number / 1000, number / 4 % 250);
            break;
        default: n = std::snprintf(line, sizeof line, "!\r\n"); break;
    }
    return std::string(line, static_cast<std::size_t>(n));
}

// Breaks come before a line, never after the last one, so a line count that divides evenly leaves
// no empty page at the end. With 2000 lines and 23 per page, the breaks fall at 23, 46 and so on
// to 1978, which makes 87 pages, the last with 22 lines and "end". `page_lines` must not be zero,
// as it is a divisor.
std::vector<std::string> config_pages(int lines, int page_lines) {
    std::vector<std::string> pages;
    std::string page = "show running-config\r\n";
    for (int i = 0; i < lines; ++i) {
        if (i > 0 && i % page_lines == 0) {
            pages.push_back(page + std::string(kDevicePager));
            page = std::string(kErasePager);
        }
        page += config_line(i);
    }
    pages.push_back(page + "end\r\n" + std::string(kDevicePrompt));
    return pages;
}
}   // namespace

std::vector<DeviceCommand> device_commands(int config_lines, int page_lines) {
    struct Plain {
        const char* command;
        int lines;
    };
    const Plain plain[] = {
        {"show version", 8},
        {"show clock", 1},
        {"show ip interface brief", 20},
        {nullptr, 0},
        {"show ip route", 30},
        {"show users", 3},
        {"show arp", 15},
        {"show inventory", 6},
        {"show logging", 40},
        {"show processes cpu", 25},
    };
    std::vector<DeviceCommand> commands;
    for (const Plain& p : plain) {
        // The null entry only marks where the configuration goes in the order; its line count is
        // not used.
        if (!p.command) {
            commands.push_back({"show running-config", config_pages(config_lines, page_lines)});
            continue;
        }
        // The echo opens the page because the device itself sends back the command it received. A
        // plain command is a single page, so it needs no pager answer.
        std::string echo = std::string(p.command) + "\r\n";
        commands.push_back(
            {p.command, {echo + show_lines(p.command, p.lines) + std::string(kDevicePrompt)}});
    }
    return commands;
}

std::string device_log_text(const std::vector<DeviceCommand>& commands, bool enable) {
    std::string text = "\r\n" + std::string(enable ? kDeviceUserPrompt : kDevicePrompt);
    // These are the bytes play() sends around the enable secret, which it does not echo. A change
    // to that exchange must be made in both places.
    if (enable) text += "Password: \r\n" + std::string(kDevicePrompt);
    for (const DeviceCommand& c : commands) {
        // Pager prompts and the sequences that erase them stay in the text, just as they are sent.
        for (const std::string& page : c.pages) text += page;
    }
    return text;
}

// `commands` is kept by reference and `opening` as a view, so the caller must keep both alive
// until the thread has ended; a temporary vector would dangle. The secret is the host's own copy.
DeviceHost::DeviceHost(const std::vector<DeviceCommand>& commands, std::string enable_secret,
                       std::string_view opening)
    : commands_(commands), enable_secret_(std::move(enable_secret)), opening_(opening) {
    listen_fd_ = listen_on("127.0.0.1", 0, port_);
    if (listen_fd_ < 0) return;
    thread_ = std::thread([this] { serve(); });
}

DeviceHost::~DeviceHost() {
    // Without the hang-up connection, destroying a host that no program reached would wait on its
    // accept. After an earlier finish() this returns at once.
    finish(false);
    if (listen_fd_ >= 0) close(listen_fd_);
}

DeviceReport DeviceHost::finish(bool program_connected) {
    // Covers both a thread that never started, because listening failed, and one already joined,
    // so repeated calls return the same report.
    if (!thread_.joinable()) return report_;
    if (!program_connected) {
        // Connect and hang up, so the device's wait ends now.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port_);
        if (fd >= 0) {
            (void)!connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            close(fd);
        }
    }
    // The thread writes report_ without a lock, so it may be read only after this join.
    thread_.join();
    return report_;
}

void DeviceHost::serve() {
    int fd = accept_one(listen_fd_, report_.failure);
    if (fd < 0) return;
    set_timeouts(fd);
    play(fd);
    close(fd);
}

// Plays the session in lockstep, each send waiting for the client's previous input. The first
// mismatch or failed send ends it, with the step named in the report and ok still false.
void DeviceHost::play(int fd) {
    ClientInput in{fd, {}};
    auto fail = [&](std::string step) { report_.failure = std::move(step); };
    if (!send_all(fd, opening_)) return fail("send option requests");
    if (!send_all(fd, "\r\nbench device\r\nlogin: ")) return fail("send login prompt");
    if (!in.expect(std::string(kBenchUser) + "\r\n")) return fail("user name");
    if (!send_all(fd, "Password: ")) return fail("send password prompt");
    if (!in.expect(std::string(kBenchPassword) + "\r\n")) return fail("password");
    // An empty secret means there is no enable step: the login then ends directly at
    // kDevicePrompt.
    bool enable = !enable_secret_.empty();
    if (!send_all(fd, "\r\nLast login: today\r\n" +
                          std::string(enable ? kDeviceUserPrompt : kDevicePrompt))) {
        return fail("send prompt");
    }
    if (enable) {
        if (!in.expect("enable\r\n")) return fail("enable");
        if (!send_all(fd, "Password: ")) return fail("send enable password prompt");
        if (!in.expect(enable_secret_ + "\r\n")) return fail("enable secret");
        if (!send_all(fd, "\r\n" + std::string(kDevicePrompt)))
            return fail("send privileged prompt");
    }
    for (const DeviceCommand& c : commands_) {
        // Commands must arrive in the order of the list, which therefore has to match what the
        // program is told to send.
        if (!in.expect(c.command + "\r\n")) return fail("command " + c.command);
        for (std::size_t page = 0; page < c.pages.size(); ++page) {
            // The command itself releases the first page and a pager answer each later one, so 87
            // pages take 86 answers.
            if (page > 0 && !in.expect(kPagerAnswer)) return fail("pager answer");
            if (!send_all(fd, c.pages[page])) return fail("send " + c.command);
        }
    }
    if (!in.expect(kLogout)) return fail("logout text");
    report_.ok = true;
}

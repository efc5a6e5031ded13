#include "real_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/child_process.h"
#include "support/server_process.h"

namespace {

const char kBusybox[] = "/bin/busybox";
const char kTelnetd[] = "/usr/sbin/telnetd";
const char kInetd[] = "/usr/sbin/inetd";

bool executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

/// 127.0.0.0/8 all reaches the loopback device: an address made of the test
/// process's ID and the server kind keeps parallel tests (and other suites on
/// the same machine) apart, even on port 23.
std::string own_loopback_address(ServerKind kind) {
    unsigned pid = static_cast<unsigned>(getpid()) & 0x3fffff;
    unsigned first = 64 + (kind == ServerKind::Busybox ? 0 : 64) + (pid >> 16);
    return "127." + std::to_string(first) + "." + std::to_string((pid >> 8) & 0xff) + "." +
           std::to_string(pid & 0xff);
}

sockaddr_in socket_address(const std::string& address, int port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    return where;
}

/// A port nobody listens on at `address`, or 0.
int free_port(const std::string& address) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in where = socket_address(address, 0);
    socklen_t length = sizeof where;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length) == 0)
        port = ntohs(where.sin_port);
    close(fd);
    return port;
}

/// Whether /proc/net/tcp shows a listening socket on address:port. Looking
/// there, rather than connecting, starts no login session.
bool listening_on(const std::string& address, int port) {
    sockaddr_in wanted = socket_address(address, port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);   // column titles
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        std::size_t colon = local.find(':');
        if (colon == std::string::npos || state != "0A") continue;
        // The kernel prints the address as the 32-bit word it stores, the port in host order.
        auto host = static_cast<std::uint32_t>(std::stoul(local.substr(0, colon), nullptr, 16));
        auto listen_port = std::stoi(local.substr(colon + 1), nullptr, 16);
        if (host == wanted.sin_addr.s_addr && listen_port == port) return true;
    }
    return false;
}

std::string current_user_name() {
    passwd* entry = getpwuid(geteuid());
    return entry ? entry->pw_name : "";
}

}   // namespace

std::string server_name(ServerKind kind) {
    return kind == ServerKind::Busybox ? "busybox" : "inetutils";
}

std::string server_missing(ServerKind kind) {
    for (const char* tool : {"/bin/bash", "/bin/stty", "/usr/bin/seq"})
        if (!executable(tool)) return std::string(tool) + " missing";
    if (!executable("/bin/more") && !executable("/usr/bin/more"))
        return "more missing (Debian package util-linux)";
    if (kind == ServerKind::Busybox) {
        // The plain busybox package has no telnetd applet.
        if (!executable(kBusybox) ||
            run_child({{kBusybox, "--list"}, "/", 10}).output.find("\ntelnetd\n") ==
                std::string::npos)
            return "busybox telnetd missing (Debian package busybox-static)";
        return "";
    }
    if (!executable(kTelnetd) ||
        run_child({{kTelnetd, "--version"}, "/", 10}).output.find("GNU inetutils") ==
            std::string::npos)
        return "GNU inetutils telnetd missing (Debian package inetutils-telnetd)";
    if (!executable(kInetd)) return "inetd missing (Debian package openbsd-inetd)";
    if (current_user_name().empty()) return "the current user has no name for inetd.conf";
    return "";
}

RealServer::RealServer(ServerKind kind, const std::string& shell_directory, LoginTexts texts)
    : kind_(kind), texts_(std::move(texts)), address_(own_loopback_address(kind)) {
    port_ = geteuid() == 0 ? 23 : free_port(address_);
    if (port_ == 0) {
        failure_ = "no free port on " + address_;
        return;
    }
    write_login_program(shell_directory);
    start();
}

RealServer::~RealServer() {
    if (pid_ <= 0) return;
    // The group holds inetd's telnetd children too; busybox's sessions end
    // when their pty's master goes with the server.
    if (kill(-pid_, SIGTERM) != 0) kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
}

std::string RealServer::host_text() const {
    return port_ == 23 ? address_ : address_ + ":" + std::to_string(port_);
}

std::vector<std::string> RealServer::user_names() const {
    std::vector<std::string> names;
    std::istringstream lines(read_file(files_.file("users")));
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    return names;
}

// Behaves like login(1) where a client can tell: echo goes off before the
// password prompt (a client that answers at once is never echoed), a refusal
// comes after a delay with "Login incorrect" and a new prompt, three tries.
void RealServer::write_login_program(const std::string& shell_directory) const {
    std::string host = "rs-" + server_name(kind_);
    std::string program =
        "#!/bin/bash\n"
        "printf '%s' " +
        shell_quoted(texts_.banner) +
        "\n"
        "for attempt in 1 2 3; do\n"
        "  printf '%s login: ' " +
        shell_quoted(host) +
        "\n"
        "  IFS= read -r user || exit 1\n"
        "  printf '%s\\n' \"$user\" >> " +
        shell_quoted(files_.file("users")) +
        "\n"
        "  stty -echo\n"
        "  printf 'Password: '\n"
        "  IFS= read -r password || exit 1\n"
        "  stty echo\n"
        "  printf '\\n'\n"
        "  if [ \"$user\" = " +
        shell_quoted(kServerUser) + " ] && [ \"$password\" = " + shell_quoted(kServerPassword) +
        " ]; then\n"
        "    printf '%s' " +
        shell_quoted(texts_.after_password) +
        "\n"
        "    cd " +
        shell_quoted(shell_directory) +
        " || exit 1\n"
        "    printf 'Welcome to %s\\n' " +
        shell_quoted(host) +
        "\n"
        "    exec env -i HOME=" +
        shell_quoted(shell_directory) + " HISTFILE=" + shell_quoted(files_.file("history")) +
        " TERM=\"${TERM:-dumb}\" PATH=/usr/bin:/bin LANG=C SERVER_ROLE=" + server_name(kind_) +
        " PS1=" + shell_quoted(prompt()) +
        " /bin/bash --norc --noprofile -i\n"
        "  fi\n"
        "  sleep 1\n"
        "  printf '\\nLogin incorrect\\n'\n"
        "done\n"
        "exit 1\n";
    write_file(files_.file("login"), program);
    chmod(files_.file("login").c_str(), 0755);
}

void RealServer::start() {
    std::string where = address_ + ":" + std::to_string(port_);
    std::string log = files_.file("server.log");
    if (kind_ == ServerKind::Busybox) {
        // busybox hands its own environment to the session: TERM=xterm gives
        // the shell and the pager escape sequences, as on a real console.
        write_file(files_.file("issue"), "rs-busybox test server\n");
        pid_ = start_server_process({kBusybox, "telnetd", "-F", "-b", where, "-f",
                                     files_.file("issue"), "-l", files_.file("login")},
                                    log, {"TERM=xterm", "PATH=/usr/bin:/bin"});
    } else {
        std::string config = files_.file("inetd.conf");
        write_file(config, where + " stream tcp nowait " + current_user_name() + " " + kTelnetd +
                               " telnetd -E " + files_.file("login") + "\n");
        // -i: stay in the foreground.
        pid_ = start_server_process({kInetd, "-i", config}, log,
                                    {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"});
    }
    if (pid_ < 0) {
        failure_ = "fork failed";
        return;
    }
    if (!wait_until_listening())
        failure_ =
            server_name(kind_) + " server did not listen on " + where + ": " + read_file(log);
}

bool RealServer::wait_until_listening() {
    for (int i = 0; i < 500; ++i) {
        if (listening_on(address_, port_)) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

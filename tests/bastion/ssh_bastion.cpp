#include "bastion/ssh_bastion.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/fake_host.h"
#include "support/server_process.h"

namespace {
const char kSshd[] = "/usr/sbin/sshd";
const char kSsh[] = "/usr/bin/ssh";
const char kKeygen[] = "/usr/bin/ssh-keygen";

bool executable(const char* path) { return access(path, X_OK) == 0; }

void stop_process(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) != pid; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (i == 299) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    pid = -1;
}

bool ended(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

std::string user_name() {
    passwd* entry = getpwuid(geteuid());
    return entry ? entry->pw_name : "";
}

bool make_key(const std::string& path) {
    return run_child({{kKeygen, "-q", "-t", "ed25519", "-N", "", "-f", path}, "/", 30}).status == 0;
}
}   // namespace

std::uint16_t unused_loopback_port() {
    std::uint16_t port = 0;
    int fd = listen_loopback(1, port);
    if (fd < 0) return 0;
    close(fd);
    return port;
}

SshBastion::SshBastion() {
    if (geteuid() != 0) {
        failure_ = "sshd needs root here";
        return;
    }
    for (const char* tool : {kSshd, kSsh, kKeygen}) {
        if (!executable(tool)) {
            failure_ = std::string(tool) + " missing (Debian: openssh-server, openssh-client)";
            return;
        }
    }
    if (!make_key(files_.file("host_key")) || !make_key(files_.file("client_key"))) {
        failure_ = "ssh-keygen failed";
        return;
    }
    write_file(files_.file("authorized_keys"), read_file(files_.file("client_key.pub")));
    // Privilege separation wants its empty directory.
    mkdir("/run/sshd", 0755);
    start_sshd();
}

void SshBastion::start_sshd() {
    std::string log = files_.file("sshd.log");
    for (int attempt = 0; attempt < 5 && sshd_ < 0; ++attempt) {
        port_ = unused_loopback_port();
        write_file(files_.file("sshd_config"),
                   "ListenAddress 127.0.0.1\nPort " + std::to_string(port_) + "\nHostKey " +
                       files_.file("host_key") + "\nAuthorizedKeysFile " +
                       files_.file("authorized_keys") +
                       "\nPidFile none\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
                       "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
                       "AllowTcpForwarding yes\n");
        write_file(log, "");
        sshd_ = start_server_process({kSshd, "-D", "-e", "-f", files_.file("sshd_config")}, log);
        for (int i = 0; i < 100; ++i) {
            if (read_file(log).find("Server listening") != std::string::npos) break;
            if (ended(sshd_)) {
                sshd_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (sshd_ > 0 && read_file(log).find("Server listening") == std::string::npos) {
            stop_process(sshd_);
        }
    }
    if (sshd_ < 0) {
        failure_ = "sshd did not start: " + read_file(log);
        return;
    }
    write_file(config(), "Host bastion\n  HostName 127.0.0.1\n  Port " + std::to_string(port_) +
                             "\n  User " + user_name() + "\n  IdentityFile " +
                             files_.file("client_key") +
                             "\n  IdentitiesOnly yes\n  BatchMode yes\n"
                             "  StrictHostKeyChecking no\n  UserKnownHostsFile /dev/null\n"
                             "  LogLevel ERROR\n");
}

SshBastion::~SshBastion() {
    stop_process(socks_);
    stop_process(sshd_);
}

std::uint16_t SshBastion::socks_port() {
    if (socks_port_ != 0 || !failure_.empty()) return socks_port_;
    std::uint16_t port = unused_loopback_port();
    std::string log = files_.file("socks.log");
    socks_ = start_server_process(
        {kSsh, "-F", config(), "-N", "-D", "127.0.0.1:" + std::to_string(port), "bastion"}, log);
    for (int i = 0; i < 200; ++i) {
        int fd = connect_loopback(port);
        if (fd >= 0) {
            close(fd);
            socks_port_ = port;
            return port;
        }
        if (ended(socks_)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop_process(socks_);
    failure_ = "ssh -D did not listen: " + read_file(log);
    return 0;
}

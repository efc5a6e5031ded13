#pragma once
// Real telnet servers from Debian's packages, started and stopped by a test:
// busybox's telnetd (package busybox-static) and GNU inetutils' telnetd run
// from openbsd-inetd (packages inetutils-telnetd, openbsd-inetd). Each runs a
// login program of the test's own on the server's pty, which starts a real
// interactive shell; no system account is used or changed.

#include <sys/types.h>
#include <string>
#include <vector>

#include "support/test_files.h"

enum class ServerKind { Busybox, Inetutils };

/// "busybox" or "inetutils".
std::string server_name(ServerKind kind);

/// Why this server cannot run on this machine (the packages to install), or
/// empty when it can.
std::string server_missing(ServerKind kind);

/// The account the login programs accept; any other password is refused.
inline const std::string kServerUser = "ostrel";
inline const std::string kServerPassword = "S3cret-pw";

/// Texts the login program shows besides its prompts, as login(1) does on
/// real systems: a banner before the first prompt (/etc/issue.net), and a
/// warning after a good password (an account whose password expires soon).
struct LoginTexts {
    std::string banner;
    std::string after_password;
};

class RealServer {
public:
    /// Starts the server on a loopback address of its own (port 23 as root, a
    /// free port otherwise); its shells start in `shell_directory`.
    RealServer(ServerKind kind, const std::string& shell_directory, LoginTexts texts = {});
    /// Stops it by its process ID.
    ~RealServer();
    RealServer(const RealServer&) = delete;
    RealServer& operator=(const RealServer&) = delete;

    /// Why the server did not start, or empty once it listens.
    const std::string& failure() const { return failure_; }
    /// "address" or "address:port", as a HOST line names it.
    std::string host_text() const;
    /// The shell prompt of a logged-in session.
    std::string prompt() const { return "ostrel@rs-" + server_name(kind_) + ":~$ "; }
    /// Every user name the login program was given, in order.
    std::vector<std::string> user_names() const;

private:
    void start();
    void write_login_program(const std::string& shell_directory) const;
    bool wait_until_listening();

    ServerKind kind_;
    LoginTexts texts_;
    TempDir files_;
    std::string address_;
    int port_ = 0;
    pid_t pid_ = -1;
    std::string failure_;
};

#pragma once
// The bench host: a telnet host on a loopback socket. In its telnet role it
// logs the program in, waits for the command, sends the workload, stays
// silent so that the program's fixed silence ends the command, and closes on
// the logout text. In its raw role it sends the same bytes (the pages each
// after the answer to the one before) to a raw client and closes.

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host_io.h"

inline constexpr std::string_view kBenchUser = "bench";
inline constexpr std::string_view kBenchPassword = "bench-pw";
inline constexpr std::string_view kBenchCommand = "collect";

/// What the host sends after the command: `text` in one go, or `pages`, each
/// one waiting for the pager answer, and then `text`.
struct HostOutput {
    std::string_view text;
    const std::vector<std::string>* pages = nullptr;
    /// Never sleep: neither for a pager answer nor on a full socket, so that
    /// what is measured leaves out this host's own wake-ups.
    bool host_spins = false;
    /// Telnet role: sent before the banner (the option requests a server
    /// starts with); empty: none.
    std::string_view opening;
};

struct HostReport {
    bool ok = false;
    std::string failure;   ///< the step that failed
    /// The shell prompt's send to the command's arrival: how long the program's
    /// fixed silence after a login reply really lasts (5 s and the kernel's
    /// timer slack, about 0.1 %).
    double login_silence_s = 0;
    double command_to_logout_s = 0;           ///< the command's arrival to the logout text's
    std::vector<double> page_round_trips_s;   ///< a page's send to its answer
};

enum class HostRole { Telnet, Raw };

inline constexpr const char* kLoopback = "127.0.0.1";

class BenchHost {
public:
    /// Listens on the IPv4 `address` and `port` (0: any free port).
    BenchHost(HostRole role, HostOutput output, const char* address = kLoopback,
              std::uint16_t port = 0);
    ~BenchHost();
    BenchHost(const BenchHost&) = delete;
    BenchHost& operator=(const BenchHost&) = delete;

    bool listening() const { return listen_fd_ >= 0; }
    std::uint16_t port() const { return port_; }
    /// Waits for the one connection to end.
    HostReport finish();

private:
    void serve();
    void play_telnet(int fd);
    void play_raw(int fd);
    /// Sends the pages, each after the answer to the one before; false
    /// (with the failure recorded) when the client stops answering.
    bool play_pages(ClientInput& in);

    HostRole role_;
    HostOutput output_;
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    HostReport report_;
    std::thread thread_;
};

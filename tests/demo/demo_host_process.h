#pragma once
// The real ostrel-demo-host as a background process of a test, and a plain
// telnet client's view of a connection to it.

#include <sys/types.h>
#include <cstdint>
#include <string>
#include <vector>

class DemoHostProcess {
public:
    /// Starts the demo host with `arguments` and waits, at most 10 s, for the
    /// line that says it accepts connections.
    explicit DemoHostProcess(const std::vector<std::string>& arguments);
    ~DemoHostProcess();
    DemoHostProcess(const DemoHostProcess&) = delete;
    DemoHostProcess& operator=(const DemoHostProcess&) = delete;

    bool ready() const { return port_ != 0; }
    std::uint16_t port() const { return port_; }
    /// "127.0.0.1:port", as a HOST line names it.
    std::string host_text() const;

    /// SIGTERM to its PID, then up to 5 s for it to end (SIGKILL after that).
    /// Its exit status, 128 + signal, or -1 when it had to be killed.
    int stop();

private:
    pid_t pid_ = -1;
    int output_fd_ = -1;
    std::uint16_t port_ = 0;
};

/// A connection to 127.0.0.1:port that keeps every byte received.
class RawClient {
public:
    explicit RawClient(std::uint16_t port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(const std::string& bytes);
    /// Waits, at most `ms`, until `text` arrives after the previous match.
    bool await(const std::string& text, int ms = 5000);
    /// Waits, at most `ms`, for the host to close the connection.
    bool closed_by_host(int ms = 5000);
    const std::string& received() const { return received_; }

private:
    bool read_some(int ms);

    int fd_ = -1;
    bool open_ = true;
    std::string received_;
    std::size_t cursor_ = 0;
};

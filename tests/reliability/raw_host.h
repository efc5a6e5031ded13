#pragma once
// A one-connection host for the faults that the scripted fake host cannot
// play: it runs a function on the accepted socket, and every wait in it is
// bounded, so a program that stops reading cannot hold the test.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

class RawHost {
public:
    explicit RawHost(std::function<void(int socket)> play);
    ~RawHost();
    RawHost(const RawHost&) = delete;
    RawHost& operator=(const RawHost&) = delete;

    /// "127.0.0.1:port", as a HOST line names it.
    std::string host_text() const;
    /// Waits for `play` to end (it is given at most 60 s to accept and play).
    void join();

private:
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

/// Sends as much of `data` as the peer takes within `ms`; the count sent.
std::size_t send_within(int socket, std::string_view data, int ms);
/// Reads until `wanted` has arrived (true) or `ms` pass or the peer closes.
bool read_until(int socket, std::string& got, std::string_view wanted, int ms);

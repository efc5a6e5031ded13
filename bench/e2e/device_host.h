#pragma once
// The device of the ten-commands benchmark: a network device on a loopback
// socket that logs the program in and answers each of ten commands at once,
// with the echo, the output and its prompt. One command is a long running
// configuration behind a " --More-- " pager; every other page waits for the
// pager answer. It closes on the logout text.

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

inline constexpr std::string_view kDevicePrompt = "bench-rtr# ";
inline constexpr std::string_view kDevicePager = " --More-- ";

struct DeviceCommand {
    std::string command;
    /// What the device sends, page by page: each page but the last ends in
    /// the pager prompt and is followed by the pager answer; the last ends
    /// in the device's prompt.
    std::vector<std::string> pages;
};

/// The ten commands; the fourth is the configuration of `config_lines` lines
/// in pages of `page_lines`.
std::vector<DeviceCommand> device_commands(int config_lines = 2000, int page_lines = 23);

/// The prompt before `enable` of a device that has an enable secret.
inline constexpr std::string_view kDeviceUserPrompt = "bench-rtr> ";

/// What the device sends from the login reply's prompt to the last prompt,
/// after the log's opening line end: the text a complete log holds. With
/// `enable`, the login's prompt is the user-mode one and the enable
/// exchange follows it.
std::string device_log_text(const std::vector<DeviceCommand>& commands, bool enable = false);

struct DeviceReport {
    bool ok = false;
    std::string failure;   ///< the step that failed
};

class DeviceHost {
public:
    /// With an `enable_secret` the login ends at kDeviceUserPrompt and
    /// `enable` with that secret leads to kDevicePrompt. `opening`: sent
    /// before the banner (the option requests a server starts with).
    explicit DeviceHost(const std::vector<DeviceCommand>& commands, std::string enable_secret = {},
                        std::string_view opening = {});
    ~DeviceHost();
    DeviceHost(const DeviceHost&) = delete;
    DeviceHost& operator=(const DeviceHost&) = delete;

    bool listening() const { return listen_fd_ >= 0; }
    std::uint16_t port() const { return port_; }
    /// Waits for the one connection to end. With `program_connected` false
    /// (the program ended without a session) the device's wait is cut short.
    DeviceReport finish(bool program_connected = true);

private:
    void serve();
    void play(int fd);

    const std::vector<DeviceCommand>& commands_;
    std::string enable_secret_;
    std::string_view opening_;
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    DeviceReport report_;
    std::thread thread_;
};

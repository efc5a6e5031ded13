#pragma once
// One session of the demo device, from the banner to the logout.

#include <string>

#include "pager.h"

struct Credentials {
    std::string user;
    std::string password;
    /// Non-empty: sessions start in user mode ("demo-router>") and `enable`
    /// asks for this secret before the privileged prompt.
    std::string enable_password;
};

/// How this device behaves, as other kinds of device do.
struct DeviceManner {
    PagerStyle pager = PagerStyle::More;
    /// "Press any key to continue" after the banner; the user-name prompt
    /// comes once a key (a typed byte, not a telnet command) arrives.
    bool press_any_key = false;
    /// Each command's answer waits this long, as a device across a slow link.
    int answer_delay_ms = 0;
    /// The configuration "show running-config" shows, read from this file
    /// each time (a test changes it between runs); empty: the built-in one.
    std::string config_file;
    /// The connection is dropped after this many lines of the configuration,
    /// as by a device that loses the session mid-way; -1: never.
    int cut_config_after_lines = -1;
};

/// Plays the device on the connected socket `fd` until the client logs out,
/// goes away, stays idle too long, or the host is stopped. Does not close `fd`.
void serve_session(int fd, const Credentials& credentials, const DeviceManner& manner);

#pragma once
// One session of the demo device, from the banner to the logout.

#include <string>

struct Credentials {
    std::string user;
    std::string password;
};

/// Plays the device on the connected socket `fd` until the client logs out,
/// goes away, stays idle too long, or the host is stopped. Does not close `fd`.
void serve_session(int fd, const Credentials& credentials);

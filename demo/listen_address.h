#pragma once
// Where the demo host listens: loopback addresses only.

#include <sys/socket.h>
#include <string>
#include <string_view>

inline constexpr std::string_view kDefaultListenAddress = "127.0.0.1:2323";
inline constexpr unsigned kDefaultListenPort = 2323;

struct ListenAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

/// Reads "A.B.C.D", "A.B.C.D:PORT", "[::1]:PORT" or "::1" (port 0: any free
/// one). False with a reason in `error` for anything but a loopback address.
bool parse_listen_address(std::string_view text, ListenAddress& address, std::string& error);

/// A listening socket, or -1 with a reason in `error`.
int open_listener(const ListenAddress& address, std::string& error);

/// "127.0.0.1:2323" or "[::1]:2323": the address the socket is bound to.
std::string bound_address_text(int fd);

#pragma once
// Typing a secret at the host (a password, an enable secret): sent in its
// telnet form with CR LF, from a buffer that is cleared right after.

#include <string_view>

#include "output/log_stream.h"

/// Sends `secret` and CR LF, byte 255 doubled, or writes "Send error".
[[nodiscard]] bool send_secret_line(int socket, std::string_view secret, LogStream& log);

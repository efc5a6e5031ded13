#pragma once
// Reading the host's text: every read passes the telnet byte layer, which
// answers the host's option requests as they arrive.

#include <cstddef>
#include <string_view>

#include "output/log_stream.h"
#include "telnet/connection.h"

/// Removes telnet commands and NULs from `text` in place, answering each
/// option request in its own send, in order. Returns the remaining length.
std::size_t answer_telnet_commands(Connection& connection, char* text, std::size_t length,
                                   LogStream& log);

enum class HostRead { Text, Closed, Silent, Failed };

struct HostText {
    HostRead status;
    std::string_view text;   ///< data left after the responder, in the exchange buffer
    /// "Receive error\n" (Failed) or "Send error\n" (a reply failed), for the
    /// caller to write where it belongs among the output; empty otherwise.
    std::string_view message;
};

/// Waits up to `wait_ms` (-1: without limit) for the host, reads at most
/// kMaxRead bytes into the exchange buffer and passes them through the
/// responder. Writes nothing itself.
HostText read_host_text(Connection& connection, int wait_ms);

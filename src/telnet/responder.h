#pragma once
// Reading the host's text: every read passes the telnet byte layer, which
// answers the host's option requests as they arrive.

#include <cstddef>
#include <cstdint>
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
    std::size_t received = 0;   ///< bytes that arrived, telnet commands included
};

/// Waits up to `wait_ms` (-1: without limit) for the host, reads at most
/// `read_size` bytes (and never more than kMaxRead) into the exchange buffer
/// and passes them through the responder. Writes nothing itself.
HostText read_host_text(Connection& connection, int wait_ms, std::size_t read_size = kMaxRead);

/// The boundaries that log_aligned_read_size makes the log's writes end on.
inline constexpr std::size_t kLogAlignment = 32768;

/// The largest read size up to kMaxRead after which a log file that now
/// holds `log_position` bytes ends on a multiple of kLogAlignment (as long as
/// the telnet layer takes nothing out). A file system that caches files in
/// large folios (ext4 since Linux 6.16) takes a write that fills whole
/// aligned folios at about half the cost of one that straddles them, and
/// reads of 65,535 bytes never end on one: after the first, such reads are
/// 32 KiB, each written whole.
std::size_t log_aligned_read_size(std::uint64_t log_position);

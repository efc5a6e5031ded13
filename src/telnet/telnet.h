#pragma once
// The telnet session: connection and logout, the responder, the login
// dialogue and the command exchange.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "script/log_stream.h"
#include "script/session.h"
#include "telnet/telnet_state.h"

inline constexpr std::uint16_t kTelnetPort = 23;
/// Silence that ends the reply to a login and the output of a command.
inline constexpr int kSilenceMs = 5000;
/// Silence that ends the drain after the logout text.
inline constexpr int kDrainMs = 1000;

// Connection and logout.

/// Makes sure a write to a closed connection cannot kill the process.
void net_startup(LogStream& log);
int net_cleanup();

/// Connects to `host` ("name", "name:port", "a.b.c.d:port", "[v6]:port" or a
/// bare IPv6 literal; `port` when the text names none). Returns 0 and sets
/// `socket`, or -1 after writing its message.
int open_connection(const std::string& host, std::uint16_t port, int buffer_size,
                    LogStream& log, int& socket);
void close_connection(int socket, LogStream& log);

/// Connects the session to its `host`, with fresh telnet state; on failure
/// writes "Unable to connect to %s". Returns 0 or -1.
int connect_session(SessionState& state);

/// Sends `prefix`, the logout commands and byte 4, then reads and drops what
/// the host sends until `drain_ms` of silence or the end of the connection.
void log_out(SessionState& state, std::string_view prefix, int drain_ms = kDrainMs);

// Telnet command responder.

/// Answers one option request by the policy; 0, or -1 after "Send error".
int answer_one_command(int socket, OptionTable& options, Negotiation request, LogStream& log);

/// Removes telnet commands and NULs from `text` in place, answering each
/// option request in its own send, in order. Returns the remaining length.
std::size_t answer_telnet_commands(int socket, TelnetState& telnet, char* text,
                                   std::size_t length, LogStream& log);

// Reading host text.

enum class HostRead { Text, Closed, Silent, Failed };

struct HostText {
    HostRead status;
    std::string_view text;   ///< data left after the responder, in the exchange buffer
};

/// Waits up to `wait_ms` (-1: without limit) for the host, reads at most
/// kMaxRead bytes into `buffer` and passes them through the responder.
/// "Receive error" is written on failure.
HostText read_host_text(int socket, TelnetState& telnet, std::span<char> buffer,
                        LogStream& log, int wait_ms);

// Login dialogue.

void handle_login_line(SessionState& state, std::string_view line);
int log_in(int socket, TelnetState& telnet, std::span<char> buffer, std::string_view user,
           std::string_view password, std::string& prompt, LogStream& log,
           int reply_silence_ms = kSilenceMs);

// Remote command exchange.

void handle_command_line(SessionState& state, std::string_view line);
int run_remote_command(int socket, TelnetState& telnet, std::span<char> buffer,
                       std::string_view command, LogStream& log, int silence_ms = kSilenceMs);
int send_pager_answer(int socket, LogStream& log);

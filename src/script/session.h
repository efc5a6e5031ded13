#pragma once
// The record of the run's one telnet session and its settings.

#include <cstdint>
#include <string>
#include <vector>

#include "script/log_stream.h"
#include "telnet/telnet_state.h"

inline constexpr std::size_t kExchangeBufferSize = 65536;
/// One read leaves room for a terminating byte behind the data.
inline constexpr std::size_t kMaxRead = kExchangeBufferSize - 1;
inline constexpr int kSocketBufferSize = 65536;

/// Idle: !connected. Connected: connected && !logged_in. LoggedIn: both.
struct SessionState {
    bool connected = false;
    bool logged_in = false;
    int socket = -1;                      ///< valid only while connected
    std::vector<char> exchange_buffer;    ///< every text sent or read passes here
    std::int32_t socket_buffer_size = kSocketBufferSize;
    std::string host;                     ///< as the last HOST line wrote it
    std::string user;
    std::string password;
    std::string prompt;                   ///< last line after the last good login
    LogStream log;
    std::string log_path;
    std::string log_dir;
    std::string line;                     ///< the current script line
    std::string upper_line;               ///< `line` upper-cased, for classifying only
    TelnetState telnet;                   ///< negotiation state of the open connection
};

#pragma once
// One client connection of the demo device: keys in, text out.

#include <cstddef>
#include <string>
#include <string_view>

#include "telnet_input.h"

/// How long the device waits for a key before it drops the session, as its
/// "exec-timeout 5 0" says.
inline constexpr int kIdleLimitMs = 5 * 60 * 1000;

struct Connection {
    int fd = -1;
    TelnetInput telnet;
    std::string keys;   ///< decoded, not yet taken
    std::size_t next_key = 0;
};

/// Ok: a key or line arrived. EndKey: Ctrl-D on an empty line. Otherwise the
/// session is over: the client closed, stayed silent too long, or the host
/// is stopping.
enum class Input { Ok, EndKey, Closed, Idle, Stopped };

struct KeyRead {
    Input status;
    char key = 0;
};

/// Waits up to `idle_ms` for the next typed key, answering option requests
/// that arrive meanwhile.
KeyRead read_key(Connection& connection, int idle_ms = kIdleLimitMs);

/// Sends `text` in its wire form; false when the client is gone.
bool send_text(Connection& connection, std::string_view text);
/// Sends telnet bytes as they are.
bool send_raw(Connection& connection, std::string_view bytes);

/// Ends the session the way the device's logout does: no more output, then
/// the client's remaining input (it may send several logout words) is read
/// and dropped until it closes, for at most `drain_ms`.
void finish_session(Connection& connection, int drain_ms = 2000);

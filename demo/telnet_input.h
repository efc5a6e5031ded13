#pragma once
// The demo device's telnet byte layer, without I/O: it turns what the client
// sends into typed keys and answers the client's option requests.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace device_telnet {
inline constexpr unsigned char kIac = 255;
inline constexpr unsigned char kDont = 254;
inline constexpr unsigned char kDo = 253;
inline constexpr unsigned char kWont = 252;
inline constexpr unsigned char kWill = 251;
inline constexpr unsigned char kSb = 250;
inline constexpr unsigned char kSe = 240;
inline constexpr unsigned char kEcho = 1;
inline constexpr unsigned char kSuppressGoAhead = 3;
inline constexpr unsigned char kTerminalType = 24;
inline constexpr unsigned char kTerminalTypeSend = 1;
}   // namespace device_telnet

/// Off: not in effect; Asked: requested by the device, no answer yet.
enum class OptionState : std::uint8_t { Off, Asked, On };

struct TelnetInput {
    enum class Stage : std::uint8_t { Data, Command, Option, Sub, SubCommand };
    Stage stage = Stage::Data;
    unsigned char verb = 0;
    bool after_cr = false;
    std::array<OptionState, 256> ours{};   ///< options the device performs
    std::array<OptionState, 256> his{};    ///< options the client performs
};

/// Enter, whichever line end the client sends (CR LF, CR NUL, CR or LF).
inline constexpr char kEnterKey = '\r';

/// What a device of this kind sends first: WILL ECHO, WILL SUPPRESS-GO-AHEAD
/// and DO TERMINAL-TYPE, each marked as asked.
std::string opening_negotiation(TelnetInput& input);

/// Decodes `bytes` from the client: typed keys go to `keys`, the answers its
/// option requests need go to `replies`. Commands cut off at the end of
/// `bytes` are completed by the next call.
void decode_client_bytes(TelnetInput& input, std::string_view bytes, std::string& keys,
                         std::string& replies);

/// False once the client has refused the device's echo (it echoes itself).
bool device_echoes(const TelnetInput& input);

/// `text` as it goes on the wire: IAC doubled, a CR without LF sent as CR NUL.
std::string to_wire(std::string_view text);

#pragma once
// Separates telnet commands from data, without any I/O. The parser keeps its
// place between reads, so a command cut off at the end of one read is
// completed by the next.

#include <cstddef>
#include <cstdint>
#include <vector>

enum class TelnetStage : std::uint8_t {
    Data,    ///< plain data
    Iac,     ///< after IAC
    Verb,    ///< after IAC WILL/WONT/DO/DONT, waiting for the option
    Sb,      ///< inside a subnegotiation
    SbIac,   ///< IAC inside a subnegotiation
};

/// A subnegotiation that runs longer than this without its end is taken for
/// none: the bytes after it are data again, so a stray IAC SB cannot swallow
/// the rest of the session.
inline constexpr std::size_t kMaxSubnegotiation = 4096;

struct TelnetParser {
    TelnetStage stage = TelnetStage::Data;
    std::uint8_t verb = 0;
    std::size_t subnegotiation_length = 0;   ///< bytes since IAC SB
};

/// A complete option request: WILL, WONT, DO or DONT and its option.
struct Negotiation {
    std::uint8_t verb;
    std::uint8_t option;
    bool operator==(const Negotiation&) const = default;
};

/// Removes telnet commands and NUL bytes from `data` in place and returns the
/// length of the data that remain. IAC IAC stays as one byte 255; two-byte
/// commands and subnegotiations vanish; option requests are appended to
/// `requests` in the order they stand.
std::size_t strip_telnet(TelnetParser& parser, char* data, std::size_t length,
                         std::vector<Negotiation>& requests);

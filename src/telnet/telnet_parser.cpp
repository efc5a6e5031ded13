// The telnet byte layer: one pass over each read, runs of data moved by block.

#include "telnet/telnet_parser.h"

#include <algorithm>
#include <cstring>

#include "telnet/telnet_codes.h"

namespace {
/// Where the next NUL byte of a read is. Each search runs to the end of the
/// read and is remembered, so every byte is searched for NUL at most once.
struct NextNul {
    const unsigned char* data;
    std::size_t length;
    std::size_t position = 0;   ///< first NUL at or after the last search start, or length
    bool searched = false;

    std::size_t at_or_after(std::size_t from) {
        if (!searched || position < from) {
            const void* nul = std::memchr(data + from, 0, length - from);
            position = nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - data)
                           : length;
            searched = true;
        }
        return position;
    }
};

/// Moves data[from, to) to data[write...), leaving out NUL bytes.
std::size_t keep_data(unsigned char* data, std::size_t from, std::size_t to, std::size_t write,
                      NextNul& next_nul) {
    while (from < to) {
        std::size_t nul = next_nul.at_or_after(from);
        std::size_t stop = nul < to ? nul : to;
        if (write != from) std::memmove(data + write, data + from, stop - from);
        write += stop - from;
        from = nul < to ? stop + 1 : to;
    }
    return write;
}
}   // namespace

std::size_t strip_telnet(TelnetParser& parser, char* text, std::size_t length,
                         std::vector<Negotiation>& requests) {
    auto* data = reinterpret_cast<unsigned char*>(text);
    std::size_t read = 0;
    std::size_t write = 0;
    NextNul next_nul{data, length};
    while (read < length) {
        switch (parser.stage) {
            case TelnetStage::Data: {
                const void* iac = std::memchr(data + read, telnet::kIac, length - read);
                std::size_t stop =
                    iac ? static_cast<std::size_t>(static_cast<const unsigned char*>(iac) - data)
                        : length;
                write = keep_data(data, read, stop, write, next_nul);
                read = stop;
                if (iac) {
                    parser.stage = TelnetStage::Iac;
                    ++read;
                }
                break;
            }
            case TelnetStage::Iac: {
                std::uint8_t byte = data[read++];
                if (byte == telnet::kIac) {
                    data[write++] = telnet::kIac;   // an escaped data byte 255
                    parser.stage = TelnetStage::Data;
                } else if (byte >= telnet::kWill && byte <= telnet::kDont) {
                    parser.verb = byte;
                    parser.stage = TelnetStage::Verb;
                } else if (byte == telnet::kSb) {
                    parser.stage = TelnetStage::Sb;
                    parser.subnegotiation_length = 0;
                } else {
                    parser.stage = TelnetStage::Data;   // a two-byte command
                }
                break;
            }
            case TelnetStage::Verb:
                requests.push_back({parser.verb, data[read++]});
                parser.stage = TelnetStage::Data;
                break;
            case TelnetStage::Sb: {
                std::size_t room = kMaxSubnegotiation - parser.subnegotiation_length;
                std::size_t span = std::min(length - read, room);
                const void* iac = std::memchr(data + read, telnet::kIac, span);
                std::size_t stop =
                    iac ? static_cast<std::size_t>(static_cast<const unsigned char*>(iac) - data) +
                              1
                        : read + span;
                parser.subnegotiation_length += stop - read;
                read = stop;
                if (iac) {
                    parser.stage = TelnetStage::SbIac;
                } else if (span == room) {
                    parser.stage = TelnetStage::Data;   // no subnegotiation is this long
                }
                break;
            }
            case TelnetStage::SbIac: {
                std::uint8_t byte = data[read];
                if (byte == telnet::kSe) {
                    parser.stage = TelnetStage::Data;
                    ++read;
                } else if (byte == telnet::kIac) {
                    parser.stage = TelnetStage::Sb;
                    ++read;
                } else {
                    // IAC and a command inside a subnegotiation: the peer never
                    // ended it; the command counts as one of its own.
                    parser.stage = TelnetStage::Iac;
                }
                break;
            }
        }
    }
    return write;
}

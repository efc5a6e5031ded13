/*
 * Checks that the parser separates a host's byte stream into text and negotiation requests,
 * wherever the stream is cut into reads. One table holds inputs with their expected text and
 * requests. The first test passes each input whole; the second repeats the table with a single cut
 * at each position and then byte by byte. Both go through strip_in_pieces, which keeps one parser
 * across the pieces, so a command split between two reads has to be resumed from the parser's
 * state.
 */
#include <gtest/gtest.h>

#include "support/bytes.h"
#include "telnet/telnet_codes.h"
#include "telnet/telnet_parser.h"

using namespace std::string_literals;
using namespace telnet;

namespace {
struct Stripped {
    std::string text;
    std::vector<Negotiation> requests;
};

/// Feeds `input` to one parser in the given pieces.
Stripped strip_in_pieces(const std::string& input, const std::vector<std::size_t>& cuts) {
    TelnetParser parser;
    Stripped out;
    std::size_t from = 0;
    std::vector<std::size_t> ends = cuts;
    ends.push_back(input.size());
    for (std::size_t end : ends) {
        std::string piece = input.substr(from, end - from);
        // Each piece is compacted in place and only its first `kept` bytes are text, while
        // requests from successive pieces gather in the same vector.
        std::size_t kept = strip_telnet(parser, piece.data(), piece.size(), out.requests);
        out.text += piece.substr(0, kept);
        from = end;
    }
    return out;
}

struct StripCase {
    std::string name, input, text;
    std::vector<Negotiation> requests;
};

const std::vector<StripCase>& strip_cases() {
    // In the case that reaches the limit, option byte 24 and kMaxSubnegotiation - 1 letters make
    // exactly kMaxSubnegotiation bytes after IAC SB, so "data" is text again. The NUL case needs
    // the `s` suffix: a plain literal would end at its first NUL.
    static const std::vector<StripCase> cases = {
        {"plain text", "login: ", "login: ", {}},
        {"three requests between text",
         "a" + bytes({kIac, kDo, 1}) + "b" + bytes({kIac, kWill, 3}) + bytes({kIac, kDo, 24}) + "c",
         "abc",
         {{kDo, 1}, {kWill, 3}, {kDo, 24}}},
        {"IAC IAC is a data byte", "x" + bytes({kIac, kIac}) + "y", "x\xffy", {}},
        {"two-byte commands vanish",
         bytes({kIac, kNop}) + "a" + bytes({kIac, 242, kIac, 243, kIac, 244, kIac, 245}) + "b" +
             bytes({kIac, 246, kIac, 247, kIac, 248, kIac, 249, kIac, 239, kIac, kSe}),
         "ab",
         {}},
        {"subnegotiation removed whole",
         "a" + bytes({kIac, kSb, 24, 1, kIac, kSe}) + "b",
         "ab",
         {}},
        {"escaped IAC inside a subnegotiation",
         bytes({kIac, kSb, 24, kIac, kIac, 7, kIac, kSe}) + "z",
         "z",
         {}},
        {"unended subnegotiation ends at the next command",
         bytes({kIac, kSb, 24, 0, 'x', kIac, kDo, 1}) + "ok",
         "ok",
         {{kDo, 1}}},
        {"subnegotiation without an end gives up after its limit",
         bytes({kIac, kSb, 24}) + std::string(kMaxSubnegotiation - 1, 'a') + "data",
         "data",
         {}},
        {"option 0 is an ordinary option",
         bytes({kIac, kDo, 0, kIac, kWill, 0}) + "x",
         "x",
         {{kDo, 0}, {kWill, 0}}},
        {"NULs are dropped, what follows kept", "\r\0--More--\0\0x"s, "\r--More--x", {}},
        {"only commands", bytes({kIac, kWont, 3, kIac, kDont, 1}), "", {{kWont, 3}, {kDont, 1}}},
    };
    return cases;
}
}   // namespace

TEST(StripTelnet, Table) {
    for (const StripCase& c : strip_cases()) {
        Stripped out = strip_in_pieces(c.input, {});
        EXPECT_EQ(out.text, c.text) << c.name;
        EXPECT_EQ(out.requests, c.requests) << c.name;
    }
}

TEST(StripTelnet, SameResultWhereverTheReadsAreCut) {
    for (const StripCase& c : strip_cases()) {
        // Both ends are included, so an empty first or last piece is tried too. For "a" IAC DO 1,
        // cut 2 ends a read after IAC and cut 3 after DO.
        for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
            Stripped out = strip_in_pieces(c.input, {cut});
            EXPECT_EQ(out.text, c.text) << c.name << " cut at " << cut;
            EXPECT_EQ(out.requests, c.requests) << c.name << " cut at " << cut;
        }
        std::vector<std::size_t> every_byte;
        // The seven bytes of "login: " give cuts 1 to 6; strip_in_pieces adds the end, making
        // seven pieces of one byte.
        for (std::size_t i = 1; i < c.input.size(); ++i) every_byte.push_back(i);
        Stripped out = strip_in_pieces(c.input, every_byte);
        EXPECT_EQ(out.text, c.text) << c.name << " byte by byte";
        EXPECT_EQ(out.requests, c.requests) << c.name << " byte by byte";
    }
}

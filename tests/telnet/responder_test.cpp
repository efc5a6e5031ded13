#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "telnet/telnet.h"
#include "telnet/telnet_codes.h"

using namespace std::string_literals;
using namespace telnet;

namespace {
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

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
    static const std::vector<StripCase> cases = {
        {"plain text", "login: ", "login: ", {}},
        {"three requests between text",
         "a" + bytes({kIac, kDo, 1}) + "b" + bytes({kIac, kWill, 3}) + bytes({kIac, kDo, 24}) + "c",
         "abc", {{kDo, 1}, {kWill, 3}, {kDo, 24}}},
        {"IAC IAC is a data byte", "x" + bytes({kIac, kIac}) + "y", "x\xffy", {}},
        {"two-byte commands vanish",
         bytes({kIac, kNop}) + "a" + bytes({kIac, 242, kIac, 243, kIac, 244, kIac, 245}) + "b" +
             bytes({kIac, 246, kIac, 247, kIac, 248, kIac, 249, kIac, 239, kIac, kSe}),
         "ab", {}},
        {"subnegotiation removed whole",
         "a" + bytes({kIac, kSb, 24, 1, kIac, kSe}) + "b", "ab", {}},
        {"escaped IAC inside a subnegotiation",
         bytes({kIac, kSb, 24, kIac, kIac, 7, kIac, kSe}) + "z", "z", {}},
        {"unended subnegotiation ends at the next command",
         bytes({kIac, kSb, 24, 0, 'x', kIac, kDo, 1}) + "ok", "ok", {{kDo, 1}}},
        {"subnegotiation without an end gives up after its limit",
         bytes({kIac, kSb, 24}) + std::string(kMaxSubnegotiation - 1, 'a') + "data", "data", {}},
        {"option 0 is an ordinary option",
         bytes({kIac, kDo, 0, kIac, kWill, 0}) + "x", "x", {{kDo, 0}, {kWill, 0}}},
        {"NULs are dropped, what follows kept", "\r\0--More--\0\0x"s, "\r--More--x", {}},
        {"only commands", bytes({kIac, kWont, 3, kIac, kDont, 1}), "", {{kWont, 3}, {kDont, 1}}},
    };
    return cases;
}
}  // namespace

TEST(StripTelnet, Table) {
    for (const StripCase& c : strip_cases()) {
        Stripped out = strip_in_pieces(c.input, {});
        EXPECT_EQ(out.text, c.text) << c.name;
        EXPECT_EQ(out.requests, c.requests) << c.name;
    }
}

TEST(StripTelnet, SameResultWhereverTheReadsAreCut) {
    for (const StripCase& c : strip_cases()) {
        for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
            Stripped out = strip_in_pieces(c.input, {cut});
            EXPECT_EQ(out.text, c.text) << c.name << " cut at " << cut;
            EXPECT_EQ(out.requests, c.requests) << c.name << " cut at " << cut;
        }
        std::vector<std::size_t> every_byte;
        for (std::size_t i = 1; i < c.input.size(); ++i) every_byte.push_back(i);
        Stripped out = strip_in_pieces(c.input, every_byte);
        EXPECT_EQ(out.text, c.text) << c.name << " byte by byte";
        EXPECT_EQ(out.requests, c.requests) << c.name << " byte by byte";
    }
}

TEST(FixedReplyVerb, Table) {
    struct Case { Negotiation request; std::uint8_t reply; } cases[] = {
        {{kDo, kOptionEcho}, kWill}, {{kDo, 24}, kWont}, {{kDo, 3}, kWont},
        {{kDont, kOptionEcho}, kWont}, {{kDont, 31}, kWont},
        {{kWill, kOptionEcho}, kDo}, {{kWill, kOptionSuppressGoAhead}, kDo}, {{kWill, 37}, kDont},
        {{kWont, 3}, kDont}, {{kWont, kOptionEcho}, kDont},
    };
    for (auto& c : cases) {
        EXPECT_EQ(fixed_reply_verb(c.request), c.reply)
            << int(c.request.verb) << " " << int(c.request.option);
    }
}

TEST(ReplyVerb, EveryFirstRequestIsAnswered) {
    for (std::uint8_t verb : {kDo, kDont, kWill, kWont}) {
        OptionTable table;
        EXPECT_EQ(reply_verb(table, {verb, 1}), fixed_reply_verb({verb, 1}));
    }
}

TEST(ReplyVerb, RepeatsThatChangeNothingStopAfterThree) {
    OptionTable table;
    std::vector<std::uint8_t> replies;
    for (int i = 0; i < 10; ++i) replies.push_back(reply_verb(table, {kDo, kOptionEcho}));
    // the first turns echo on; three confirmations more; then silence
    EXPECT_EQ(replies, (std::vector<std::uint8_t>{kWill, kWill, kWill, kWill, 0, 0, 0, 0, 0, 0}));
    // a request that changes the state is still answered, every time it does
    EXPECT_EQ(reply_verb(table, {kDont, kOptionEcho}), kWont);
    EXPECT_EQ(reply_verb(table, {kDo, kOptionEcho}), kWill);
    EXPECT_EQ(reply_verb(table, {kDont, kOptionEcho}), kWont);
    // the host's side of the same option counts on its own
    EXPECT_EQ(reply_verb(table, {kWill, kOptionEcho}), kDo);
    EXPECT_EQ(reply_verb(table, {kWill, kOptionEcho}), kDo);
}

TEST(ReplyVerb, RefusalsAreRepeatedThreeTimesAtMost) {
    OptionTable table;
    int sent = 0;
    for (int i = 0; i < 100; ++i) sent += reply_verb(table, {kDo, 24}) != 0;
    EXPECT_EQ(sent, 3);   // WONT for an option that is off changes nothing
}

TEST(AnswerTelnetCommands, RepliesInOrderOnTheSocket) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    TelnetState telnet;
    LogStream log;
    std::string text = "a" + bytes({kIac, kDo, kOptionEcho, kIac, kWill, kOptionSuppressGoAhead}) +
                       "b" + bytes({kIac, kDo, 24}) + "c";
    std::size_t kept = answer_telnet_commands(pair[0], telnet, text.data(), text.size(), log);
    EXPECT_EQ(text.substr(0, kept), "abc");
    char got[16];
    ssize_t n = recv(pair[1], got, sizeof got, MSG_DONTWAIT);
    EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0),
              bytes({kIac, kWill, 1, kIac, kDo, 3, kIac, kWont, 24}));

    std::string plain = "no telnet here";
    EXPECT_EQ(answer_telnet_commands(pair[0], telnet, plain.data(), plain.size(), log), plain.size());
    EXPECT_EQ(recv(pair[1], got, sizeof got, MSG_DONTWAIT), -1);   // nothing sent
    close(pair[0]);
    close(pair[1]);
}

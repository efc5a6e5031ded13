// Hosts that send broken telnet: binary garbage, IAC as the last byte of a
// read, subnegotiations cut across reads or never ended, NULs everywhere.
// The log holds exactly the data bytes and every complete request is answered.

#include <gtest/gtest.h>

#include <random>

#include "reliability/sessions.h"
#include "support/child_process.h"
#include "support/fake_host.h"
#include "support/telnet_model.h"
#include "support/test_files.h"

using namespace sessions;
using namespace std::string_literals;

namespace {
/// Every send is followed by a pause, so that each arrives as a read of its own.
constexpr int kBetweenReadsMs = 30;

bool holds_pager_word(const std::string& text) {
    return text.find("More") != std::string::npos || text.find("MORE") != std::string::npos ||
           text.find("more") != std::string::npos;
}

/// Bytes 1 to 254: no telnet command, no NUL.
std::string garbage(unsigned seed, std::size_t length) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(1, 254);
    std::string text;
    while (text.size() < length) {
        text.push_back(static_cast<char>(byte(random)));
        if (holds_pager_word(text)) text.pop_back();
    }
    return text;
}

struct CatRun {
    ChildEnd end;
    std::string output;
    std::string received;
    std::string failure;
};

/// Logs in, runs "cat" against `pieces` (each sent as a read of its own) and exits.
CatRun cat_session(Dialogue login, const std::vector<std::string>& pieces) {
    Dialogue host = std::move(login);
    host.push_back(expect("cat\r\n"));
    for (const std::string& piece : pieces) {
        host.push_back(send(piece));
        host.push_back(pause_ms(kBetweenReadsMs));
    }
    host.push_back(expect("exit" + kLogout));
    host.push_back(hangup());
    FakeHost fake({host});
    TempDir dir;
    CatRun run;
    run.end = run_script_file(dir.path().string(),
                              "HOST=" + fake.host_text() + "\nLOGIN=u/p\ncat\nexit\n");
    run.output = run.end.output;
    run.received = fake.received()[0];
    run.failure = fake.failure();
    return run;
}
}   // namespace

TEST(HostileTelnet, EveryKindOfBrokenByteCutAtEveryPlace) {
    const std::string g1 = garbage(1, 500), g2 = garbage(2, 300);
    Dialogue login = {
        send("\x01\x02\xfe\x80\0\xff\xfd\x18\r\nWel\0come\r\n\xff"s),   // IAC last in the read
        pause_ms(kBetweenReadsMs),
        send("\xfb\x01log"),   // ... WILL ECHO
        pause_ms(kBetweenReadsMs),
        send("in: "),
        expect("u\r\n"),
        send("Pass\0word: \xff"s),   // IAC | NOP
        pause_ms(kBetweenReadsMs),
        send("\xf1"),
        expect("p\r\n"),
        send("Last login: Mon\r\n\0host$ \xff\xfa\x18\x01"s),   // SB left open
    };
    std::vector<std::string> pieces = {
        "\xff\xf0"
        "cat\r\n" +
            g1 + "\xff",   // the SB ends; IAC last again
        "\xff"
        "after-escaped\0\r\0\n"s,   // ... IAC: one data byte 255
        "x\xff",
        "\xfd",
        "\x01y",                                     // IAC | DO | ECHO in three reads
        "\xff\xfa\x1f\0\x50"s,                       // SB NAWS cut off
        "\0\x18\xff\xff\x01\xff"s,                   // escaped IAC inside it, IAC last
        "\xf0z",                                     // ... SE
        "\xff\xfa\x18\x01swallowed\xff\xfb\x03ok",   // SB never ended: WILL SGA ends it
        "\xff\xf1\xff\xf9\xff\xf6nul\0s\0\0 everywhere\0\xff\xfe\x01"s,
        g2 + "\r\nhost$ ",
    };
    CatRun run = cat_session(login, pieces);
    EXPECT_EQ(run.end.status, 0);
    EXPECT_EQ(run.failure, "");
    EXPECT_TRUE(run.output == "\r\nhost$ cat\r\n" + g1 +
                                  "\xff"
                                  "after-escaped\r\n"
                                  "xyzok" +
                                  "nuls everywhere" + g2 + "\r\nhost$ \n")
        << testing::PrintToString(run.output);
    EXPECT_EQ(run.received, kNop +
                                "\xff\xfc\x18"
                                "\xff\xfd\x01"
                                "u\r\np\r\ncat\r\n"
                                "\xff\xfb\x01"
                                "\xff\xfd\x03"
                                "\xff\xfc\x01"
                                "exit" +
                                kLogout);
}

namespace {
/// A stream of every telnet construct, complete, cut and broken, between
/// runs of text and binary bytes; it ends between commands.
std::string hostile_stream(unsigned seed, std::size_t length) {
    std::mt19937 random(seed);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char options[] = {0, 1, 3, 24, 31, '\xff'};
    const char verbs[] = {'\xfb', '\xfc', '\xfd', '\xfe'};
    std::string s;
    while (s.size() < length) {
        switch (pick(10)) {
            case 0: s += garbage(random(), 1 + pick(200)); break;
            case 1: s.append(1 + pick(3), '\0'); break;
            case 2: s += "\xff\xff"; break;
            case 3: s += "\xff"s + verbs[pick(4)] + options[pick(6)]; break;
            case 4:
                s += "\xff\xfa"s + options[pick(6)] + garbage(random(), pick(40)) + "\xff\xf0";
                break;
            case 5:
                s += "\xff\xfa"s + garbage(random(), pick(40));
                break;   // ended by what follows
            case 6: s += "\xff"s + static_cast<char>(241 + pick(9)); break;   // two-byte commands
            case 7: s += "\xff\xfa\x18\xff\xff\0\xff"s; break;
            case 8: s += "text line\r\n"; break;
            default: s.push_back(static_cast<char>(pick(256))); break;
        }
    }
    model::TelnetStream model;
    model.feed(s);
    while (!model.between_commands()) {
        s += "\xff\xf0";
        model.feed("\xff\xf0");
    }
    return s;
}
}   // namespace

TEST(HostileTelnet, RandomStreamLeavesExactlyTheDataAndGetsEveryReply) {
    std::string stream;
    model::TelnetStream model;
    for (unsigned seed = 11;; ++seed) {   // the first seed whose data hold no pager word
        stream = hostile_stream(seed, 400 * 1024);
        model = model::TelnetStream();
        model.feed(stream);
        if (!holds_pager_word(model.data())) break;
    }
    std::vector<std::string> pieces;
    std::mt19937 random(5);
    for (std::size_t at = 0; at < stream.size();) {
        std::size_t n = std::min<std::size_t>(1 + random() % 5000, stream.size() - at);
        pieces.push_back(stream.substr(at, n));
        at += n;
    }
    pieces.push_back("\r\nhost$ ");
    CatRun run = cat_session(login_dialogue("u", "p", "Last login: Mon\r\nhost$ "), pieces);
    EXPECT_EQ(run.end.status, 0);
    EXPECT_EQ(run.failure, "");
    EXPECT_TRUE(run.output == "\r\nhost$ " + model.data() + "\r\nhost$ \n")
        << "the log is not the data of the stream";
    EXPECT_TRUE(run.received == kNop + "u\r\np\r\ncat\r\n" + model::replies_for(model.requests()) +
                                    "exit" + kLogout)
        << "the replies are not those due";
    EXPECT_GT(model.requests().size(), 1000u);   // the stream is as hostile as meant
}

TEST(HostileTelnet, StraySubnegotiationSwallowsNoMoreThanAFewKilobytes) {
    // IAC SB and then no end: a host that never agreed to any option has no
    // subnegotiation to send, and the report after it must not vanish.
    std::string report;
    for (int i = 1; i <= 1000; ++i) report += "line " + std::to_string(i) + " of the report\r\n";
    CatRun run = cat_session(
        login_dialogue("u", "p", "Last login: Mon\r\nhost$ "),
        {"cat\r\n\xff\xfa\x18" + report.substr(0, 9000), report.substr(9000), "\r\nhost$ "});
    const std::string head = "\r\nhost$ cat\r\n", tail = report + "\r\nhost$ \n";
    ASSERT_TRUE(run.output.starts_with(head)) << run.output;
    std::string kept = run.output.substr(head.size());
    EXPECT_TRUE(tail.ends_with(kept)) << "what is kept is not the end of the report";
    EXPECT_GE(kept.size() + 8192, tail.size()) << "lost " << tail.size() - kept.size() << " bytes";
}

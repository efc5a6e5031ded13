// Hosts that flood: output with no prompt in it, a command's output far
// larger than any buffer, and negotiation sent by a host that never reads.
// Memory stays bounded, every byte of output is kept and nothing hangs.

#include <gtest/gtest.h>

#include <random>

#include "reliability/raw_host.h"
#include "reliability/sessions.h"
#include "support/child_process.h"
#include "support/fake_host.h"
#include "support/test_files.h"

using namespace sessions;

namespace {
constexpr long kMemoryBoundKb = 16 * 1024;   // well under 64 MB

/// Garbage that never holds a prompt word or a telnet command, in any cut.
const std::string kPromptlessBlock("\x01\x80\xfe\0garbage 0123456789\r\n\x1b[2J\t", 30);

/// Output bytes 1 to 254 in no pattern, without a pager word even where the
/// block meets its next copy; an odd length, so a lost or doubled piece shows.
std::string output_block() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(1, 254);
    for (;;) {
        std::string block(4093, '\0');
        for (char& c : block) c = static_cast<char>(byte(random));
        std::string twice = block + block;
        if (twice.find("More") == std::string::npos && twice.find("MORE") == std::string::npos &&
            twice.find("more") == std::string::npos) {
            return block;
        }
    }
}

std::string repeated(const std::string& block, std::size_t total) {
    std::string all;
    all.reserve(total);
    while (all.size() < total) all += block;
    all.resize(total);
    return all;
}

}   // namespace

TEST(Flood, HundredMegabytesWithoutPromptThenHugeOutputStayBounded) {
    constexpr int kPromptlessBytes = 100'000'000;
    constexpr int kOutputBytes = 32 * 1024 * 1024;
    const std::string block = output_block();
    FakeHost silent({{expect(kNop), flood(kPromptlessBlock, kPromptlessBytes), hangup()}});
    Dialogue talkative = login_dialogue("u", "p", "Last login: Mon\r\nbig$ ");
    talkative.insert(talkative.end(),
                     {expect("cat big\r\n"), send("cat big\r\n"), flood(block, kOutputBytes),
                      send("\r\nbig$ "), expect("exit" + kLogout), hangup()});
    FakeHost verbose({talkative});
    TempDir dir;
    ChildEnd end = run_script_file(dir.path().string(), "HOST=" + silent.host_text() +
                                                            "\nLOGIN=u/p\n"
                                                            "HOST=" +
                                                            verbose.host_text() +
                                                            "\nLOGIN=u/p\n"
                                                            "LOGFILE=big.log\ncat big\nexit\n");
    const std::string& output = end.output;
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(output, "Logon to " + silent.host_text() + " failed\n\r\nbig$ ");
    std::string log = read_file(dir.file("big.log"));
    std::string sent = "\r\nbig$ cat big\r\n" + repeated(block, kOutputBytes) + "\r\nbig$ \n";
    EXPECT_EQ(log.size(), sent.size());
    EXPECT_TRUE(log == sent) << "the log differs from what the host sent";
    if (!kProgramIsSanitized) {
        EXPECT_LT(end.peak_rss_kib, kMemoryBoundKb);
    }
    EXPECT_EQ(silent.failure(), "");
    EXPECT_EQ(verbose.failure(), "");
    RecordProperty("peak_rss_kb", std::to_string(end.peak_rss_kib));
}

TEST(Flood, NegotiationFromAHostThatNeverReadsCannotHang) {
    // Every request changes the option, so each gets a reply; the host reads
    // none of them. A program whose replies block for ever waits on the host
    // while the host waits on it. The host gives up after 40 s.
    std::string pairs;
    for (int i = 0; i < 10000; ++i) pairs += "\xff\xfb\x01\xff\xfc\x01";   // WILL ECHO, WONT ECHO
    RawHost deaf([&pairs](int socket) {
        for (int i = 0; i < 128; ++i) {   // 7.7 MB, or until the program stops taking them
            if (send_within(socket, pairs, 40000) < pairs.size()) break;
        }
    });
    FakeHost good({good_host()});
    TempDir dir;
    ChildEnd end = run_script_file(dir.path().string(),
                                   good_host_lines(good.host_text()) + "HOST=" + deaf.host_text() +
                                       "\nLOGIN=u/p\nLOGFILE=after.log\n",
                                   90);
    const std::string& output = end.output;
    deaf.join();
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(good.received()[0], kGoodHostReceived);
    ASSERT_TRUE(output.starts_with(kGoodHostLog)) << output.substr(0, 300);
    EXPECT_LE(count_occurrences(output, "Send error\n"), 3u)
        << "one failed reply, not one per request";
    EXPECT_TRUE(output.ends_with("Logon to " + deaf.host_text() + " failed\n"))
        << output.substr(0, 300);
    EXPECT_EQ(read_file(dir.file("after.log")), "\r\ngood$ \n");   // the script went on
    // The good host's two silences, a few stuck sends of a silence each, and a margin.
    EXPECT_LT(end.wall_seconds, 5 * kSilenceSeconds + 4);
}

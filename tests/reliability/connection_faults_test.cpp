// Hosts that reset or close the connection at each step of a session: the
// program keeps what arrived, says what failed, waits no longer than its own
// timers and goes on with the next host of the script.

#include <gtest/gtest.h>
#include <algorithm>

#include "reliability/sessions.h"
#include "support/child_process.h"
#include "support/fake_host.h"
#include "support/test_files.h"

using namespace sessions;

namespace {
struct CloseCase {
    std::string name;
    Dialogue host;
    /// What the log may hold of this host's session; %h is its address. A
    /// closed peer answers the next segment with a reset, and whether that
    /// reset has arrived by the following call is up to the kernel, so the
    /// failure may surface one step later.
    std::vector<std::string> logs;
    double silences;   ///< timer waits this host's session may cost
};

std::string with_host(std::string text, const std::string& host) {
    for (std::size_t at; (at = text.find("%h")) != std::string::npos;) text.replace(at, 2, host);
    return text;
}

Dialogue logged_in_then(std::vector<HostStep> rest) {
    Dialogue d = login_dialogue("u", "p", "Last login: Mon\r\nhost$ ");
    d.push_back(expect("ls\r\n"));
    d.insert(d.end(), rest.begin(), rest.end());
    return d;
}

const CloseCase kCases[] = {
    // A host that closes before it lets the user in has refused the login,
    // at whichever step: nothing more is sent, and no command runs.
    {"ClosedBeforeAnyPrompt",
     {expect(kNop), hangup()},
     {"Logon to %h failed\n", "Receive error\nLogon to %h failed\n"},
     0},
    {"ClosedAfterUserName",
     {expect(kNop), send("login: "), expect("u\r\n"), hangup()},
     {"Logon to %h failed\n", "Receive error\nLogon to %h failed\n"},
     0},
    {"ClosedAfterPassword",
     {expect(kNop), send("login: "), expect("u\r\n"), send("Password: "), expect("p\r\n"),
      hangup()},
     {"Logon to %h failed\n", "Receive error\nLogon to %h failed\n"},
     0},
    // Output cut by the close is a failed command, said in the log.
    {"ClosedInTheMiddleOfOutput",
     logged_in_then({send("ls\r\nfile-one\r\nfile-tw"), hangup()}),
     {"\r\nhost$ ls\r\nfile-one\r\nfile-tw\r\nConnection closed by %h\nUnable to process ls\r\n\n",
      "\r\nhost$ ls\r\nfile-one\r\nfile-twReceive error\nUnable to process ls\r\n\n"},
     1},
    {"ResetInTheMiddleOfOutput",
     logged_in_then({send("ls\r\nfile-one\r\nfile-tw"), pause_ms(200), reset()}),
     {"\r\nhost$ ls\r\nfile-one\r\nfile-tw"
      "Receive error\nUnable to process ls\r\n\n"},
     1},
    {"ClosedDuringTheLogoutDrain",
     logged_in_then({send("ls\r\nfile-one\r\nhost$ "), expect("exit" + kLogout),
                     send("logout\r\nConnection to host clo"), hangup()}),
     {"\r\nhost$ ls\r\nfile-one\r\nhost$ "},
     2},
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class HostGoesAway : public testing::TestWithParam<CloseCase> {};
}   // namespace

TEST_P(HostGoesAway, KeepsWhatArrivedAndGoesOnWithTheNextHost) {
    const CloseCase& c = GetParam();
    FakeHost faulty({c.host});
    FakeHost good({good_host()});
    TempDir dir;
    ChildEnd end = run_script_file(dir.path().string(), "HOST=" + faulty.host_text() +
                                                            "\nLOGIN=u/p\nls\nexit\n" +
                                                            good_host_lines(good.host_text()));
    const std::string& output = end.output;
    EXPECT_EQ(end.status, 0);
    std::vector<std::string> expected;
    for (const std::string& log : c.logs) {
        expected.push_back(with_host(log, faulty.host_text()) + kGoodHostLog + "\n");
    }
    EXPECT_NE(std::find(expected.begin(), expected.end(), output), expected.end())
        << "unexpected log: " << testing::PrintToString(output);
    EXPECT_EQ(good.received()[0], kGoodHostReceived);
    EXPECT_EQ(good.failure(), "");
    EXPECT_EQ(faulty.failure(), "");
    // No wait beyond the program's own timers: this host's, the good host's
    // two, and a margin far below one more silence.
    EXPECT_LT(end.wall_seconds, (c.silences + 2) * kSilenceSeconds + 3);
}

INSTANTIATE_TEST_SUITE_P(EachStep, HostGoesAway, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(ClosedPeer, WritesToAClosedConnectionNeverKillTheProcess) {
    // Every command after the first meets a connection the host has reset.
    Dialogue host = login_dialogue("u", "p", "Last login: Mon\r\nhost$ ");
    host.push_back(hangup());
    FakeHost gone({host});
    TempDir dir;
    ChildEnd end = run_script_file(
        dir.path().string(), "HOST=" + gone.host_text() + "\nLOGIN=u/p\nls\nls -l\nuptime\nexit\n");
    const std::string& output = end.output;
    EXPECT_EQ(end.status, 0);
    // The reset that the first send draws may come in only after the second;
    // the first command meets the close and says so.
    const std::string failed_uptime = "Send error\nUnable to process uptime\r\n\n\n";
    EXPECT_TRUE(output.starts_with("\r\nhost$ ")) << testing::PrintToString(output);
    EXPECT_TRUE(output.ends_with(failed_uptime)) << testing::PrintToString(output);
}

TEST(ClosedPeer, StandardOutputWithoutReaderNeverKillsTheProcess) {
    FakeHost good({good_host()});
    TempDir dir;
    write_file(dir.file("t.scr"), good_host_lines(good.host_text()));
    ChildEnd end = run_child({.argv = {ostrel_binary(), "t.scr"},
                              .directory = dir.path().string(),
                              .stdout_reader_gone = true});
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(good.received()[0], kGoodHostReceived);   // the session ran to its end
}

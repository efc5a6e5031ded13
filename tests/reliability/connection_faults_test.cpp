// Hosts that reset or close the connection at each step of a session: the
// program keeps what arrived, says what failed, waits no longer than its own
// timers and goes on with the next host of the script.

#include <algorithm>
#include <gtest/gtest.h>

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
    double silences;          ///< timer waits this host's session may cost
};

/// The ways a command on a connection the host has closed can end.
const std::vector<std::string> kCommandMeetsClosedPeer = {
    "\r\nSend error\nUnable to process ls\r\n\n",
    "\r\nReceive error\nUnable to process ls\r\n\n",
    "\r\n",
};

std::vector<std::string> either(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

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
    // Closed before any prompt: the user name still goes out; the password,
    // the reply or, when the login counts as accepted, the command meets the
    // closed connection.
    {"ClosedBeforeAnyPrompt", {expect(kNop), hangup()},
     either({"Send error\nLogon to %h failed\n", "Receive error\nLogon to %h failed\n"},
            kCommandMeetsClosedPeer),
     0},
    // Closed after the user name: each phase ends at once and the login counts
    // as accepted, unless the reset surfaces in the reply; the command then
    // meets the closed connection.
    {"ClosedAfterUserName", {expect(kNop), send("login: "), expect("u\r\n"), hangup()},
     either({"Receive error\nLogon to %h failed\n"}, kCommandMeetsClosedPeer), 0},
    {"ClosedAfterPassword",
     {expect(kNop), send("login: "), expect("u\r\n"), send("Password: "), expect("p\r\n"),
      hangup()},
     kCommandMeetsClosedPeer, 0},
    {"ClosedInTheMiddleOfOutput", logged_in_then({send("ls\r\nfile-one\r\nfile-tw"), hangup()}),
     {"\r\nhost$ ls\r\nfile-one\r\nfile-tw"}, 1},
    {"ResetInTheMiddleOfOutput",
     logged_in_then({send("ls\r\nfile-one\r\nfile-tw"), pause_ms(200), reset()}),
     {"\r\nhost$ ls\r\nfile-one\r\nfile-tw" "Receive error\nUnable to process ls\r\n\n"}, 1},
    {"ClosedDuringTheLogoutDrain",
     logged_in_then({send("ls\r\nfile-one\r\nhost$ "), expect("exit" + kLogout),
                     send("logout\r\nConnection to host clo"), hangup()}),
     {"\r\nhost$ ls\r\nfile-one\r\nhost$ "}, 2},
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class HostGoesAway : public testing::TestWithParam<CloseCase> {};
}  // namespace

TEST_P(HostGoesAway, KeepsWhatArrivedAndGoesOnWithTheNextHost) {
    const CloseCase& c = GetParam();
    FakeHost faulty({c.host});
    FakeHost good({good_host()});
    TempDir dir;
    ChildEnd end = run_script_file(dir.path().string(),
                                   "HOST=" + faulty.host_text() + "\nLOGIN=u/p\nls\nexit\n" +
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
    // The reset that the first send draws may come in only after the second.
    const std::string failed_uptime = "Send error\nUnable to process uptime\r\n\n\n";
    const std::string expected[] = {
        "\r\nhost$ Send error\nUnable to process ls -l\r\n\n" + failed_uptime,
        "\r\nhost$ " + failed_uptime,
    };
    EXPECT_TRUE(output == expected[0] || output == expected[1]) << testing::PrintToString(output);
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

// --until-prompt --strict --report on the real binary, against hosts that
// echo and misbehave the way devices do: every command's output stays whole
// and in its place, and every failure shows in the status and the report.

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/fake_host.h"
#include "support/test_files.h"

using namespace std::string_literals;

namespace {
const std::string kWillEcho = "\xff\xfb\x01";

/// A login on a host that echoes (it says WILL ECHO first) and answers with `reply`.
Dialogue echoing_login(std::string reply = "\r\nR1#") {
    return {send(kWillEcho + "\r\nUser Access Verification\r\n\r\nUsername: "), expect("u\r\n"),
            send("u\r\nPassword: "), expect("p\r\n"), send(reply)};
}

/// `command` echoed, then `output` and the prompt.
std::vector<HostStep> echoed(const std::string& command, const std::string& output,
                             const std::string& prompt = "R1#") {
    return {expect(command + "\r\n"), send(command + "\r\n" + output + prompt)};
}

Dialogue joined(std::vector<std::vector<HostStep>> parts) {
    Dialogue d;
    for (auto& part : parts) d.insert(d.end(), part.begin(), part.end());
    return d;
}

struct PromptRun {
    int status;
    std::string output;
    std::string report;
    std::string received;
};

PromptRun run_until_prompt(Dialogue host_dialogue, const std::string& commands) {
    FakeHost host({std::move(host_dialogue)});
    TempDir dir;
    write_file(dir.file("t.scr"), "HOST=" + host.host_text() + "\nLOGIN=u/p\n" + commands);
    ChildEnd end = run_ostrel(
        {"--until-prompt", "--strict", "--report", "r.jsonl", "--timeout", "20", "t.scr"},
        dir.path().string(), 60);
    PromptRun run{end.status, end.output, read_file(dir.file("r.jsonl")), host.received()[0]};
    EXPECT_FALSE(end.timed_out);
    return run;
}

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
}   // namespace

// Three commands whose output must each stand whole before the next one's.
TEST(UntilPromptRun, OutputIsNeverCutNorShifted) {
    const std::string commands = "show a\nshow b\nshow c\nexit\n";
    const std::vector<HostStep> b_and_c[] = {echoed("show b", "b1\r\nb2\r\n"),
                                             echoed("show c", "c1\r\n")};
    struct Case {
        std::string name;
        std::vector<HostStep> a;   ///< how the first command's output comes
        std::string a_output;      ///< its bytes in the log
    } cases[] = {
        {"a line of output that holds \"more\", cut after the word",
         {expect("show a\r\n"), send("show a\r\nSee the manual for more"), pause_ms(100),
          send(" details.\r\nR1#")},
         "show a\r\nSee the manual for more details.\r\nR1#"},
        {"a line that begins with the name and ends like a prompt, then a pause",
         {expect("show a\r\n"), send("show a\r\nR1 load 5%"), pause_ms(120),
          send("\r\nR1 uptime 5 days\r\nR1#")},
         "show a\r\nR1 load 5%\r\nR1 uptime 5 days\r\nR1#"},
        {"a pause longer than the silence",
         {expect("show a\r\n"), send("show a\r\nBuilding configuration...\r\n"), pause_ms(5600),
          send("version 15\r\nend\r\nR1#")},
         "show a\r\nBuilding configuration...\r\nversion 15\r\nend\r\nR1#"},
        {"an extra prompt before the echo",
         {expect("show a\r\n"), send("\r\nR1#"), pause_ms(150), send("show a\r\na1\r\nR1#")},
         "\r\nR1#show a\r\na1\r\nR1#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PromptRun run =
            run_until_prompt(joined({echoing_login(), c.a, b_and_c[0], b_and_c[1]}), commands);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output,
                  "\r\nR1#" + c.a_output + "show b\r\nb1\r\nb2\r\nR1#" + "show c\r\nc1\r\nR1#\n");
        EXPECT_TRUE(holds(run.report, "\"result\":\"ok\"")) << run.report;
        // No key went out that the host did not ask for.
        EXPECT_FALSE(holds(run.received, "\r\0"s)) << testing::PrintToString(run.received);
    }
}

// A banner line that ends like a prompt is kept at the login; the host shows
// its real prompt soon after, and every command still ends at it.
TEST(UntilPromptRun, BannerThatLooksLikeAPromptCostsNoCommand) {
    Dialogue host = {
        send(kWillEcho + "Username: "), expect("u\r\n"), send("u\r\nPassword: "), expect("p\r\n"),
        send("\r\nWelcome to [core]"),  pause_ms(300),   send("\r\n\r\ncore#")};
    host = joined({host, echoed("show a", "a1\r\n", "core#"), echoed("show b", "b1\r\n", "core#")});
    PromptRun run = run_until_prompt(host, "show a\nshow b\nexit\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(holds(run.output, "show a\r\na1\r\ncore#show b\r\nb1\r\ncore#\n")) << run.output;
}

// Each failure gives status 2 and a report line that says what happened;
// nothing is typed into a prompt that asks for something else.
TEST(UntilPromptRun, FailuresAreNeverSuccess) {
    struct Case {
        std::string name;
        Dialogue host;
        std::string commands;
        std::string result;      ///< the session's "result" in the report
        std::string in_report;   ///< more that the report says
        std::string in_output;
        std::string never_received;
    } cases[] = {
        {"closed in the middle of a command",
         joined(
             {echoing_login(), {expect("show a\r\n"), send("show a\r\nline 1\r\nli"), hangup()}}),
         "show a\nshow b\nexit\n", "commands failed", "host closed the connection",
         "Connection closed by", ""},
        {"closed after the password, with a goodbye",
         {send(kWillEcho + "Username: "), expect("u\r\n"), send("Password: "), expect("p\r\n"),
          send("\r\nGoodbye\r\n"), hangup()},
         "show a\n",
         "login closed",
         "\"login_last_line\":\"Goodbye\"",
         "Logon to",
         "show a"},
        {"closed after the user name",
         {send(kWillEcho + "Username: "), expect("u\r\n"), hangup()},
         "show a\n",
         "login closed",
         "",
         "Logon to",
         "p\r\n"},
        {"refused with \"last attempt\"",
         {send("Username: "), expect("u\r\n"), send("Password: "), expect("p\r\n"),
          send("\r\n% Login invalid, last attempt\r\n\r\nUsername: "), pause_ms(2000)},
         "show a\n",
         "login refused",
         "\"login_last_line\":\"% Login invalid, last attempt\"",
         "Logon to",
         "show a"},
        {"the prompt never comes back",
         joined(
             {echoing_login(), {expect("show a\r\n"), send("show a\r\nworking"), pause_ms(30000)}}),
         "show a\n", "commands failed", "time limit reached", "Time limit of 20 s", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PromptRun run = run_until_prompt(c.host, c.commands);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_TRUE(holds(run.report, "\"result\":\"" + c.result + "\"")) << run.report;
        EXPECT_TRUE(holds(run.report, c.in_report)) << run.report;
        EXPECT_TRUE(holds(run.output, c.in_output)) << run.output;
        if (!c.never_received.empty()) {
            EXPECT_FALSE(holds(run.received, c.never_received)) << run.received;
        }
    }
}

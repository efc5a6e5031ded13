/*
 * Runs log_in against a scripted host on a loopback socket and compares its result, the prompt,
 * the log and the bytes the host received. Each run has its own host, socket and telnet state, so
 * no negotiation or leftover input passes from one case to the next. The last test uses no socket
 * and feeds the text collector directly, to show that it stays bounded and still remembers the
 * words it was told to watch for.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/fake_host.h"
#include "support/test_files.h"
#include "telnet/collected_text.h"
#include "telnet/telnet.h"
#include "telnet/telnet_codes.h"

using namespace std::string_literals;

namespace {
const std::string kNop = "\xff\xf1";
// The 50 ms pauses in the split-prompt dialogue have to stay well below this, or a pause between
// two pieces could count as the end of the host's output.
constexpr int kShortSilenceMs = 300;

struct LoginRun {
    int result;
    // Goes in as the caller's old prompt and comes out as log_in left it.
    std::string prompt;
    std::string log;        ///< what the program wrote to its log
    std::string received;   ///< what the host received
    std::string failure;
};

// The default prompt "old$ " occurs in no dialogue, so finding it afterwards proves that log_in
// kept the caller's value.
LoginRun run_login(Dialogue dialogue, std::string prompt = "old$ ", std::string password = "p") {
    FakeHost host({std::move(dialogue)});
    int fd = connect_loopback(host.port());
    TelnetState telnet;
    std::vector<char> buffer(kExchangeBufferSize);
    LoginRun run;
    run.prompt = std::move(prompt);
    {
        // The capture is created before the log stream, and locals are destroyed in reverse order,
        // so the stream is gone before the capture ends.
        CapturedStdout out;
        LogStream log;
        run.result = log_in(fd, telnet, buffer, "u", password, run.prompt, log, kShortSilenceMs);
        run.log = out.text();
    }
    // Closing first lets the host see the end of the connection before its record is fetched.
    close(fd);
    run.received = host.received()[0];
    run.failure = host.failure();
    return run;
}
}  // namespace

TEST(LogIn, Dialogues) {
    // Asks DO 24, WILL 1 and DO 1. The expected answers follow in the same order: WONT 24, DO 1,
    // WILL 1.
    const std::string iac_requests = "\xff\xfd\x18\xff\xfb\x01\xff\xfd\x01";
    // After a login the prompt is whatever follows the last line feed of the reply:
    // "Welcome\r\nhost$ " gives "host$ ", "motd\r\n" gives an empty prompt, and a reply without a
    // line feed changes nothing. The log then gets a line break and that prompt, but stays empty
    // when the host asks for the login again.
    struct Case {
        std::string name;
        Dialogue host;
        int result;
        std::string prompt, log, received;
    } cases[] = {
        {"user name then password", login_dialogue("u", "p", "Welcome\r\nhost$ "), 0, "host$ ",
         "\r\nhost$ ", kNop + "u\r\np\r\n"},
        {"password prompt only",
         {send("Password: "), expect("p\r\n"), send("\r\nhost$ ")}, 0, "host$ ", "\r\nhost$ ",
         kNop + "p\r\n"},
        {"refused with a new prompt",
         login_dialogue("u", "p", "\r\nLogin incorrect\r\nlogin: "), -1, "old$ ", "",
         kNop + "u\r\np\r\n"},
        {"last login is no refusal",
         login_dialogue("u", "p", "Last login: Sun from x\r\nuser@vm:~$ "), 0, "user@vm:~$ ",
         "\r\nuser@vm:~$ ", kNop + "u\r\np\r\n"},
        {"no reply keeps the old prompt", login_dialogue("u", "p", ""), 0, "old$ ", "\r\nold$ ",
         kNop + "u\r\np\r\n"},
        {"reply without a line feed keeps the old prompt", login_dialogue("u", "p", "host$ "), 0,
         "old$ ", "\r\nold$ ", kNop + "u\r\np\r\n"},
        {"prompt line may be empty", login_dialogue("u", "p", "motd\r\n"), 0, "", "\r\n",
         kNop + "u\r\np\r\n"},
        {"negotiation before the prompt",
         {send(iac_requests + "\r\nlog"), send("in: "), expect("u\r\n"), send("Pass\0word: "s),
          expect("p\r\n"), send("$ \xff\xfb\x03\r\nhost$ ")},
         0, "host$ ", "\r\nhost$ ", kNop + "\xff\xfc\x18\xff\xfd\x01\xff\xfb\x01u\r\np\r\n\xff\xfd\x03"},
        {"prompt split across reads", {send("lo"), pause_ms(50), send("gin: "), expect("u\r\n"),
                                       send("Pass"), pause_ms(50), send("word:"), expect("p\r\n"),
                                       send("x\r\nhost$ ")},
         0, "host$ ", "\r\nhost$ ", kNop + "u\r\np\r\n"},
        {"host closes before any prompt", {half_close()}, 0, "old$ ", "\r\nold$ ",
         kNop + "u\r\np\r\n"},
        {"user prompt refusal word 'User:'",
         login_dialogue("u", "p", "\r\nUser: "), -1, "old$ ", "", kNop + "u\r\np\r\n"},
    };
    for (auto& c : cases) {
        LoginRun run = run_login(c.host);
        EXPECT_EQ(run.result, c.result) << c.name;
        EXPECT_EQ(run.prompt, c.prompt) << c.name;
        EXPECT_EQ(run.log, c.log) << c.name;
        EXPECT_EQ(run.received, c.received) << c.name;
        EXPECT_EQ(run.failure, "") << c.name;
    }
}

// The echoed password stands on an earlier line of the reply, and just the last line is logged.
TEST(LogIn, PasswordNeverReachesTheLog) {
    // The host echoes everything, the password included.
    LoginRun run = run_login({send("login: "), expect("u\r\n"), send("u\r\nPassword: "),
                              expect("hunter2\r\n"), send("hunter2\r\nLast login\r\nhost$ ")},
                             "", "hunter2");
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.log, "\r\nhost$ ");
}

// A reset is a failure, unlike the orderly close in the table above, which returns 0 and keeps the
// old prompt.
TEST(LogIn, HostResetIsAReceiveError) {
    LoginRun run = run_login({send("login: "), expect("u\r\n"), reset()});
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.log, "Receive error\n");
}

TEST(CollectedText, BoundedButRemembersWhatItSaw) {
    CollectedText text;
    // The words must be given before the text arrives, since text dropped from the tail cannot be
    // searched later. Without their first letters they match "Last" as well as "last".
    collect_start(text, {"ast", "ogin"});
    collect_append(text, "La");
    collect_append(text, "st login\r\n");   // "ast" straddles two reads
    std::string block(64 * 1024, 'x');
    for (int i = 0; i < 200; ++i) collect_append(text, block);   // 12.5 MiB
    collect_append(text, "\r\nprompt$ ");
    // The tail may grow to twice kCollectedKeep, but a trim must leave at least that much, so
    // recent text is still there for the last line.
    EXPECT_LE(text.tail.size(), 2 * kCollectedKeep);
    EXPECT_GE(text.tail.size(), kCollectedKeep);
    EXPECT_TRUE(collect_saw(text, "ast"));
    EXPECT_TRUE(collect_saw(text, "ogin"));
    std::string line;
    ASSERT_TRUE(collect_last_line(text, line));
    EXPECT_EQ(line, "prompt$ ");
}

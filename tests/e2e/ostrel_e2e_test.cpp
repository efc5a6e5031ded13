// The real binary, end to end, on its fixed timers.

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/fake_host.h"
#include "support/test_files.h"

using namespace std::string_literals;

namespace {
// Plays whole scripts through the built program and checks three views of each run: standard
// output, the log file, and the bytes a FakeHost received. The host follows a scripted dialogue of
// sends and expects, so the order of its steps is the order the program must keep. The start-up
// tests need no host, since their scripts connect nowhere.
const std::string kUsage = "No script file parameter.\nUsage: ostrel scriptfile\n";
// The length is given because construction from a plain literal would stop at the NUL and keep
// only the carriage return.
const std::string kAnswer("\r\0", 2);
}   // namespace

TEST(StartUp, ArgumentsAndScriptFile) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string output;
        int status;
    } cases[] = {
        {{}, kUsage, 1},
        {{"a.scr", "b.scr"}, kUsage, 1},
        {{"daily"}, "Script file daily.scr missing\n", 1},
        {{"run.S"}, "Script file run.S missing\n", 1},
    };
    for (auto& c : cases) {
        ChildEnd run = run_ostrel(c.args, dir.path().string());
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.status, c.status);
    }
}

// The second script mixes blank lines, an indented comment, a line with only a tab and a
// commented-out HOST. Had that HOST been used, connection output would join the single newline.
TEST(StartUp, EmptyAndCommentOnlyScripts) {
    for (std::string script : {"", "# only a comment\n\n   # note\n\t\n#HOST=127.0.0.1\n"}) {
        TempDir dir;
        ChildEnd run = run_script_file(dir.path().string(), script);
        EXPECT_EQ(run.output, "\n");
        EXPECT_EQ(run.status, 0);
    }
}

TEST(StartUp, NameIsCompletedWithScr) {
    TempDir dir;
    write_file(dir.file("daily.scr"), "LOGFILE=out.log\n");
    ChildEnd run = run_ostrel({"daily"}, dir.path().string());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(read_file(dir.file("out.log")), "\r\n\n");
}

TEST(EndToEnd, ConnectionFailureGoesOn) {
    std::string closed_host;
    {
        // The host lives only for this block, to obtain a port that was just free. Its address
        // must be copied out before the destructor runs; afterwards the connection is expected to
        // fail.
        FakeHost host({});
        closed_host = host.host_text();
    }
    TempDir dir;
    ChildEnd run =
        run_script_file(dir.path().string(), "HOST=" + closed_host + "\nLOGIN=u/p\nls\nexit\n");
    // Neither ls nor exit leaves any output after the failed connection, and the status remains 0.
    EXPECT_EQ(run.output, "Connect failure\nUnable to connect to " + closed_host + "\n\n");
    EXPECT_EQ(run.status, 0);
}

TEST(EndToEnd, FullScriptWithPagedCommandAndLogFile) {
    // The host opens with telnet's DO ECHO and WILL SUPPRESS-GO-AHEAD, which the program must
    // answer. The pager prompt ends without a newline and waits for kAnswer before the rest is
    // sent. The s suffix keeps the NUL before "end" inside the string.
    FakeHost host({{send("\xff\xfd\x01\xff\xfb\x03\r\nWelcome\r\nlogin: "), expect("admin\r\n"),
                    send("admin\r\nPassword: "), expect("s3cret\r\n"),
                    send("\r\nLast login: Sun\r\nrouter# "), expect("show running-config\r\n"),
                    send("show running-config\r\nhostname router\r\n --More-- "), expect(kAnswer),
                    send("\r          \rinterface eth0\r\n\0end\r\nrouter# "s),
                    expect("exit" + kLogout), send("exit\r\n"), half_close()}});
    TempDir dir;
    ChildEnd run =
        run_script_file(dir.path().string(), "# nightly\nHOST=" + host.host_text() +
                                                 "\nLOGIN=admin/s3cret\nLOGFILE=logs\\router.log\n"
                                                 "show running-config\nexit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(host.failure(), "");
    // The literal is split before "admin" because a hex escape takes every hex digit that follows:
    // joined, \x03 would swallow the "a".
    EXPECT_EQ(host.received()[0],
              "\xff\xf1\xff\xfb\x01\xff\xfd\x03"
              "admin\r\ns3cret\r\n"
              "show running-config\r\n" +
                  kAnswer + "exit" + kLogout);
    // The welcome and last-login texts are left out; only the prompt line reaches standard output
    // before LOGFILE takes over.
    EXPECT_EQ(run.output, "\r\nrouter# ");
    // The log begins with the prompt that standard output also showed, so the command appears
    // beside it. The NUL sent before "end" is dropped, the pager's carriage returns and blanks
    // stay, and the echo of exit is absent. The script's backslash became a directory separator,
    // and the program made the directory itself.
    EXPECT_EQ(read_file(dir.file("logs/router.log")),
              "\r\nrouter# show running-config\r\nhostname router\r\n --More-- "
              "\r          \rinterface eth0\r\nend\r\nrouter# \n");
}

TEST(EndToEnd, DefaultPortTwentyThree) {
    // 127.0.0.0/8 all reaches the loopback device: an address of its own
    // keeps the test clear of anything else on port 23.
    FakeHost host({[] {
                      Dialogue d = login_dialogue();
                      d.push_back(half_close());
                      return d;
                  }()},
                  "127.88.23.1", 23);
    // This has to come before the run: without a listener the program would report a failed
    // connection, and the test would fail for a reason unrelated to the default port.
    if (!host.listening()) GTEST_SKIP() << "cannot listen on port 23 (needs root)";
    TempDir dir;
    ChildEnd run = run_script_file(dir.path().string(), "HOST=127.88.23.1\nLOGIN=u/p\n");
    EXPECT_EQ(run.output, "\r\nhost$ \n");
    // The script has no exit line, yet the logout still follows the password.
    EXPECT_EQ(host.received()[0], "\xff\xf1u\r\np\r\n" + kLogout);
}

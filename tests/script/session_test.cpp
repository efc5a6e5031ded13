// The session's states and the script lines that move it, run as the
// driver runs them.

#include <gtest/gtest.h>
#include <unistd.h>

#include "script/driver.h"
#include "script/session.h"
#include "script/run_lines.h"
#include "telnet/connection.h"

namespace {
class Session : public ::testing::Test {
protected:
    SessionState state;
};
}  // namespace

TEST_F(Session, StateTable) {
    FakeHost a({{}, quick_login(), quick_login()});
    FakeHost b({quick_login()});
    ScriptRun run = run_lines(state, {
        "exit",                          // Idle: nothing
        "LOGIN=u/p",                     // Idle: nothing
        "ls",                            // Idle: nothing
        "HOST=" + a.host_text(),         // Connected to a (connection 0)
        "ls",                            // Connected: skipped
        "quit",                          // Connected: close, no logout text
        "HOST=" + a.host_text(),         // connection 1
        "LOGIN=u/p",
        "LOGIN=u/p",                     // logged in: log out, reconnect (connection 2), log in
        "HOST=" + b.host_text(),         // log out, close, connect to b
        "LOGIN=u/p",
    });                                  // end of script: log out b
    std::vector<std::string> got_a = a.received();
    EXPECT_EQ(got_a[0], "");
    EXPECT_EQ(got_a[1], kLogin + kLogout);
    EXPECT_EQ(got_a[2], kLogin + kLogout);
    EXPECT_EQ(b.received()[0], kLogin + kLogout);
    EXPECT_EQ(a.failure() + b.failure(), "");
    EXPECT_EQ(run.output, "\r\nhost$ \r\nhost$ \r\nhost$ \n");
}

TEST_F(Session, FailedHostIsReportedAndLaterLinesSkipped) {
    ScriptRun run = run_lines(state, {"HOST=3dhost", "LOGIN=u/p", "ls", "exit"});
    EXPECT_EQ(run.output, "Connect failure\nUnable to connect to 3dhost\n\n");
    EXPECT_EQ(state.host, "3dhost");
}

TEST_F(Session, RefusedLoginIsReportedAndCommandsSkipped) {
    FakeHost host({{send("login: "), expect("u\r\n"), send("Password: "), expect("p\r\n"),
                    send("\r\nLogin incorrect\r\nlogin: "), half_close()}});
    ScriptRun run = run_lines(state, {"HOST=" + host.host_text(), "LOGIN=u/p", "ls", "exit"});
    EXPECT_EQ(run.output, "Logon to " + host.host_text() + " failed\n\n");
    EXPECT_EQ(host.received()[0], kLogin);   // no command, no logout text
}

TEST_F(Session, LoginWithoutSlashIsRefusedWithoutEchoingIt) {
    FakeHost host(std::vector<Dialogue>{Dialogue{}});
    ScriptRun run = run_lines(state, {"HOST=" + host.host_text(), "LOGIN=secretword"});
    EXPECT_EQ(run.output.find("secretword"), std::string::npos);
    EXPECT_NE(run.output.find("LOGIN"), std::string::npos);
    EXPECT_EQ(host.received()[0], "");   // no login tried
}

TEST_F(Session, CommandGoesOutWithLineEnd) {
    FakeHost host({{send("login: "), expect("u\r\n"), send("Password: "), expect("p\r\n"),
                    send("\r\nhost$ "), expect("show version\r\n"), send("v1.0\r\nhost$ "),
                    half_close()}});
    ScriptRun run = run_lines(state, {"HOST=" + host.host_text(), "LOGIN=u/p", "show version"});
    EXPECT_EQ(host.received()[0], kLogin + "show version\r\n" + kLogout);
    EXPECT_EQ(run.output, "\r\nhost$ v1.0\r\nhost$ \n");
}

TEST_F(Session, FailedCommandIsReported) {
    FakeHost host({{send("login: "), expect("u\r\n"), send("Password: "), expect("p\r\n"),
                    send("\r\nhost$ "), hangup()}});
    ScriptRun run = run_lines(state, {"HOST=" + host.host_text(), "LOGIN=u/p", "a", "b", "c"});
    // Once the host has gone, sends fail; the process lives on to the end.
    EXPECT_NE(run.output.find("Send error\nUnable to process c\r\n\n"), std::string::npos);
    EXPECT_EQ(run.output.substr(run.output.size() - 1), "\n");
}

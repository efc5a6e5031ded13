// The password goes to the host once per login and nowhere else: no message
// holds it, no LOGIN line is echoed, and of the login dialogue only the
// prompt line reaches the log. What the host sends later is its own output
// and is logged whole.

#include <gtest/gtest.h>

#include "reliability/sessions.h"
#include "support/child_process.h"
#include "support/fake_host.h"
#include "support/test_files.h"

using namespace sessions;

TEST(Password, NeverWrittenByTheProgram) {
    const std::string password = "hunter2";
    // Echoes everything, the password included, before and after the prompt.
    FakeHost echoing({{send("User Access Verification\r\n\r\nUsername: "), expect("admin\r\n"),
                       send("admin\r\nPassword: "), expect(password + "\r\n"),
                       send(password + "\r\n\r\nA$ "), expect("echo " + password + "\r\n"),
                       send("echo " + password + "\r\n" + password + "\r\nA$ "),
                       expect("exit" + kLogout), hangup()}});
    FakeHost refusing({{send("login: "), expect("admin\r\n"), send("Password: "),
                        expect(password + "\r\n"), send("\r\nLogin incorrect\r\nlogin: ")}});
    // Nothing listens on port 1: a port freed by a host of this test could be
    // taken by another test's host meanwhile.
    const std::string closed = "127.0.0.1:1";
    const std::string login = "LOGIN=admin/" + password + "\n";
    TempDir dir;
    ChildEnd end = run_script_file(
        dir.path().string(),
        "HOST=" + echoing.host_text() + "\n" + login +
            "LOGFILE=session.log\n"
            "echo " +
            password +
            "\nexit\n"
            "HOST=" +
            refusing.host_text() + "\n" + login + "LOGIN=" + password + "\n" +   // no "/"
            "LOGIN=admin/" + password + std::string(300, '!') + "\n" +           // over-long
            "HOST=" + closed + "\n" + login);                                    // not connected
    const std::string& output = end.output;
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(output, "\r\nA$ ");
    const std::string command_output = "echo " + password + "\r\n" + password + "\r\nA$ ";
    std::string log = read_file(dir.file("session.log"));
    EXPECT_EQ(log, "\r\nA$ " + command_output + "Logon to " + refusing.host_text() + " failed\n" +
                       "LOGIN line without \"/\" between user name and password ignored\n"
                       "Command more than 255 characters long in script file\n"
                       "Connect failure\nUnable to connect to " +
                       closed + "\n\n");
    std::size_t own = log.find(command_output);
    ASSERT_NE(own, std::string::npos);
    log.erase(own, command_output.size());
    EXPECT_EQ(log.find(password), std::string::npos) << "the program wrote the password";
    EXPECT_EQ(echoing.received()[0],
              kNop + "admin\r\n" + password + "\r\necho " + password + "\r\nexit" + kLogout);
    EXPECT_EQ(refusing.received()[0], kNop + "admin\r\n" + password + "\r\n");
    EXPECT_EQ(echoing.failure(), "");
    EXPECT_EQ(refusing.failure(), "");
}

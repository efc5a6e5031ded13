// The demo device with --enable-password: a person at a telnet client, and
// ostrel with --credentials and --enable against it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include "demo/demo_host_process.h"
#include "demo/device_texts.h"
#include "support/child_process.h"
#include "support/test_files.h"

namespace {
// Port 0 lets the system pick a free port, so the tests take the address from the running device.
const std::vector<std::string> kDevice = {
    "--user", "backup", "--password", "vty-pass", "--enable-password", "en-secret", "127.0.0.1:0"};

// What one run leaves behind, held in memory so that the checks need no file from the run's
// temporary directory. `session` is the first line of the JSON report.
struct EnabledRun {
    ChildEnd end;
    std::string log;
    nlohmann::json session;
};

/// ostrel --enable with a credentials file whose account is `enable_secret`.
EnabledRun run_enabled(const DemoHostProcess& device, const std::string& enable_secret) {
    TempDir dir;
    write_file(dir.file("creds"),
               "machine 127.0.0.1 login backup password vty-pass account " + enable_secret + "\n");
    chmod(dir.file("creds").c_str(), 0600);
    // LOGIN is empty: the script holds no secret, and the credentials file is what supplies user
    // and password.
    write_file(dir.file("t.scr"), "LOGFILE=t.log\nHOST=" + device.host_text() +
                                      "\nLOGIN=\nshow running-config\nexit\n");
    // Braces evaluate their members left to right, so ostrel has ended before t.log is read; the
    // order of the members matters here.
    EnabledRun run{run_ostrel({"--until-prompt", "--strict", "--enable", "--credentials", "creds",
                               "--report", "r.jsonl", "t.scr"},
                              dir.path().string(), 30),
                   read_file(dir.file("t.log")),
                   {}};
    std::string report = read_file(dir.file("r.jsonl"));
    // Only the text before the first newline is parsed. Without a newline find gives npos and
    // substr takes the whole text; an empty report makes parse throw.
    run.session = nlohmann::json::parse(report.substr(0, report.find('\n')));
    return run;
}
}   // namespace

TEST(DemoEnable, UserModeUntilTheEnableSecret) {
    DemoHostProcess device(kDevice);
    ASSERT_TRUE(device.ready());
    RawClient client(device.port());
    // Each await searches only past the previous match, so the chain proves the order of the
    // dialogue, and && stops at the first step that fails.
    ASSERT_TRUE(client.await("Username: ") && client.send("backup\r\n") &&
                client.await("Password: ") && client.send("vty-pass\r\n") &&
                client.await("demo-router>"));
    EXPECT_TRUE(client.send("show running-config\r\n") &&
                client.await("% Invalid input detected at '^' marker.") &&
                client.await("demo-router>"));
    EXPECT_TRUE(
        client.send("enable\r\n") && client.await("Password: ") && client.send("wrong\r\n") &&
        client.await("Password: ") && client.send("wrong\r\n") && client.await("Password: ") &&
        client.send("wrong\r\n") && client.await("% Bad secrets") && client.await("demo-router>"));
    EXPECT_TRUE(client.send("enable\r\n") && client.await("Password: ") &&
                client.send("en-secret\r\n") && client.await("demo-router#"));
    EXPECT_TRUE(client.send("disable\r\n") && client.await("demo-router>"));
    // received() covers the whole connection, not just what follows the last match.
    EXPECT_EQ(client.received().find("en-secret"), std::string::npos) << "the secret is not echoed";
    EXPECT_TRUE(client.send("exit\r\n") && client.closed_by_host());
    // 0 means the device handled SIGTERM and exited by itself; death by the signal would give 128
    // + 15 = 143.
    EXPECT_EQ(device.stop(), 0);
}

TEST(DemoEnable, OstrelReachesPrivilegedModeOrSendsNoCommand) {
    DemoHostProcess device(kDevice);
    ASSERT_TRUE(device.ready());
    EnabledRun good = run_enabled(device, "en-secret");
    EXPECT_EQ(good.end.status, 0) << good.end.output;
    EXPECT_EQ(good.session["enable"], "ok");
    EXPECT_EQ(good.session["prompt"], "demo-router#");
    // The line end right after "Password: " shows that nothing was echoed there, and the prompt's
    // change from > to # comes before the command.
    EXPECT_NE(
        good.log.find("\r\ndemo-router>enable\r\nPassword: \r\ndemo-router#show running-config"),
        std::string::npos)
        << good.log;
    EXPECT_NE(good.log.find("hostname demo-router"), std::string::npos);

    EnabledRun wrong = run_enabled(device, "not-it");
    EXPECT_EQ(wrong.end.status, 2);
    EXPECT_EQ(wrong.session["enable"], "refused");
    EXPECT_EQ(wrong.session["result"], "enable refused");
    EXPECT_EQ(wrong.session["commands_run"], 0);
    EXPECT_NE(wrong.log.find("Enable on " + device.host_text() +
                             " failed: the enable secret was refused\n"),
              std::string::npos)
        << wrong.log;
    // The device echoes the commands it receives, so one that had been sent would stand in the
    // log.
    EXPECT_EQ(wrong.log.find("show running-config"), std::string::npos);
    for (const EnabledRun* run : {&good, &wrong}) {
        for (const char* secret : {"vty-pass", "en-secret", "not-it"}) {
            EXPECT_EQ(run->log.find(secret), std::string::npos) << secret;
            EXPECT_EQ(run->end.output.find(secret), std::string::npos) << secret;
        }
    }
    EXPECT_EQ(device.stop(), 0);

    // Without an enable password the device is privileged from the login on.
    DemoHostProcess privileged({"--user", "backup", "--password", "vty-pass", "127.0.0.1:0"});
    ASSERT_TRUE(privileged.ready());
    EnabledRun already = run_enabled(privileged, "en-secret");
    EXPECT_EQ(already.end.status, 0);
    EXPECT_EQ(already.session["enable"], "already privileged");
    // The echo after the prompt would betray an enable sent without need, though the credentials
    // file holds a secret for it.
    EXPECT_EQ(already.log.find("demo-router#enable"), std::string::npos);
    EXPECT_NE(already.log.find("hostname demo-router"), std::string::npos);
    EXPECT_EQ(privileged.stop(), 0);
}

// --strict and --timeout on the real binary: the exit status tells whether
// anything failed on the way.

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/fake_host.h"
#include "support/test_files.h"

namespace {
/// A login that then closes the host's side, so the reply ends at once.
Dialogue quick_login() {
    Dialogue d = login_dialogue();
    d.push_back(half_close());
    return d;
}

// Puts the script into a scratch directory and passes it by its bare name after the options, with
// that directory handed to run_ostrel. The output is copied out when the caller gives a place for
// it; the status is returned either way.
int status_of(const std::string& script, const std::vector<std::string>& options,
              std::string* output = nullptr) {
    TempDir dir;
    write_file(dir.file("t.scr"), script);
    std::vector<std::string> args = options;
    args.push_back("t.scr");
    ChildEnd run = run_ostrel(args, dir.path().string(), 40);
    if (output) *output = run.output;
    return run.status;
}
}   // namespace

TEST(Strict, StatusTwoForEachKindOfFailure) {
    struct Case {
        std::string name;
        std::vector<Dialogue> hosts;   ///< "HOST" in the script is the first host
        std::string script;
        int strict_status;
    } cases[] = {
        {"all well", {quick_login()}, "HOST\nLOGIN=u/p\nexit\n", 0},
        {"host not reached", {}, "HOST=3dhost\n", 2},
        {"login refused",
         {{send("login: "), expect("u\r\n"), send("Password: "), expect("p\r\n"),
           send("\r\nLogin incorrect\r\nlogin: "), half_close()}},
         "HOST\nLOGIN=u/p\n",
         2},
        {"command failed",
         {{send("login: "), expect("u\r\n"), send("Password: "), expect("p\r\n"), send("\r\n$ "),
           hangup()}},
         "HOST\nLOGIN=u/p\na\nb\n",
         2},
        {"LOGIN without a slash", {{}}, "HOST\nLOGIN=nopassword\n", 2},
        {"LOGIN without a slash, not connected", {}, "LOGIN=nopassword\n", 2},
        {"over-long line", {}, std::string(300, 'x') + "\n", 2},
        {"log file not opened", {}, "LOGFILE=no/such/dir/x.log\n", 2},
        {"log file not written", {}, "LOGFILE=/dev/full\n", 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs twice with a new FakeHost. The run without --strict must end with 0 even
        // where something failed, which ties status 2 to the option and not to the failure alone.
        for (bool strict : {false, true}) {
            FakeHost host(c.hosts);
            std::string script = c.script;
            // A script with hosts must begin with the four letters HOST, since exactly those are
            // replaced: "HOST\nLOGIN=u/p\n" becomes "HOST=<address>\nLOGIN=u/p\n". Cases without
            // hosts keep their text, so "HOST=3dhost" goes in as written.
            if (!c.hosts.empty()) script.replace(0, 4, "HOST=" + host.host_text());
            std::string output;
            int status = status_of(
                script, strict ? std::vector<std::string>{"--strict"} : std::vector<std::string>{},
                &output);
            EXPECT_EQ(status, strict ? c.strict_status : 0) << output;
            host.received();
        }
    }
}

TEST(Timeout, HostThatNeverPromptsCannotHoldTheRun) {
    // The host stays silent for 30 s, well past the 10 s limit, so the limit has to end the login.
    FakeHost host({{pause_ms(30000)}});
    std::string output;
    int status = status_of("HOST=" + host.host_text() + "\nLOGIN=u/p\nshow version\n",
                           {"--timeout", "10", "--strict"}, &output);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(output, "Time limit of 10 s reached logging in to " + host.host_text() +
                          "\nLogon to " + host.host_text() + " failed\n\n");
}

TEST(Timeout, RefusedValuesStopTheStart) {
    // The test above runs with 10, so 9 checks the value just below it. The other values are not
    // whole numbers. The expected status is 1, apart from the 2 that --strict gives for failures
    // during a run.
    for (std::string value : {"9", "ten", "1.5", ""}) {
        std::string output;
        EXPECT_EQ(status_of("LOGFILE=x.log\n", {"--timeout", value}, &output), 1) << value;
        EXPECT_NE(output.find("--timeout"), std::string::npos) << output;
    }
}

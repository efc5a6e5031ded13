// Consoles behind a terminal server, on the real binary: silent until they
// get a Return, the "Press RETURN to get started" banner, a session left
// logged in (--wake), directly and through a proxy command.

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

#include "support/child_process.h"
#include "support/fake_host.h"
#include "support/test_files.h"

namespace {
using nlohmann::json;
const std::string kNop = "\xff\xf1";
const std::string kReturn("\r\0", 2);
const std::string kBanner = "\r\n\r\nPress RETURN to get started!\r\n";

/// The user name and password, then the prompt.
std::vector<HostStep> login_prompts() {
    return {send("\r\nUser Access Verification\r\n\r\nUsername: "), expect("u\r\n"),
            send("Password: "), expect("p\r\n"), send("\r\nsw1#")};
}

/// `show clock` answered at the prompt, then the logout.
std::vector<HostStep> clock_and_logout() {
    return {expect("show clock\r\n"), send("show clock\r\n*12:00:00.000 UTC\r\nsw1#"),
            expect("exit" + kLogout)};
}

Dialogue joined(std::vector<std::vector<HostStep>> parts) {
    Dialogue d;
    for (auto& part : parts) d.insert(d.end(), part.begin(), part.end());
    return d;
}

struct ConsoleRun {
    ChildEnd end;
    json session;
    std::string received;
};

ConsoleRun run_console(Dialogue dialogue, std::vector<std::string> options) {
    FakeHost host({std::move(dialogue)});
    TempDir dir;
    write_file(dir.file("t.scr"), "HOST=" + host.host_text() + "\nLOGIN=u/p\nshow clock\nexit\n");
    options.insert(options.end(), {"--until-prompt", "--report", "r.jsonl", "t.scr"});
    ConsoleRun run{run_ostrel(options, dir.path().string(), 60), {}, host.received()[0]};
    std::string report = read_file(dir.file("r.jsonl"));
    run.session = json::parse(report.substr(0, report.find('\n')));
    return run;
}

bool nc_missing() { return system("command -v nc >/dev/null") != 0; }
}   // namespace

TEST(Console, WokenAndLoggedIn) {
    const std::vector<std::string> wake = {"--wake", "1"};
    struct Case {
        std::string name;
        Dialogue host;
        std::vector<std::string> options;
        std::string login;      ///< as the report says it
        std::string received;   ///< before the command
    } cases[] = {
        {"silent until Return", joined({{expect(kReturn)}, login_prompts(), clock_and_logout()}),
         wake, "ok", kNop + kReturn + "u\r\np\r\n"},
        {"silent, then the banner, then a prompt",
         joined({{expect(kReturn), send(kBanner), expect(kReturn), send("\r\nsw1#")},
                 clock_and_logout()}),
         wake, "not needed", kNop + kReturn + kReturn},
        {"left logged in", joined({{send("\r\nsw1#")}, clock_and_logout()}), wake, "not needed",
         kNop},
        // Without --wake as well: the banner waits for ever otherwise.
        {"the banner before the login",
         joined({{send(kBanner), expect(kReturn)}, login_prompts(), clock_and_logout()}),
         {"--timeout", "10"},
         "ok",
         kNop + kReturn + "u\r\np\r\n"},
    };
    for (Case& c : cases) {
        ConsoleRun run = run_console(c.host, c.options);
        EXPECT_EQ(run.end.status, 0) << c.name;
        EXPECT_EQ(run.session["login"], c.login) << c.name << ": " << run.session.dump();
        EXPECT_EQ(run.session["result"], "ok") << c.name;
        EXPECT_EQ(run.session["prompt"], "sw1#") << c.name;
        EXPECT_EQ(run.received, c.received + "show clock\r\nexit" + kLogout) << c.name;
        EXPECT_NE(run.end.output.find("\r\nsw1#show clock\r\n*12:00:00.000 UTC\r\nsw1#"),
                  std::string::npos)
            << c.name << ": " << run.end.output;
    }
}

// Through a proxy command nothing arrives either until the Return: the
// connection counts as made after the wake time, and the Return goes out.
TEST(Console, SilentBehindAProxyCommand) {
    if (nc_missing()) GTEST_SKIP() << "nc is missing (Debian: netcat-openbsd)";
    ConsoleRun run = run_console(joined({{expect(kReturn)}, login_prompts(), clock_and_logout()}),
                                 {"--wake", "1", "--timeout", "10", "--proxy-command", "nc %h %p"});
    EXPECT_EQ(run.session["connect"], "ok");
    EXPECT_EQ(run.session["login"], "ok") << run.session.dump();
    EXPECT_EQ(run.received, kNop + kReturn + "u\r\np\r\nshow clock\r\nexit" + kLogout);
}

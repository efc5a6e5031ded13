// The report's command lines, device errors and answers on the real binary,
// against an IOS-like host that echoes: each command line agrees with what
// the log shows of its command, a device error fails its command (and the
// run under --strict), and neither a command's text nor a reply is written
// anywhere.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/child_process.h"
#include "support/fake_host.h"
#include "support/test_files.h"

using namespace std::string_literals;

namespace {
using nlohmann::json;

const std::string kWillEcho = "\xff\xfb\x01";
const std::string kQuestion = "Destination filename [startup-config]? ";
const std::string kReply = "nvram:startup-config";

std::string long_log() {
    std::string log = "Syslog logging: enabled\r\n";
    for (int i = 0; i < 300; ++i)
        log += "Dec 21 04:25:" + std::to_string(i) + ": %SYS-5-CONFIG_I\r\n";
    return log + "% Invalid input detected at '^' marker.\r\n";
}

struct Command {
    std::string text;
    std::vector<std::string> replies;   ///< what the host sends, echo first; one read each
    std::string end;
    json device_error;
    int answers;
};

/// Script lines 3 to 7, after HOST and LOGIN.
const std::vector<Command> kCommands = {
    {"show version",
     {"show version\r\nCisco IOS Software, Version 15.2\r\n\r\nR1#"},
     "prompt",
     nullptr,
     0},
    {"show versoin",
     {"show versoin\r\n        ^\r\n% Invalid input detected at '^' marker.\r\n\r\nR1#"},
     "prompt",
     "% Invalid input",
     0},
    {"copy running-config startup-config",
     {"copy running-config startup-config\r\n" + kQuestion,
      "\r\nBuilding configuration...\r\n[OK]\r\nR1#"},
     "prompt",
     nullptr,
     1},
    {"show logging", {"show logging\r\n" + long_log() + "R1#"}, "prompt", nullptr, 0},
    {"reload", {"reload\r\nProceed with reload? [confirm]"}, "question", nullptr, 0},
};

Dialogue ios_host() {
    Dialogue d = {send(kWillEcho + "\r\nUser Access Verification\r\n\r\nUsername: "),
                  expect("u\r\n"), send("u\r\nPassword: "), expect("p\r\n"), send("\r\nR1#")};
    for (const Command& c : kCommands) {
        d.push_back(expect(c.text + "\r\n"));
        d.push_back(send(c.replies[0]));
        if (c.replies.size() > 1) {
            d.push_back(expect(kReply + "\r\0"s));
            d.push_back(send(c.replies[1]));
        }
    }
    d.push_back(expect(kLogout));
    return d;
}

std::vector<json> report_lines(const std::string& text) {
    std::vector<json> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(json::parse(text.substr(at, end - at)));
    }
    return lines;
}

struct IosRun {
    ChildEnd end;
    std::string report;
    std::vector<json> lines;
    std::string received;
    std::string failure;
};

IosRun run_ios(const std::vector<std::string>& options) {
    FakeHost host({ios_host()});
    TempDir dir;
    std::string script = "HOST=" + host.host_text() + "\nLOGIN=u/p\n";
    for (const Command& c : kCommands) script += c.text + "\n";
    write_file(dir.file("t.scr"), script + "exit\n");
    std::vector<std::string> args = {
        "--until-prompt", "--strict", "--timeout", "20",
        "--report",       "r.jsonl",  "--answer",  "Destination filename=" + kReply + "\\r"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("t.scr");
    IosRun run;
    run.end = run_ostrel(args, dir.path().string(), 60);
    run.report = read_file(dir.file("r.jsonl"));
    run.lines = report_lines(run.report);
    run.received = host.received()[0];
    run.failure = host.failure();
    return run;
}
}   // namespace

TEST(CommandReport, EachLineAgreesWithTheLog) {
    IosRun run = run_ios({"--report-commands"});
    EXPECT_FALSE(run.end.timed_out);
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(run.end.status, 2);   // the device error, with --strict
    ASSERT_EQ(run.lines.size(), kCommands.size() + 2) << run.report;
    std::size_t at = 0;
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        const Command& c = kCommands[i];
        const json& line = run.lines[i];
        SCOPED_TRACE(c.text);
        EXPECT_EQ(line["type"], "command");
        EXPECT_EQ(line["host_line"], 1);
        EXPECT_EQ(line["line"], i + 3);
        EXPECT_EQ(line["number"], i + 1);
        EXPECT_EQ(line["end"], c.end);
        EXPECT_EQ(line["device_error"], c.device_error);
        EXPECT_EQ(line["result"], c.device_error.is_null() ? "ok" : "failed");
        EXPECT_EQ(line["answers"], c.answers);
        EXPECT_GE(line["duration_ms"].get<int>(), 0);
        // What the log shows of the command, in its place, is what it received.
        std::string shown;
        for (const std::string& reply : c.replies) shown += reply;
        std::size_t found = run.end.output.find(shown, at);
        EXPECT_NE(found, std::string::npos);
        if (found != std::string::npos) at = found + shown.size();
        EXPECT_EQ(line["bytes_received"], shown.size());
    }
    const json& session = run.lines[kCommands.size()];
    EXPECT_EQ(session["type"], "session");
    EXPECT_EQ(session["result"], "commands failed");
    EXPECT_EQ(session["commands_run"], kCommands.size());
    EXPECT_EQ(session["failed_commands"],
              R"([{"line":4,"reason":"device error: % Invalid input","timed_out":false}])"_json);
    EXPECT_EQ(run.lines.back()["command_failures"], 1);
    // The reply went to the host and nowhere else; no command's text is reported.
    EXPECT_NE(run.received.find(kReply + "\r\0"s), std::string::npos);
    EXPECT_EQ(run.end.output.find(kReply), std::string::npos);
    EXPECT_EQ(run.report.find(kReply), std::string::npos);
    for (const Command& c : kCommands) EXPECT_EQ(run.report.find(c.text), std::string::npos);
}

// Without --report-commands the report has its session and totals lines
// only, and the device error still fails its command; without the error
// texts nothing fails.
TEST(CommandReport, DeviceErrorsWithoutCommandLines) {
    struct Case {
        std::vector<std::string> options;
        int status;
        std::size_t failed;
    } cases[] = {
        {{}, 2, 1},
        {{"--no-error-texts"}, 0, 0},
        {{"--no-error-texts", "--error-text", "Building configuration"}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        IosRun run = run_ios(c.options);
        EXPECT_EQ(run.failure, "");
        EXPECT_EQ(run.end.status, c.status);
        ASSERT_EQ(run.lines.size(), 2u) << run.report;
        EXPECT_EQ(run.lines[0]["failed_commands"].size(), c.failed);
    }
}

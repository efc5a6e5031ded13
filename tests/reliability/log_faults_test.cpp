// The log under faults: a file that refuses writes (a full device, a file
// size limit) and a program killed in the middle of a command.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "reliability/sessions.h"
#include "support/child_process.h"
#include "support/fake_host.h"
#include "support/test_files.h"

using namespace sessions;

namespace {
/// A command's output, sent as `pieces` sends so that the log gets as many writes.
std::string numbered_output(int pieces, std::vector<HostStep>& steps) {
    std::string all;
    for (int i = 0; i < pieces; ++i) {
        std::string piece =
            "output piece " + std::to_string(i) + ": " + std::string(300, 'a' + i % 26) + "\r\n";
        steps.push_back(send(piece));
        steps.push_back(pause_ms(20));
        all += piece;
    }
    return all;
}

struct RefusingLog {
    std::string name;
    std::string path;       ///< the LOGFILE value
    long file_size_limit;   ///< -1: none
};

class LogFileRefusesWrites : public testing::TestWithParam<RefusingLog> {};

void PrintTo(const RefusingLog& c, std::ostream* out) { *out << c.name; }
}   // namespace

TEST_P(LogFileRefusesWrites, ReportedOnceAndTheRestGoesOnOnStandardOutput) {
    const RefusingLog& c = GetParam();
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Dialogue host = login_dialogue("u", "p", "Last login: Mon\r\nhost$ ");
    host.push_back(expect("cat\r\n"));
    std::vector<HostStep> steps;
    std::string output = numbered_output(20, steps);   // about 6 KB
    host.insert(host.end(), steps.begin(), steps.end());
    host.push_back(send("host$ "));
    host.push_back(expect("exit" + kLogout));
    host.push_back(hangup());
    FakeHost fake({host});
    TempDir dir;
    write_file(dir.file("t.scr"),
               "HOST=" + fake.host_text() + "\nLOGIN=u/p\nLOGFILE=" + c.path + "\ncat\nexit\n");
    ChildEnd end = run_child({.argv = {ostrel_binary(), "t.scr"},
                              .directory = dir.path().string(),
                              .file_size_limit = c.file_size_limit});
    EXPECT_EQ(end.status, 0);

    // Standard output: the login prompt, the one report, then the rest of
    // the log from the first byte the file refused.
    const std::string whole_log = "\r\nhost$ " + output + "host$ \n";
    const std::string report = "Unable to write file " + c.path + "\n";
    const std::string& out = end.output;
    ASSERT_TRUE(out.starts_with("\r\nhost$ " + report)) << out;
    std::string rest = out.substr(8 + report.size());
    EXPECT_EQ(rest.find("Unable to write"), std::string::npos) << "reported more than once";
    std::string in_file = c.path == "/dev/full" ? "" : read_file(dir.file(c.path));
    if (c.file_size_limit >= 0) {
        EXPECT_EQ(in_file.size(), static_cast<std::size_t>(c.file_size_limit));
    }
    EXPECT_TRUE(in_file + rest == whole_log)
        << "file: " << in_file.size() << " bytes, then: " << rest;
}

INSTANTIATE_TEST_SUITE_P(Faults, LogFileRefusesWrites,
                         testing::Values(RefusingLog{"DeviceFull", "/dev/full", -1},
                                         // The file takes part of one write, then refuses (EFBIG).
                                         // The limit holds for standard output too, a file here:
                                         // what goes there stays under it.
                                         RefusingLog{"FileSizeLimit", "run.log", 4000}),
                         [](const auto& info) { return info.param.name; });

TEST(KilledProgram, LogHoldsEveryByteReceivedBeforeTheKill) {
    Dialogue host = login_dialogue("u", "p", "Last login: Mon\r\nhost$ ");
    host.push_back(expect("tail -f messages\r\n"));
    std::vector<HostStep> steps;
    std::string output = numbered_output(40, steps);
    host.insert(host.end(), steps.begin(), steps.end());
    host.push_back(send("and a last line without its end"));
    host.push_back(pause_ms(4000));   // the command goes on: less than a silence
    host.push_back(send("never logged\r\n"));
    FakeHost fake({host});
    TempDir dir;
    write_file(dir.file("t.scr"), "HOST=" + fake.host_text() +
                                      "\nLOGIN=u/p\nLOGFILE=run.log\ntail -f messages\nexit\n");
    Child child({.argv = {ostrel_binary(), "t.scr"}, .directory = dir.path().string()});
    const std::string expected = "\r\nhost$ " + output + "and a last line without its end";

    // Nothing is held back in a buffer: what arrived is in the file while the
    // command still runs. The host's pause leaves 4 s to see it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    while (read_file(dir.file("run.log")) != expected &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ChildEnd end = child.kill_now();
    EXPECT_EQ(end.status, 128 + SIGKILL) << "the program was no longer running";
    EXPECT_EQ(read_file(dir.file("run.log")), expected);
}
